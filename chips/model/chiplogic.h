#pragma once

#include "records.h"

#include <QString>

#include <memory>

class Conversion;
class RegisterFile;
class SettingsModel;
struct SettingItem;

// What one chip model adds to the settings the database describes: its
// interlocks (run after the link rules of every change), the panel titles
// it keeps, its default register image and its register rules. The base
// class is a chip without rules of its own.
class ChipLogic
{
public:
    virtual ~ChipLogic();

    // After the link rules of a change of setting eid, with the text and
    // index the change reported.
    virtual void itemChanged(SettingsModel &model, int eid, const QString &text, int index);

    // The model's fixed register image, loaded before the settings convert.
    virtual void loadDefaultRegisters(SettingsModel &model, Conversion &out);
    // One enabled setting of a group taking part. The base has no rules: it
    // logs that the setting cannot be exported.
    virtual void convertItem(SettingsModel &model, const SettingItem &item, Conversion &out);

    // Whether the chip has register rules at all (a page without them
    // converts to no registers).
    virtual bool hasRules() const;
    // The registers and bits a setting writes, as the database describes
    // them ("PKT_CFG 0x03[3:0]"); empty when the chip's rules are code.
    virtual QString describedFields(int eid) const;
    // What the chip database says that these rules cannot use, one text per
    // row; a chip with any converts to nothing.
    virtual QStringList dataFaults() const;

protected:
    // Carries a rule's writes over to the conversion, in the rule's order,
    // with the bits each write touched.
    static void store(const RegisterFile &regs, Conversion &out);
};

struct ChipFieldData;

// The logic of a chip by its cid: 10 KQ3530A, 11 KQ3510A (hand-written
// rules); every other chip by the register fields the database describes, or,
// without field rows, the base that has no rules.
std::unique_ptr<ChipLogic> createChipLogic(const ChipInfo &chip, const ChipFieldData &fields);
