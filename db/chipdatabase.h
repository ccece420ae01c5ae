#pragma once

#include <QString>

class DbOperator;

// The chip database as a whole: the program's version stamp and the check
// that a file is a chip database the program can read. Everything that reads
// or writes the "software_ver" row, or judges a database file (start-up, the
// data update, the updater), comes here.

// The mapTable key that holds the program's version.
inline constexpr const char *kSoftwareVersionKey = "software_ver";

// The version stored in the database the operator has open (a null text when
// the row is missing or the query failed).
[[nodiscard]] QString storedSoftwareVersion(DbOperator &db);

// Records the program's version in the "software_ver" row of the database of
// this process. Runs once at start-up; only updates an existing row, and only
// when it differs.
void stampSoftwareVersion();

// The "software_ver" row of the database file at path, read on a read-only
// connection of its own; a null text when there is no such file or row.
[[nodiscard]] QString readSoftwareVersion(const QString &path);

// The installed version of the program in an application folder: the
// "software_ver" row of its data/tavro.db, but never lower than the version
// this program was built with (the stamp may not have run yet, or the
// database may be read-only).
[[nodiscard]] QString installedVersion(const QString &appDir);

// Whether a file is a chip database this program can read. reason is a
// user-readable text when ok is false.
struct DatabaseCheck
{
    bool ok = false;
    QString reason;
};

// Opens the file read-only on a connection of its own (the program's
// connection is not touched) and checks: it exists and is an SQLite file, it
// passes "PRAGMA integrity_check", it has the eight tables with at least
// their columns, the columns the program filters on carrying their names at
// their places, no chip's item links form a loop, every validator pattern
// is one a page takes, no chip holds more rows than a page reads, and every
// register address is one the board can be asked for (contentcheck.h).
[[nodiscard]] DatabaseCheck checkChipDatabase(const QString &path);
