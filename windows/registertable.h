#pragma once

#include "palettecolours.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>

class QPalette;

// Texts and arithmetic of the register table, as plain functions.

// "Reg1A = 0x3F", or "Reg001A = 0x3F" for chips with addresses above 0xFF.
QString registerCellText(int address, int value, bool wideNames);

// The address of a cell or a side-panel label: the hexadecimal text between
// "Reg" and "="; a label without "Reg" is parsed whole. -1 when unreadable.
int registerAddressOf(const QString &text);

// A hexadecimal byte as typed into the value field, with or without 0x;
// anything unreadable counts as 0.
int parseHexValue(const QString &text);

// Columns of the grid for a grid width: one per 105 pixels, at least one,
// never more than there are registers.
int gridColumns(int gridWidth, int registerCount);

// "Reg01, Reg02, ... " with a line feed after every fifth name.
QString failedRegistersText(const QList<int> &addresses);

// A named run of bits in a register: a setting's field.
struct RegisterField
{
    QString name;
    int lsb = 0;
    int width = 0;

    bool operator==(const RegisterField &o) const
    {
        return name == o.name && lsb == o.lsb && width == o.width;
    }
};

// The fields named `name` that a bit mask of an 8-bit register covers: one
// per run of set bits, lowest first.
QVector<RegisterField> fieldsOfMask(const QString &name, quint32 mask);

// "[3:0] Packet type", "[7] Band", or "[7:0] Frequency" for a whole register.
QString registerFieldText(const RegisterField &field);

// The field of a register that holds a bit; null when none does.
const RegisterField *fieldOfBit(const QVector<RegisterField> &fields, int bit);

// The background of a register whose value differs from the chip's default:
// the palette's highlight mixed into its base, as strong as the palette's
// text colour still reads on it with a contrast of at least 4.5, so it works
// on light and dark palettes alike.
QColor changedCellColour(const QPalette &palette);
