/*
 * Turns the receiver's settings into register values. Each handled item runs its rule on a
 * RegisterFile made from the page's registers; the resulting writes then go back to the page and
 * the item gets its description line. Rules that depend on the crystal or the data rate read those
 * items afresh, so they must hold their values before the dependent item is converted.
 */
#include "kq3510a.h"

#include "edititem.h"
#include "itemvalues.h"
#include "kq3530arules.h"
#include "log.h"
#include "radiorules.h"

using namespace itemvalues;

KQ3510A::KQ3510A(const ChipInfo &chip, QWidget *parent)
    : ChipWidget(chip, parent)
{
}

void KQ3510A::loadDefaultRegisters()
{
    const QMap<int, int> image = kq3510aDefaultImage();
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        setRegValue(it.key(), it.value());
}

void KQ3510A::editItem2RegData(EditItem *item, const ItemInfo &info)
{
    RegisterFile regs(registers);
    const float crystal = toFloat(editItem(0x101));
    switch (info.eid) {
    case 0x100:
        // A false result is only logged; the case still goes on to storeWrites and the
        // description.
        if (!applyFrequencySynthesis(regs, toFloat(item), crystal, false))
            logFormat("[error] %s::editItem2RegData() [Eid:0x%04X] frequency not converted: the crystal "
                      "(item 0x0101) \"%s\" gives a zero divisor\n",
                chip.name.toUtf8().constData(), info.eid,
                editItem(0x101) ? editItem(0x101)->text().toUtf8().constData() : "");
        break;
    // The crystal has no rule of its own: it acts through the frequency, rate and divider rules,
    // and is only described here.
    case 0x101:
        break;
    case 0x103:
        applyFskRate(regs, toFloat(item), crystal);
        break;
    case 0x105:
        applyLnaGain(regs, toInt(item));
        break;
    case 0x2001:
        applyRxBandwidth(regs, toInt(item));
        break;
    case 0x2002:
        applyAfc(regs, toInt(item));
        break;
    case 0x2003:
        applyDividerSearch(regs, toInt(item), toFloat(editItem(0x103)), crystal);
        break;
    case 0x2007:
        applyDataSlicer(regs, toUInt(item));
        break;
    default:
        // The receiver ignores settings it has no register for.
        return;
    }
    storeWrites(*this, regs);
    appendItemDescription(item);
}
