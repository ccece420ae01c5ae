/*
 * Runs the transceiver page: it builds the mode panels, applies the interlocks between items and
 * converts items to registers. A change enters through itemChanged, which enables, disables or
 * sets other items and refreshes the panel titles; setting an item reports a change again, so
 * rules can cascade. Register conversion is separate: editItem2RegData reads the items as they
 * stand, runs the matching rule and stores its writes. Both sides read item values through the
 * same helpers, where a missing item counts as 0.
 */
#include "kq3530a.h"

#include "arrowwidget.h"
#include "edititem.h"
#include "itemvalues.h"
#include "kq3530arules.h"
#include "log.h"
#include "radiorules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace itemvalues;

namespace {

// Tab pages the panel buttons open.
constexpr int kModelTab = 39;
constexpr int kPreambleTab = 35;
constexpr int kSyncWordTab = 36;
constexpr int kPayloadTab = 37;
// The demodulator tabs: FSK, and OOK in its place.
constexpr int kFskTab = 32;
constexpr int kOokTab = 33;

const char *const kPacketBoxStyle = "QGroupBox{"
                                    "border: solid gray;"
                                    "border-width:1px 1px 0px 1px;"
                                    "margin-top:5px;"
                                    "height:20px;"
                                    "}"
                                    "QGroupBox::title{"
                                    "text-align: center;"
                                    "subcontrol-origin: margin;"
                                    "subcontrol-position: top center;"
                                    "margin-top: -5px;"
                                    "padding: 0 5px;"
                                    "}";

QPushButton *panelButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFixedSize(160, 40);
    button->setContentsMargins(0, 0, 0, 0);
    return button;
}

} // namespace

KQ3530A::KQ3530A(const ChipInfo &chip, QWidget *parent)
    : ChipWidget(chip, parent)
{
}

// Index 0 gives the direct mode panel, any other index the packet panel. The boxes and the arrow
// are kept in members because updatePacketBoxTitle fills in their texts later; they are built
// without one.
QWidget *KQ3530A::createExtraPanel(int index)
{
    auto *panel = new QGroupBox;
    panel->setStyleSheet(QStringLiteral("QGroupBox{border:none; height:120px;}"));

    if (index == 0) {
        QPushButton *model = panelButton(QStringLiteral("KQ3530A"));
        connect(model, &QPushButton::clicked, this, [this] { emit tabIndexActive(kModelTab); });
        arrow = new ArrowWidget;
        auto *row = new QHBoxLayout;
        row->addWidget(model);
        row->addWidget(arrow);
        auto *column = new QVBoxLayout(panel);
        column->addLayout(row);
        return panel;
    }

    // tabs, names and packetBoxes run in parallel, and k is also the grid column: k = 2 is the
    // payload box above the button that opens tab 37.
    static const int tabs[3] = { kPreambleTab, kSyncWordTab, kPayloadTab };
    const QString names[3] = { tr("Preamble"), tr("Syncword"), tr("Payload") };
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        packetBoxes[k] = new QGroupBox;
        packetBoxes[k]->setStyleSheet(QLatin1String(kPacketBoxStyle));
        QPushButton *button = panelButton(names[k]);
        // A copy per pass, captured by value, so each button keeps its own tab number after the
        // loop.
        const int gid = tabs[k];
        connect(button, &QPushButton::clicked, this, [this, gid] { emit tabIndexActive(gid); });
        grid->addWidget(packetBoxes[k], 0, k);
        grid->addWidget(button, 1, k);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addLayout(grid);
    row->addStretch();
    auto *column = new QVBoxLayout(panel);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    return panel;
}

// Item 0x1000 decides the target. When it is not 0, which selects a packet box; when it is 0, the
// title goes to the arrow and which is not looked at. That is why the 0x2701 case can pass 0 and
// still label the arrow.
void KQ3530A::updatePacketBoxTitle(int which, const QString &title)
{
    if (intValue(0x1000) != 0) {
        if (which >= 0 && which < 3 && packetBoxes[which])
            packetBoxes[which]->setTitle(title);
    } else if (arrow) {
        arrow->setText(title);
    }
}

// For a list item this is the selected index, -1 when nothing is selected; 0 can also mean that
// the item is missing or its text is not a number.
int KQ3530A::intValue(int eid) const
{
    return toInt(editItem(eid));
}

quint32 KQ3530A::uintValue(int eid) const
{
    return toUInt(editItem(eid));
}

float KQ3530A::floatValue(int eid) const
{
    return toFloat(editItem(eid));
}

void KQ3530A::setItemEnabled(int eid, bool on)
{
    if (EditItem *item = editItem(eid))
        item->setEnabled(on);
}

// With the timer as wake-up condition, the extension replaces the Rx window
// by the extended one.
void KQ3530A::applyWakeUpWindowRule(int extension)
{
    // Exactly one of the two windows is left enabled: extension 1 gives 0x220A, any other value
    // 0x2208.
    setItemEnabled(0x2208, extension != 1);
    setItemEnabled(0x220A, extension == 1);
}

// Applies the interlocks that follow from one changed item. Setters called here report their own
// changes, so a rule that sets another item must come to rest once the values agree.
void KQ3530A::itemChanged(EditItem *item, const QString &text, int index)
{
    switch (item->eid()) {
    case 0x102:
        if (index != 0)
            emit tabIndexReplace(kOokTab, kFskTab);
        else
            emit tabIndexReplace(kFskTab, kOokTab);
        break;
    case 0x1000:
        // A change of data mode announces the demodulator tab again, by the same choice as for
        // 0x102.
        if (editItem(0x102)) {
            if (intValue(0x102) != 0)
                emit tabIndexReplace(kOokTab, kFskTab);
            else
                emit tabIndexReplace(kFskTab, kOokTab);
        }
        if (editItem(0x2200) && intValue(0x2200) == 0)
            setItemEnabled(0x2204, false);
        break;
    case 0x2200:
        // The extension is reset as well as disabled, so that no leftover choice is read by later
        // rules. If it was not 0, the reset is itself reported and leads to the 0x2204 case.
        if (intValue(0x1000) == 0 || intValue(0x2200) == 0) {
            setItemEnabled(0x2204, false);
            setItemEnabled(0x2209, false);
            if (EditItem *extension = editItem(0x2204))
                extension->setValue(0);
        } else {
            setItemEnabled(0x2204, true);
        }
        break;
    case 0x2201:
    case 0x2204:
        // Both items feed one decision, so they share a case. A non-zero 0x2201 enables 0x2208
        // whatever the extension; only with 0x2201 at 0 does the extension choose between the
        // windows.
        if (intValue(0x2200) == 1) {
            if (intValue(0x2201) != 0)
                setItemEnabled(0x2208, true);
            else
                applyWakeUpWindowRule(intValue(0x2204));
        }
        break;
    case 0x2203:
        // The preamble length appears on two tabs; the second call finds the
        // value unchanged and stops.
        if (EditItem *twin = editItem(0x2301))
            twin->setValue(intValue(0x2203));
        break;
    case 0x2301:
        if (EditItem *twin = editItem(0x2203))
            twin->setValue(intValue(0x2301));
        // The title is set on this side only, as a change of 0x2203 arrives here through its twin.
        // The mode check keeps a preamble length from overwriting the arrow's text in direct mode.
        if (intValue(0x1000) != 0)
            updatePacketBoxTitle(0, text);
        break;
    case 0x2401:
    case 0x2403:
        updateSyncWordTitle();
        break;
    case 0x2501:
    case 0x2505:
    case 0x2506:
        updatePayloadTitle();
        break;
    case 0x2502:
        assignUartTx();
        break;
    case 0x2701:
        updatePacketBoxTitle(0, text);
        break;
    default:
        break;
    }
}

// The word is read as hexadecimal, and text that does not convert counts as 0. With 0x2401 at 0,
// "12345678" is cut to 0x5678: the field then shows 5678 and the title 0x5678. With 0x2401 not 0,
// all eight digits stay.
void KQ3530A::updateSyncWordTitle()
{
    EditItem *word = editItem(0x2403);
    quint32 n = word ? word->value().toUInt(nullptr, 16) : 0u;
    QString title;
    if (intValue(0x2401) != 0) {
        title = QString::asprintf("0x%08X", n);
    } else {
        if (n > 0xFFFF) {
            // A 16-bit sync word keeps its last four digits.
            n &= 0xFFFF;
            // This reports a change of 0x2403 and so may enter this method again, but the
            // shortened value no longer exceeds 0xFFFF and the nesting ends there.
            if (word)
                word->setText(QString::asprintf("%04X", n));
        }
        title = QString::asprintf("0x%04X", n);
    }
    updatePacketBoxTitle(1, title);
}

// With 0x2505 not 0, the title is the length and its unit, followed by the check's entry text when
// 0x2501 is 3, by the check's name for other non-zero values, and by nothing for 0: length 32 with
// unit "byte" and check 1 gives "32byte/" plus the name. With 0x2505 at 0, the length is left out,
// and both 0 and 3 show the entry text.
void KQ3530A::updatePayloadTitle()
{
    EditItem *check = editItem(0x2501);
    EditItem *length = editItem(0x2506);
    const int h = intValue(0x2501);
    const int a = intValue(0x2505);
    const QString checkText = check ? check->text() : QString();
    const QString checkName = itemInfo(0x2501).name;
    QString title;
    if (a != 0) {
        title = length ? length->value() + length->unit() : QString();
        if (h == 3)
            title += QLatin1Char('/') + checkText;
        else if (h != 0)
            title += QLatin1Char('/') + checkName;
    } else {
        title = (h == 0 || h == 3) ? checkText : checkName;
    }
    updatePacketBoxTitle(2, title);
}

// Reserves a GPIO item for the UART output, or releases it when the pin selector 0x2504 is missing
// or explicitly disabled.
void KQ3530A::assignUartTx()
{
    const QString uartTx = tr("Uart Tx");
    EditItem *pins[3] = { editItem(0x2801), editItem(0x2802), editItem(0x2803) };
    EditItem *uartPin = editItem(0x2504);
    if (!uartPin || isSwitchedOff(uartPin)) {
        // Only pins that show the UART entry go back to their first entry; other choices of the
        // user stay.
        for (EditItem *pin : pins) {
            if (pin && pin->text() == uartTx)
                pin->setValue(0);
        }
        for (EditItem *pin : pins) {
            if (pin)
                pin->setEnabled(true);
        }
        return;
    }
    const int routed = intValue(0x2504);
    // 0 selects 0x2801, 1 selects 0x2802, and every other value, -1 included, falls to 0x2803.
    const int chosen = routed == 0 ? 0 : routed == 1 ? 1 : 2;
    for (int k = 0; k < 3; ++k) {
        if (!pins[k])
            continue;
        // The chosen pin is locked so that the user cannot give it another function while the UART
        // holds it.
        if (k == chosen) {
            pins[k]->setText(uartTx);
            pins[k]->setEnabled(false);
        } else {
            pins[k]->setEnabled(true);
        }
    }
}

// The image depends on the modulation, so 0x102 must hold its value before this is called. The
// registers are written in ascending order of address, as QMap iterates by key.
void KQ3530A::loadDefaultRegisters()
{
    const QMap<int, int> image = kq3530aDefaultImage(intValue(0x102) != 0);
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        setRegValue(it.key(), it.value());
}

// Converts one item: the rule works on regs, storeWrites carries its writes to the page, and a
// description line may follow. Several rules read further items too, so the result depends on
// their values at the time of the call.
void KQ3530A::editItem2RegData(EditItem *item, const ItemInfo &info)
{
    // What is left to do for the description after the switch: Item adds the usual line, None
    // leaves the item without one, and Written means that the case has already added its own.
    enum class Line { Item, None, Written };
    Line line = Line::Item;
    RegisterFile regs(registers);
    const int v = toInt(item);
    const quint32 vu = toUInt(item);
    const float crystal = floatValue(0x101);

    switch (info.eid) {
    case 0x100:
        // The modulation and the data rate decide the offset, so both must be set before the
        // frequency is converted. A false result is only logged, and the case ends like any other.
        if (!applyFrequencySynthesis(
                regs, toFloat(item), crystal, usesNarrowOffset(intValue(0x102), floatValue(0x103))))
            logFormat("[error] %s::editItem2RegData() [Eid:0x%04X] frequency not converted: the crystal "
                      "(item 0x0101) \"%s\" gives a zero divisor\n",
                chip.name.toUtf8().constData(), info.eid,
                editItem(0x101) ? editItem(0x101)->text().toUtf8().constData() : "");
        break;
    // These run no rule here but still get a description line. The crystal 0x101 and the flag
    // 0x2402 act through the rules that read them.
    case 0x101:
    case 0x104:
    case 0x2402:
        break;
    case 0x102:
        applyModulation(regs, v);
        break;
    case 0x103:
        // The same rate item goes to a different rule for each modulation; index 0 of 0x102 means
        // FSK.
        if (intValue(0x102) == 0)
            applyFskRate(regs, toFloat(item), crystal);
        else
            applyOokRate(regs, toFloat(item), crystal);
        break;
    case 0x105:
        applyLnaGain(regs, v);
        break;
    case 0x1000:
        applyDataMode(regs, v);
        break;
    case 0x2001:
        applyRxBandwidth(regs, v);
        break;
    case 0x2002:
        applyAfc(regs, v);
        line = Line::None;
        break;
    case 0x2003:
        applyDividerSearch(regs, v, floatValue(0x103), crystal);
        line = Line::None;
        break;
    case 0x2007:
        applyDataSlicer(regs, vu);
        line = Line::None;
        break;
    case 0x2101:
        applyRxBandwidth(regs, v);
        appendDescription(item->name(), item->text(), item->unit());
        line = Line::Written;
        break;
    case 0x2104:
        applyPeakDetector(regs, v);
        line = Line::None;
        break;
    case 0x2200:
        applyWakeOnRadio(regs, v);
        // Uses a fixed short label in place of the item's name, hence Written rather than Item.
        appendDescription(QStringLiteral("WOR"), item->text(), item->unit());
        line = Line::Written;
        break;
    case 0x2201:
        applyWakeUpMode(regs, vu);
        break;
    case 0x2202:
        applyRssiThreshold(regs, v);
        break;
    case 0x2203:
    case 0x2301:
        applyPreambleLength(regs, v);
        line = Line::None;
        break;
    case 0x2204:
        applyRxWindowExtension(regs, v);
        line = Line::None;
        break;
    case 0x2205:
        applySleepAfterRx(regs, v);
        line = Line::None;
        break;
    case 0x2206:
        applySleepClockCalibration(regs, v);
        line = Line::None;
        break;
    case 0x2207:
    case 0x2208:
    case 0x2209:
    case 0x220A: {
        DutyPeriods periods;
        // A change of one period passes on the whole set, 0x2207 for k = 0 up to 0x220A for k = 3.
        // A missing or explicitly disabled item goes in as not enabled with 0 ms, so a number
        // still standing in a locked field has no effect.
        for (int k = 0; k < 4; ++k) {
            const EditItem *period = editItem(0x2207 + k);
            periods.enabled[k] = period && !isSwitchedOff(period);
            periods.ms[k] = periods.enabled[k] ? toFloat(period) : 0.0f;
        }
        applyDutyPeriods(regs, periods);
        break;
    }
    case 0x2401:
        applySyncLength(regs, v);
        break;
    case 0x2403:
        // Read again in base 16, because v and vu are decimal readings and would be 0 for a word
        // such as 2DD4.
        applySyncWord(regs, item->value().toUInt(nullptr, 16), intValue(0x2402) != 0, intValue(0x2401) != 0);
        break;
    case 0x2501:
        applyCrc(regs, v);
        break;
    case 0x2502:
        applyUartOutput(regs, v);
        break;
    case 0x2503:
        applyUartBaud(regs, v, crystal);
        break;
    case 0x2504:
        applyUartTxPin(regs, v);
        break;
    case 0x2505:
        applyLengthMode(regs, v);
        line = Line::None;
        break;
    case 0x2506:
        applyPayloadLength(regs, v);
        line = Line::None;
        break;
    case 0x2701:
        applyDirectDataPin(regs, v);
        line = Line::None;
        break;
    case 0x2801:
        applyGpio1(regs, vu);
        line = Line::None;
        break;
    case 0x2802:
        // GPIO2 and GPIO3 share one rule that takes both selections: the slot names the pin being
        // converted, and the other pin's value is read from its item.
        applyGpio23(regs, PinSlot::Gpio2, vu, uintValue(0x2803));
        line = Line::None;
        break;
    case 0x2803:
        applyGpio23(regs, PinSlot::Gpio3, vu, uintValue(0x2802));
        line = Line::None;
        break;
    default:
        // The base class deals with the item completely, so the return skips storeWrites and the
        // description line below.
        ChipWidget::editItem2RegData(item, info);
        return;
    }
    storeWrites(*this, regs);
    if (line == Line::Item)
        appendItemDescription(item);
}
