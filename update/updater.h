#pragma once

#include "installer.h"

#include <QString>

// One run of the updater: wait until the program has ended, undo an install
// that was interrupted, check and stage the first package of the download
// folder "tempFile", install it, and start the program again.
struct UpdateRun
{
    QString appDir; // the application folder
    QString programName; // the program to start afterwards; empty starts nothing
    int lockWaitMs = 30000;
    InstallStepCheck stepCheck; // passed to the install; empty in the program
};

// Everything goes to the log file in "tempFile"; nothing is printed. Without
// a "tempFile" folder nothing happens at all and nothing is started.
void runUpdate(const UpdateRun &run);

// The lock file the program holds while it runs (QLockFile with a stale lock
// time of 0, so only a lock of a process that is gone counts as stale). The
// updater takes it before it changes anything.
[[nodiscard]] QString programLockPath(const QString &appDir);

[[nodiscard]] QString updateLogPath(const QString &appDir);

// The first package in the download folder: plain, non-hidden files sorted by
// name ignoring case, the first whose text after the last dot is exactly
// "zip". Empty when there is none.
[[nodiscard]] QString findPackage(const QString &downloadDir);

// The installed version: the "software_ver" row of data/tavro.db, but never
// lower than the version this updater was built with (it ships with the
// program). The database is opened read-only.
[[nodiscard]] QString installedVersion(const QString &appDir);
