#pragma once

#include "downloadlimits.h"

#include <QString>

// Outcome of checking a downloaded chip database before it replaces the
// installed one. reason is a user-readable text when ok is false.
struct DataFileCheck
{
    bool ok = false;
    QString reason;
};

// Checks that the file is no larger than maxBytes and is a chip database the
// program can read (checkChipDatabase), and logs why when it is not. Reading
// a large database takes a while: call it off the GUI thread.
[[nodiscard]] DataFileCheck checkDataFile(
    const QString &path, qint64 maxBytes = DownloadLimits::kDefaultDataFileBytes);

// Replaces target by source in one step (a reader sees the old file or the
// new one, never a mixture), after copying the old target to target + ".bak".
// Both copies go through in pieces, never the whole file in memory, and
// either land completely on disk or leave the file they replace as it was.
// The program keeps working on the file it opened until it starts again.
[[nodiscard]] bool installDataFile(const QString &source, const QString &target, QString *reason = nullptr);
