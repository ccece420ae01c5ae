#pragma once

#include "itemrules.h"
#include "registerfile.h"
#include "registerimport.h"

#include <QMap>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

// Pieces of the reverse conversion that the KQ3530A and KQ3510A share: the
// inverse of the synthesizer, the FSK rate and the divider search, and the
// bookkeeping of what cannot be represented. A value is found by trying the
// texts the page would accept, roundest first, through the chip's rule for
// the setting (itemrules.h): a text is taken only when the rule leaves every
// register it writes exactly as the target holds it, so float rounding can
// never make a near miss pass, and a rule that comes to write another
// register is checked on that one too.

namespace radioimport {

// The decimal text of units / 10^decimals, without trailing zeros ("4.8",
// "30000", "0.5").
[[nodiscard]] QString decimalText(qint64 units, int decimals);

// The numbers of [lo, hi] with at most maxDecimals decimals, those without
// decimals first, then those that need one, and so on, each ascending; the
// first text accept() takes. At most maxTries texts are tried.
[[nodiscard]] std::optional<QString> firstDecimal(double lo, double hi, int maxDecimals,
    const std::function<bool(const QString &)> &accept, int maxTries = 200000);

// Whether the rule of setting eid, run on the target with the page's values,
// leaves every register it writes as the target holds it. Registers in
// undecided belong to what other settings decide and are not compared. False
// when the rule did not run (no rule, a crystal that cannot divide).
[[nodiscard]] bool gives(const QMap<int, int> &target, ItemRuleFunction rule, int eid, const PageValues &page,
    std::initializer_list<int> undecided = {});

// A crystal text the page accepts (24 to 28 MHz, up to four decimals).
[[nodiscard]] bool isCrystalText(const QString &text);

// The registers the chip's rules of these settings write on the page,
// ascending: a trial run with each of them switched on and, when the page's
// crystal cannot divide, a crystal that can (which registers a rule writes
// does not depend on the crystal, only on its dividing).
[[nodiscard]] QVector<int> registersOf(
    const ChipRules &rules, std::initializer_list<int> eids, const ValuePage &page);

// The page's crystal (item 0x101) and what the rules read besides are on the
// page given to the solvers; the solved value is not.

// The carrier (MHz text, 127 to 1020, up to four decimals) whose synthesis
// gives reg 4..6 and the band bit of reg 3 as in target. narrowOffset: the
// offset the page's rule will take, which places the search.
[[nodiscard]] std::optional<QString> solveFrequency(
    const QMap<int, int> &target, ItemRuleFunction rule, const PageValues &page, bool narrowOffset);

// The FSK data rate (kbps text, 0.5 to 300, up to three decimals) giving reg
// 14 bits 6..4 and reg 28, and with it the deviation (kHz, 1 to 200) whose
// divider search gives the low nibbles of reg 23 and 37. When no rate allows
// a deviation, the rate alone.
struct FskRate
{
    std::optional<QString> rate;
    std::optional<QString> deviation;
};
[[nodiscard]] FskRate solveFskRate(
    const QMap<int, int> &target, ItemRuleFunction rule, const PageValues &page, bool withDeviation);

// What the map says and what cannot be represented.
class Screen
{
public:
    // image: the chip's register image, for its addresses and for the values
    // of registers the map leaves out.
    Screen(const QMap<int, int> &registers, const QMap<int, int> &image, const QString &chip);

    // The map with missing registers taken from the image and every value cut
    // to its low byte: what the solvers work on.
    const QMap<int, int> &target() const { return filled; }

    // The addresses of an item that could not be set, with the reason.
    void reject(const QVector<int> &addresses, const QString &reason);

    // Every register of the map that the converted settings do not give, or
    // that belongs to an item left unset; ascending.
    [[nodiscard]] QVector<RejectedRegister> rejected(const QMap<int, int> &converted) const;

private:
    QMap<int, int> given;
    QMap<int, int> filled;
    QMap<int, QString> reasons;
};

} // namespace radioimport
