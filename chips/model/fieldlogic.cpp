/*
 * Converts settings from table rows instead of chip-specific code. The rows are checked once, at
 * construction; each setting's value is then encoded through its usable rows into masked writes on
 * the registers.
 */
#include "fieldlogic.h"

#include "conversion.h"
#include "log.h"
#include "settingsmodel.h"

FieldChipLogic::FieldChipLogic(const ChipFieldData &fields)
    : data(fields)
    , checked(checkFieldRows(fields))
{
}

void FieldChipLogic::loadDefaultRegisters(SettingsModel &model, Conversion &out)
{
    Q_UNUSED(model)
    const QMap<int, int> image = defaultRegisterImage(data.registers);
    for (auto it = image.cbegin(); it != image.cend(); ++it)
        out.setRegValue(it.key(), it.value());
}

void FieldChipLogic::convertItem(SettingsModel &model, const SettingItem &item, Conversion &out)
{
    // A setting without rows of a described chip has no register and only
    // adds its line.
    const ItemFieldWrites writes = encodeItemFields(item.value(), rowsOf(item.eid()));
    // An error is logged without ending the conversion: whatever writes came back are still
    // applied, and the description line is still added.
    if (!writes.error.isEmpty())
        logText(QStringLiteral("[error] %1::convertItem() %2\n")
                    .arg(model.chip().name, fieldItemError(item.info, writes.error)));
    applyFieldWrites(out.data().registers, writes.writes);
    // The registers were changed directly, without setRegValue(), so the bits have to be noted
    // here; this marks only the field's mask, not the whole register.
    for (const FieldWrite &w : writes.writes)
        out.noteWrite(w.address, quint32(w.mask));
    out.appendDescription(item.info.name, item.text(), item.unit);
}

QStringList FieldChipLogic::dataFaults() const
{
    QStringList faults;
    for (const QString &error : checked.errors)
        faults.append(QStringLiteral("registerFieldTable ") + error);
    return faults;
}

QString FieldChipLogic::describedFields(int eid) const
{
    const QVector<RegisterFieldInfo> rows = rowsOf(eid);
    return rows.isEmpty() ? QString() : itemFieldText(rows, data.registers);
}
