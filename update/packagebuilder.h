#pragma once

#include "manifest.h"

#include <QByteArray>
#include <QString>

// Making update packages: keys, signatures, and the archive itself. Used by
// the package tool; the updater only reads packages.

inline constexpr int kSecretSeedBytes = 32;

struct KeyPair
{
    QByteArray seed; // the 32-byte secret seed
    QByteArray publicKey; // 32 bytes
};

[[nodiscard]] bool generateKeyPair(KeyPair &pair);
// The public key of a secret seed; empty for a seed of the wrong size.
[[nodiscard]] QByteArray publicKeyFromSeed(const QByteArray &seed);
// The detached signature of message; empty for a seed of the wrong size.
[[nodiscard]] QByteArray signDetached(const QByteArray &message, const QByteArray &seed);

struct PackageRecipe
{
    QString product;
    QString version;
    QString fromDir; // laid out like the application folder
    QString topFolder; // the archive's top-level folder; empty: product-version
};

// The manifest of every file below fromDir. Hidden files and folders are left
// out (the updater never installs them); a link or a special file, or a name
// the updater would refuse, fails the whole package.
[[nodiscard]] bool manifestForFolder(const PackageRecipe &recipe, Manifest &manifest, QString &error);

// Builds a signed package at outZip: the manifest, its signature and every
// listed file. The result is checked afterwards as the updater checks it.
[[nodiscard]] bool buildPackage(
    const PackageRecipe &recipe, const QByteArray &seed, const QString &outZip, QString &error);
