#pragma once

#include "records.h"

#include <QString>
#include <QStringList>
#include <QVector>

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

// The validator patterns of optionTable that a page would refuse, one text
// each.
[[nodiscard]] QStringList findUnsafePatterns(const QVector<OptionInfo> &options);
