#pragma once

#include "version.h"

#include <QString>
#include <QStringList>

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

// Opens the package read-only and checks everything the updater checks: the
// manifest's signature against one of publicKeysHex (64 hex digits each; empty
// or malformed entries are skipped), the product, that the version is newer
// than installedVersion, every entry's name and kind, and every listed file's
// size and SHA-256 (each entry is read to its end). Nothing is written.
[[nodiscard]] PackageCheck verifyPackage(const QString &zipPath, const QStringList &publicKeysHex,
    const QString &product, const QString &installedVersion);

// The update signing keys of the site settings: [update] publicKey and
// publicKey2, in that order, empty ones left out. The first form reads the
// settings file of the running program (settingsFilePath()).
[[nodiscard]] QStringList updatePublicKeys();
[[nodiscard]] QStringList updatePublicKeys(const QString &settingsPath);
