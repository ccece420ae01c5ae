#include "kq3530arules.h"
#include "radioimport.h"
#include "radiorules.h"
#include "registerimport.h"

using namespace radioimport;

namespace {

constexpr int kFrequency = 0x100;
constexpr int kCrystal = 0x101;
constexpr int kRate = 0x103;
constexpr int kLna = 0x105;
constexpr int kBandwidth = 0x2001;
constexpr int kAfc = 0x2002;
constexpr int kDeviation = 0x2003;
constexpr int kSlicer = 0x2007;

// The page's conversion on item values (value() texts), as KQ3510A runs it:
// the image, then every item in ascending eid. An item without a value is one
// the import leaves unset; it converts nothing here.
QMap<int, int> convert(const QMap<int, QString> &values)
{
    RegisterFile regs(kq3510aDefaultImage());
    const float crystal = values.value(kCrystal).toFloat();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &value = it.value();
        switch (it.key()) {
        case kFrequency:
            (void)applyFrequencySynthesis(regs, value.toFloat(), crystal, false);
            break;
        case kRate:
            applyFskRate(regs, value.toFloat(), crystal);
            break;
        case kLna:
            applyLnaGain(regs, value.toInt());
            break;
        case kBandwidth:
            applyRxBandwidth(regs, value.toInt());
            break;
        case kAfc:
            applyAfc(regs, value.toInt());
            break;
        case kDeviation:
            applyDividerSearch(regs, value.toInt(), values.value(kRate).toFloat(), crystal);
            break;
        case kSlicer:
            applyDataSlicer(regs, value.toUInt());
            break;
        default:
            break;
        }
    }
    return regs.image();
}

} // namespace

RegisterImport importKq3510aRegisters(const QMap<int, int> &registers, const QMap<int, QString> &unmapped)
{
    RegisterImport result;
    if (registers.isEmpty())
        return result;
    Screen screen(registers, kq3510aDefaultImage(), QStringLiteral("KQ3510A"));
    const QMap<int, int> &t = screen.target();
    QMap<int, QString> values;

    const QString crystalText = unmapped.value(kCrystal);
    if (isCrystalText(crystalText)) {
        const float crystal = crystalText.toFloat();
        values.insert(kCrystal, crystalText);
        if (const auto f = solveFrequency(t, crystal, false))
            values.insert(kFrequency, *f);
        else
            screen.reject({ 3, 4, 5, 6, 41 }, QStringLiteral("no frequency gives these synthesizer words"));
        const FskRate rate = solveFskRate(t, crystal, true);
        if (rate.rate)
            values.insert(kRate, *rate.rate);
        else
            screen.reject({ 14, 28 }, QStringLiteral("no data rate gives this clock band and rate word"));
        if (rate.deviation)
            values.insert(kDeviation, *rate.deviation);
        else
            screen.reject({ 23, 37 }, QStringLiteral("no deviation gives this divider"));
    } else {
        screen.reject({ 3, 4, 5, 6, 41, 14, 28, 23, 37 }, QStringLiteral("needs the crystal (item 0x0101)"));
    }

    values.insert(kLna, QString::number(t.value(35) == 0x1F ? 1 : 0));
    values.insert(kBandwidth, QString::number(t.value(41) & 0x03));
    values.insert(kAfc, QString::number((t.value(29) & 0x20) != 0 ? 0 : 1));
    values.insert(kSlicer, QString::number((t.value(9) >> 3) & 0x03));

    // No interlocks: the crystal, which the arithmetic reads, then the rest.
    if (values.contains(kCrystal))
        result.settings.append({ kCrystal, values.value(kCrystal) });
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() != kCrystal)
            result.settings.append({ it.key(), it.value() });
    }
    result.rejected = screen.rejected(convert(values));
    return result;
}
