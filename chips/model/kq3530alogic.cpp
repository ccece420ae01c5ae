#include "kq3530alogic.h"

#include "chipitems.h"
#include "conversion.h"
#include "itemvalues.h"
#include "kq3530arules.h"
#include "log.h"
#include "radiorules.h"
#include "registerfile.h"
#include "settingsmodel.h"

#include <QCoreApplication>

using namespace itemvalues;
using namespace kq3530a;

namespace {

enum PanelTitle { PreambleBox = 0, SyncWordBox = 1, PayloadBox = 2, ArrowTitle = 3 };

QString uartTxText()
{
    return QCoreApplication::translate("KQ3530A", "Uart Tx");
}

} // namespace

void Kq3530aLogic::updatePacketBoxTitle(SettingsModel &model, int which, const QString &title)
{
    // The packet panel exists in packet mode, the arrow's panel in direct
    // mode; a title for the panel not on show goes nowhere.
    if (!model.hasPanel())
        return;
    if (toInt(model, DataMode) != 0) {
        if (which >= 0 && which < 3 && model.panelIndex() != 0)
            model.setPanelTitle(which, title);
    } else if (model.panelIndex() == 0) {
        model.setPanelTitle(ArrowTitle, title);
    }
}

// With the timer as wake-up condition, the extension replaces the Rx window
// by the extended one.
void Kq3530aLogic::applyWakeUpWindowRule(SettingsModel &model, int extension)
{
    model.setEnabled(RxWindow, extension != 1);
    model.setEnabled(LongRxTime, extension == 1);
}

void Kq3530aLogic::itemChanged(SettingsModel &model, int eid, const QString &text, int index)
{
    switch (eid) {
    case Modulation:
        if (index != 0)
            model.replaceTab(OokTab, FskTab);
        else
            model.replaceTab(FskTab, OokTab);
        break;
    case DataMode:
        if (model.hasItem(Modulation)) {
            if (toInt(model, Modulation) != 0)
                model.replaceTab(OokTab, FskTab);
            else
                model.replaceTab(FskTab, OokTab);
        }
        if (model.hasItem(WakeOnRadio) && toInt(model, WakeOnRadio) == 0)
            model.setEnabled(LongRxWindow, false);
        break;
    case WakeOnRadio:
        if (toInt(model, DataMode) == 0 || toInt(model, WakeOnRadio) == 0) {
            model.setEnabled(LongRxWindow, false);
            model.setEnabled(PacketTimeout, false);
            model.setValue(LongRxWindow, 0);
        } else {
            model.setEnabled(LongRxWindow, true);
        }
        break;
    case WakeUpCondition:
    case LongRxWindow:
        if (toInt(model, WakeOnRadio) == 1) {
            if (toInt(model, WakeUpCondition) != 0)
                model.setEnabled(RxWindow, true);
            else
                applyWakeUpWindowRule(model, toInt(model, LongRxWindow));
        }
        break;
    case WorPreambleLength:
        // The preamble length appears on two tabs; the second call finds the
        // value unchanged and stops.
        model.setValue(PreambleLength, toInt(model, WorPreambleLength));
        break;
    case PreambleLength:
        model.setValue(WorPreambleLength, toInt(model, PreambleLength));
        if (toInt(model, DataMode) != 0)
            updatePacketBoxTitle(model, PreambleBox, text);
        break;
    case SyncWordLength:
    case SyncWord:
        updateSyncWordTitle(model);
        break;
    case Crc:
    case LengthMode:
    case PayloadLength:
        updatePayloadTitle(model);
        break;
    case UartOutput:
        assignUartTx(model);
        break;
    case DataOutputPin:
        updatePacketBoxTitle(model, PreambleBox, text);
        break;
    default:
        break;
    }
}

void Kq3530aLogic::updateSyncWordTitle(SettingsModel &model)
{
    quint32 n = model.value(SyncWord).toUInt(nullptr, 16);
    QString title;
    if (toInt(model, SyncWordLength) != 0) {
        title = QString::asprintf("0x%08X", n);
    } else {
        if (n > 0xFFFF) {
            // A 16-bit sync word keeps its last four digits.
            n &= 0xFFFF;
            model.setText(SyncWord, QString::asprintf("%04X", n));
        }
        title = QString::asprintf("0x%04X", n);
    }
    updatePacketBoxTitle(model, SyncWordBox, title);
}

void Kq3530aLogic::updatePayloadTitle(SettingsModel &model)
{
    const int h = toInt(model, Crc);
    const int a = toInt(model, LengthMode);
    const QString checkText = model.text(Crc);
    const QString checkName = model.itemInfo(Crc).name;
    QString title;
    if (a != 0) {
        const SettingItem *length = model.item(PayloadLength);
        title = length ? length->value() + length->unit : QString();
        if (h == 3)
            title += QLatin1Char('/') + checkText;
        else if (h != 0)
            title += QLatin1Char('/') + checkName;
    } else {
        title = (h == 0 || h == 3) ? checkText : checkName;
    }
    updatePacketBoxTitle(model, PayloadBox, title);
}

void Kq3530aLogic::assignUartTx(SettingsModel &model)
{
    const QString uartTx = uartTxText();
    const int pins[3] = { Gpio1, Gpio2, Gpio3 };
    if (!model.hasItem(UartTxPin) || isSwitchedOff(model, UartTxPin)) {
        for (int pin : pins)
            if (model.hasItem(pin) && model.text(pin) == uartTx)
                model.setValue(pin, 0);
        for (int pin : pins)
            model.setEnabled(pin, true);
        return;
    }
    const int routed = toInt(model, UartTxPin);
    const int chosen = routed == 0 ? 0 : routed == 1 ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
        if (!model.hasItem(pins[k]))
            continue;
        if (k == chosen) {
            model.setText(pins[k], uartTx);
            model.setEnabled(pins[k], false);
        } else {
            model.setEnabled(pins[k], true);
        }
    }
}

void Kq3530aLogic::loadDefaultRegisters(SettingsModel &model, Conversion &out)
{
    const QMap<int, int> image = kq3530aDefaultImage(toInt(model, Modulation) != 0);
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        out.setRegValue(it.key(), it.value());
}

void Kq3530aLogic::convertItem(SettingsModel &model, const SettingItem &item, Conversion &out)
{
    enum class Line { Item, None, Written };
    Line line = Line::Item;
    RegisterFile regs(out.data().registers);
    const int v = item.value().toInt();
    const quint32 vu = item.value().toUInt();
    const float f = item.value().toFloat();
    const float crystal = toFloat(model, Crystal);

    switch (item.eid()) {
    case Frequency:
        if (!applyFrequencySynthesis(
                regs, f, crystal, usesNarrowOffset(toInt(model, Modulation), toFloat(model, DataRate))))
            logFormat("[error] %s::editItem2RegData() [Eid:0x%04X] frequency not converted: the crystal "
                      "(item 0x0101) \"%s\" gives a zero divisor\n",
                model.chip().name.toUtf8().constData(), item.eid(), model.text(Crystal).toUtf8().constData());
        break;
    case Crystal:
    case SupplyVoltage:
    case BitOrder:
        break;
    case Modulation:
        applyModulation(regs, v);
        break;
    case DataRate:
        if (toInt(model, Modulation) == 0)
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
        applyRxBandwidth(regs, v);
        break;
    case Afc:
        applyAfc(regs, v);
        line = Line::None;
        break;
    case Deviation:
        applyDividerSearch(regs, v, toFloat(model, DataRate), crystal);
        line = Line::None;
        break;
    case DataSlicer:
        applyDataSlicer(regs, vu);
        line = Line::None;
        break;
    case OokBandwidth:
        applyRxBandwidth(regs, v);
        out.appendDescription(item.label, item.text(), item.unit);
        line = Line::Written;
        break;
    case PeakDetector:
        applyPeakDetector(regs, v);
        line = Line::None;
        break;
    case WakeOnRadio:
        applyWakeOnRadio(regs, v);
        out.appendDescription(QStringLiteral("WOR"), item.text(), item.unit);
        line = Line::Written;
        break;
    case WakeUpCondition:
        applyWakeUpMode(regs, vu);
        break;
    case RssiThreshold:
        applyRssiThreshold(regs, v);
        break;
    case WorPreambleLength:
    case PreambleLength:
        applyPreambleLength(regs, v);
        line = Line::None;
        break;
    case LongRxWindow:
        applyRxWindowExtension(regs, v);
        line = Line::None;
        break;
    case SleepAfterPacket:
        applySleepAfterRx(regs, v);
        line = Line::None;
        break;
    case SleepClockCalibration:
        applySleepClockCalibration(regs, v);
        line = Line::None;
        break;
    case SleepTime:
    case RxWindow:
    case PacketTimeout:
    case LongRxTime: {
        DutyPeriods periods;
        for (int k = 0; k < 4; ++k) {
            const int period = SleepTime + k;
            periods.enabled[k] = model.hasItem(period) && model.isEnabled(period);
            periods.ms[k] = periods.enabled[k] ? toFloat(model, period) : 0.0f;
        }
        applyDutyPeriods(regs, periods);
        break;
    }
    case SyncWordLength:
        applySyncLength(regs, v);
        break;
    case SyncWord:
        applySyncWord(regs, item.value().toUInt(nullptr, 16), toInt(model, BitOrder) != 0,
            toInt(model, SyncWordLength) != 0);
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
        line = Line::None;
        break;
    case PayloadLength:
        applyPayloadLength(regs, v);
        line = Line::None;
        break;
    case DataOutputPin:
        applyDirectDataPin(regs, v);
        line = Line::None;
        break;
    case Gpio1:
        applyGpio1(regs, vu);
        line = Line::None;
        break;
    case Gpio2:
        applyGpio23(regs, PinSlot::Gpio2, vu, toUInt(model, Gpio3));
        line = Line::None;
        break;
    case Gpio3:
        applyGpio23(regs, PinSlot::Gpio3, vu, toUInt(model, Gpio2));
        line = Line::None;
        break;
    default:
        ChipLogic::convertItem(model, item, out);
        return;
    }
    store(regs, out);
    if (line == Line::Item)
        out.appendDescription(item.info.name, item.text(), item.unit);
}
