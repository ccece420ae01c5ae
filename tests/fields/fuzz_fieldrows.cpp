// Field rows as a damaged or hostile data update may bring them: every number
// of a row is chosen from the ends of its range as well as from the sensible
// middle (bits past 7 and 31, widths of 20 and of 2^31 - 1, scales of 0 and
// NaN), registers past the board's range, rows over each other. The rows are
// checked, a chip of them converted with chosen values, and the good rows
// encoded: whatever they say, no crash, no read or write out of bounds, and
// no write outside a register's byte.
#include "fieldrules.h"
#include "fuzzbytes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
const int kBits[] = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 16, 20, 24, 30, 31, 32, -1, kMax, kMin, kMax - 7 };
const int kAddresses[] = { 0, 1, 2, 3, 0xFF, 0x100, 0xEFFF, 0xF000, -1, kMax, kMin };
const int kCodes[] = { 0, 1, 2, 3, -1, kMax };
const double kScales[] = { 1, 0, -1, 0.5, 100, 1e-9, 1e300, -1e300, NAN, INFINITY, -INFINITY, 2520.615 };
const char *const kTexts[] = { "", "0", "1", "2", "7", "255", "256", "-1", "1.5", "433.92", "FFFF", "1e308",
    "nan", "-inf", "2147483648", "x", "0,1,2", "0,3,0x10", "1,a", "-5,99999999999" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBytes b(data, size);
    ChipFieldData chip;
    const int registers = 1 + b.next(5);
    for (int i = 0; i < registers; ++i) {
        RegisterInfo r;
        r.id = i + 1;
        r.rid = b.pick(kAddresses);
        r.value = b.pick(kAddresses);
        chip.registers.append(r);
    }
    const int items = 1 + b.next(4);
    for (int i = 0; i < items; ++i) {
        ItemInfo item;
        item.eid = 0x100 + i;
        item.gid = 1;
        item.oid = b.next(2) ? 0 : 1 + b.next(3);
        item.min = QString::fromLatin1(b.pick(kTexts));
        item.max = QString::fromLatin1(b.pick(kTexts));
        chip.items.append(item);
    }
    chip.optionCounts = { { 1, b.next(5) }, { 2, 300 }, { 3, 0 } };
    int id = 0;
    while (!b.atEnd() && id < 24) {
        RegisterFieldInfo row;
        row.id = ++id;
        row.eid = 0x100 + b.next(items + 1);
        row.rid = b.pick(kAddresses);
        row.lsb = b.pick(kBits);
        row.width = b.pick(kBits);
        row.valueLsb = b.pick(kBits);
        row.encoding = b.pick(kCodes);
        row.options = QString::fromLatin1(b.pick(kTexts));
        row.scale = b.pick(kScales);
        row.offset = b.pick(kScales);
        row.rounding = b.pick(kCodes);
        chip.rows.append(row);
    }

    const CheckedFieldRows checked = checkFieldRows(chip);
    QVector<FieldItemState> states;
    for (const ItemInfo &item : qAsConst(chip.items)) {
        const QString value = QString::fromLatin1(b.pick(kTexts));
        states.append(FieldItemState { item, value, value, QString(), true });
        const ItemFieldWrites writes = encodeItemFields(value, rowsOfItem(checked.good, item.eid));
        for (const FieldWrite &w : writes.writes) {
            // What the good rows write stays inside one byte of a register
            // the chip has.
            if (w.mask & ~0xFF || w.bits & ~w.mask || !isChipRegisterAddress(w.address))
                std::abort();
        }
    }
    const FieldConversion conversion = convertFieldChip(QStringLiteral("KQ-FUZZ"), chip, states, { 1 });
    for (auto it = conversion.data.registers.cbegin(); it != conversion.data.registers.cend(); ++it) {
        if (it.value() & ~0xFF)
            std::abort();
    }
    return 0;
}
