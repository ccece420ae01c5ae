#pragma once

#include <QList>
#include <QString>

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
