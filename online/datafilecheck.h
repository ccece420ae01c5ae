#pragma once

#include <QString>

// Outcome of checking a downloaded chip database before it replaces the
// installed one. reason is a user-readable text when ok is false.
struct DataFileCheck
{
    bool ok = false;
    QString reason;
};

// Checks that the file is a chip database the program can read
// (checkChipDatabase) and logs why when it is not.
[[nodiscard]] DataFileCheck checkDataFile(const QString &path);

// Replaces target by source in one step (a reader sees the old file or the
// new one, never a mixture), after copying the old target to target + ".bak".
// The program keeps working on the file it opened until it starts again.
[[nodiscard]] bool installDataFile(const QString &source, const QString &target, QString *reason = nullptr);
