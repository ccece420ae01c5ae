#pragma once

#include <QMap>
#include <QString>

// What a chip page turns its settings into: one comment line per converted
// setting, and the register image as address -> value in ascending address
// order. Values are bytes, except where a model rule stores more; consumers
// that can only carry a byte take the low eight bits.
struct RegisterData
{
    QString description;
    QMap<int, int> registers;
};

// One description line: " * " and the label, padded with blanks so that the
// "= " starts at column 60, then the value, the unit and a line feed. A label
// longer than 56 characters is split by the "= " after its 56th character, so
// the "=" stays in column 60 on every line.
QString descriptionLine(const QString &label, const QString &value, const QString &unit);
