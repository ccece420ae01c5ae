#pragma once

#include "settingsmodel.h"

// How the rules read settings: value() as a decimal integer, an unsigned
// number or a float ("." as separator); a text that does not convert and a
// setting the page does not have read as 0.
namespace itemvalues {

inline int toInt(const SettingsModel &m, int eid)
{
    return m.value(eid).toInt();
}

inline quint32 toUInt(const SettingsModel &m, int eid)
{
    return m.value(eid).toUInt();
}

inline float toFloat(const SettingsModel &m, int eid)
{
    return m.value(eid).toFloat();
}

// Switched off by its own flag (a setting the page does not have is not).
inline bool isSwitchedOff(const SettingsModel &m, int eid)
{
    return m.hasItem(eid) && !m.isEnabled(eid);
}

} // namespace itemvalues
