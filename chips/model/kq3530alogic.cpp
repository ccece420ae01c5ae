/*
 * Keeps dependent settings, tabs and panel titles in step with each other, and converts settings
 * to registers. itemChanged() picks the interlock for the changed setting; interlocks write back
 * into the model, which can lead to itemChanged() again, so they have to settle on a value that no
 * longer changes. Conversion is separate: it reads the model through ModelValues, runs the chip's
 * rule on a RegisterFile and picks a description line by setting.
 */
#include "kq3530alogic.h"

#include "chipitems.h"
#include "conversion.h"
#include "itemrules.h"
#include "itemvalues.h"
#include "log.h"
#include "registerfile.h"
#include "settingsmodel.h"

#include <QCoreApplication>

using namespace itemvalues;
using namespace kq3530a;

namespace {

// The first three values double as the box number passed to updatePacketBoxTitle(); ArrowTitle is
// used there whatever box was asked for.
enum PanelTitle { PreambleBox = 0, SyncWordBox = 1, PayloadBox = 2, ArrowTitle = 3 };

// assignUartTx() both sets a pin's entry and recognises it again by this translated text.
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
    // DataMode 0 is direct mode. Panel index 0 is the arrow's panel, so each branch also checks
    // that the panel matches the mode.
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
    // One of the two settings is enabled at a time: extension 1 gives LongRxTime, any other value
    // RxWindow.
    model.setEnabled(RxWindow, extension != 1);
    model.setEnabled(LongRxTime, extension == 1);
}

void Kq3530aLogic::itemChanged(SettingsModel &model, int eid, const QString &text, int index)
{
    switch (eid) {
    case Modulation:
        // Index 0 brings in OokTab, any other index FskTab.
        if (index != 0)
            model.replaceTab(OokTab, FskTab);
        else
            model.replaceTab(FskTab, OokTab);
        break;
    case DataMode:
        // toInt() reads an absent setting as 0, so hasItem() is needed to tell a missing setting
        // from one set to 0.
        if (model.hasItem(Modulation)) {
            if (toInt(model, Modulation) != 0)
                model.replaceTab(OokTab, FskTab);
            else
                model.replaceTab(FskTab, OokTab);
        }
        if (model.hasItem(WakeOnRadio) && toInt(model, WakeOnRadio) == 0)
            model.setEnabled(RxWindowExtension, false);
        break;
    case WakeOnRadio:
        // In direct mode, or with wake-on-radio off, the extension is also set back to 0, so that
        // no earlier 1 remains for the window rule to read.
        if (toInt(model, DataMode) == 0 || toInt(model, WakeOnRadio) == 0) {
            model.setEnabled(RxWindowExtension, false);
            model.setEnabled(PacketTimeout, false);
            model.setValue(RxWindowExtension, 0);
        } else {
            model.setEnabled(RxWindowExtension, true);
        }
        break;
    case WakeUpCondition:
    case RxWindowExtension:
        // The window rule applies only while WakeOnRadio is 1. Condition 0 is the timer, where the
        // extension decides; any other condition enables RxWindow whatever the extension holds.
        if (toInt(model, WakeOnRadio) == 1) {
            if (toInt(model, WakeUpCondition) != 0)
                model.setEnabled(RxWindow, true);
            else
                applyWakeUpWindowRule(model, toInt(model, RxWindowExtension));
        }
        break;
    case WorPreambleLength:
        // The preamble length appears on two tabs; the second call finds the
        // value unchanged and stops.
        model.setValue(PreambleLength, toInt(model, WorPreambleLength));
        break;
    case PreambleLength:
        model.setValue(WorPreambleLength, toInt(model, PreambleLength));
        // Without this check, direct mode could show the preamble length above the arrow.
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
    // Text that is not hexadecimal reads as 0 and gives a title of zeros.
    quint32 n = model.value(SyncWord).toUInt(nullptr, 16);
    QString title;
    // A length setting of 0 means 16 bits: "12345678" is cut to "5678", written back to the
    // setting and titled "0x5678". If the write-back leads here again, the value already fits and
    // is not written a second time.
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
    // h holds the Crc value and a the LengthMode value; both select how the title is put together.
    const int h = toInt(model, Crc);
    const int a = toInt(model, LengthMode);
    const QString checkText = model.text(Crc);
    const QString checkName = model.itemInfo(Crc).name;
    QString title;
    // With a length of 32, a unit of "Byte" and Crc 1, the title is "32Byte/" and the name of the
    // Crc setting. Crc 3 appends its chosen text instead, and Crc 0 appends nothing.
    if (a != 0) {
        const SettingItem *length = model.item(PayloadLength);
        title = length ? length->value() + length->unit : QString();
        if (h == 3)
            title += QLatin1Char('/') + checkText;
        else if (h != 0)
            title += QLatin1Char('/') + checkName;
    } else {
        // LengthMode 0 shows no length: Crc 0 and 3 give the chosen text, other values the
        // setting's name.
        title = (h == 0 || h == 3) ? checkText : checkName;
    }
    updatePacketBoxTitle(model, PayloadBox, title);
}

void Kq3530aLogic::assignUartTx(SettingsModel &model)
{
    const QString uartTx = uartTxText();
    const int pins[3] = { Gpio1, Gpio2, Gpio3 };
    // isSwitchedOff() is false for a setting the page lacks, so absence is tested separately.
    // Without a UART output, pins still showing its entry go back to value 0 and all three are
    // unlocked.
    if (!model.hasItem(UartTxPin) || isSwitchedOff(model, UartTxPin)) {
        for (int pin : pins)
            if (model.hasItem(pin) && model.text(pin) == uartTx)
                model.setValue(pin, 0);
        for (int pin : pins)
            model.setEnabled(pin, true);
        return;
    }
    const int routed = toInt(model, UartTxPin);
    // 0 selects Gpio1, 1 selects Gpio2, and every other value Gpio3.
    const int chosen = routed == 0 ? 0 : routed == 1 ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
        if (!model.hasItem(pins[k]))
            continue;
        // The chosen pin is disabled so that its entry follows UartTxPin and not a choice on the
        // pin itself.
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
    // The image is computed from the page's values, so the model has to hold its settings before
    // this runs.
    const QMap<int, int> image = kq3530a::defaultImage(ModelValues(model));
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        out.setRegValue(it.key(), it.value());
}

namespace {

// The line a setting adds to the description of a conversion: its name
// (most), its label, the wake-on-radio's short name, or none for the
// settings the page has always left out of it.
enum class Line { Name, Label, Wor, None };

// None affects only the description; the setting's registers are still converted. A setting not
// listed here is described by its name.
Line descriptionLine(int eid)
{
    switch (eid) {
    case OokBandwidth:
        return Line::Label;
    case WakeOnRadio:
        return Line::Wor;
    case Afc:
    case Deviation:
    case DataSlicer:
    case PeakDetector:
    case WorPreambleLength:
    case PreambleLength:
    case RxWindowExtension:
    case SleepAfterPacket:
    case SleepClockCalibration:
    case LengthMode:
    case PayloadLength:
    case DataOutputPin:
    case Gpio1:
    case Gpio2:
    case Gpio3:
        return Line::None;
    default:
        return Line::Name;
    }
}

} // namespace

void Kq3530aLogic::convertItem(SettingsModel &model, const SettingItem &item, Conversion &out)
{
    RegisterFile regs(out.data().registers);
    const ItemRule rule = kq3530a::convertItem(item.eid(), ModelValues(model), regs);
    // A setting without a rule goes to the base class, and the store and line choice below are
    // skipped.
    if (rule == ItemRule::NoRule) {
        ChipLogic::convertItem(model, item, out);
        return;
    }
    // This case is only logged: the register file is still stored and the description line still
    // added.
    if (rule == ItemRule::NoDivisor)
        logFormat("[error] %s::convertItem() [Eid:0x%04X] frequency not converted: the crystal "
                  "(item 0x0101) \"%s\" gives a zero divisor\n",
            model.chip().name.toUtf8().constData(), item.eid(), model.text(Crystal).toUtf8().constData());
    store(regs, out);
    switch (descriptionLine(item.eid())) {
    case Line::Name:
        out.appendDescription(item.info.name, item.text(), item.unit);
        break;
    case Line::Label:
        out.appendDescription(item.label, item.text(), item.unit);
        break;
    case Line::Wor:
        out.appendDescription(QStringLiteral("WOR"), item.text(), item.unit);
        break;
    case Line::None:
        break;
    }
}
