#pragma once

#include <QByteArray>
#include <QString>

class QDateTime;
struct RegisterData;

// The two export formats as plain values, so they can be checked without a
// window or a file, and so the window and the command line write the same
// bytes.

// The C header text: a banner with file name, version and date, the page's
// description as a comment block and the rf_config[][2] address/value pairs.
// Lines end in a single line feed; some end in a blank, which firmware build
// scripts of the users compare against.
QString rfConfigHeaderText(
    const QString &fileName, const QString &version, const QDateTime &when, const RegisterData &data);

// The header as it goes into the file: the text in the system's local 8-bit
// encoding.
QByteArray rfConfigHeaderBytes(
    const QString &fileName, const QString &version, const QDateTime &when, const RegisterData &data);

// The .sbin image: per register, ascending by address, the low byte of its
// value followed by a zero byte. Addresses are not stored.
QByteArray sbinBytes(const RegisterData &data);

// The chip whose registers are exported as a .sbin image; every other chip
// gets a C header.
inline constexpr int kSbinChipCid = 11;
