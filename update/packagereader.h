#pragma once

#include "manifest.h"
#include "packagecheck.h"

#include <QString>
#include <QStringList>

// What a package must satisfy to be installed.
struct PackageRules
{
    QStringList publicKeysHex;
    QString product;
    QString installedVersion;
    PackageCheckProgress progress; // may be empty
};

// Reads an update package and checks it (see verifyPackage). With a
// stagingDir, which must not exist yet, every listed file is also written
// there under its install target, so the staging folder mirrors the part of
// the application folder the package replaces; on any failure the staging
// folder is removed again and nothing else has been written. Before staging,
// the free space of the staging folder's file system must hold the package's
// files with a margin. manifest receives the verified manifest on success.
[[nodiscard]] PackageCheck readPackage(const QString &zipPath, const PackageRules &rules,
    const QString &stagingDir = QString(), Manifest *manifest = nullptr);
