#include "kq3510alogic.h"

#include "chipitems.h"
#include "conversion.h"
#include "itemvalues.h"
#include "kq3530arules.h"
#include "log.h"
#include "radiorules.h"
#include "registerfile.h"
#include "settingsmodel.h"

using namespace itemvalues;
using namespace kq3530a;

void Kq3510aLogic::loadDefaultRegisters(SettingsModel &model, Conversion &out)
{
    Q_UNUSED(model)
    const QMap<int, int> image = kq3510aDefaultImage();
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        out.setRegValue(it.key(), it.value());
}

void Kq3510aLogic::convertItem(SettingsModel &model, const SettingItem &item, Conversion &out)
{
    RegisterFile regs(out.data().registers);
    const float crystal = toFloat(model, Crystal);
    const float f = item.value().toFloat();
    const int v = item.value().toInt();
    switch (item.eid()) {
    case Frequency:
        if (!applyFrequencySynthesis(regs, f, crystal, false))
            logFormat("[error] %s::editItem2RegData() [Eid:0x%04X] frequency not converted: the crystal "
                      "(item 0x0101) \"%s\" gives a zero divisor\n",
                model.chip().name.toUtf8().constData(), item.eid(), model.text(Crystal).toUtf8().constData());
        break;
    case Crystal:
        break;
    case DataRate:
        applyFskRate(regs, f, crystal);
        break;
    case LnaGain:
        applyLnaGain(regs, v);
        break;
    case FskBandwidth:
        applyRxBandwidth(regs, v);
        break;
    case Afc:
        applyAfc(regs, v);
        break;
    case Deviation:
        applyDividerSearch(regs, v, toFloat(model, DataRate), crystal);
        break;
    case DataSlicer:
        applyDataSlicer(regs, item.value().toUInt());
        break;
    default:
        // The receiver ignores settings it has no register for.
        return;
    }
    store(regs, out);
    out.appendDescription(item.info.name, item.text(), item.unit);
}
