#pragma once

#include "settingitem.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>

// Whether a setting holds a value its page would accept, and what it accepts,
// in words: a list needs one of its entries chosen; a text field must match
// its validator pattern whole and lie within the bounds its label states
// (decimal, or hexadecimal where the field is one). Patterns are compiled
// once each.
class SettingChecks
{
public:
    // Why the value is not accepted, or an empty text.
    QString problem(const SettingItem &s) const;
    // "127 to 1020", "hexadecimal 0 to FFFF", "one of the options"...
    static QString allowed(const SettingItem &s);

private:
    bool fullMatch(const QString &pattern, const QString &text) const;

    mutable QHash<QString, QRegularExpression> matchers; // anchored, by pattern
};
