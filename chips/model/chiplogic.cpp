/*
 * Chooses the rules object for a chip and gives the behaviour of a chip without rules: changes
 * trigger nothing, no default registers are loaded, and converting a setting only logs a line. A
 * rule class overrides the virtual methods it needs and passes its writes to the Conversion
 * through store().
 */
#include "chiplogic.h"

#include "conversion.h"
#include "fieldlogic.h"
#include "kq3510alogic.h"
#include "kq3530alogic.h"
#include "log.h"
#include "registerfile.h"
#include "settingsmodel.h"

ChipLogic::~ChipLogic() = default;

void ChipLogic::itemChanged(SettingsModel &model, int eid, const QString &text, int index)
{
    Q_UNUSED(model)
    Q_UNUSED(eid)
    Q_UNUSED(text)
    Q_UNUSED(index)
}

void ChipLogic::loadDefaultRegisters(SettingsModel &model, Conversion &out)
{
    Q_UNUSED(model)
    Q_UNUSED(out)
}

void ChipLogic::convertItem(SettingsModel &model, const SettingItem &item, Conversion &out)
{
    // Nothing is written to out and no failure is returned, so the log line is the only sign that
    // the setting was skipped.
    Q_UNUSED(out)
    logFormat("[%s::%s] : Software not implemented, unable to export configuration [Eid:0x%04X][Name:%s]  \n",
        model.chip().name.toUtf8().constData(), "convertItem", item.eid(),
        item.info.name.toUtf8().constData());
}

bool ChipLogic::hasRules() const
{
    return false;
}

QString ChipLogic::describedFields(int eid) const
{
    Q_UNUSED(eid)
    return QString();
}

QStringList ChipLogic::dataFaults() const
{
    return QStringList();
}

void ChipLogic::store(const RegisterFile &regs, Conversion &out)
{
    // Goes in write order, so a later write to an address lands after an earlier one.
    for (const auto &w : regs.writes())
        out.data().registers.insert(w.first, w.second);
    const QMap<int, quint32> &bits = regs.writtenBits();
    for (auto it = bits.cbegin(); it != bits.cend(); ++it)
        out.noteWrite(it.key(), it.value());
}

std::unique_ptr<ChipLogic> createChipLogic(const ChipInfo &chip, const ChipFieldData &fields)
{
    // The cid decides before the field rows do: chip 10 keeps its hand-written rules even when
    // fields has rows.
    switch (chip.cid) {
    case 10:
        return std::make_unique<Kq3530aLogic>();
    case 11:
        return std::make_unique<Kq3510aLogic>();
    default:
        if (!fields.rows.isEmpty())
            return std::make_unique<FieldChipLogic>(fields);
        return std::make_unique<ChipLogic>();
    }
}
