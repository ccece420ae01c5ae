#pragma once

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

// Compares two version texts part by part: an optional leading "V" or "v",
// then dot-separated decimal numbers; a missing part counts as 0 and a part
// that is not a number counts as 0. So "V2.10" > "V2.5", "V2.5" == "V2.5.0",
// and an empty text is lower than any version with a non-zero part.
// Returns -1, 0 or 1.
[[nodiscard]] int compareVersions(const QString &a, const QString &b);

// A version text as a manifest must carry it: "V" then one to eight
// dot-separated decimal numbers of at most nine digits ("V2.6", "V3.0.1").
[[nodiscard]] bool isWellFormedVersion(const QString &version);
