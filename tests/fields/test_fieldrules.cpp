// The register field rules on their own: known answers for the encodings,
// the split of one value over several registers, the check of a chip's rows
// and the whole conversion of a described chip.
#include "fieldrules.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using RegMap = QMap<int, int>;

// Builds a field row in the order the tables below read best: register bits first, then value
// bits, then encoding. The defaults (scale 1, offset 0, round to nearest) encode a whole number as
// itself, so a test names only what it is about.
RegisterFieldInfo row(int id, int eid, int rid, int lsb, int width, int valueLsb, int encoding,
    const QString &options = QString(), double scale = 1, double offset = 0, int rounding = kRoundNearest)
{
    RegisterFieldInfo r;
    r.cid = 5;
    r.id = id;
    r.eid = eid;
    r.rid = rid;
    r.lsb = lsb;
    r.width = width;
    r.valueLsb = valueLsb;
    r.encoding = encoding;
    r.options = options;
    r.scale = scale;
    r.offset = offset;
    r.rounding = rounding;
    return r;
}

// An oid of 0 makes a text field checked by min and max. Any other oid points into the chip's
// optionCounts and makes the item a list, whose value is an option index. The bounds are texts, as
// they may hold something that is no number.
ItemInfo item(int eid, int gid, const QString &name, int oid = 0, const QString &min = QString(),
    const QString &max = QString())
{
    ItemInfo i;
    i.cid = 5;
    i.gid = gid;
    i.eid = eid;
    i.oid = oid;
    i.name = name;
    i.min = min;
    i.max = max;
    i.enabled = 1;
    return i;
}

// The value is the reset value as stored and is not cut to a byte here, so a test can hand over
// one that is too wide.
RegisterInfo reg(int rid, int value, const QString &name)
{
    RegisterInfo r;
    r.cid = 5;
    r.rid = rid;
    r.value = value;
    r.name = name;
    return r;
}

// A chip of four registers: a 12-bit word over REG_H[3:0] and REG_L, a
// three-entry list in CFG[6:5], a switch in CFG[0], and a level in LVL.
ChipFieldData smallChip()
{
    ChipFieldData chip;
    // LVL is given a reset value of 0x1FF on purpose: a register holds eight bits, so the tests
    // expect 0xFF for it in each image that leaves it alone.
    chip.registers = { reg(0x10, 0x80, "CFG"), reg(0x11, 0xF0, "REG_H"), reg(0x12, 0x00, "REG_L"),
        reg(0x13, 0x1FF, "LVL") };
    // conversion() takes these items by position, so a new one belongs at the end. The oids 7 and
    // 8 must match the keys of optionCounts below.
    chip.items = { item(0x100, 1, "Word", 0, "0", "4095"), item(0x101, 1, "Mode", 7),
        item(0x102, 2, "Switch", 8), item(0x200, 2, "Level", 0, "-10", "10") };
    // Mode has three options, the same number as its map "1,3,2" has values. Switch has two, so
    // its indexes 0 and 1 fit its single bit without a map.
    chip.optionCounts = { { 7, 3 }, { 8, 2 } };
    // Word's value bits 11:8 go to register 0x11 and bits 7:0 to 0x12. Level's offset of 10 moves
    // its range of -10 to 10 up to 0 to 20, which fits five unsigned bits. Bits 7:5 of LVL stay
    // free, and checkRows_data() puts many of its extra rows there.
    chip.rows = { row(1, 0x100, 0x11, 0, 4, 8, kFieldDecimal), row(2, 0x100, 0x12, 0, 8, 0, kFieldDecimal),
        row(3, 0x101, 0x10, 5, 2, 0, kFieldOptionMap, "1,3,2"), row(4, 0x102, 0x10, 0, 1, 0, kFieldOptionMap),
        row(5, 0x200, 0x13, 0, 5, 0, kFieldDecimal, QString(), 1, 10) };
    return chip;
}

// Value is what gets encoded, text is what the description shows; a test may set them apart, as
// with index "1" and text "B" for Mode. The unit is fixed to "u", which the expected description
// lines repeat.
FieldItemState state(const ItemInfo &info, const QString &value, const QString &text, bool enabled = true)
{
    return FieldItemState { info, value, text, QStringLiteral("u"), enabled };
}

} // namespace

// QTest::addColumn() and QFETCH need a known metatype. Declaring the element type is enough for Qt
// to handle a QVector of it as well. The macro specializes a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(RegisterFieldInfo)

class TestFieldRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in this order and pairs each test with its table by name
    // alone: a slot x() gets its rows from x_data(). Renaming one of a pair without the other
    // breaks the link.
    void encodeValue_data();
    void encodeValue();
    void itemPieces_data();
    void itemPieces();
    void checkRows_data();
    void checkRows();
    void fitFaults_data();
    void fitFaults();
    void conversion();
    void texts();
};

// Rows that expect an error carry 0 as their number. That is only a filler, since encodeValue()
// compares the number on success alone.
void TestFieldRules::encodeValue_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("options");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("error"); // part of the error text; empty: success

    // The option map rows set scale and offset to 0, which would turn a linear result into 0. They
    // show that a map ignores both: index 2 of "0,3,5,7" gives 5.
    const QString none;
    // Option maps: the field value of an index, or the index itself.
    QTest::newRow("map") << kFieldOptionMap << "0,3,5,7" << 0.0 << 0.0 << 0 << "2" << qint64(5) << none;
    // Entries follow C notation and may have blanks around them: index 1 picks " 010 ", which is
    // octal and gives 8, not 10.
    QTest::newRow("map with C numbers")
        << kFieldOptionMap << "0x10, 010 ,9" << 0.0 << 0.0 << 0 << "1" << qint64(8) << none;
    QTest::newRow("empty map: the index")
        << kFieldOptionMap << "" << 0.0 << 0.0 << 0 << "3" << qint64(3) << none;
    // Four entries serve the indexes 0 to 3, so index 4 is the first one past the end.
    QTest::newRow("index past the map") << kFieldOptionMap << "0,3,5,7" << 0.0 << 0.0 << 0 << "4" << qint64(0)
                                        << "option 4 has no field value";
    // An index of -1 must fail even with an empty map, where the index itself would otherwise
    // become the field value.
    QTest::newRow("no option chosen")
        << kFieldOptionMap << "" << 0.0 << 0.0 << 0 << "-1" << qint64(0) << "is no option";
    // The chosen entry, 0, is readable, yet the encoding fails: one bad entry spoils the whole
    // map, whichever option is picked.
    QTest::newRow("broken map") << kFieldOptionMap << "0,x" << 0.0 << 0.0 << 0 << "0" << qint64(0)
                                << "not a list of whole numbers";

    // Linear: value * scale + offset, then rounded as the row says.
    const double carrier = 65536.0 / 26;
    // 433.92 x 65536 / 26 is about 1093745.43, which rounds to 1093745, or 0x10B071.
    QTest::newRow("carrier word") << kFieldDecimal << none << carrier << 0.0 << kRoundNearest << "433.92"
                                  << qint64(0x10B071) << none;
    // 433.92 x 64 is 27770.88. Rounding down gives 27770 (0x6C7A), while the next row rounds the
    // same value to 27771 (0x6C7B).
    QTest::newRow("channel rounded down")
        << kFieldDecimal << none << 64.0 << 0.0 << kRoundDown << "433.92" << qint64(0x6C7A) << none;
    QTest::newRow("channel to nearest")
        << kFieldDecimal << none << 64.0 << 0.0 << kRoundNearest << "433.92" << qint64(0x6C7B) << none;
    // -99 x 0.5 + 55 is exactly 5.5, so this row and the three after it tell the rounding modes
    // apart: nearest and up give 6, down and toward zero give 5. Rounding comes after the offset
    // is added.
    QTest::newRow("offset half to nearest")
        << kFieldDecimal << none << 0.5 << 55.0 << kRoundNearest << "-99" << qint64(6) << none;
    QTest::newRow("offset half down")
        << kFieldDecimal << none << 0.5 << 55.0 << kRoundDown << "-99" << qint64(5) << none;
    QTest::newRow("offset half up") << kFieldDecimal << none << 0.5 << 55.0 << kRoundUp << "-99" << qint64(6)
                                    << none;
    QTest::newRow("offset half toward zero")
        << kFieldDecimal << none << 0.5 << 55.0 << kRoundTowardZero << "-99" << qint64(5) << none;
    // A negative result is no error at this level. encodeItemFields() is the one to refuse it, as
    // itemPieces_data() shows.
    QTest::newRow("negative half away from zero")
        << kFieldDecimal << none << 1.0 << 0.0 << kRoundNearest << "-2.5" << qint64(-3) << none;
    QTest::newRow("negative toward zero")
        << kFieldDecimal << none << 1.0 << 0.0 << kRoundTowardZero << "-2.5" << qint64(-2) << none;
    // 1.005 x 100 is 100.4999... in binary; as written it is a half.
    QTest::newRow("decimal half") << kFieldDecimal << none << 100.0 << 0.0 << kRoundNearest << "1.005"
                                  << qint64(101) << none;
    // 0.7 x 10 is whole as written, so rounding up must leave it at 7. A product even a trace
    // above 7 would end up as 8.
    QTest::newRow("decimal whole, rounded up")
        << kFieldDecimal << none << 10.0 << 0.0 << kRoundUp << "0.7" << qint64(7) << none;
    QTest::newRow("blanks around") << kFieldDecimal << none << 1.0 << 0.0 << kRoundNearest << " 12 "
                                   << qint64(12) << none;
    QTest::newRow("hexadecimal") << kFieldHexadecimal << none << 1.0 << 0.0 << kRoundNearest << "D391"
                                 << qint64(0xD391) << none;
    // Scale and offset apply to hexadecimal text too, and small letters are accepted: 0xFF x 2 + 1
    // is 511, or 0x1FF.
    QTest::newRow("hexadecimal scaled")
        << kFieldHexadecimal << none << 2.0 << 1.0 << kRoundNearest << "ff" << qint64(0x1FF) << none;

    QTest::newRow("not a number") << kFieldDecimal << none << 1.0 << 0.0 << kRoundNearest << "abc"
                                  << qint64(0) << "is not a decimal number";
    QTest::newRow("empty text") << kFieldDecimal << none << 1.0 << 0.0 << kRoundNearest << "" << qint64(0)
                                << "is not a decimal number";
    // The decimal sign is a point whatever the user's locale, so a comma is refused and not read
    // as a separator.
    QTest::newRow("comma decimal") << kFieldDecimal << none << 1.0 << 0.0 << kRoundNearest << "1,5"
                                   << qint64(0) << "is not a decimal number";
    QTest::newRow("not hexadecimal") << kFieldHexadecimal << none << 1.0 << 0.0 << kRoundNearest << "G1"
                                     << qint64(0) << "is not a hexadecimal number";
    // Qt's own text conversion reads "inf" as a number, so a successful parse is not enough: the
    // value must be finite as well.
    QTest::newRow("infinite") << kFieldDecimal << none << 1.0 << 0.0 << kRoundNearest << "inf" << qint64(0)
                              << "is not a decimal number";
    // 1e300 is finite but far beyond a qint64. It has to be refused before the conversion to an
    // integer, which C++ leaves undefined for such values.
    QTest::newRow("far out") << kFieldDecimal << none << 1e300 << 0.0 << kRoundNearest << "1" << qint64(0)
                             << "far out of range";
    QTest::newRow("unknown rounding")
        << kFieldDecimal << none << 1.0 << 0.0 << 9 << "1" << qint64(0) << "unknown rounding 9";
    QTest::newRow("unknown encoding")
        << 7 << none << 1.0 << 0.0 << kRoundNearest << "1" << qint64(0) << "unknown encoding 7";
}

void TestFieldRules::encodeValue()
{
    QFETCH(int, encoding);
    QFETCH(QString, options);
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(int, rounding);
    QFETCH(QString, value);
    QFETCH(qint64, number);
    QFETCH(QString, error);

    // The row is eight bits wide in each case, although some expected numbers such as 0x10B071
    // need far more. encodeFieldValue() gives the whole number; fitting it to the field's width is
    // left to encodeItemFields().
    const FieldNumber n
        = encodeFieldValue(value, row(1, 1, 1, 0, 8, 0, encoding, options, scale, offset, rounding));
    // Comparing ok first ends the test on a mismatch, so the branches below can rely on it to tell
    // which of number and error counts.
    QCOMPARE(n.ok, error.isEmpty());
    if (n.ok)
        QCOMPARE(n.number, number);
    else
        QVERIFY2(n.error.contains(error), qPrintable(n.error));
}

void TestFieldRules::itemPieces_data()
{
    QTest::addColumn<QVector<RegisterFieldInfo>>("rows");
    QTest::addColumn<QString>("value");
    QTest::addColumn<RegMap>("before");
    QTest::addColumn<RegMap>("after"); // empty: nothing may be written
    QTest::addColumn<QString>("error");

    // The start values make stray writes visible: 0x20 has all bits but bit 0 set, and 0x30 has
    // its low half set, so a write that touches neighbouring bits changes the result.
    const RegMap image { { 0x20, 0xFE }, { 0x21, 0x00 }, { 0x22, 0x00 }, { 0x30, 0x0F } };
    // A 17-bit word: bit 16 in register 0x20 bit 0, the rest in two bytes.
    const QVector<RegisterFieldInfo> word17 { row(1, 1, 0x20, 0, 1, 16, kFieldHexadecimal),
        row(2, 1, 0x21, 0, 8, 8, kFieldHexadecimal), row(3, 1, 0x22, 0, 8, 0, kFieldHexadecimal) };
    // 0x1ABCD has bit 16 set, which turns 0xFE into 0xFF in register 0x20. Bits 15:8 give 0xAB and
    // bits 7:0 give 0xCD.
    QTest::newRow("17 bits over three registers")
        << word17 << "1ABCD" << image
        << RegMap { { 0x20, 0xFF }, { 0x21, 0xAB }, { 0x22, 0xCD }, { 0x30, 0x0F } } << QString();
    QTest::newRow("top bit clear") << word17 << "ABCD" << image
                                   << RegMap { { 0x20, 0xFE }, { 0x21, 0xAB }, { 0x22, 0xCD },
                                          { 0x30, 0x0F } }
                                   << QString();
    // 0x20000 is 2^17, the first value past the 17 bits that the three rows hold together (1 + 8 +
    // 8).
    QTest::newRow("18 bits do not fit 17")
        << word17 << "20000" << image << RegMap() << "encodes to 131072, which does not fit 17 bits";

    // A nibble in the high half of a register: the low half is kept.
    const QVector<RegisterFieldInfo> nibble { row(1, 1, 0x30, 4, 4, 0, kFieldDecimal) };
    // 15 moves up by four bits to 0xF0 and joins the kept 0x0F to make 0xFF.
    QTest::newRow("nibble 15") << nibble << "15" << image
                               << RegMap { { 0x20, 0xFE }, { 0x21, 0x00 }, { 0x22, 0x00 }, { 0x30, 0xFF } }
                               << QString();
    QTest::newRow("nibble 0") << nibble << "0" << image << image << QString();
    QTest::newRow("nibble 16") << nibble << "16" << image << RegMap() << "does not fit 4 bits";
    // -1 must be an error. Cut to four bits it would pass as 15.
    QTest::newRow("negative") << nibble << "-1" << image << RegMap() << "encodes to -1";

    const QVector<RegisterFieldInfo> byte { row(1, 1, 0x21, 0, 8, 0, kFieldDecimal) };
    QTest::newRow("byte 255") << byte << "255" << image
                              << RegMap { { 0x20, 0xFE }, { 0x21, 0xFF }, { 0x22, 0x00 }, { 0x30, 0x0F } }
                              << QString();
    QTest::newRow("byte 256") << byte << "256" << image << RegMap() << "does not fit 8 bits";
    // 255.5 itself lies below 256, but the range check looks at the rounded number, and that no
    // longer fits a byte.
    QTest::newRow("byte 255.5 rounds to 256")
        << byte << "255.5" << image << RegMap() << "does not fit 8 bits";
    // A register missing from the image starts from 0.
    QTest::newRow("register not in the image")
        << QVector<RegisterFieldInfo> { row(1, 1, 0x40, 1, 2, 0, kFieldOptionMap, "0,2,3") } << "2" << image
        << RegMap { { 0x20, 0xFE }, { 0x21, 0x00 }, { 0x22, 0x00 }, { 0x30, 0x0F }, { 0x40, 0x06 } }
        << QString();
    // An item without rows is no error; it simply writes nothing.
    QTest::newRow("no rows") << QVector<RegisterFieldInfo>() << "7" << image << image << QString();
}

void TestFieldRules::itemPieces()
{
    QFETCH(QVector<RegisterFieldInfo>, rows);
    QFETCH(QString, value);
    QFETCH(RegMap, before);
    QFETCH(RegMap, after);
    QFETCH(QString, error);

    // The first check comes out true for an empty expected error, whatever the result says. The
    // comparison after it catches an error nobody expected, and a missing one.
    const ItemFieldWrites result = encodeItemFields(value, rows);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    QCOMPARE(result.error.isEmpty(), error.isEmpty());
    RegMap registers = before;
    applyFieldWrites(registers, result.writes);
    if (error.isEmpty()) {
        QCOMPARE(registers, after);
    } else {
        // A field is written whole or not at all.
        QVERIFY(result.writes.isEmpty());
        QCOMPARE(registers, before);
    }
}

// Each extra row has one fault that should be named. Some break a later rule too, so the tables
// also fix that a row is reported once.
void TestFieldRules::checkRows_data()
{
    QTest::addColumn<QVector<RegisterFieldInfo>>("extra"); // appended to the small chip's good rows
    QTest::addColumn<QString>("error"); // a part of the one error text; empty: none

    using Rows = QVector<RegisterFieldInfo>;
    const QString none;
    QTest::newRow("all good") << Rows() << none;
    QTest::newRow("unknown item") << Rows { row(11, 0x1FF, 0x13, 7, 1, 0, kFieldDecimal) }
                                  << "row 11 (item 0x01FF, register 0x13): item 0x01FF is not an item";
    // An item may only write registers the chip lists. Value bit 1 continues Switch's bit 0, so
    // the register is the fault to be found.
    QTest::newRow("unknown register") << Rows { row(11, 0x102, 0x40, 0, 1, 1, kFieldOptionMap) }
                                      << "row 11 (item 0x0102, register 0x40): register 0x40 is not in";
    QTest::newRow("past the register") << Rows { row(11, 0x200, 0x13, 6, 3, 5, kFieldDecimal, none, 1, 10) }
                                       << "bits [8:6] lie outside the 8-bit register";
    // The top bit is lsb + width - 1, here 6 + 0 - 1 = 5, so a row without bits shows as the
    // reversed range [5:6].
    QTest::newRow("no bits") << Rows { row(11, 0x200, 0x13, 6, 0, 5, kFieldDecimal, none, 1, 10) }
                             << "bits [5:6] lie outside the 8-bit register";
    // Value bits run from 0 to 30. This row would carry bits 30 and 31, and its upper bit is one
    // too many.
    QTest::newRow("value bits past 30") << Rows { row(11, 0x200, 0x13, 5, 2, 30, kFieldDecimal, none, 1, 10) }
                                        << "value bits [31:30] lie outside a 31-bit value";
    QTest::newRow("unknown encoding") << Rows { row(11, 0x200, 0x13, 5, 2, 5, 5) } << "unknown encoding 5";
    QTest::newRow("scale 0") << Rows { row(11, 0x200, 0x13, 5, 2, 5, kFieldDecimal, none, 0, 10) }
                             << "scale 0 and offset 10 cannot encode";
    QTest::newRow("unknown rounding")
        << Rows { row(11, 0x200, 0x13, 5, 2, 5, kFieldDecimal, none, 1, 10, 7) } << "unknown rounding 7";
    // The map also differs from that of row 3 for the same item, but only the unreadable list is
    // reported.
    QTest::newRow("broken option map") << Rows { row(11, 0x101, 0x13, 5, 2, 2, kFieldOptionMap, "1,a") }
                                       << "option map \"1,a\" is not a list of whole numbers";
    QTest::newRow("another encoding") << Rows { row(11, 0x100, 0x13, 5, 2, 12, kFieldHexadecimal) }
                                      << "its encoding differs from row 1 of the same item";
    // Overlaps: with bits another row writes, with the item's own value bits.
    QTest::newRow("bits written twice") << Rows { row(11, 0x200, 0x10, 6, 2, 5, kFieldDecimal, none, 1, 10) }
                                        << "bits 0x10[7:6] are written by row 3 (item 0x0101) already";
    QTest::newRow("one bit written twice")
        << Rows { row(11, 0x200, 0x10, 0, 1, 5, kFieldDecimal, none, 1, 10) }
        << "bits 0x10[0] are written by row 4 (item 0x0102) already";
    // Value bits 8:7 straddle both rows of Word: bit 8 belongs to row 1 and bit 7 to row 2. The
    // message names row 2.
    QTest::newRow("value bits twice") << Rows { row(11, 0x100, 0x13, 5, 2, 7, kFieldDecimal) }
                                      << "value bits [8:7] are carried by row 2 already";
    // Numbers a damaged or hostile database may hold: sums of them must not
    // wrap round into a range that passes.
    constexpr int kHuge = std::numeric_limits<int>::max();
    // 2147483647 + 2 - 1 is 2147483648, one more than an int holds. The message shows the true
    // sum, so the range has to be worked out in a wider type.
    QTest::newRow("huge value lsb") << Rows { row(11, 0x200, 0x13, 5, 2, kHuge, kFieldDecimal, none, 1, 10) }
                                    << "value bits [2147483648:2147483647] lie outside a 31-bit value";
    QTest::newRow("huge lsb") << Rows { row(11, 0x200, 0x13, kHuge, 2, 5, kFieldDecimal, none, 1, 10) }
                              << "bits [2147483648:2147483647] lie outside the 8-bit register";
    QTest::newRow("huge width") << Rows { row(11, 0x200, 0x13, 5, kHuge, 5, kFieldDecimal, none, 1, 10) }
                                << "bits [2147483651:5] lie outside the 8-bit register";
    // The top bit comes to -1 + 2 - 1 = 0, which looks valid. Only a check of the lower end
    // catches this row.
    QTest::newRow("negative lsb") << Rows { row(11, 0x200, 0x13, -1, 2, 5, kFieldDecimal, none, 1, 10) }
                                  << "bits [0:-1] lie outside the 8-bit register";
    QTest::newRow("width 20") << Rows { row(11, 0x200, 0x13, 0, 20, 5, kFieldDecimal, none, 1, 10) }
                              << "bits [19:0] lie outside the 8-bit register";
    // A NaN compares unequal to 0 and false in range comparisons, so testing for a scale of 0 does
    // not catch it.
    QTest::newRow("scale not a number")
        << Rows { row(11, 0x200, 0x13, 5, 2, 5, kFieldDecimal, none, std::nan(""), 10) } << "cannot encode";
    QTest::newRow("offset infinite") << Rows { row(11, 0x200, 0x13, 5, 2, 5, kFieldDecimal, none, 1,
        HUGE_VAL) } << "cannot encode";
    // A gap in the value bits: the row above it is not used.
    QTest::newRow("value bits gap") << Rows { row(11, 0x100, 0x13, 5, 2, 13, kFieldDecimal) }
                                    << "it carries value bits [14:13], but no row carries bit 12";
}

void TestFieldRules::checkRows()
{
    QFETCH(QVector<RegisterFieldInfo>, extra);
    QFETCH(QString, error);

    // The extra row goes after the five good ones, so in an overlap it is the newcomer that loses
    // and the earlier row keeps its bits.
    ChipFieldData chip = smallChip();
    chip.rows += extra;
    const CheckedFieldRows checked = checkFieldRows(chip);
    QList<int> good;
    for (const RegisterFieldInfo &r : checked.good)
        good << r.id;
    if (error.isEmpty()) {
        QCOMPARE(checked.errors, QStringList());
        QCOMPARE(good, (QList<int> { 1, 2, 3, 4, 5 }));
    } else {
        // One error for the bad row; the others stay in use.
        QCOMPARE(checked.errors.size(), 1);
        QVERIFY2(checked.errors.first().contains(error), qPrintable(checked.errors.first()));
        QCOMPARE(good, (QList<int> { 1, 2, 3, 4, 5 }));
    }
}

// These rows are well formed one by one; what is checked is whether all the values the item allows
// fit the field, by its options for a list and by min and max for a text field.
void TestFieldRules::fitFaults_data()
{
    QTest::addColumn<int>("options"); // entries of the item's list; 0: a text field
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QVector<RegisterFieldInfo>>("rows");
    QTest::addColumn<QString>("error"); // a part of every error text; empty: none

    using Rows = QVector<RegisterFieldInfo>;
    const QString none;
    // Two bits hold 0 to 3. Without a map the index is the value, so four options fit and a fifth,
    // index 4, does not.
    const Rows twoBits { row(1, 0x100, 0x10, 0, 2, 0, kFieldOptionMap) };
    const Rows mapped { row(1, 0x100, 0x10, 0, 2, 0, kFieldOptionMap, "0,3,1") };
    // One eight-bit value in two halves: bits 7:4 in the high half of register 0x10 and bits 3:0
    // in the low half of 0x11. The limit is therefore 255, from the widths added up, and not the
    // 15 of a single row.
    const Rows byteInTwo { row(1, 0x100, 0x10, 4, 4, 4, kFieldDecimal),
        row(2, 0x100, 0x11, 0, 4, 0, kFieldDecimal) };
    QTest::newRow("list fits") << 4 << none << none << twoBits << none;
    QTest::newRow("list longer than the field")
        << 5 << none << none << twoBits << "option 4 encodes to 4, which does not fit 2 bits";
    QTest::newRow("map fits") << 3 << none << none << mapped << none;
    // Index 3 would have no value in a map of three. The check finds this before a user can choose
    // that option.
    QTest::newRow("map shorter than the list")
        << 4 << none << none << mapped << "the option map has 3 values for 4 options";
    QTest::newRow("map value past the field")
        << 3 << none << none << Rows { row(1, 0x100, 0x10, 0, 2, 0, kFieldOptionMap, "0,3,5") }
        << "option 2 encodes to 5, which does not fit 2 bits";
    QTest::newRow("negative map value")
        << 2 << none << none << Rows { row(1, 0x100, 0x10, 0, 2, 0, kFieldOptionMap, "-1,2") }
        << "option 0 encodes to -1";
    QTest::newRow("bounds fit") << 0 << "0"
                                << "255" << byteInTwo << none;
    QTest::newRow("max past the field")
        << 0 << "0"
        << "300" << byteInTwo << "max 300 encodes to 300, which does not fit 8 bits";
    QTest::newRow("min below 0") << 0 << "-1"
                                 << "10" << byteInTwo << "min -1 encodes to -1";
    QTest::newRow("bound not a number") << 0 << "low"
                                        << "10" << byteInTwo << "min low: \"low\" is not a decimal";
    // A text field without bounds has nothing to try out, so it passes here; a value that is too
    // large shows up when it is encoded.
    QTest::newRow("no bounds") << 0 << none << none << byteInTwo << none;
}

void TestFieldRules::fitFaults()
{
    QFETCH(int, options);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QVector<RegisterFieldInfo>, rows);
    QFETCH(QString, error);

    ChipFieldData chip;
    chip.registers = { reg(0x10, 0, "A"), reg(0x11, 0, "B") };
    // A count of 0 stands for a text field and gives the item an oid of 0, so the entry for list 9
    // below is then not referred to.
    chip.items = { item(0x100, 1, "Setting", options ? 9 : 0, min, max) };
    chip.optionCounts = { { 9, options } };
    chip.rows = rows;
    const CheckedFieldRows checked = checkFieldRows(chip);
    if (error.isEmpty()) {
        QCOMPARE(checked.errors, QStringList());
        QCOMPARE(checked.good.size(), rows.size());
        return;
    }
    // Every row of the field is unusable, and each says so.
    QCOMPARE(checked.errors.size(), rows.size());
    for (const QString &e : checked.errors)
        QVERIFY2(e.contains(error), qPrintable(e));
    QVERIFY(checked.good.isEmpty());
}

void TestFieldRules::conversion()
{
    ChipFieldData chip = smallChip();
    // These are copies, not references: appending the note to chip.items below may move the list's
    // elements.
    const ItemInfo word = chip.items.at(0), mode = chip.items.at(1), sw = chip.items.at(2),
                   level = chip.items.at(3);
    // Note has no field rows. It writes no register and raises no error, yet it still gets its
    // line in the description.
    const ItemInfo note = item(0x201, 2, "Note");
    chip.items << note;
    // Given out of order: the conversion goes by ascending item id.
    QVector<FieldItemState> states { state(level, "-3", "-3"), state(word, "2748", "2748"),
        state(mode, "1", "B"), state(note, "x", "x"), state(sw, "1", "On") };

    // Level encodes to -3 + 10 = 7, so LVL goes from 0xFF to 0xE7. The set holds the ids of the
    // groups on screen, and only their items convert.
    FieldConversion result = convertFieldChip("KQ7000", chip, states, { 1, 2 });
    QCOMPARE(result.errors, QStringList());
    // CFG: reset 0x80, Mode index 1 -> 3 in bits 6..5, Switch bit 0. The
    // word 0xABC splits into REG_H[3:0] and REG_L; LVL keeps bits 7..5.
    QCOMPARE(
        result.data.registers, (RegMap { { 0x10, 0xE1 }, { 0x11, 0xFA }, { 0x12, 0xBC }, { 0x13, 0xE7 } }));
    QCOMPARE(result.data.description,
        descriptionLine("Chip", "KQ7000", QString()) + descriptionLine("Word", "2748", "u")
            + descriptionLine("Mode", "B", "u") + descriptionLine("Switch", "On", "u")
            + descriptionLine("Level", "-3", "u") + descriptionLine("Note", "x", "u"));

    // Group 2 left out, Word switched off: the reset image stays there, and
    // they get no line.
    states[1].enabled = false;
    // With Switch out as well, CFG is 0x80 with Mode's 0x60 added, 0xE0.
    result = convertFieldChip("KQ7000", chip, states, { 1 });
    QCOMPARE(
        result.data.registers, (RegMap { { 0x10, 0xE0 }, { 0x11, 0xF0 }, { 0x12, 0x00 }, { 0x13, 0xFF } }));
    QCOMPARE(result.data.description,
        descriptionLine("Chip", "KQ7000", QString()) + descriptionLine("Mode", "B", "u"));

    // A value that does not fit leaves its field alone and says why; a bad
    // row is reported and skipped, the rest converts.
    states[1].enabled = true;
    // Entry 0 is Level, since the states keep the order given above. 30 + 10 is 40, and five bits
    // end at 31.
    states[0].value = QStringLiteral("30");
    states[0].text = QStringLiteral("30");
    // Item 0x01FF does not exist. Put in front, the bad row must not keep the good rows behind it
    // from being used.
    chip.rows.prepend(row(9, 0x1FF, 0x10, 7, 1, 0, kFieldDecimal));
    result = convertFieldChip("KQ7000", chip, states, { 1, 2 });
    // Row errors come first and value errors after them, which the two checks below rely on.
    QCOMPARE(result.errors.size(), 2);
    QVERIFY2(result.errors.at(0).startsWith("row 9 (item 0x01FF"), qPrintable(result.errors.at(0)));
    QCOMPARE(result.errors.at(1),
        QStringLiteral("[Eid:0x0200][Name:Level] 30 encodes to 40, which does not fit 5 bits"));
    QCOMPARE(
        result.data.registers, (RegMap { { 0x10, 0xE1 }, { 0x11, 0xFA }, { 0x12, 0xBC }, { 0x13, 0xFF } }));
    // The description reports what the user entered, so the line stays although the value never
    // reached a register.
    QVERIFY(result.data.description.contains(descriptionLine("Level", "30", "u")));

    // Without rows at all: the reset image alone.
    QCOMPARE(defaultRegisterImage(chip.registers),
        (RegMap { { 0x10, 0x80 }, { 0x11, 0xF0 }, { 0x12, 0x00 }, { 0x13, 0xFF } }));
}

void TestFieldRules::texts()
{
    // The arguments are address, lowest bit and width. Bits 3:0 give a range, a single bit gives
    // one number, and a whole byte gives no brackets. Addresses above 0xFF keep their third digit.
    QCOMPARE(fieldBitsText(0x03, 0, 4), QStringLiteral("0x03[3:0]"));
    QCOMPARE(fieldBitsText(0x00, 4, 1), QStringLiteral("0x00[4]"));
    QCOMPARE(fieldBitsText(0x0D, 0, 8), QStringLiteral("0x0D"));
    QCOMPARE(fieldBitsText(0x155, 4, 4), QStringLiteral("0x155[7:4]"));

    const ChipFieldData chip = smallChip();
    QCOMPARE(itemFieldText(rowsOfItem(chip.rows, 0x100), chip.registers),
        QStringLiteral("REG_H 0x11[3:0], REG_L 0x12"));
    // A register the chip does not list has no name to show, so its address stands alone.
    QCOMPARE(itemFieldText({ row(1, 1, 0x77, 2, 2, 0, kFieldOptionMap) }, chip.registers),
        QStringLiteral("0x77[3:2]"));
    QCOMPARE(fieldItemError(chip.items.at(1), "why"), QStringLiteral("[Eid:0x0101][Name:Mode] why"));

    // What a conversion noted a setting wrote: runs of bits, highest first.
    QCOMPARE(writtenBitsText({ { 0x11, 0x32 }, { 0x12, 0xFF }, { 0x77, 0x80 } }, chip.registers),
        QStringLiteral("REG_H 0x11[5:4], REG_H 0x11[1], REG_L 0x12, 0x77[7]"));
    // A mask of 0 means nothing was written, so the register is left out altogether, its name
    // included.
    QCOMPARE(writtenBitsText({ { 0x10, 0 } }, chip.registers), QString());
}

// The functions under test work on plain values, so no application object is made for them.
QTEST_APPLESS_MAIN(TestFieldRules)
#include "test_fieldrules.moc"
