#include "kq3530arules.h"
#include "radioimport.h"
#include "radiorules.h"
#include "registerimport.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

using namespace radioimport;

namespace {

constexpr int kFrequency = 0x100;
constexpr int kCrystal = 0x101;
constexpr int kModulation = 0x102;
constexpr int kRate = 0x103;
constexpr int kSupply = 0x104;
constexpr int kLna = 0x105;
constexpr int kDataMode = 0x1000;
constexpr int kFskBandwidth = 0x2001;
constexpr int kAfc = 0x2002;
constexpr int kDeviation = 0x2003;
constexpr int kSlicer = 0x2007;
constexpr int kOokBandwidth = 0x2101;
constexpr int kPeakDetector = 0x2104;
constexpr int kWor = 0x2200;
constexpr int kWakeUp = 0x2201;
constexpr int kRssi = 0x2202;
constexpr int kPreamble = 0x2203;
constexpr int kExtension = 0x2204;
constexpr int kSleepAfterRx = 0x2205;
constexpr int kCalibration = 0x2206;
constexpr int kSleep = 0x2207; // then Rx window, timeout, long Rx window
constexpr int kRxWindow = 0x2208;
constexpr int kTimeout = 0x2209;
constexpr int kLongRx = 0x220A;
constexpr int kPacketPreamble = 0x2301;
constexpr int kSyncLength = 0x2401;
constexpr int kBitOrder = 0x2402;
constexpr int kSyncWord = 0x2403;
constexpr int kCrc = 0x2501;
constexpr int kUart = 0x2502;
constexpr int kBaud = 0x2503;
constexpr int kUartPin = 0x2504;
constexpr int kLengthMode = 0x2505;
constexpr int kPayloadLength = 0x2506;
constexpr int kDataPin = 0x2701;
constexpr int kGpio1 = 0x2801;
constexpr int kGpio2 = 0x2802;
constexpr int kGpio3 = 0x2803;

// Number of entries of the lists the import passes through.
constexpr int kSupplyOptions = 5;
constexpr int kLastPinFunction = 15; // "Uart Tx"

// Registers of the four periods, low byte first.
constexpr int kPeriodPairs[4] = { 10, 12, 87, 89 };

QString number(int v)
{
    return QString::number(v);
}

// Whether an item's tab (its group, the high byte of its eid) is shown: the
// demodulator tab follows the modulation, the packet tabs and the direct tab
// follow the data mode.
bool shown(int eid, bool ook, bool packet)
{
    switch (eid >> 8) {
    case 0x01: // RF settings
    case 0x10: // data mode
    case 0x22: // wake-on-radio
    case 0x28: // GPIO
        return true;
    case 0x20:
        return !ook;
    case 0x21:
        return ook;
    case 0x23:
    case 0x24:
    case 0x25:
        return packet;
    case 0x27:
        return !packet;
    default:
        return false;
    }
}

// The page as the conversion sees it: each item's value() and whether it is
// switched off. Items without a value are ones the import leaves unset.
struct Page
{
    QMap<int, QString> values;
    QSet<int> off;

    int intOf(int eid) const { return values.value(eid).toInt(); }
    quint32 uintOf(int eid) const { return values.value(eid).toUInt(); }
    float floatOf(int eid) const { return values.value(eid).toFloat(); }
    bool converts(int eid) const { return values.contains(eid) && !off.contains(eid); }
};

// The conversion of the KQ3530A page, on values: the image, then every
// enabled item of a shown tab in ascending eid, by the page's rules.
QMap<int, int> convert(const Page &page)
{
    const bool ook = page.intOf(kModulation) != 0;
    const bool packet = page.intOf(kDataMode) != 0;
    const float crystal = page.floatOf(kCrystal);
    RegisterFile regs(kq3530aDefaultImage(ook));
    for (auto it = page.values.cbegin(); it != page.values.cend(); ++it) {
        const int eid = it.key();
        if (page.off.contains(eid) || !shown(eid, ook, packet))
            continue;
        const int v = it.value().toInt();
        const quint32 vu = it.value().toUInt();
        const float f = it.value().toFloat();
        switch (eid) {
        case kFrequency:
            (void)applyFrequencySynthesis(
                regs, f, crystal, usesNarrowOffset(page.intOf(kModulation), page.floatOf(kRate)));
            break;
        case kModulation:
            applyModulation(regs, v);
            break;
        case kRate:
            if (ook)
                applyOokRate(regs, f, crystal);
            else
                applyFskRate(regs, f, crystal);
            break;
        case kLna:
            applyLnaGain(regs, v);
            break;
        case kDataMode:
            applyDataMode(regs, v);
            break;
        case kFskBandwidth:
        case kOokBandwidth:
            applyRxBandwidth(regs, v);
            break;
        case kAfc:
            applyAfc(regs, v);
            break;
        case kDeviation:
            applyDividerSearch(regs, v, page.floatOf(kRate), crystal);
            break;
        case kSlicer:
            applyDataSlicer(regs, vu);
            break;
        case kPeakDetector:
            applyPeakDetector(regs, v);
            break;
        case kWor:
            applyWakeOnRadio(regs, v);
            break;
        case kWakeUp:
            applyWakeUpMode(regs, vu);
            break;
        case kRssi:
            applyRssiThreshold(regs, v);
            break;
        case kPreamble:
        case kPacketPreamble:
            applyPreambleLength(regs, v);
            break;
        case kExtension:
            applyRxWindowExtension(regs, v);
            break;
        case kSleepAfterRx:
            applySleepAfterRx(regs, v);
            break;
        case kCalibration:
            applySleepClockCalibration(regs, v);
            break;
        case kSleep:
        case kRxWindow:
        case kTimeout:
        case kLongRx: {
            DutyPeriods periods;
            for (int k = 0; k < 4; ++k) {
                periods.enabled[k] = page.converts(kSleep + k);
                periods.ms[k] = periods.enabled[k] ? page.floatOf(kSleep + k) : 0.0f;
            }
            applyDutyPeriods(regs, periods);
            break;
        }
        case kSyncLength:
            applySyncLength(regs, v);
            break;
        case kSyncWord:
            applySyncWord(regs, it.value().toUInt(nullptr, 16), page.intOf(kBitOrder) != 0,
                page.intOf(kSyncLength) != 0);
            break;
        case kCrc:
            applyCrc(regs, v);
            break;
        case kUart:
            applyUartOutput(regs, v);
            break;
        case kBaud:
            applyUartBaud(regs, v, crystal);
            break;
        case kUartPin:
            applyUartTxPin(regs, v);
            break;
        case kLengthMode:
            applyLengthMode(regs, v);
            break;
        case kPayloadLength:
            applyPayloadLength(regs, v);
            break;
        case kDataPin:
            applyDirectDataPin(regs, v);
            break;
        case kGpio1:
            applyGpio1(regs, vu);
            break;
        case kGpio2:
            applyGpio23(regs, PinSlot::Gpio2, vu, page.uintOf(kGpio3));
            break;
        case kGpio3:
            applyGpio23(regs, PinSlot::Gpio3, vu, page.uintOf(kGpio2));
            break;
        default:
            break;
        }
    }
    return regs.image();
}

// OOK rate bands: each writes the same filter and clock fields for every
// rate in it, and divides the crystal's kHz by its divider for the rate word
// (the lowest band takes an eighth of that).
struct OokBand
{
    double lo;
    double hi;
    int divider;
    bool eighth;
};
const OokBand kOokBands[] = {
    { 0.5, 2.0, 64, true },
    { 2.0, 15.0, 64, false },
    { 15.0, 30.0, 32, false },
    { 30.0, 60.0, 16, false },
    { 60.0, 120.0, 8, false },
    { 120.0, 200.0, 8, false },
    { 200.0, 250.0, 8, false },
};

// The OOK rate giving the rate fields of target; wideOffset, when given, also
// decides the side of 120 kbps (the frequency offset follows the rate).
std::optional<QString> solveOokRate(
    const QMap<int, int> &target, float crystalMHz, std::optional<bool> wideOffset)
{
    const qint32 l = crystalKHz(crystalMHz);
    const int q = target.value(28) & 0xFF;
    for (const OokBand &band : kOokBands) {
        const float middle = static_cast<float>((band.lo + band.hi) / 2);
        if (!leavesUnchanged(target, { 9, 15, 16, 17, 18, 19, 23 },
                [&](RegisterFile &r) { applyOokRate(r, middle, crystalMHz); }))
            continue;
        const double word = static_cast<float>(l / band.divider) * (band.eighth ? 0.125 : 1.0);
        const double lo = std::max(word / (q + 1) - 0.001, band.lo);
        const double hi = std::min(q > 0 ? word / q + 0.001 : band.hi, band.hi);
        const auto rate = firstDecimal(lo, hi, 3, [&](const QString &text) {
            const float r = text.toFloat();
            if (wideOffset && (r > 120.0f) != *wideOffset)
                return false;
            return leavesUnchanged(target, { 9, 15, 16, 17, 18, 19, 23, 28 },
                [&](RegisterFile &regs) { applyOokRate(regs, r, crystalMHz); });
        });
        if (rate)
            return rate;
    }
    return std::nullopt;
}

std::optional<QString> solveBaud(int target, float crystalMHz)
{
    const double reference = crystalHz(crystalMHz) + 500000.0;
    auto fits = [&](int baud) {
        return leavesUnchanged(
            { { 83, target } }, { 83 }, [&](RegisterFile &r) { applyUartBaud(r, baud, crystalMHz); });
    };
    static const int common[] = { 115200, 128000, 153600, 230400, 250000, 256000, 460800, 500000, 921600 };
    for (int baud : common) {
        if (fits(baud))
            return number(baud);
    }
    // trunc(reference / baud - 1) = target for baud in (reference / (target
    // + 2), reference / (target + 1)].
    const int lo = std::max(115200, static_cast<int>(reference / (target + 2)) - 1);
    const int hi = std::min(999999, static_cast<int>(reference / (target + 1)) + 1);
    for (int baud = lo; baud <= hi; ++baud) {
        if (fits(baud))
            return number(baud);
    }
    return std::nullopt;
}

// A period (ms, 0.1 to 30000, up to three decimals) whose count at prescaler
// nibble + 1 is count: the roundest, the smallest and the largest, since the
// prescaler the page chooses depends on how the periods sit in their ranges.
QVector<QString> periodCandidates(int count, int nibble)
{
    const double z = nibble + 1;
    double lo = count == 0 ? 0.0 : (count + 1) * z / 32.0;
    double hi = count >= 0xFFFF ? 30000.0 : (count + 2) * z / 32.0;
    lo = std::max(lo - 0.001, 0.1);
    hi = std::min(hi + 0.001, 30000.0);
    auto fits = [&](const QString &text) {
        return periodCount(text.toFloat(), nibble) == static_cast<quint32>(count);
    };
    QVector<QString> out;
    if (const auto roundest = firstDecimal(lo, hi, 3, fits))
        out.append(*roundest);
    const qint64 first = static_cast<qint64>(std::ceil(lo * 1000 - 1e-7));
    const qint64 last = static_cast<qint64>(std::floor(hi * 1000 + 1e-7));
    for (qint64 u = first; u <= last && u < first + 64; ++u) {
        const QString text = decimalText(u, 3);
        if (fits(text)) {
            if (!out.contains(text))
                out.append(text);
            break;
        }
    }
    for (qint64 u = last; u >= first && u > last - 64; --u) {
        const QString text = decimalText(u, 3);
        if (fits(text)) {
            if (!out.contains(text))
                out.append(text);
            break;
        }
    }
    return out;
}

// The periods of the enabled items giving the counts of target and the
// prescaler nibble of reg 14; the registers of disabled items must hold the
// image's values.
std::optional<std::array<QString, 4>> solvePeriods(
    const QMap<int, int> &target, const std::array<bool, 4> &enabled, const QMap<int, int> &image)
{
    const int nibble = target.value(14) & 0x0F;
    // What reg 14 holds when no prescaler suits the periods.
    const int kept = image.value(14) & 0x0F;
    std::array<QVector<QString>, 4> candidates;
    for (int k = 0; k < 4; ++k) {
        const int lo = kPeriodPairs[k];
        if (!enabled[k]) {
            if (target.value(lo) != image.value(lo) || target.value(lo + 1) != image.value(lo + 1))
                return std::nullopt;
            candidates[k] = { QString() };
            continue;
        }
        candidates[k] = periodCandidates(target.value(lo) | (target.value(lo + 1) << 8), nibble);
        if (candidates[k].isEmpty())
            return std::nullopt;
    }
    std::array<int, 4> pick {};
    while (true) {
        DutyPeriods periods;
        std::array<QString, 4> texts;
        for (int k = 0; k < 4; ++k) {
            texts[k] = candidates[k][pick[k]];
            periods.enabled[k] = enabled[k];
            periods.ms[k] = enabled[k] ? texts[k].toFloat() : 0.0f;
        }
        const int chosen = periodPrescaler(periods);
        if ((chosen >= 0 ? chosen : kept) == nibble)
            return texts;
        int k = 0;
        while (k < 4 && ++pick[k] == candidates[k].size())
            pick[k++] = 0;
        if (k == 4)
            return std::nullopt;
    }
}

// Which of the Rx window (0x2208) and the long Rx window (0x220A) are
// enabled: the page reaches these three states.
struct Windows
{
    bool rx;
    bool longRx;
    bool operator==(const Windows &o) const { return rx == o.rx && longRx == o.longRx; }
};
constexpr Windows kRxOnly { true, false }; // as the page starts
constexpr Windows kLongOnly { false, true };
constexpr Windows kBoth { true, true };

// The pins: which one is locked for the UART ("Uart Tx", disabled; 0 none,
// else 1..3), the UART routing (packet mode with the UART on), the direct
// data pin (direct mode) and the function of each pin.
struct Pins
{
    int locked = 0;
    int routing = -1;
    int dataPin = -1;
    std::array<int, 3> function {};
};

QVector<int> gpio23Candidates(int code, bool enabledBits)
{
    QVector<int> out;
    for (int f = 0; f <= kLastPinFunction; ++f) {
        if (static_cast<int>(gpio23Code(static_cast<quint32>(f))) == code && (f != 0) == enabledBits)
            out.append(f);
    }
    return out;
}

std::optional<Pins> solvePinsFor(const QMap<int, int> &target, const QMap<int, int> &image, Pins plan)
{
    RegisterFile base(QMap<int, int> {
        { 9, target.value(9) }, { 36, image.value(36) }, { 46, image.value(46) }, { 48, image.value(48) } });
    if (plan.routing >= 0)
        applyUartTxPin(base, plan.routing);
    if (plan.dataPin >= 0)
        applyDirectDataPin(base, plan.dataPin);

    const int t36 = target.value(36);
    const int t46 = target.value(46);
    const int t48 = target.value(48);
    if (plan.locked == 1) {
        if (base.image().value(36) != t36)
            return std::nullopt;
        plan.function[0] = kLastPinFunction;
    } else {
        int found = -1;
        for (int f = 0; f <= kLastPinFunction && found < 0; ++f) {
            if (((base.value(36) & 0x0F) | (gpio1Code(static_cast<quint32>(f)) << 4))
                == static_cast<quint32>(t36))
                found = f;
        }
        if (found < 0)
            return std::nullopt;
        plan.function[0] = found;
    }

    const QVector<int> two = plan.locked == 2 ? QVector<int> { kLastPinFunction }
                                              : gpio23Candidates(t48 & 0x0F, (t46 & 0x50) != 0);
    const QVector<int> three = plan.locked == 3 ? QVector<int> { kLastPinFunction }
                                                : gpio23Candidates((t48 >> 4) & 0x0F, (t46 & 0xA0) != 0);
    for (int f2 : two) {
        for (int f3 : three) {
            RegisterFile regs(base.image());
            if (plan.locked != 2)
                applyGpio23(regs, PinSlot::Gpio2, static_cast<quint32>(f2), static_cast<quint32>(f3));
            if (plan.locked != 3)
                applyGpio23(regs, PinSlot::Gpio3, static_cast<quint32>(f3), static_cast<quint32>(f2));
            const QMap<int, int> &r = regs.image();
            if (r.value(9) == target.value(9) && r.value(46) == t46 && r.value(48) == t48) {
                plan.function[1] = f2;
                plan.function[2] = f3;
                return plan;
            }
        }
    }
    return std::nullopt;
}

std::optional<Pins> solvePins(
    const QMap<int, int> &target, const QMap<int, int> &image, bool packet, bool uart)
{
    QVector<Pins> plans;
    if (packet && uart) {
        // The routing locks its own pin, unless it changed after the lock.
        for (int routing = 0; routing < 3; ++routing)
            plans.append({ routing + 1, routing, -1, {} });
        for (int routing = 0; routing < 3; ++routing) {
            for (int locked = 1; locked <= 3; ++locked) {
                if (locked != routing + 1)
                    plans.append({ locked, routing, -1, {} });
            }
        }
    } else if (packet) {
        plans.append({ 0, -1, -1, {} });
    } else {
        // A pin stays locked from packet mode while the UART is on.
        for (int locked = 0; locked <= 3; ++locked) {
            for (int dataPin = 0; dataPin < 3; ++dataPin)
                plans.append({ locked, -1, dataPin, {} });
        }
    }
    for (const Pins &plan : plans) {
        if (const auto pins = solvePinsFor(target, image, plan))
            return pins;
    }
    return std::nullopt;
}

// Every item of the page, in ascending eid.
constexpr int kItems[] = { kFrequency, kCrystal, kModulation, kRate, kSupply, kLna, kDataMode, kFskBandwidth,
    kAfc, kDeviation, kSlicer, kOokBandwidth, kPeakDetector, kWor, kWakeUp, kRssi, kPreamble, kExtension,
    kSleepAfterRx, kCalibration, kSleep, kRxWindow, kTimeout, kLongRx, kPacketPreamble, kSyncLength,
    kBitOrder, kSyncWord, kCrc, kUart, kBaud, kUartPin, kLengthMode, kPayloadLength, kDataPin, kGpio1, kGpio2,
    kGpio3 };

bool isIndex(const QString &text, int count)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= 0 && v < count && text == QString::number(v);
}

} // namespace

RegisterImport importKq3530aRegisters(const QMap<int, int> &registers, const QMap<int, QString> &unmapped)
{
    RegisterImport result;
    if (registers.isEmpty())
        return result;

    // The modulation decides the image the rest is measured against.
    const bool ook = (registers.value(3) & 0x02) != 0;
    const QMap<int, int> image = kq3530aDefaultImage(ook);
    Screen screen(registers, image, QStringLiteral("KQ3530A"));
    const QMap<int, int> &t = screen.target();
    const bool packet = (t.value(23) & 0x80) != 0;
    const bool wor = (t.value(3) & 0x80) != 0;
    const bool uart = packet && (t.value(3) & 0x01) != 0;
    const bool extension = packet && wor && (t.value(86) & 0x04) != 0;
    const int wakeUp = t.value(86) & 0x03;

    Page page;
    page.values.insert(kModulation, number(ook ? 1 : 0));
    page.values.insert(kDataMode, number(packet ? 1 : 0));

    // Settings without a register: as given.
    const QString crystalText = unmapped.value(kCrystal);
    const bool haveCrystal = isCrystalText(crystalText);
    const float crystal = crystalText.toFloat();
    if (haveCrystal)
        page.values.insert(kCrystal, crystalText);
    if (isIndex(unmapped.value(kSupply), kSupplyOptions))
        page.values.insert(kSupply, unmapped.value(kSupply));
    page.values.insert(
        kBitOrder, isIndex(unmapped.value(kBitOrder), 2) ? unmapped.value(kBitOrder) : number(0));

    // Rate, then the frequency (its offset follows the OOK rate) and the
    // deviation (its divider follows the FSK rate).
    const QString noCrystal = QStringLiteral("needs the crystal (item 0x0101)");
    const QString noRate = QStringLiteral("no data rate gives these rate settings");
    std::optional<QString> rate;
    if (!haveCrystal) {
        screen.reject({ 3, 4, 5, 6, 41, 28 }, noCrystal);
        if (ook)
            screen.reject({ 9, 15, 16, 17, 18, 19, 23 }, noCrystal);
        else
            screen.reject({ 14, 23, 37 }, noCrystal);
        if (uart)
            screen.reject({ 83 }, noCrystal);
    } else if (!ook) {
        const FskRate fsk = solveFskRate(t, crystal, true);
        rate = fsk.rate;
        if (!rate)
            screen.reject({ 14, 28 }, noRate);
        if (fsk.deviation)
            page.values.insert(kDeviation, *fsk.deviation);
        else
            screen.reject({ 23, 37 }, QStringLiteral("no deviation gives this divider"));
    } else {
        rate = solveOokRate(t, crystal, (t.value(41) & 0x08) != 0);
        if (!rate)
            rate = solveOokRate(t, crystal, std::nullopt);
        if (!rate)
            screen.reject({ 9, 15, 16, 17, 18, 19, 23, 28 }, noRate);
    }
    if (rate)
        page.values.insert(kRate, *rate);
    if (haveCrystal) {
        if (ook && !rate) {
            screen.reject({ 3, 4, 5, 6, 41 }, QStringLiteral("the frequency offset follows the data rate"));
        } else if (const auto f
            = solveFrequency(t, crystal, usesNarrowOffset(ook ? 1 : 0, rate ? rate->toFloat() : 0.0f))) {
            page.values.insert(kFrequency, *f);
        } else {
            screen.reject({ 3, 4, 5, 6, 41 }, QStringLiteral("no frequency gives these synthesizer words"));
        }
    }

    // Plain fields.
    page.values.insert(kLna, number(t.value(35) == 0x1F ? 1 : 0));
    if (ook) {
        page.values.insert(kOokBandwidth, number(t.value(41) & 0x03));
        page.values.insert(kPeakDetector, number((t.value(14) & 0x80) != 0 ? 1 : 0));
    } else {
        page.values.insert(kFskBandwidth, number(t.value(41) & 0x03));
        page.values.insert(kAfc, number((t.value(29) & 0x20) != 0 ? 0 : 1));
        page.values.insert(kSlicer, number((t.value(9) >> 3) & 0x03));
    }
    page.values.insert(kWor, number(wor ? 1 : 0));
    page.values.insert(kWakeUp, number(wakeUp));
    const int halfDecibels = t.value(85);
    if (halfDecibels % 2 == 0 && halfDecibels <= 254)
        page.values.insert(kRssi, halfDecibels == 0 ? number(0) : number(-halfDecibels / 2));
    else
        screen.reject({ 85 }, QStringLiteral("the RSSI threshold is an even number of half decibels"));
    static const int lengths[8] = { -1, -1, 0, -1, 1, -1, 2, 3 }; // reg 19 bits 7..5 to option
    const int preamble = lengths[(t.value(19) >> 5) & 7];
    if (preamble >= 0) {
        page.values.insert(kPreamble, number(preamble));
        page.values.insert(kPacketPreamble, number(preamble));
    } else {
        screen.reject({ 19 }, QStringLiteral("no preamble length gives bits 7..5"));
    }
    page.values.insert(kExtension, number(extension ? 1 : 0));
    if (!(packet && wor))
        page.off.insert(kExtension);
    page.values.insert(kSleepAfterRx, number((t.value(86) & 0x08) != 0 ? 1 : 0));
    page.values.insert(kCalibration, number(t.value(39) & 0x01));

    // Packet handler.
    if (packet) {
        const bool longWord = (t.value(23) & 0x40) != 0;
        page.values.insert(kSyncLength, number(longWord ? 1 : 0));
        const quint32 bits = static_cast<quint32>(t.value(24)) | (static_cast<quint32>(t.value(25)) << 8)
            | (static_cast<quint32>(t.value(26)) << 16) | (static_cast<quint32>(t.value(27)) << 24);
        if (longWord || bits <= 0xFFFF) {
            // Mirroring within the word's length undoes itself.
            const quint32 word = syncWordBits(bits, page.intOf(kBitOrder) != 0, longWord);
            page.values.insert(kSyncWord, QString::asprintf(longWord ? "%08X" : "%04X", word));
        } else {
            screen.reject({ 24, 25, 26, 27 }, QStringLiteral("a 16-bit sync word leaves reg 26 and 27 at 0"));
        }
        page.values.insert(kCrc, number((t.value(40) >> 2) & 0x03));
        page.values.insert(kUart, number(uart ? 1 : 0));
        if (uart && haveCrystal) {
            if (const auto baud = solveBaud(t.value(83), crystal))
                page.values.insert(kBaud, *baud);
            else
                screen.reject({ 83 }, QStringLiteral("no baud rate gives this divider"));
        }
        page.values.insert(kLengthMode, number(t.value(40) & 0x01));
        if (t.value(38) >= 1)
            page.values.insert(kPayloadLength, number(t.value(38)));
        else
            screen.reject({ 38 }, QStringLiteral("the payload length is 1 to 255"));
    }

    // The four periods, and which of their items the interlocks leave
    // enabled: the page's starting state first.
    std::optional<std::array<QString, 4>> periods;
    Windows windows = kRxOnly;
    bool timeout = packet && wor;
    for (const Windows &w : { kRxOnly, kLongOnly, kBoth }) {
        // Setting the extension last evaluates the windows once more.
        if (extension && (wakeUp == 0 ? !(w == kLongOnly) : !w.rx))
            continue;
        QVector<bool> timeouts { packet && wor };
        if (packet && !wor)
            timeouts.append(true);
        for (bool to : timeouts) {
            periods = solvePeriods(t, { true, w.rx, to, w.longRx }, image);
            if (periods) {
                windows = w;
                timeout = to;
                break;
            }
        }
        if (periods)
            break;
    }
    if (periods) {
        const std::array<bool, 4> enabled { true, windows.rx, timeout, windows.longRx };
        for (int k = 0; k < 4; ++k) {
            if (enabled[k])
                page.values.insert(kSleep + k, (*periods)[k]);
        }
    } else {
        screen.reject({ 10, 11, 12, 13, 14, 87, 88, 89, 90 },
            QStringLiteral("no periods give these counts with this prescaler"));
    }

    // Pins.
    const auto pins = solvePins(t, image, packet, uart);
    if (pins) {
        for (int k = 0; k < 3; ++k) {
            page.values.insert(kGpio1 + k, number(pins->function[k]));
            if (pins->locked == k + 1)
                page.off.insert(kGpio1 + k);
        }
        if (pins->routing >= 0)
            page.values.insert(kUartPin, number(pins->routing));
        if (pins->dataPin >= 0)
            page.values.insert(kDataPin, number(pins->dataPin));
    } else {
        screen.reject({ 9, 36, 46, 48 }, QStringLiteral("no pin functions give these pin settings"));
    }

    result.rejected = screen.rejected(convert(page));

    // The settings, in the order the page needs them (registerimport.h).
    QVector<ImportSetting> &out = result.settings;
    auto set = [&out](int eid, const QString &text) { out.append({ eid, text }); };
    for (int eid : { kCrystal, kSupply, kBitOrder }) {
        if (page.values.contains(eid))
            set(eid, page.values.value(eid));
    }
    set(kModulation, page.values.value(kModulation));
    const bool detour = !(windows == kRxOnly);
    if (detour) {
        set(kExtension, number(1));
        if (windows == kBoth)
            set(kWakeUp, number(wakeUp != 0 ? wakeUp : 1));
        set(kWor, number(0));
    }
    if (packet && !wor && timeout) {
        if (!detour)
            set(kWor, number(0));
        set(kDataMode, number(0));
        set(kDataMode, number(1));
    } else {
        set(kDataMode, page.values.value(kDataMode));
    }
    set(kWakeUp, number(wakeUp));
    set(kWor, number(wor ? 1 : 0));
    if (packet && wor)
        set(kExtension, number(extension ? 1 : 0));

    static const QSet<int> placed { kCrystal, kSupply, kBitOrder, kModulation, kDataMode, kWakeUp, kWor,
        kExtension, kBaud, kUartPin };
    for (int eid : kItems) {
        if (eid == kUart) {
            const int locked = pins ? pins->locked : 0;
            if (locked != 0) {
                // The UART hands "Uart Tx" to the routed pin and locks it;
                // the routing may then move on without moving the lock.
                set(kUartPin, number(locked - 1));
                set(kUart, number(1));
            } else if (packet) {
                set(kUart, number(uart ? 1 : 0));
            }
            if (uart && page.values.contains(kBaud))
                set(kBaud, page.values.value(kBaud));
            if (uart && pins && pins->routing != locked - 1)
                set(kUartPin, number(pins->routing));
            continue;
        }
        if (placed.contains(eid) || !page.converts(eid) || !shown(eid, ook, packet))
            continue;
        set(eid, page.values.value(eid));
    }
    return result;
}
