#pragma once

#include "itemrules.h"
#include "settingsmodel.h"

// How the interlocks read settings: value() as a decimal integer; a text
// that does not convert and a setting the page does not have read as 0.
namespace itemvalues {

inline int toInt(const SettingsModel &m, int eid)
{
    return m.value(eid).toInt();
}

// Switched off by its own flag (a setting the page does not have is not).
inline bool isSwitchedOff(const SettingsModel &m, int eid)
{
    return m.hasItem(eid) && !m.isEnabled(eid);
}

// The model's settings as the chip's register rules (itemrules.h) read them.
class ModelValues : public PageValues
{
public:
    explicit ModelValues(const SettingsModel &model)
        : model(model)
    {
    }

    QString value(int eid) const override { return model.value(eid); }
    bool isOn(int eid) const override { return model.hasItem(eid) && model.isEnabled(eid); }

private:
    const SettingsModel &model;
};

} // namespace itemvalues
