#pragma once

#include "version.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the updater checks before it installs a package, for use by anyone who
// wants to know in advance whether the updater would accept a package (the
// software update dialog checks a download with this before it starts the
// updater). It is the updater's own code path, run without writing anything.

// The product name every package of this program carries.
inline constexpr const char *kUpdateProduct = "tavro";

struct PackageCheck
{
    bool ok = false;
    QString reason; // why the package is refused; empty when ok
    QString version; // the version the package's signed manifest names, once known
};

// Told, while the listed files are read, how many of their bytes are read so
// far and how many there are in all. Returning false stops the check, which
// then fails. Runs on the thread that checks.
using PackageCheckProgress = std::function<bool(qint64 done, qint64 total)>;

// Opens the package read-only and checks everything the updater checks: the
// manifest's signature against one of publicKeysHex (64 hex digits each; empty
// or malformed entries are skipped), the product, that the version is newer
// than installedVersion, every entry's name and kind, and every listed file's
// size and SHA-256 (each entry is read to its end). Nothing is written.
// Reading a large package takes a while: call it off the GUI thread.
[[nodiscard]] PackageCheck verifyPackage(const QString &zipPath, const QStringList &publicKeysHex,
    const QString &product, const QString &installedVersion, const PackageCheckProgress &progress = {});

// The update signing keys of the site settings: [update] publicKey and
// publicKey2, in that order, empty ones left out. The first form reads the
// settings file of the running program (settingsFilePath()).
[[nodiscard]] QStringList updatePublicKeys();
[[nodiscard]] QStringList updatePublicKeys(const QString &settingsPath);
