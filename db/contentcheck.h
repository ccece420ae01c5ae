#pragma once

#include "records.h"

#include <QString>
#include <QStringList>
#include <QVector>

class DbOperator;

// Checks of what a chip database says, for the page that loads it and for a
// data update that would replace it. A database can come from a data update,
// so nothing it holds is trusted to be well-formed.

// Limits of a validator pattern: longer or more deeply nested patterns are
// refused before they are compiled.
inline constexpr int kMaxPatternLength = 512;
inline constexpr int kMaxPatternNesting = 8;

// Whether a validator pattern may be used: within the limits above, and it
// compiles as a regular expression (PCRE2, which refuses patterns whose
// compiled form grows too large). why says what is wrong otherwise.
[[nodiscard]] bool isSafePattern(const QString &pattern, QString *why = nullptr);

// Item links that form a loop: a link whose application changes its target
// (it fills the target's list or sets a value) makes the target report a
// change, which applies the target's own links. One text per loop found,
// such as "KQ9000: 0x0101 -> 0x0105 -> 0x0101"; empty when there is none.
[[nodiscard]] QStringList findLinkLoops(const QVector<ItemsLinkInfo> &links, const QVector<ChipInfo> &chips);

// Why a chip's registerTable rows cannot all be used, one text per row: an
// address the board cannot be asked for, or an address listed twice (which
// default would it have?). Empty: every row is fit.
[[nodiscard]] QStringList checkChipRegisters(const QVector<RegisterInfo> &registers);

// The most rows a page reads of one chip, per table (optionTable is shared by
// every chip and counts whole). The largest chip has a few dozen items and
// registers; a data update far beyond these is damaged or hostile, and its
// page would take seconds and gigabytes to build.
struct ChipTableLimit
{
    const char *table;
    int maxRows;
};
inline constexpr ChipTableLimit kChipTableLimits[] = {
    { "groupTable", 256 },
    { "itemsTable", 4096 },
    { "optionTable", 65536 },
    { "itemsLinkTable", 16384 },
    { "tabLinkTable", 4096 },
    { "registerTable", 4096 },
    { "registerFieldTable", 8192 },
};
// "itemsTable holds 100000 rows of KQ9040; a chip may have at most 4096", or
// an empty text when rows is within the table's limit.
[[nodiscard]] QString chipTableFault(const QString &chipName, const char *table, qint64 rows);
// The chip's tables that hold more rows than a page reads, one text each,
// counted without reading a row. False when the database cannot be counted
// (db.lastError() says why).
[[nodiscard]] bool checkChipSize(DbOperator &db, const ChipInfo &chip, QStringList &tooLarge);

// The validator patterns of optionTable that a page would refuse, one text
// each.
[[nodiscard]] QStringList findUnsafePatterns(const QVector<OptionInfo> &options);
