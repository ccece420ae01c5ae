/*
 * Turns rows that describe register fields into register bytes for one chip, and returns a text
 * for what cannot be used. convertFieldChip first runs checkFieldRows, which passes the rows
 * through acceptRows one by one and dropUnfitItems item by item; only the remaining rows are used
 * for encoding. encodeFieldValue makes a number of an item's value, encodeItemFields cuts it into
 * masked pieces, and applyFieldWrites merges these into the image that defaultRegisterImage
 * started. The encoding relies on checked positions and widths, so the check has to come first. No
 * state is kept between calls.
 */
#include "fieldrules.h"

#include "hextext.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>

namespace {

// Texts of rows that failed their checks too, so the sum is taken wide.
QString bitRange(int lsb, int width)
{
    return width == 1 ? QStringLiteral("[%1]").arg(lsb)
                      : QStringLiteral("[%1:%2]").arg(qint64(lsb) + width - 1).arg(lsb);
}

// Whether bits lo..lo+width-1 lie within 0..limit-1. The numbers come from the
// database, so lo + width is never formed before both are known to be small.
bool bitsWithin(int lo, int width, int limit)
{
    return lo >= 0 && lo < limit && width >= 1 && width <= limit - lo;
}

QString rowError(const RegisterFieldInfo &row, const QString &reason)
{
    return QStringLiteral("row %1 (item %2, register %3): %4")
        .arg(row.id)
        .arg(hexNumber(row.eid, 4), hexNumber(row.rid, 2), reason);
}

bool isNumberEncoding(int encoding)
{
    return encoding == kFieldDecimal || encoding == kFieldHexadecimal;
}

// The option map as numbers; "0,3,0x10" is three entries. False when an
// entry is not a whole number.
bool parseOptionMap(const QString &text, QVector<qint64> *values)
{
    values->clear();
    // An empty map is valid and means that the option index itself is the field value; see
    // encodeFieldValue.
    if (text.trimmed().isEmpty())
        return true;
    for (const QString &entry : text.split(QLatin1Char(','))) {
        bool ok = false;
        // Base 0 goes by the prefix: "0x10" is 16, "010" is octal 8. An empty entry, as in "1,,2"
        // or after a trailing comma, fails the whole map.
        const qint64 value = entry.trimmed().toLongLong(&ok, 0);
        if (!ok)
            return false;
        values->append(value);
    }
    return true;
}

// False when the value is out of range or the rounding is unknown. Below 2^33 the value times 1e6
// stays under 2^53, where a double still holds every whole number; larger values skip the step to
// a millionth.
bool roundValue(double value, int rounding, qint64 *out)
{
    // Far outside any field; also keeps the conversions below defined.
    if (!std::isfinite(value) || std::fabs(value) >= 1099511627776.0)
        return false;
    // Entries are decimal texts and scales are often decimal fractions, whose
    // binary products miss exact halves (1.005 x 100 is 100.4999...). Taken to
    // a millionth first, a value that is a half in decimal rounds as it reads.
    if (std::fabs(value) < 8589934592.0)
        value = std::round(value * 1e6) / 1e6;
    // The sign matters: -2.5 gives -3 to the nearest and down, but -2 up and toward zero. An
    // unknown rounding leaves *out untouched.
    switch (rounding) {
    case kRoundNearest:
        value = std::round(value);
        break;
    case kRoundDown:
        value = std::floor(value);
        break;
    case kRoundUp:
        value = std::ceil(value);
        break;
    case kRoundTowardZero:
        value = std::trunc(value);
        break;
    default:
        return false;
    }
    *out = static_cast<qint64>(value);
    return true;
}

// Only the columns that the encoding uses count: an option map ignores scale, offset and rounding,
// a number ignores the options. Maps are compared as text without blanks, so "0, 3" equals "0,3"
// but "0x3" differs from "3".
bool sameEncoding(const RegisterFieldInfo &a, const RegisterFieldInfo &b)
{
    if (a.encoding != b.encoding)
        return false;
    if (a.encoding == kFieldOptionMap)
        return a.options.simplified().remove(QLatin1Char(' '))
            == b.options.simplified().remove(QLatin1Char(' '));
    return a.scale == b.scale && a.offset == b.offset && a.rounding == b.rounding;
}

qint64 fieldLimit(int bits)
{
    // Shifted as qint64 because a field may have 31 bits, and 2^31 is no longer an int. 4 bits
    // give 16, so 15 is the highest number that fits.
    return qint64(1) << bits;
}

// Width of the field the rows form: the highest value bit any row carries.
int fieldWidth(const QVector<RegisterFieldInfo> &rows)
{
    // For pieces on value bits 0 to 7 and 8 to 11 this is 12. It equals the sum of the widths only
    // because checkFieldRows lets no gap or overlap pass.
    int width = 0;
    for (const RegisterFieldInfo &row : rows)
        width = std::max(width, row.valueLsb + row.width);
    return width;
}

QString fitError(const QString &value, qint64 number, int bits)
{
    return QStringLiteral("%1 encodes to %2, which does not fit %3 bits").arg(value).arg(number).arg(bits);
}

// The reason a row cannot be used on its own, or an empty text.
QString rowFault(const RegisterFieldInfo &row, const QHash<int, ItemInfo> &items, const QSet<int> &registers)
{
    if (!items.contains(row.eid))
        return QStringLiteral("item %1 is not an item of this chip").arg(hexNumber(row.eid, 4));
    if (!registers.contains(row.rid))
        return QStringLiteral("register %1 is not in registerTable").arg(hexNumber(row.rid, 2));
    // acceptRows indexes its owner lists by these bits and encodeItemFields shifts by them, so a
    // row outside the ranges must stop here.
    if (!bitsWithin(row.lsb, row.width, kFieldRegisterBits))
        return QStringLiteral("bits [%1:%2] lie outside the %3-bit register")
            .arg(qint64(row.lsb) + row.width - 1)
            .arg(row.lsb)
            .arg(kFieldRegisterBits);
    if (!bitsWithin(row.valueLsb, row.width, kFieldValueBits))
        return QStringLiteral("value bits [%1:%2] lie outside a %3-bit value")
            .arg(qint64(row.valueLsb) + row.width - 1)
            .arg(row.valueLsb)
            .arg(kFieldValueBits);
    // An option map is done after this: its scale, offset and rounding are not looked at, since
    // encodeFieldValue does not use them for a map.
    if (row.encoding == kFieldOptionMap) {
        QVector<qint64> map;
        if (!parseOptionMap(row.options, &map))
            return QStringLiteral("option map \"%1\" is not a list of whole numbers").arg(row.options);
        return QString();
    }
    if (!isNumberEncoding(row.encoding))
        return QStringLiteral("unknown encoding %1").arg(row.encoding);
    if (!std::isfinite(row.scale) || row.scale == 0.0 || !std::isfinite(row.offset))
        return QStringLiteral("scale %1 and offset %2 cannot encode a number").arg(row.scale).arg(row.offset);
    if (row.rounding < kRoundNearest || row.rounding > kRoundTowardZero)
        return QStringLiteral("unknown rounding %1").arg(row.rounding);
    return QString();
}

// Why what an item can hold does not fit its field, or an empty text: every
// value of an option map, every option of a list, the bounds (min, max) of a
// text field. Linear encodings take their extremes at the ends of a range,
// so the first and last option or the two bounds stand for all between.
QString fitFault(const ItemInfo &item, const RegisterFieldInfo &encoding, int bits, int optionCount)
{
    QVector<qint64> map;
    if (encoding.encoding == kFieldOptionMap)
        parseOptionMap(encoding.options, &map);
    for (int i = 0; i < map.size(); ++i) {
        if (map.at(i) < 0 || map.at(i) >= fieldLimit(bits))
            return fitError(QStringLiteral("option %1").arg(i), map.at(i), bits);
    }
    if (!map.isEmpty() && map.size() < optionCount)
        return QStringLiteral("the option map has %1 values for %2 options").arg(map.size()).arg(optionCount);

    QVector<QPair<QString, QString>> values; // label, value
    // A list without a map is tested at its first and last index; one with a map was tested above.
    // Items without counted options use their bounds, and an empty bound is not tested.
    if (optionCount > 0) {
        if (map.isEmpty()) {
            values.append({ QStringLiteral("option 0"), QStringLiteral("0") });
            values.append(
                { QStringLiteral("option %1").arg(optionCount - 1), QString::number(optionCount - 1) });
        }
    } else {
        if (!item.min.isEmpty())
            values.append({ QStringLiteral("min ") + item.min, item.min });
        if (!item.max.isEmpty())
            values.append({ QStringLiteral("max ") + item.max, item.max });
    }
    for (const auto &value : qAsConst(values)) {
        // Conversion encodes with the same function, so rounding counts here too: a max of 15.5
        // with scale 1, offset 0 and nearest rounding gives 16, which does not fit 4 bits.
        const FieldNumber n = encodeFieldValue(value.second, encoding);
        if (!n.ok)
            return value.first + QStringLiteral(": ") + n.error;
        if (n.number < 0 || n.number >= fieldLimit(bits))
            return fitError(value.first, n.number, bits);
    }
    return QString();
}

} // namespace

// The number may be negative or wider than the field, so the caller has to check it against the
// width. Blanks around the value are ignored, though the error quotes it as given.
FieldNumber encodeFieldValue(const QString &value, const RegisterFieldInfo &encoding)
{
    FieldNumber result;
    const QString text = value.trimmed();
    bool ok = false;
    if (encoding.encoding == kFieldOptionMap) {
        const int index = text.toInt(&ok);
        if (!ok || index < 0) {
            result.error = QStringLiteral("\"%1\" is no option").arg(value);
            return result;
        }
        QVector<qint64> map;
        if (!parseOptionMap(encoding.options, &map)) {
            result.error
                = QStringLiteral("option map \"%1\" is not a list of whole numbers").arg(encoding.options);
            return result;
        }
        if (!map.isEmpty() && index >= map.size()) {
            result.error = QStringLiteral("option %1 has no field value").arg(index);
            return result;
        }
        // With the map "0,3,0x10" option 2 gives 16; without a map it gives 2.
        result.number = map.isEmpty() ? index : map.at(index);
        result.ok = true;
        return result;
    }

    // The decimal text "12.5" with scale 4 and offset -2 becomes 48. Hexadecimal text is read as a
    // whole number first, so "1F" is 31 before scale and offset apply.
    double number = 0;
    if (encoding.encoding == kFieldDecimal) {
        number = text.toDouble(&ok);
    } else if (encoding.encoding == kFieldHexadecimal) {
        number = static_cast<double>(text.toLongLong(&ok, 16));
    } else {
        result.error = QStringLiteral("unknown encoding %1").arg(encoding.encoding);
        return result;
    }
    if (!ok || !std::isfinite(number)) {
        result.error = QStringLiteral("\"%1\" is not a %2 number")
                           .arg(value,
                               encoding.encoding == kFieldDecimal ? QStringLiteral("decimal")
                                                                  : QStringLiteral("hexadecimal"));
        return result;
    }
    if (!roundValue(number * encoding.scale + encoding.offset, encoding.rounding, &result.number)) {
        // roundValue fails for two reasons with one result, so the rounding is looked at again to
        // pick the text.
        result.error = encoding.rounding < kRoundNearest || encoding.rounding > kRoundTowardZero
            ? QStringLiteral("unknown rounding %1").arg(encoding.rounding)
            : QStringLiteral("%1 is far out of range").arg(value);
        return result;
    }
    result.ok = true;
    return result;
}

// The rows must belong to one item and have passed checkFieldRows: the encoding is taken from the
// first alone, and the shifts rely on checked widths. No rows is not an error but gives an empty
// result.
ItemFieldWrites encodeItemFields(const QString &value, const QVector<RegisterFieldInfo> &rows)
{
    ItemFieldWrites result;
    if (rows.isEmpty())
        return result;
    const FieldNumber n = encodeFieldValue(value, rows.first());
    if (!n.ok) {
        result.error = n.error;
        return result;
    }
    const int bits = fieldWidth(rows);
    // Tested before the first piece is cut, since the masks below would silently drop the bits
    // that do not fit.
    if (n.number < 0 || n.number >= fieldLimit(bits)) {
        result.error = fitError(value, n.number, bits);
        return result;
    }
    for (const RegisterFieldInfo &row : rows) {
        // For number 9 (binary 1001), a row with width 2, valueLsb 2 and lsb 4 has ones 3 and
        // takes 9 >> 2 = 2, so it writes mask 0x30 and bits 0x20.
        const int ones = (1 << row.width) - 1;
        const int piece = static_cast<int>(n.number >> row.valueLsb) & ones;
        result.writes.append(FieldWrite { row.rid, ones << row.lsb, piece << row.lsb });
    }
    return result;
}

QVector<RegisterFieldInfo> rowsOfItem(const QVector<RegisterFieldInfo> &rows, int eid)
{
    QVector<RegisterFieldInfo> own;
    for (const RegisterFieldInfo &row : rows) {
        if (row.eid == eid)
            own.append(row);
    }
    return own;
}

void applyFieldWrites(QMap<int, int> &registers, const QVector<FieldWrite> &writes)
{
    // A register at 0xA5 with mask 0x0F and bits 0x03 becomes 0xA3. An address that is not in the
    // image yet starts from 0 and is added.
    for (const FieldWrite &w : writes)
        registers.insert(w.address, ((registers.value(w.address) & ~w.mask) | (w.bits & w.mask)) & 0xFF);
}

namespace {

using RowFaults = QVector<QPair<int, QString>>; // row id, text

// The first pass: each row on its own and against the rows accepted before
// it (bits another row writes, value bits another row carries, another
// encoding for the same item). Which accepted row owns each register bit and
// value bit is kept, so that every row is checked in a bounded number of
// steps, however many rows a data update brings.
QVector<RegisterFieldInfo> acceptRows(const ChipFieldData &chip, const QHash<int, ItemInfo> &items,
    const QSet<int> &registers, RowFaults &faults)
{
    QVector<RegisterFieldInfo> accepted;
    QHash<int, QVector<int>> bitOwners; // rid -> accepted index per register bit, -1 when free
    QHash<int, QVector<int>> valueOwners; // eid -> accepted index per value bit
    QHash<int, int> firstOfItem; // eid -> accepted index
    for (const RegisterFieldInfo &row : chip.rows) {
        QString fault = rowFault(row, items, registers);
        // Past rowFault, the row's bits lie within the register and the value.
        if (fault.isEmpty() && firstOfItem.contains(row.eid)) {
            // The first accepted row of an item sets the encoding for the rest, since
            // encodeItemFields reads it from one row.
            const RegisterFieldInfo &first = accepted.at(firstOfItem.value(row.eid));
            if (!sameEncoding(first, row))
                fault = QStringLiteral("its encoding differs from row %1 of the same item").arg(first.id);
        }
        QVector<int> &bits = bitOwners[row.rid];
        if (bits.isEmpty())
            bits.fill(-1, kFieldRegisterBits);
        // The empty fault in the condition guards the index: a row that failed rowFault can have
        // bits outside the list. It also ends the search at the first clash.
        for (int b = row.lsb; fault.isEmpty() && b < row.lsb + row.width; ++b) {
            if (bits.at(b) >= 0)
                fault = QStringLiteral("bits %1 are written by row %2 (item %3) already")
                            .arg(fieldBitsText(row.rid, row.lsb, row.width))
                            .arg(accepted.at(bits.at(b)).id)
                            .arg(hexNumber(accepted.at(bits.at(b)).eid, 4));
        }
        QVector<int> &values = valueOwners[row.eid];
        if (values.isEmpty())
            values.fill(-1, kFieldValueBits);
        for (int b = row.valueLsb; fault.isEmpty() && b < row.valueLsb + row.width; ++b) {
            if (values.at(b) >= 0)
                fault = QStringLiteral("value bits %1 are carried by row %2 already")
                            .arg(bitRange(row.valueLsb, row.width))
                            .arg(accepted.at(values.at(b)).id);
        }
        if (!fault.isEmpty()) {
            faults.append({ row.id, rowError(row, fault) });
            continue;
        }
        // Bits are claimed only after all checks, so a row that fails on its value bits leaves no
        // claim on its register bits, and a later row can take them. accepted.size() is the index
        // the row gets when it is appended below.
        for (int b = row.lsb; b < row.lsb + row.width; ++b)
            bits[b] = accepted.size();
        for (int b = row.valueLsb; b < row.valueLsb + row.width; ++b)
            values[b] = accepted.size();
        if (!firstOfItem.contains(row.eid))
            firstOfItem.insert(row.eid, accepted.size());
        accepted.append(row);
    }
    return accepted;
}

// The second pass, per item: the value bits must follow each other from bit
// 0, and what the item can hold must fit the field they form. Returns the
// indexes into accepted of the rows that fail.
QSet<int> dropUnfitItems(const ChipFieldData &chip, const QHash<int, ItemInfo> &items,
    const QVector<RegisterFieldInfo> &accepted, RowFaults &faults)
{
    QSet<int> dropped;
    QMap<int, QVector<int>> byItem;
    for (int i = 0; i < accepted.size(); ++i)
        byItem[accepted.at(i).eid].append(i);
    for (auto it = byItem.begin(); it != byItem.end(); ++it) {
        QVector<int> order = it.value();
        // Table order need not follow value order, but the gap test below needs the pieces from
        // the lowest value bit up.
        std::stable_sort(order.begin(), order.end(),
            [&accepted](int a, int b) { return accepted.at(a).valueLsb < accepted.at(b).valueLsb; });
        int bits = 0;
        QVector<int> kept;
        for (int index : qAsConst(order)) {
            const RegisterFieldInfo &row = accepted.at(index);
            // bits is the next value bit wanted. With rows on value bits 0 to 3, 5 to 6 and 7, the
            // second fails because bit 4 is wanted; bits stays 4, so the third fails too. The
            // first pass rejected overlaps, so a difference is a gap.
            if (row.valueLsb != bits) {
                dropped.insert(index);
                faults.append({ row.id,
                    rowError(row,
                        QStringLiteral("it carries value bits %1, but no row carries bit %2")
                            .arg(bitRange(row.valueLsb, row.width))
                            .arg(bits)) });
                continue;
            }
            bits += row.width;
            kept.append(index);
        }
        if (kept.isEmpty())
            continue;
        const ItemInfo item = items.value(it.key());
        const bool list = isListOid(item.oid);
        // The rows before a gap are tested as a field of their own, with the narrower width.
        const QString fault
            = fitFault(item, accepted.at(kept.first()), bits, list ? chip.optionCounts.value(item.oid) : 0);
        if (fault.isEmpty())
            continue;
        // A value that does not fit spoils the whole field, so every kept row goes and each
        // reports the same text.
        for (int index : qAsConst(kept)) {
            dropped.insert(index);
            faults.append({ accepted.at(index).id, rowError(accepted.at(index), fault) });
        }
    }
    return dropped;
}

} // namespace

CheckedFieldRows checkFieldRows(const ChipFieldData &chip)
{
    QHash<int, ItemInfo> items;
    for (const ItemInfo &item : chip.items)
        items.insert(item.eid, item);
    QSet<int> registers;
    for (const RegisterInfo &reg : chip.registers) {
        if (isChipRegisterAddress(reg.rid))
            registers.insert(reg.rid);
    }

    RowFaults faults;
    const QVector<RegisterFieldInfo> accepted = acceptRows(chip, items, registers, faults);
    const QSet<int> dropped = dropUnfitItems(chip, items, accepted, faults);
    CheckedFieldRows result;
    for (int i = 0; i < accepted.size(); ++i) {
        if (!dropped.contains(i))
            result.good.append(accepted.at(i));
    }
    // In the order of the rows, however the checks found them.
    std::stable_sort(faults.begin(), faults.end(),
        [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    for (const auto &fault : qAsConst(faults))
        result.errors.append(fault.second);
    return result;
}

QMap<int, int> defaultRegisterImage(const QVector<RegisterInfo> &registers)
{
    QMap<int, int> image;
    for (const RegisterInfo &reg : registers)
        image.insert(reg.rid, reg.value & 0xFF);
    return image;
}

FieldConversion convertFieldChip(const QString &chipName, const ChipFieldData &chip,
    const QVector<FieldItemState> &items, const QSet<int> &groups)
{
    const CheckedFieldRows checked = checkFieldRows(chip);
    FieldConversion result;
    result.errors = checked.errors;
    result.data.description = descriptionLine(QStringLiteral("Chip"), chipName, QString());
    result.data.registers = defaultRegisterImage(chip.registers);

    QVector<FieldItemState> ordered = items;
    // Accepted rows of different items do not share a register bit, so their order shows in the
    // description and the errors, not in the registers. States with the same id keep their given
    // order.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const FieldItemState &a, const FieldItemState &b) { return a.info.eid < b.info.eid; });
    for (const FieldItemState &item : qAsConst(ordered)) {
        // A skipped item leaves its register bits as they are and gets no description line.
        if (!item.enabled || !groups.contains(item.info.gid))
            continue;
        // When the value fails, writes is empty and the registers stay as they are, but the item
        // still gets its description line.
        const ItemFieldWrites writes = encodeItemFields(item.value, rowsOfItem(checked.good, item.info.eid));
        if (writes.error.isEmpty())
            applyFieldWrites(result.data.registers, writes.writes);
        else
            result.errors.append(fieldItemError(item.info, writes.error));
        result.data.description += descriptionLine(item.info.name, item.text, item.unit);
    }
    return result;
}

QString fieldItemError(const ItemInfo &item, const QString &reason)
{
    return QStringLiteral("[Eid:%1][Name:%2] %3").arg(hexNumber(item.eid, 4), item.name, reason);
}

QString fieldBitsText(int rid, int lsb, int width)
{
    const QString address = hexNumber(rid, 2);
    return lsb == 0 && width == kFieldRegisterBits ? address : address + bitRange(lsb, width);
}

QString itemFieldText(const QVector<RegisterFieldInfo> &itemRows, const QVector<RegisterInfo> &registers)
{
    QStringList pieces;
    for (const RegisterFieldInfo &row : itemRows) {
        QString name;
        for (const RegisterInfo &reg : registers) {
            if (reg.rid == row.rid)
                name = reg.name;
        }
        const QString bits = fieldBitsText(row.rid, row.lsb, row.width);
        pieces.append(name.isEmpty() ? bits : name + QLatin1Char(' ') + bits);
    }
    return pieces.join(QStringLiteral(", "));
}

QString writtenBitsText(const QMap<int, quint32> &writes, const QVector<RegisterInfo> &registers)
{
    QVector<RegisterFieldInfo> pieces;
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        // With mask 0x3C the scan skips bits 7 and 6, sets msb to 5 and runs bit down to 1, so lsb
        // is 2 and width 4: "[5:2]". Mask bits above 7 are not shown.
        for (int bit = kFieldRegisterBits - 1; bit >= 0;) {
            if (!(it.value() & (1u << bit))) {
                --bit;
                continue;
            }
            const int msb = bit;
            // bit is tested first because it reaches -1 when the run includes bit 0, and a shift
            // by -1 is undefined. Mask 0x0F then gives lsb 0 and width 3 - (-1) = 4.
            while (bit >= 0 && (it.value() & (1u << bit)))
                --bit;
            RegisterFieldInfo piece;
            piece.rid = it.key();
            piece.lsb = bit + 1;
            piece.width = msb - bit;
            pieces.append(piece);
        }
    }
    return itemFieldText(pieces, registers);
}
