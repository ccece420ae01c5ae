#pragma once

#include "appfolder.h"
#include "chipdatabase.h"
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

[[nodiscard]] QString updateLogPath(const QString &appDir);

// The first package in the download folder: plain, non-hidden files sorted by
// name ignoring case, the first whose text after the last dot is exactly
// "zip". Empty when there is none.
[[nodiscard]] QString findPackage(const QString &downloadDir);
