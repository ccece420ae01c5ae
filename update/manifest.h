#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The signed list of what an update package installs. It sits at the top
// level of the archive as kManifestName, with its detached Ed25519 signature
// (64 raw bytes) as kSignatureName. The signature covers the manifest's exact
// bytes and is checked before the manifest is parsed.
//
// Text format, UTF-8, every line ending in "\n", no other white space:
//
//   tavro-update-manifest 1
//   product tavro
//   version V2.6
//   file 755 51234 <sha256, 64 lower-case hex digits> tavro-V2.6/tavro
//   file 644 90112 <sha256> tavro-V2.6/data/tavro.db
//
// A file line holds the permission (644 or 755), the size in bytes, the
// SHA-256 of the content and the path inside the archive, which is the rest of
// the line. Paths lie inside a top-level folder whose content mirrors the
// application folder; the part after that folder is where the file goes.

inline constexpr const char *kManifestName = "manifest.txt";
inline constexpr const char *kSignatureName = "manifest.sig";
inline constexpr const char *kManifestHeader = "tavro-update-manifest 1";

// Larger manifests are refused before they are read.
inline constexpr qint64 kMaxManifestBytes = 1024 * 1024;
inline constexpr int kMaxManifestFiles = 20000;
// One file of a package may not be larger than this (1 TiB), so that sums of
// sizes cannot overflow.
inline constexpr qint64 kMaxPackageFileBytes = qint64(1) << 40;

struct ManifestFile
{
    QString path; // inside the archive, top-level folder first
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
    bool executable = false;
};

struct Manifest
{
    QString product;
    QString version;
    QVector<ManifestFile> files;
};

// Parses and checks a manifest: the format, every path by the package name
// rules, no hidden path, no top-level file, nothing for the download folder
// "tempFile", no two paths (or two install
// targets) that are equal when case is ignored, no file that is also another
// file's folder. On failure returns false and says why in error.
[[nodiscard]] bool parseManifest(const QByteArray &bytes, Manifest &manifest, QString &error);

// The manifest's text, files in the given order.
[[nodiscard]] QByteArray formatManifest(const Manifest &manifest);
