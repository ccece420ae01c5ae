/*
 * Applies the chip's register rules to the model's current values. loadDefaultRegisters() fills in
 * the image, and convertItem() runs a rule on a RegisterFile built from the conversion's
 * registers, then passes it back through store().
 */
#include "kq3510alogic.h"

#include "chipitems.h"
#include "conversion.h"
#include "itemrules.h"
#include "itemvalues.h"
#include "log.h"
#include "registerfile.h"
#include "settingsmodel.h"

using namespace itemvalues;

void Kq3510aLogic::loadDefaultRegisters(SettingsModel &model, Conversion &out)
{
    const QMap<int, int> image = kq3510a::defaultImage(ModelValues(model));
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        out.setRegValue(it.key(), it.value());
}

void Kq3510aLogic::convertItem(SettingsModel &model, const SettingItem &item, Conversion &out)
{
    RegisterFile regs(out.data().registers);
    // The outcome decides what follows: NoRule leaves before store(), so the setting adds neither
    // registers nor a description line.
    const ItemRule rule = kq3510a::convertItem(item.eid(), ModelValues(model), regs);
    // The receiver ignores settings it has no register for.
    if (rule == ItemRule::NoRule)
        return;
    // A zero divisor is only logged; the store and the description line still follow.
    if (rule == ItemRule::NoDivisor)
        logFormat("[error] %s::convertItem() [Eid:0x%04X] frequency not converted: the crystal "
                  "(item 0x0101) \"%s\" gives a zero divisor\n",
            model.chip().name.toUtf8().constData(), item.eid(),
            model.text(kq3530a::Crystal).toUtf8().constData());
    store(regs, out);
    out.appendDescription(item.info.name, item.text(), item.unit);
}
