#pragma once

#include "chipwidget.h"
#include "edititem.h"
#include "registerfile.h"

// How the model pages read their items for the register rules: value() as a
// decimal integer, an unsigned number or a float ("." as separator); text
// that does not convert and items the page does not have read as 0.
namespace itemvalues {

inline int toInt(const EditItem *item)
{
    return item ? item->value().toInt() : 0;
}

inline quint32 toUInt(const EditItem *item)
{
    return item ? item->value().toUInt() : 0u;
}

inline float toFloat(const EditItem *item)
{
    return item ? item->value().toFloat() : 0.0f;
}

// Explicitly disabled, whatever the state of the page around it.
inline bool isSwitchedOff(const QWidget *item)
{
    return item && item->testAttribute(Qt::WA_ForceDisabled);
}

// Carries a rule's register writes over to the page, in the rule's order.
inline void storeWrites(ChipWidget &page, const RegisterFile &regs)
{
    for (const auto &w : regs.writes())
        page.setRegValue(w.first, w.second);
}

} // namespace itemvalues
