/*
 * Turns the settings of a page into register values for two chips. A switch per chip picks the
 * arithmetic for one setting id and hands it the page's values and a RegisterFile, in which
 * successive rules build on each other's writes. The receiver's switch lets a few ids through to
 * the transceiver's. ChipRules bundles each chip's functions; its methods start from the default
 * image and run the rules either over a whole page or over given ids, to learn which registers
 * those touch.
 */
#include "itemrules.h"

#include "kq3530arules.h"
#include "radiorules.h"

PageValues::~PageValues() = default;

namespace kq3530a {

// One case per setting of the chip, in the order of their ids: the table of
// the chip's rules, longer than a function should be because the chip has
// that many settings, and easier to check against the database as one switch
// than spread over functions.
ItemRule convertItem(int eid, const PageValues &page, RegisterFile &regs)
{
    // The text is read in every numeric form up front and each case takes the one it needs. A form
    // that does not fit gives 0: "4.8" has v = 0 but f = 4.8.
    const QString text = page.value(eid);
    const int v = text.toInt();
    const quint32 vu = text.toUInt();
    const float f = text.toFloat();
    const float crystal = page.toFloat(Crystal);

    switch (eid) {
    case Frequency:
        // The offset depends on the modulation and the data rate, so a change to either can change
        // the frequency's registers too.
        if (!applyFrequencySynthesis(
                regs, f, crystal, usesNarrowOffset(page.toInt(Modulation), page.toFloat(DataRate))))
            return ItemRule::NoDivisor;
        break;
    case Crystal:
    case SupplyVoltage:
    case BitOrder:
        break;
    case Modulation:
        applyModulation(regs, v);
        break;
    case DataRate:
        if (page.toInt(Modulation) == 0)
            applyFskRate(regs, f, crystal);
        else
            applyOokRate(regs, f, crystal);
        break;
    case LnaGain:
        applyLnaGain(regs, v);
        break;
    case DataMode:
        applyDataMode(regs, v);
        break;
    case FskBandwidth:
    case OokBandwidth:
        applyRxBandwidth(regs, v);
        break;
    case Afc:
        applyAfc(regs, v);
        break;
    case Deviation:
        applyDividerSearch(regs, v, page.toFloat(DataRate), crystal);
        break;
    case DataSlicer:
        applyDataSlicer(regs, vu);
        break;
    case PeakDetector:
        applyPeakDetector(regs, v);
        break;
    case WakeOnRadio:
        applyWakeOnRadio(regs, v);
        break;
    case WakeUpCondition:
        applyWakeUpMode(regs, vu);
        break;
    case RssiThreshold:
        applyRssiThreshold(regs, v);
        break;
    // Both settings write through the same rule, so when both convert, the one with the higher id
    // has the last word.
    case WorPreambleLength:
    case PreambleLength:
        applyPreambleLength(regs, v);
        break;
    case RxWindowExtension:
        applyRxWindowExtension(regs, v);
        break;
    case SleepAfterPacket:
        applySleepAfterRx(regs, v);
        break;
    case SleepClockCalibration:
        applySleepClockCalibration(regs, v);
        break;
    case SleepTime:
    case RxWindow:
    case PacketTimeout:
    case LongRxTime: {
        // Each period's rule writes all four: they share the prescaler, which
        // the longest and shortest of those switched on decide.
        DutyPeriods periods;
        // Relies on the four ids being consecutive in the order of the case labels: k = 2 is
        // PacketTimeout.
        for (int k = 0; k < 4; ++k) {
            const int period = SleepTime + k;
            periods.enabled[k] = page.isOn(period);
            // A period that is switched off passes 0, whatever text the page still holds for it.
            periods.ms[k] = periods.enabled[k] ? page.toFloat(period) : 0.0f;
        }
        applyDutyPeriods(regs, periods);
        break;
    }
    case SyncWordLength:
        applySyncLength(regs, v);
        break;
    case SyncWord:
        // The sync word is hexadecimal text, so v and vu are no use here: "1234" means 0x1234,
        // which is 4660.
        applySyncWord(
            regs, text.toUInt(nullptr, 16), page.toInt(BitOrder) != 0, page.toInt(SyncWordLength) != 0);
        break;
    case Crc:
        applyCrc(regs, v);
        break;
    case UartOutput:
        applyUartOutput(regs, v);
        break;
    case BaudRate:
        applyUartBaud(regs, v, crystal);
        break;
    case UartTxPin:
        applyUartTxPin(regs, v);
        break;
    case LengthMode:
        applyLengthMode(regs, v);
        break;
    case PayloadLength:
        applyPayloadLength(regs, v);
        break;
    case DataOutputPin:
        applyDirectDataPin(regs, v);
        break;
    case Gpio1:
        applyGpio1(regs, vu);
        break;
    case Gpio2:
        // The rule needs the other pin's function as well, because GPIO2 and GPIO3 share
        // registers.
        applyGpio23(regs, PinSlot::Gpio2, vu, page.toUInt(Gpio3));
        break;
    case Gpio3:
        applyGpio23(regs, PinSlot::Gpio3, vu, page.toUInt(Gpio2));
        break;
    default:
        return ItemRule::NoRule;
    }
    return ItemRule::Converted;
}

QMap<int, int> defaultImage(const PageValues &page)
{
    return kq3530aDefaultImage(page.toInt(Modulation) != 0);
}

// A page without a modulation or data mode reads 0 for it and so gets the FSK and direct tabs.
QSet<int> shownGroups(const PageValues &page)
{
    QSet<int> groups { RfGroup, DataModeGroup, WorTab, GpioTab };
    groups.insert(page.toInt(Modulation) != 0 ? OokTab : FskTab);
    if (page.toInt(DataMode) != 0)
        groups.unite({ PreambleTab, SyncWordTab, PayloadTab });
    else
        groups.insert(DirectTab);
    return groups;
}

} // namespace kq3530a

namespace kq3510a {

ItemRule convertItem(int eid, const PageValues &page, RegisterFile &regs)
{
    using namespace kq3530a;
    switch (eid) {
    case Frequency:
    case Crystal:
    case DataRate:
    case LnaGain:
    case FskBandwidth:
    case Afc:
    case Deviation:
    case DataSlicer:
        // The qualifier is needed: a plain convertItem would find this function first and recurse
        // without end.
        return kq3530a::convertItem(eid, page, regs);
    default:
        return ItemRule::NoRule;
    }
}

QMap<int, int> defaultImage(const PageValues &page)
{
    Q_UNUSED(page)
    return kq3510aDefaultImage();
}

QSet<int> shownGroups(const PageValues &page)
{
    Q_UNUSED(page)
    return { kq3530a::RfGroup, kq3530a::FskTab };
}

} // namespace kq3510a

QMap<int, int> ChipRules::convertPage(const ValuePage &page) const
{
    const QSet<int> groups = shownGroups(page);
    RegisterFile regs(defaultImage(page));
    // QMap iterates in ascending key order, which gives the rules the order they depend on. A rule
    // that reports NoDivisor or NoRule does not stop the loop.
    for (auto it = page.values.cbegin(); it != page.values.cend(); ++it) {
        if (page.isOn(it.key()) && groups.contains(kq3530a::groupOf(it.key())))
            (void)convertItem(it.key(), page, regs);
    }
    return regs.image();
}

// Unlike convertPage, this ignores whether a setting is switched on or in a shown group, so it
// also answers for settings the page does not hold yet; their values read as empty.
QVector<int> ChipRules::writtenRegisters(std::initializer_list<int> eids, const PageValues &page) const
{
    RegisterFile regs(defaultImage(page));
    for (int eid : eids)
        (void)convertItem(eid, page, regs);
    return regs.writtenBits().keys().toVector();
}

const ChipRules kKq3530aRules { kq3530a::convertItem, kq3530a::defaultImage, kq3530a::shownGroups };
const ChipRules kKq3510aRules { kq3510a::convertItem, kq3510a::defaultImage, kq3510a::shownGroups };
