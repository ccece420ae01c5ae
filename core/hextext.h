#pragma once

#include <QString>

// Item ids, register addresses and values as every face of the program shows
// them: upper-case hexadecimal digits, padded with zeros to a width and never
// cut (hexDigits(0x1234, 2) is "1234"). A negative number shows its 64-bit
// two's complement, as QString::number gives it: hexDigits(-5, 2) is
// "FFFFFFFFFFFFFFFB". Pass unsigned(value) for the 32 bits that printf's %X
// shows ("FFFFFFFB").
inline QString hexDigits(qint64 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// The same number with its "0x": hexNumber(0xFF, 4) is "0x00FF".
inline QString hexNumber(qint64 value, int digits)
{
    return QStringLiteral("0x") + hexDigits(value, digits);
}
