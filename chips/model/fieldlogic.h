#pragma once

#include "chiplogic.h"
#include "fieldrules.h"

// A chip without hand-written rules whose register fields the chip database
// describes (registerFieldTable): its default image comes from registerTable,
// every setting writes its fields and adds its description line. Rows that
// cannot be used are data faults: the model then converts nothing at all.
class FieldChipLogic : public ChipLogic
{
public:
    explicit FieldChipLogic(const ChipFieldData &fields);

    void loadDefaultRegisters(SettingsModel &model, Conversion &out) override;
    void convertItem(SettingsModel &model, const SettingItem &item, Conversion &out) override;
    bool hasRules() const override { return true; }
    QString describedFields(int eid) const override;
    QStringList dataFaults() const override;

    // The usable rows of one setting, in table order.
    QVector<RegisterFieldInfo> rowsOf(int eid) const { return rowsOfItem(checked.good, eid); }
    const QVector<RegisterInfo> &registers() const { return data.registers; }

private:
    ChipFieldData data;
    CheckedFieldRows checked;
};
