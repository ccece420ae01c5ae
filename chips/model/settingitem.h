#pragma once

#include "records.h"

#include <QString>
#include <QStringList>

// What the control of one setting holds: a text field, or a drop-down list
// that may have been turned editable to show a text none of its entries has.
// The control behaves as the page's item control does (see SettingsModel),
// so the rules read the same values the page shows.
struct ControlState
{
    bool listMode = false; // the list is in use; a new setting is a text field
    QStringList options;
    int index = -1; // the list's selected entry; -1 for none
    bool editable = false; // the list shows editText instead of its entry
    QString editText;
    QString lineText; // the text field

    bool operator==(const ControlState &o) const
    {
        return listMode == o.listMode && options == o.options && index == o.index && editable == o.editable
            && editText == o.editText && lineText == o.lineText;
    }
    bool operator!=(const ControlState &o) const { return !(*this == o); }
};

// One setting of a chip page: its itemsTable row, its control, and what the
// link rules have made of it (label, bounds, pattern, enabled).
struct SettingItem
{
    ItemInfo info; // as loaded; link rules never change it
    ControlState control;
    QString label; // name, range and id, as the page shows it
    QString unit;
    QString min; // the bounds the label states
    QString max;
    QString pattern; // the text field's validator; empty for none
    bool enabled = true; // the setting's own flag
    int row = 0; // cell in its group's grid
    int column = 0;

    int eid() const { return info.eid; }
    int gid() const { return info.gid; }
    // List: the selected index; text field: -1.
    int currentIndex() const { return control.listMode ? control.index : -1; }
    // What the rules read: the selected index as decimal text, or the field's text.
    QString value() const { return control.listMode ? QString::number(control.index) : control.lineText; }
    // What descriptions and titles show: the entry's (or edited) text, or the field's text.
    QString text() const
    {
        if (!control.listMode)
            return control.lineText;
        return control.editable ? control.editText : control.options.value(control.index);
    }
};
