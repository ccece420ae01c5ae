#pragma once

#include "records.h"
#include "registerdata.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Register fields described in the chip database (registerFieldTable), for
// the chips without hand-written register rules: plain functions on the
// table's rows that encode an item's value, check a chip's rows and convert a
// whole chip into register data.
//
// A row is one piece of a field: `width` bits of the item's encoded value,
// from value bit `valueLsb` up, go to bits lsb..lsb+width-1 of register
// `rid`. The pieces of one item share one encoding and together carry value
// bits 0..n-1 without a gap; n is the width of the field, and a value encodes
// only to a number in 0..2^n-1. Registers are bytes.

// Encodings (column `encoding`).
constexpr int kFieldOptionMap = 0; // option index -> field value by the `options` list
constexpr int kFieldDecimal = 1; // decimal number * scale + offset, rounded
constexpr int kFieldHexadecimal = 2; // hexadecimal number * scale + offset, rounded

// Roundings (column `rounding`).
constexpr int kRoundNearest = 0; // halves away from zero
constexpr int kRoundDown = 1;
constexpr int kRoundUp = 2;
constexpr int kRoundTowardZero = 3;

constexpr int kFieldRegisterBits = 8;
// Encoded values are kept below 2^31, so every field value is an int.
constexpr int kFieldValueBits = 31;

// The number a value encodes to by a row's encoding, before its width is
// known. `value` is what the item reads: the option index of a list, the
// text of a text field.
struct FieldNumber
{
    bool ok = false;
    qint64 number = 0;
    QString error; // why not, when !ok
};
[[nodiscard]] FieldNumber encodeFieldValue(const QString &value, const RegisterFieldInfo &encoding);

// One read-modify-write of a register: the bits under mask become bits.
struct FieldWrite
{
    int address = 0;
    int mask = 0;
    int bits = 0;
};

// The writes of one item's rows (rows that checkFieldRows accepted). When the
// value does not encode or does not fit the field, there are no writes and
// error says why: a field is written whole or not at all.
struct ItemFieldWrites
{
    QVector<FieldWrite> writes;
    QString error;
};
[[nodiscard]] ItemFieldWrites encodeItemFields(const QString &value, const QVector<RegisterFieldInfo> &rows);

// The rows of one item, in table order.
[[nodiscard]] QVector<RegisterFieldInfo> rowsOfItem(const QVector<RegisterFieldInfo> &rows, int eid);

// Applies writes in order; every register keeps its bits outside the masks.
void applyFieldWrites(QMap<int, int> &registers, const QVector<FieldWrite> &writes);

// What the database holds about one chip's registers and fields.
struct ChipFieldData
{
    QVector<RegisterInfo> registers;
    QVector<RegisterFieldInfo> rows;
    QVector<ItemInfo> items;
    QMap<int, int> optionCounts; // oid -> entries of that option list
};

// The rows fit to use, in table order, and one error text per row that is
// not: an unknown item or register, bits outside the register, an unknown
// encoding or rounding, an option map or scale that cannot encode, bits that
// another row writes already, value bits no row carries, or option values or
// bounds (min, max of the item) that do not fit the field.
struct CheckedFieldRows
{
    QVector<RegisterFieldInfo> good;
    QStringList errors;
};
[[nodiscard]] CheckedFieldRows checkFieldRows(const ChipFieldData &chip);

// The register image before any item converts: every registerTable row with
// the low byte of its value.
[[nodiscard]] QMap<int, int> defaultRegisterImage(const QVector<RegisterInfo> &registers);

// One item as the page holds it.
struct FieldItemState
{
    ItemInfo info; // the stored record: eid, gid, name
    QString value; // what rules read: option index or field text
    QString text; // what descriptions show
    QString unit;
    bool enabled = true;
};

// The base conversion of a chip described by field rows: the chip line, the
// default image, then every enabled item of the given groups by ascending
// item id with its fields and one description line. Items without rows add
// only their line. Bad rows are skipped; errors holds one text per bad row
// (checkFieldRows) and one per item whose value could not be written
// (fieldItemError).
struct FieldConversion
{
    RegisterData data;
    QStringList errors;
};
[[nodiscard]] FieldConversion convertFieldChip(const QString &chipName, const ChipFieldData &chip,
    const QVector<FieldItemState> &items, const QSet<int> &groups);

// "[Eid:0x0100][Name:Frequency] reason": an item whose value was not written.
[[nodiscard]] QString fieldItemError(const ItemInfo &item, const QString &reason);

// Where a piece lies: "0x03[3:0]", "0x00[4]", or "0x0D" for a whole register.
[[nodiscard]] QString fieldBitsText(int rid, int lsb, int width);
// Every piece of an item with its register's name: "FREQ_H 0x0D, FREQ_M 0x0E".
[[nodiscard]] QString itemFieldText(
    const QVector<RegisterFieldInfo> &itemRows, const QVector<RegisterInfo> &registers);
// The same for the bits a setting wrote in a conversion (address -> bit
// mask): one piece per run of bits, highest first within a register.
[[nodiscard]] QString writtenBitsText(
    const QMap<int, quint32> &writes, const QVector<RegisterInfo> &registers);
