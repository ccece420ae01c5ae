#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

// Reading exported register files back: the C header that
// rfConfigHeaderText writes, and the .sbin image. Pure functions on bytes;
// whatever a file holds, the result is a register map within the bounds
// below or a reason, never a partial map.

// The largest file read as an exported register file. A header of a chip's
// few hundred registers is a few kilobytes.
inline constexpr qint64 kMaxExportedFileBytes = 1024 * 1024;
// Register addresses and values an exported file may hold.
inline constexpr int kMaxExportedAddress = 0xFFFF;
inline constexpr int kMaxExportedValue = 0xFF;

struct ExportedRegisters
{
    bool ok = false;
    QMap<int, int> registers; // address -> value, when ok
    QString error; // why not, when !ok; names the line where there is one
};

// An rf_config[][2] = { {address, value}, ... }; definition anywhere in a C
// header: comments, preprocessor lines, blanks and line breaks anywhere
// (LF, CR or CR LF, each one line in the messages), pairs in any order,
// numbers in hexadecimal, decimal or octal as C reads them (with or without
// a u/l suffix), a trailing comma or none. Refused: no such definition or
// more than one, a malformed list, an address twice, an address or value out
// of range, an empty list, an unterminated comment, a file larger than
// kMaxExportedFileBytes.
[[nodiscard]] ExportedRegisters parseRfConfigHeader(const QByteArray &bytes);

// A .sbin image: two bytes per register, the value's low byte then a zero
// byte, in the order of the chip's ascending register addresses (duplicates
// count once). Refused: a file of odd length, of another length than two
// bytes per address, a second byte that is not zero, an oversized file.
[[nodiscard]] ExportedRegisters parseSbinImage(const QByteArray &bytes, const QVector<int> &addresses);

// Whether a file name is that of a .sbin image (by its suffix); every other
// file is read as a header.
[[nodiscard]] bool isSbinFileName(const QString &path);

// Reads a file (at most kMaxExportedFileBytes) and parses it by its name:
// parseSbinImage for a .sbin, else parseRfConfigHeader. Errors name the file.
[[nodiscard]] ExportedRegisters readExportedFile(const QString &path, const QVector<int> &addresses);
