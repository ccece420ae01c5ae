#pragma once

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
// texts the page would accept, roundest first, through the forward rule
// itself: a text is taken only when its rule leaves the target registers
// exactly as they are, so float rounding can never make a near miss pass.

namespace radioimport {

// The decimal text of units / 10^decimals, without trailing zeros ("4.8",
// "30000", "0.5").
[[nodiscard]] QString decimalText(qint64 units, int decimals);

// The numbers of [lo, hi] with at most maxDecimals decimals, those without
// decimals first, then those that need one, and so on, each ascending; the
// first text accept() takes. At most maxTries texts are tried.
[[nodiscard]] std::optional<QString> firstDecimal(double lo, double hi, int maxDecimals,
    const std::function<bool(const QString &)> &accept, int maxTries = 200000);

// Whether apply(), run on the target's values of these addresses, leaves all
// of them as they are. The rule must read no other register.
[[nodiscard]] bool leavesUnchanged(const QMap<int, int> &target, std::initializer_list<int> addresses,
    const std::function<void(RegisterFile &)> &apply);

// A crystal text the page accepts (24 to 28 MHz, up to four decimals).
[[nodiscard]] bool isCrystalText(const QString &text);

// The carrier (MHz text, 127 to 1020, up to four decimals) whose synthesis
// gives reg 4..6 and the band bit of reg 3 as in target.
[[nodiscard]] std::optional<QString> solveFrequency(
    const QMap<int, int> &target, float crystalMHz, bool narrowOffset);

// The FSK data rate (kbps text, 0.5 to 300, up to three decimals) giving reg
// 14 bits 6..4 and reg 28, and with it the deviation (kHz, 1 to 200) whose
// divider search gives the low nibbles of reg 23 and 37. When no rate allows
// a deviation, the rate alone.
struct FskRate
{
    std::optional<QString> rate;
    std::optional<QString> deviation;
};
[[nodiscard]] FskRate solveFskRate(const QMap<int, int> &target, float crystalMHz, bool withDeviation);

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
    void reject(std::initializer_list<int> addresses, const QString &reason);

    // Every register of the map that the converted settings do not give, or
    // that belongs to an item left unset; ascending.
    [[nodiscard]] QVector<RejectedRegister> rejected(const QMap<int, int> &converted) const;

private:
    QMap<int, int> given;
    QMap<int, int> filled;
    QMap<int, QString> reasons;
};

} // namespace radioimport
