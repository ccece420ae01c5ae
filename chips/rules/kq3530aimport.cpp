#include "chipitems.h"
#include "itemrules.h"
#include "kq3530arules.h"
#include "radioimport.h"
#include "radiorules.h"
#include "registerimport.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

using namespace radioimport;
using namespace kq3530a;

namespace {

// Number of entries of the lists the import passes through.
constexpr int kSupplyOptions = 5;
constexpr int kLastPinFunction = 15; // "Uart Tx"

// The rate word of the OOK rate bands, solved apart from the band's other
// fields.
constexpr int kRateWord = 28;

QString number(int v)
{
    return QString::number(v);
}

// The registers the rules of these settings write on the page.
QVector<int> writtenBy(std::initializer_list<int> eids, const ValuePage &page)
{
    return radioimport::registersOf(kKq3530aRules, eids, page);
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

// The OOK rate giving the rate fields of target on the page (its crystal and
// modulation); wideOffset, when given, also decides the side of 120 kbps
// (the frequency offset follows the rate).
std::optional<QString> solveOokRate(
    const QMap<int, int> &target, const PageValues &page, std::optional<bool> wideOffset)
{
    const qint32 l = crystalKHz(page.toFloat(Crystal));
    const int q = target.value(kRateWord) & 0xFF;
    for (const OokBand &band : kOokBands) {
        const QString middle = QString::number((band.lo + band.hi) / 2);
        if (!gives(target, kq3530a::convertItem, DataRate, WithValue(page, DataRate, middle), { kRateWord }))
            continue;
        const double word = static_cast<float>(l / band.divider) * (band.eighth ? 0.125 : 1.0);
        const double lo = std::max(word / (q + 1) - 0.001, band.lo);
        const double hi = std::min(q > 0 ? word / q + 0.001 : band.hi, band.hi);
        const auto rate = firstDecimal(lo, hi, 3, [&](const QString &text) {
            if (wideOffset && usesNarrowOffset(1, text.toFloat()) == *wideOffset)
                return false;
            return gives(target, kq3530a::convertItem, DataRate, WithValue(page, DataRate, text));
        });
        if (rate)
            return rate;
    }
    return std::nullopt;
}

// The baud rate whose divider the target holds, on the page (its crystal).
std::optional<QString> solveBaud(const QMap<int, int> &target, const PageValues &page)
{
    const int divider = target.value(83);
    const double reference = crystalHz(page.toFloat(Crystal)) + 500000.0;
    auto fits = [&](int baud) {
        return gives(target, kq3530a::convertItem, BaudRate, WithValue(page, BaudRate, number(baud)));
    };
    static const int common[] = { 115200, 128000, 153600, 230400, 250000, 256000, 460800, 500000, 921600 };
    for (int baud : common) {
        if (fits(baud))
            return number(baud);
    }
    // trunc(reference / baud - 1) = divider for baud in (reference /
    // (divider + 2), reference / (divider + 1)].
    const int lo = std::max(115200, static_cast<int>(reference / (divider + 2)) - 1);
    const int hi = std::min(999999, static_cast<int>(reference / (divider + 1)) + 1);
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
        const int lo = kPeriodCountRegisters[k];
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

bool isIndex(const QString &text, int count)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= 0 && v < count && text == QString::number(v);
}

} // namespace

namespace {

// The reverse of the KQ3530A page, one part of the page at a time: the
// settings the map's registers call for go into a page of values (page),
// the registers no allowed value gives into the screen. The phases run in
// this order because each reads what the earlier ones solved: the rate before
// the frequency and deviation, everything before the order of the steps.
class Kq3530aSolver
{
public:
    Kq3530aSolver(const QMap<int, int> &registers, const QMap<int, QString> &unmapped)
        : ook((registers.value(3) & 0x02) != 0)
        , image(kq3530aDefaultImage(ook))
        , screen(registers, image, QStringLiteral("KQ3530A"))
        , t(screen.target())
        , packet((t.value(23) & 0x80) != 0)
        , wor((t.value(3) & 0x80) != 0)
        , uart(packet && (t.value(3) & 0x01) != 0)
        , extension(packet && wor && (t.value(86) & 0x04) != 0)
        , wakeUp(t.value(86) & 0x03)
    {
        page.values.insert(Modulation, number(ook ? 1 : 0));
        page.values.insert(DataMode, number(packet ? 1 : 0));
        // Settings without a register: as given.
        const QString crystalText = unmapped.value(Crystal);
        haveCrystal = isCrystalText(crystalText);
        if (haveCrystal)
            page.values.insert(Crystal, crystalText);
        if (isIndex(unmapped.value(SupplyVoltage), kSupplyOptions))
            page.values.insert(SupplyVoltage, unmapped.value(SupplyVoltage));
        page.values.insert(
            BitOrder, isIndex(unmapped.value(BitOrder), 2) ? unmapped.value(BitOrder) : number(0));
    }

    RegisterImport run()
    {
        solveRadio();
        solveFields();
        if (packet)
            solvePacket();
        solveDutyPeriods();
        solvePinFunctions();
        RegisterImport result;
        result.rejected = screen.rejected(kKq3530aRules.convertPage(page));
        result.settings = steps();
        return result;
    }

private:
    void solveRadio()
    {
        // Rate, then the frequency (its offset follows the OOK rate) and the
        // deviation (its divider follows the FSK rate).
        const QString noCrystal = QStringLiteral("needs the crystal (item 0x0101)");
        const QString noRate = QStringLiteral("no data rate gives these rate settings");
        if (!haveCrystal) {
            screen.reject(ook ? writtenBy({ Frequency, DataRate }, page)
                              : writtenBy({ Frequency, DataRate, Deviation }, page),
                noCrystal);
            if (uart)
                screen.reject(writtenBy({ BaudRate }, page), noCrystal);
        } else if (!ook) {
            const FskRate fsk = solveFskRate(t, kq3530a::convertItem, page, true);
            rate = fsk.rate;
            if (!rate)
                screen.reject(writtenBy({ DataRate }, page), noRate);
            if (fsk.deviation)
                page.values.insert(Deviation, *fsk.deviation);
            else
                screen.reject(
                    writtenBy({ Deviation }, page), QStringLiteral("no deviation gives this divider"));
        } else {
            rate = solveOokRate(t, page, (t.value(41) & 0x08) != 0);
            if (!rate)
                rate = solveOokRate(t, page, std::nullopt);
            if (!rate)
                screen.reject(writtenBy({ DataRate }, page), noRate);
        }
        if (rate)
            page.values.insert(DataRate, *rate);
        if (haveCrystal) {
            if (ook && !rate) {
                screen.reject(writtenBy({ Frequency }, page),
                    QStringLiteral("the frequency offset follows the data rate"));
            } else if (const auto f = solveFrequency(t, kq3530a::convertItem, page,
                           usesNarrowOffset(page.toInt(Modulation), page.toFloat(DataRate)))) {
                page.values.insert(Frequency, *f);
            } else {
                screen.reject(writtenBy({ Frequency }, page),
                    QStringLiteral("no frequency gives these synthesizer words"));
            }
        }
    }

    void solveFields()
    {
        // Plain fields.
        page.values.insert(LnaGain, number(t.value(35) == 0x1F ? 1 : 0));
        if (ook) {
            page.values.insert(OokBandwidth, number(t.value(41) & 0x03));
            page.values.insert(PeakDetector, number((t.value(14) & 0x80) != 0 ? 1 : 0));
        } else {
            page.values.insert(FskBandwidth, number(t.value(41) & 0x03));
            page.values.insert(Afc, number((t.value(29) & 0x20) != 0 ? 0 : 1));
            page.values.insert(DataSlicer, number((t.value(9) >> 3) & 0x03));
        }
        page.values.insert(WakeOnRadio, number(wor ? 1 : 0));
        page.values.insert(WakeUpCondition, number(wakeUp));
        const int halfDecibels = t.value(85);
        if (halfDecibels % 2 == 0 && halfDecibels <= 254)
            page.values.insert(RssiThreshold, halfDecibels == 0 ? number(0) : number(-halfDecibels / 2));
        else
            screen.reject(writtenBy({ RssiThreshold }, page),
                QStringLiteral("the RSSI threshold is an even number of half decibels"));
        static const int lengths[8] = { -1, -1, 0, -1, 1, -1, 2, 3 }; // reg 19 bits 7..5 to option
        const int preamble = lengths[(t.value(19) >> 5) & 7];
        if (preamble >= 0) {
            page.values.insert(WorPreambleLength, number(preamble));
            page.values.insert(PreambleLength, number(preamble));
        } else {
            screen.reject(
                writtenBy({ PreambleLength }, page), QStringLiteral("no preamble length gives bits 7..5"));
        }
        page.values.insert(RxWindowExtension, number(extension ? 1 : 0));
        if (!(packet && wor))
            page.off.insert(RxWindowExtension);
        page.values.insert(SleepAfterPacket, number((t.value(86) & 0x08) != 0 ? 1 : 0));
        page.values.insert(SleepClockCalibration, number(t.value(39) & 0x01));
    }

    void solvePacket()
    {
        const bool longWord = (t.value(23) & 0x40) != 0;
        page.values.insert(SyncWordLength, number(longWord ? 1 : 0));
        const quint32 bits = static_cast<quint32>(t.value(24)) | (static_cast<quint32>(t.value(25)) << 8)
            | (static_cast<quint32>(t.value(26)) << 16) | (static_cast<quint32>(t.value(27)) << 24);
        if (longWord || bits <= 0xFFFF) {
            // Mirroring within the word's length undoes itself.
            const quint32 word = syncWordBits(bits, page.toInt(BitOrder) != 0, longWord);
            page.values.insert(SyncWord, QString::asprintf(longWord ? "%08X" : "%04X", word));
        } else {
            screen.reject(writtenBy({ SyncWord }, page),
                QStringLiteral("a 16-bit sync word leaves reg 26 and 27 at 0"));
        }
        page.values.insert(Crc, number((t.value(40) >> 2) & 0x03));
        page.values.insert(UartOutput, number(uart ? 1 : 0));
        if (uart && haveCrystal) {
            if (const auto baud = solveBaud(t, page))
                page.values.insert(BaudRate, *baud);
            else
                screen.reject(
                    writtenBy({ BaudRate }, page), QStringLiteral("no baud rate gives this divider"));
        }
        page.values.insert(LengthMode, number(t.value(40) & 0x01));
        if (t.value(38) >= 1)
            page.values.insert(PayloadLength, number(t.value(38)));
        else
            screen.reject(
                writtenBy({ PayloadLength }, page), QStringLiteral("the payload length is 1 to 255"));
    }

    void solveDutyPeriods()
    {
        // The four periods, and which of their items the interlocks leave
        // enabled: the page's starting state first.
        timeout = packet && wor;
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
                    page.values.insert(SleepTime + k, (*periods)[k]);
            }
        } else {
            screen.reject(writtenBy({ SleepTime, RxWindow, PacketTimeout, LongRxTime }, page),
                QStringLiteral("no periods give these counts with this prescaler"));
        }
    }

    void solvePinFunctions()
    {
        // Pins.
        pins = solvePins(t, image, packet, uart);
        if (pins) {
            for (int k = 0; k < 3; ++k) {
                page.values.insert(Gpio1 + k, number(pins->function[k]));
                if (pins->locked == k + 1)
                    page.off.insert(Gpio1 + k);
            }
            if (pins->routing >= 0)
                page.values.insert(UartTxPin, number(pins->routing));
            if (pins->dataPin >= 0)
                page.values.insert(DataOutputPin, number(pins->dataPin));
        } else {
            screen.reject(writtenBy({ Gpio1, Gpio2, Gpio3 }, page),
                QStringLiteral("no pin functions give these pin settings"));
        }
    }

    // The settings, in the order the page needs them (registerimport.h).
    QVector<ImportSetting> steps() const
    {
        QVector<ImportSetting> out;
        auto set = [&out](int eid, const QString &text) { out.append({ eid, text }); };
        for (int eid : { Crystal, SupplyVoltage, BitOrder }) {
            if (page.values.contains(eid))
                set(eid, page.values.value(eid));
        }
        set(Modulation, page.values.value(Modulation));
        const bool detour = !(windows == kRxOnly);
        if (detour) {
            set(RxWindowExtension, number(1));
            if (windows == kBoth)
                set(WakeUpCondition, number(wakeUp != 0 ? wakeUp : 1));
            set(WakeOnRadio, number(0));
        }
        if (packet && !wor && timeout) {
            if (!detour)
                set(WakeOnRadio, number(0));
            set(DataMode, number(0));
            set(DataMode, number(1));
        } else {
            set(DataMode, page.values.value(DataMode));
        }
        set(WakeUpCondition, number(wakeUp));
        set(WakeOnRadio, number(wor ? 1 : 0));
        if (packet && wor)
            set(RxWindowExtension, number(extension ? 1 : 0));

        // The rest in ascending eid; the UART's steps come at its place even
        // when its tab is not shown (a pin locked in direct mode).
        static const QSet<int> placed { Crystal, SupplyVoltage, BitOrder, Modulation, DataMode,
            WakeUpCondition, WakeOnRadio, RxWindowExtension, BaudRate, UartTxPin };
        const QSet<int> groups = kq3530a::shownGroups(page);
        std::set<int> rest(page.values.keyBegin(), page.values.keyEnd());
        rest.insert(UartOutput);
        for (int eid : rest) {
            if (eid == UartOutput) {
                const int locked = pins ? pins->locked : 0;
                if (locked != 0) {
                    // The UART hands "Uart Tx" to the routed pin and locks it;
                    // the routing may then move on without moving the lock.
                    set(UartTxPin, number(locked - 1));
                    set(UartOutput, number(1));
                } else if (packet) {
                    set(UartOutput, number(uart ? 1 : 0));
                }
                if (uart && page.values.contains(BaudRate))
                    set(BaudRate, page.values.value(BaudRate));
                if (uart && pins && pins->routing != locked - 1)
                    set(UartTxPin, number(pins->routing));
                continue;
            }
            if (placed.contains(eid) || !page.isOn(eid) || !groups.contains(groupOf(eid)))
                continue;
            set(eid, page.values.value(eid));
        }
        return out;
    }

    const bool ook;
    const QMap<int, int> image;
    Screen screen;
    const QMap<int, int> &t;
    const bool packet;
    const bool wor;
    const bool uart;
    const bool extension;
    const int wakeUp;
    bool haveCrystal = false;
    // The page the settings make: its values, and the items the interlocks
    // (Kq3530aLogic, the database's item links) leave switched off on the
    // paths the settings take: the extension outside packet mode with
    // wake-on-radio, the windows and the timeout as solved below, a pin
    // locked for the UART. The chip's rules then convert it as the settings
    // model does (itemrules.h); test_registerimport's random pages and
    // interlock paths fail when this view and the model's disagree.
    ValuePage page;
    std::optional<QString> rate;
    std::optional<std::array<QString, 4>> periods;
    Windows windows = kRxOnly;
    bool timeout = false;
    std::optional<Pins> pins;
};

} // namespace

RegisterImport importKq3530aRegisters(const QMap<int, int> &registers, const QMap<int, QString> &unmapped)
{
    if (registers.isEmpty())
        return RegisterImport();
    return Kq3530aSolver(registers, unmapped).run();
}
