#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Moves staged files over the application folder so that the folder always
// ends as exactly the old or exactly the new version: the plan goes into a
// journal first, every replaced file is moved (not copied) to a backup folder,
// and any failure undoes what was done. An install interrupted by a crash or
// power loss leaves the journal behind and is undone by rollBackInstall at
// the next start.
struct InstallPaths
{
    QString appDir; // the application folder
    QString stagingDir; // the verified files, laid out like appDir
    QString backupDir; // replaced files, until the install is complete
    QString journalPath; // present exactly while an install is under way

    // The updater's places inside the download folder "tempFile" of appDir.
    static InstallPaths forAppFolder(const QString &appDir);
};

// Called with 0, 1, 2, ... before every change an install or roll-back makes
// to the application folder or the backup; returning false makes that change
// fail as a failing move would. Lets a caller see every step of the install
// fail or stop.
using InstallStepCheck = std::function<bool(int step)>;

// Installs the staged files named by targets (paths relative to appDir, as
// laid out in stagingDir). A folder where a file should go, or a file where a
// folder should go, fails the install before anything changes. On failure the
// folder is rolled back and false is returned; on success the backup and the
// staging folder are removed.
[[nodiscard]] bool installStaged(
    const InstallPaths &paths, const QStringList &targets, const InstallStepCheck &check = {});

// Undoes the install the journal describes. Safe to run again after it was
// itself interrupted. Returns false (and keeps the journal for another try)
// when something could not be put back.
[[nodiscard]] bool rollBackInstall(const InstallPaths &paths, const InstallStepCheck &check = {});

[[nodiscard]] bool hasUnfinishedInstall(const InstallPaths &paths);
