/*
 * Finds setting texts that reproduce given register values, by narrowing the candidates and
 * running the forward rule on them. solveFrequency and solveFskRate undo the arithmetic of a
 * setting to get bounds, firstDecimal walks those from coarse to fine numbers, and gives decides
 * whether a text is taken. The bounds may therefore be a little wide, but must not miss a valid
 * value. Screen prepares the target the solvers read, gathers reasons for settings that failed,
 * and finally lists the registers the result does not match.
 */
#include "radioimport.h"

#include "chipitems.h"
#include "radiorules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace radioimport {

using namespace kq3530a;

namespace {

// The offset bit of reg 41 that the synthesis writes follows the modulation
// and the data rate, not the carrier: the page's whole conversion judges it.
constexpr int kOffsetRegister = 41;

// FSK clock bands: reg 14 bits 6..4 and the rates that select them.
struct FskBand
{
    quint32 bits;
    double lo;
    double hi; // exclusive, except for the top band
};
const FskBand kFskBands[] = {
    { 0x50, 0.5, 3.0 },
    { 0x40, 3.0, 5.0 },
    { 0x30, 5.0, 10.0 },
    { 0x20, 10.0, 20.0 },
    { 0x10, 20.0, 300.0 },
};

// Deviation bounds of the catalogue, whole kHz.
constexpr int kMinDeviation = 1;
constexpr int kMaxDeviation = 200;

// The divider search on its input, as applyDividerSearch forms it; only used
// to find candidates, which the rule itself then confirms.
DividerChoice dividerFor(qint32 crystalKHz, int band, int deviation, float rate)
{
    // The crystal is divided by 8 << band as integers, and the last factor is 1/256: 26000 kHz,
    // band 1, deviation 40 and rate 100 give 1625 * 3.2 / 256 = 20.3125.
    const float clock = static_cast<float>(crystalKHz / (8 << band));
    const float ratio = static_cast<float>(static_cast<qint64>(deviation) * 8) / rate;
    return dividerChoice(clock * ratio * 0.00390625f);
}

// Trailing decimal zeros: 20 is rounder than 19 or 25.
int roundness(int v)
{
    int zeros = 0;
    for (; v != 0 && v % 10 == 0; v /= 10)
        ++zeros;
    return zeros;
}

// The roundest deviation whose divider search gives the low nibbles of reg
// 23 and 37 at the page's rate.
std::optional<QString> deviationFor(
    const QMap<int, int> &target, ItemRuleFunction rule, const PageValues &page)
{
    const int band = (target.value(14) >> 4) & 7;
    const int index = target.value(23) & 0x0F;
    const int prescaler = target.value(37) & 0x0F;
    const qint32 l = crystalKHz(page.toFloat(Crystal));
    const float rate = page.toFloat(DataRate);
    int best = 0;
    // The cheap divider and roundness checks come before the rule run. Only a strictly rounder
    // value replaces best, so among equals the smallest stays: if 18..25 all fit, the result is
    // 20.
    for (int v = kMinDeviation; v <= kMaxDeviation; ++v) {
        const DividerChoice c = dividerFor(l, band, v, rate);
        if (c.index != index || std::min(c.prescaler, 15) != prescaler)
            continue;
        if (best != 0 && roundness(v) <= roundness(best))
            continue;
        if (gives(target, rule, Deviation, WithValue(page, Deviation, QString::number(v))))
            best = v;
    }
    if (best == 0)
        return std::nullopt;
    return QString::number(best);
}

QString hexText(int value)
{
    if (value < 0)
        return QString::number(value);
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString decimalText(qint64 units, int decimals)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The sign is set aside because the whole part may be 0: -5 with one decimal gives -0.5. 48000
    // with four decimals gives 4.8, and a fraction of zeros disappears together with its point.
    const bool negative = units < 0;
    const qint64 magnitude = negative ? -units : units;
    QString text = QString::number(magnitude / scale);
    QString fraction = QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<QString> firstDecimal(
    double lo, double hi, int maxDecimals, const std::function<bool(const QString &)> &accept, int maxTries)
{
    if (!(lo <= hi))
        return std::nullopt;
    int tries = 0;
    qint64 scale = 1;
    for (int decimals = 0; decimals <= maxDecimals; ++decimals, scale *= 10) {
        // The slack of 1e-7 grid steps keeps a bound that float error pushed just past a grid
        // point. Between 868.345 and 868.355 lies no number with fewer than two decimals; with
        // two, first and last are both 86835, so 868.35 is tried.
        const qint64 first = static_cast<qint64>(std::ceil(lo * static_cast<double>(scale) - 1e-7));
        const qint64 last = static_cast<qint64>(std::floor(hi * static_cast<double>(scale) + 1e-7));
        for (qint64 units = first; units <= last; ++units) {
            // Numbers of a coarser grid were tried already.
            if (decimals > 0 && units % 10 == 0)
                continue;
            if (++tries > maxTries)
                return std::nullopt;
            const QString text = decimalText(units, decimals);
            if (accept(text))
                return text;
        }
    }
    return std::nullopt;
}

bool gives(const QMap<int, int> &target, ItemRuleFunction rule, int eid, const PageValues &page,
    std::initializer_list<int> undecided)
{
    // The rule starts from the target's values, so bits it leaves alone match by themselves and
    // whole registers can be compared. A rule that reports Converted without writing anything
    // passes.
    RegisterFile regs(target);
    if (rule(eid, page, regs) != ItemRule::Converted)
        return false;
    const QMap<int, quint32> &written = regs.writtenBits();
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (std::find(undecided.begin(), undecided.end(), it.key()) != undecided.end())
            continue;
        if (regs.image().value(it.key()) != target.value(it.key()))
            return false;
    }
    return true;
}

bool isCrystalText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(2[4-7](\\.[0-9]{1,4})?|28(\\.0{1,4})?)$"));
    return pattern.match(text).hasMatch();
}

QVector<int> registersOf(const ChipRules &rules, std::initializer_list<int> eids, const ValuePage &page)
{
    ValuePage trial = page;
    for (int eid : eids) {
        trial.off.remove(eid);
        trial.values.insert(eid, page.value(eid));
    }
    if (!isCrystalText(trial.value(Crystal)))
        trial.values.insert(Crystal, QStringLiteral("26"));
    return rules.writtenRegisters(eids, trial);
}

std::optional<QString> solveFrequency(
    const QMap<int, int> &target, ItemRuleFunction rule, const PageValues &page, bool narrowOffset)
{
    const float crystalMHz = page.toFloat(Crystal);
    const bool highBand = (target.value(3) & 0x08) != 0;
    const qint32 reference = crystalHz(crystalMHz);
    const qint32 divisor = highBand ? reference : reference / 2;
    if (divisor <= 0)
        return std::nullopt;
    // Reg 6 holds p in bits 7..2 and the top two of q's 18 bits below it. With 26 MHz in the high
    // band, reg 6 = 0x85 and regs 5 and 4 = 0 give p = 33 and q = 65536, thus 33.5 * 26 = 871 MHz
    // before the offset is taken off.
    const quint32 p = (static_cast<quint32>(target.value(6)) >> 2) & 0x3F;
    const quint32 q = ((static_cast<quint32>(target.value(6)) & 0x03) << 16)
        | ((static_cast<quint32>(target.value(5)) & 0xFF) << 8)
        | (static_cast<quint32>(target.value(4)) & 0xFF);
    const double offset = narrowOffset ? kNarrowOffsetHz : kWideOffsetHz;
    const double estimate = (divisor * (p + q / 131072.0) - offset) / 1e6;
    // The float products round the carrier to 32 or 64 Hz and the fraction to
    // about half a step; 5 kHz either side holds every carrier that can give
    // these words.
    double lo = estimate - 0.005;
    double hi = estimate + 0.005;
    if (highBand) {
        // Exactly 600 is left to the low band, so the high band starts one step of the
        // four-decimal grid above it.
        lo = std::max(lo, 600.0001);
        hi = std::min(hi, 1020.0);
    } else {
        lo = std::max(lo, 127.0);
        hi = std::min(hi, 600.0);
    }
    return firstDecimal(lo, hi, 4, [&](const QString &text) {
        return gives(target, rule, Frequency, WithValue(page, Frequency, text), { kOffsetRegister });
    });
}

FskRate solveFskRate(
    const QMap<int, int> &target, ItemRuleFunction rule, const PageValues &page, bool withDeviation)
{
    FskRate result;
    const float crystalMHz = page.toFloat(Crystal);
    const quint32 bits = static_cast<quint32>(target.value(14)) & 0x70;
    const FskBand *band = std::find_if(
        std::begin(kFskBands), std::end(kFskBands), [bits](const FskBand &b) { return b.bits == bits; });
    if (band == std::end(kFskBands))
        return result;
    const qint32 l = crystalKHz(crystalMHz);
    const double word = static_cast<float>(l / fskRateBand(static_cast<float>(band->lo)).divider);
    const int q = target.value(28) & 0xFF;
    // trunc(word / R) = q for R in (word / (q + 1), word / q]; a step of slack
    // either side, the rule decides.
    double lo = word / (q + 1) - 0.001;
    // For word 1625 and q = 16 the range is about 95.59 to 101.56. With q = 0 the quotient sets no
    // upper bound, so the band's limit serves.
    double hi = q > 0 ? word / q + 0.001 : band->hi;
    lo = std::max(lo, band->lo);
    hi = std::min(hi, band->hi);

    auto rateFits = [&](const QString &text) {
        // The band test also drops a rate equal to the exclusive upper limit, which hi lets
        // through: 20 belongs to the next band.
        return fskRateBand(text.toFloat()).bits == bits
            && gives(target, rule, DataRate, WithValue(page, DataRate, text));
    };
    if (withDeviation) {
        std::optional<QString> deviation;
        result.rate = firstDecimal(lo, hi, 3, [&](const QString &text) {
            if (!rateFits(text))
                return false;
            // The divider search depends on the rate, so each fitting rate gets its own deviation
            // search. The value kept belongs to the accepted rate, because accepting ends the
            // walk.
            deviation = deviationFor(target, rule, WithValue(page, DataRate, text));
            return deviation.has_value();
        });
        if (result.rate) {
            result.deviation = deviation;
            return result;
        }
    }
    result.rate = firstDecimal(lo, hi, 3, rateFits);
    return result;
}

Screen::Screen(const QMap<int, int> &registers, const QMap<int, int> &image, const QString &chip)
    : given(registers)
    , filled(image)
{
    for (auto it = registers.cbegin(); it != registers.cend(); ++it) {
        const int address = it.key();
        if (!image.contains(address)) {
            reasons.insert(address, QStringLiteral("not a register of the %1").arg(chip));
            continue;
        }
        // A value outside a byte gets a reason but still feeds its low byte to the solvers, 0x1A5
        // as 0xA5, whereas an unknown address never enters filled.
        if (it.value() < 0 || it.value() > 0xFF)
            reasons.insert(address, QStringLiteral("value %1 is not a byte").arg(hexText(it.value())));
        filled.insert(address, it.value() & 0xFF);
    }
}

void Screen::reject(const QVector<int> &addresses, const QString &reason)
{
    for (int address : addresses) {
        // The first reason stays, so a finding of the constructor outranks a later one. Registers
        // the map does not mention are passed over.
        if (given.contains(address) && !reasons.contains(address))
            reasons.insert(address, reason);
    }
}

QVector<RejectedRegister> Screen::rejected(const QMap<int, int> &converted) const
{
    QVector<RejectedRegister> out;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        const int address = it.key();
        // A recorded reason comes first. The default of -1 below equals no byte, and values that
        // are not bytes already have a reason, so a register absent from converted is still
        // reported.
        if (reasons.contains(address)) {
            out.append({ address, reasons.value(address) });
        } else if (converted.value(address, -1) != it.value()) {
            out.append({ address,
                QStringLiteral("no setting gives %1 (the settings give %2)")
                    .arg(hexText(it.value()), hexText(converted.value(address))) });
        }
    }
    return out;
}

} // namespace radioimport
