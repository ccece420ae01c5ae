// Register rules of the KQ3530A and KQ3510A on plain numbers.
//
// Expected values were worked out apart from the code, with float products
// emulated in Python (f32(x) = struct.unpack('f', struct.pack('f', x))[0]):
//   ref = trunc(f32(f32(crystal*1000)*1000)); div = ref, or ref//2 up to 600 MHz
//   n = trunc(f32(f32(f*1000)*1000)) + offset; p = n // div
//   q = trunc(f32((f32(n/div) - p) * 131072) + 0.5)
//   reg4 = q & 0xFF, reg5 = (q >> 8) & 0xFF, reg6 = ((p << 2) | (q >> 16)) & 0xFF
// Rate words are trunc((crystal kHz // d) / rate) done the same way.
#include "kq3530arules.h"
#include "radiorules.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Lets a QVariant hold a PinSlot, which addColumn and QFETCH need to carry the slot column of
// gpio23. It has to stand at global scope, ahead of the first use of the type as test data.
Q_DECLARE_METATYPE(PinSlot)

using Writes = QVector<int>;

namespace {

// Returns a new register file on each call, so neither values nor recorded writes pass from one
// test row to the next. Tests that start here see the same image as the KQ3530A in its second
// form, since defaultImages checks that the two are equal.
RegisterFile imageB()
{
    return RegisterFile(kq3510aDefaultImage());
}

// Lists the address of each recorded write in the order made. Repeats stay in: an address written
// twice appears twice, which ookRate relies on for reg 19.
Writes writtenAddresses(const RegisterFile &regs)
{
    Writes out;
    for (const auto &w : regs.writes())
        out.append(w.first);
    return out;
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row. The class has no fields and every slot builds its own RegisterFile, so rows and tests can
// run alone or in any order. A test must keep its name in step with its _data slot, or it runs
// without its rows.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void defaultImages();
    void synthesis_data();
    void synthesis();
    void synthesisZeroDivisor_data();
    void synthesisZeroDivisor();
    void narrowOffset_data();
    void narrowOffset();
    void fskRate_data();
    void fskRate();
    void ookRate_data();
    void ookRate();
    void dividerChoice_data();
    void dividerChoice();
    void dividerSearch_data();
    void dividerSearch();
    void periods_data();
    void periods();
    void syncWord_data();
    void syncWord();
    void gpio1_data();
    void gpio1();
    void gpio23_data();
    void gpio23();
    void singleFields();
};

// Pins both images byte by byte, because the expected values in the other tests are worked out
// from them. A changed default shows up here first and explains failures further down.
void TestRules::defaultImages()
{
    // The two images as hex rows: addresses 0 to 48, then 80 to 90.
    auto image = [](const char *low, const char *high) {
        QMap<int, int> registers;
        int address = 0;
        for (const QByteArray &byte : QByteArray(low).split(' '))
            registers.insert(address++, byte.toInt(nullptr, 16));
        // The second row starts again at 80, so addresses 49 to 79 stay absent from the map
        // instead of being present as zero.
        address = 80;
        for (const QByteArray &byte : QByteArray(high).split(' '))
            registers.insert(address++, byte.toInt(nullptr, 16));
        return registers;
    };
    // The blank at the end of the first literal matters: adjacent literals are joined, and without
    // it D7 and D4 would be read as one number and every later byte would move down one address.
    const QMap<int, int> a
        = image("55 A7 C8 37 A6 C9 84 B8 88 C0 00 00 09 3D D2 A0 C8 52 03 8C 58 F0 32 D7 "
                "D4 2D D4 2D 29 00 77 C8 80 BC 00 1F 00 27 20 03 F1 64 80 B5 60 35 05 00 00",
            "00 04 00 E5 02 C0 00 7F 00 FF 00");
    const QMap<int, int> b
        = image("55 A7 C8 F4 2A CF 84 B8 88 40 01 00 FF FF 42 70 93 16 00 88 0A F0 28 D4 "
                "D4 2D D4 2D 33 00 7F C8 80 BC 00 00 00 27 20 83 F0 68 80 B5 60 35 55 00 00",
            "00 04 00 E5 02 C0 00 FF FF FF FF");
    // 49 low and 11 high bytes make 60. Checking this first tells a byte lost or doubled while
    // editing the rows above from a real difference in the image.
    QCOMPARE(a.size(), 60);
    QCOMPARE(b.size(), 60);
    QCOMPARE(kq3530aDefaultImage(true), a);
    QCOMPARE(kq3530aDefaultImage(false), b);
    QCOMPARE(kq3510aDefaultImage(), b);
}

// Traced for 433.92 MHz wide: the reference 26000000 is halved to 13000000, and 434260000 /
// 13000000 = 33.4046, so p = 33. The fraction times 131072 rounds to 53034 = CF2A, which gives reg
// 4 = 2A and reg 5 = CF. Reg 6 is 33 << 2 = 84 hex, as bit 16 of the fraction word is 0.
void TestRules::synthesis_data()
{
    QTest::addColumn<float>("freq");
    QTest::addColumn<float>("crystal");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<uint>("n");
    QTest::addColumn<uint>("p");
    QTest::addColumn<int>("reg3");
    QTest::addColumn<int>("reg41");
    QTest::addColumn<int>("reg4");
    QTest::addColumn<int>("reg5");
    QTest::addColumn<int>("reg6");

    // Image B holds reg 3 = F4, reg 41 = 68.
    QTest::newRow("433.92/26 wide") << 433.92f << 26.0f << false << 13000000 << 434260000u << 33u << 0xF4
                                    << 0x68 << 0x2A << 0xCF << 0x84;
    // Only the offset differs from the row before: n falls by 140000, reg 41 loses bit 3 (68 to
    // 60) and the fraction words change, while p stays 33.
    QTest::newRow("433.92/26 narrow")
        << 433.92f << 26.0f << true << 13000000 << 434120000u << 33u << 0xF4 << 0x60 << 0xA6 << 0xC9 << 0x84;
    QTest::newRow("600 halves") << 600.0f << 26.0f << false << 13000000 << 600340000u << 46u << 0xF4 << 0x68
                                << 0x29 << 0x5C << 0xB8;
    // n is not the round 600440000: floats near 600 million lie 64 apart, so the carrier becomes
    // 600099968 before 340000 is added. Computing in double would give another n and fail this
    // row. Reg 3 gains bit 3 (F4 to FC) as the reference is no longer halved.
    QTest::newRow("600.1 full") << 600.1f << 26.0f << false << 26000000 << 600439968u << 23u << 0xFC << 0x68
                                << 0x0C << 0x30 << 0x5C;
    // The first carrier above 600 MHz takes the full reference.
    QTest::newRow("600+ full") << std::nextafter(600.0f, 1000.0f) << 26.0f << false << 26000000 << 600340064u
                               << 23u << 0xFC << 0x68 << 0x15 << 0x2E << 0x5C;
    QTest::newRow("915/24") << 915.0f << 24.0f << false << 24000000 << 915340000u << 38u << 0xFC << 0x68
                            << 0x41 << 0x47 << 0x98;
}

// Checks the rule in two stages, first the plain words and then the registers made from them, so a
// failure shows whether the arithmetic or the packing is wrong.
void TestRules::synthesis()
{
    QFETCH(float, freq);
    QFETCH(float, crystal);
    QFETCH(bool, narrow);

    // The offset is added to the carrier before the division. By the rows it is 340000 Hz wide and
    // 200000 Hz narrow: 433920000 becomes 434260000 or 434120000.
    const SynthesisWords w = synthesisWords(freq, crystal, narrow ? kNarrowOffsetHz : kWideOffsetHz);
    QVERIFY(w.valid);
    QTEST(w.divisor, "divisor");
    QTEST(w.n, "n");
    QTEST(w.p, "p");

    RegisterFile regs = imageB();
    QVERIFY(applyFrequencySynthesis(regs, freq, crystal, narrow));
    QTEST(int(regs.value(3)), "reg3");
    QTEST(int(regs.value(41)), "reg41");
    QTEST(int(regs.value(4)), "reg4");
    QTEST(int(regs.value(5)), "reg5");
    QTEST(int(regs.value(6)), "reg6");
}

// Each crystal makes the integer divisor 0 by another path: it is 0 itself, it comes to 1 Hz at
// most and halving leaves 0, or it is 0.1 Hz and truncates to 0 in the band above 600 MHz, where
// nothing is halved.
void TestRules::synthesisZeroDivisor_data()
{
    QTest::addColumn<float>("freq");
    QTest::addColumn<float>("crystal");

    QTest::newRow("crystal 0") << 433.92f << 0.0f;
    QTest::newRow("1 Hz halved") << 433.92f << 0.000001f;
    QTest::newRow("tiny, high band") << 868.0f << 0.0000001f;
}

void TestRules::synthesisZeroDivisor()
{
    QFETCH(float, freq);
    QFETCH(float, crystal);

    QVERIFY(!synthesisWords(freq, crystal, kWideOffsetHz).valid);
    RegisterFile regs = imageB();
    QVERIFY(!applyFrequencySynthesis(regs, freq, crystal, false));
    // A refused synthesis must leave no trace. The write list is checked as well as the image,
    // since writing a register's old value back would leave the image equal.
    QVERIFY(regs.writes().isEmpty());
    QCOMPARE(regs.image(), kq3510aDefaultImage());
}

// The limit of 120 belongs to the narrow side, so the row after it uses the very next float. With
// 120.1 alone, a limit set slightly too high would pass. FSK stays wide even at 10, well under the
// limit.
void TestRules::narrowOffset_data()
{
    QTest::addColumn<int>("modulation");
    QTest::addColumn<float>("rate");
    QTest::addColumn<bool>("narrow");

    QTest::newRow("FSK") << 0 << 10.0f << false;
    QTest::newRow("OOK 120") << 1 << 120.0f << true;
    QTest::newRow("OOK above 120") << 1 << std::nextafter(120.0f, 1000.0f) << false;
    QTest::newRow("OOK 120.1") << 1 << 120.1f << false;
    QTest::newRow("OOK 0") << 1 << 0.0f << true;
}

void TestRules::narrowOffset()
{
    QFETCH(int, modulation);
    QFETCH(float, rate);
    QTEST(usesNarrowOffset(modulation, rate), "narrow");
}

// The high nibble of reg 14 selects the divider as 8 << nibble: 4 gives 128 and 1 gives 16. The
// low nibble stays 2 in each row, because it belongs to the duty period prescaler. Example: 26000
// // 128 = 203, and 203 / 4.8 = 42.29 is stored as 42.
void TestRules::fskRate_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<int>("reg14");
    QTest::addColumn<int>("reg28");

    // Crystal 26 MHz: 26000 // d = 101, 203, 406, 812, 1625. Image B reg 14 = 42.
    // Each band up to the last float below its end, the next from its start.
    QTest::newRow("2.4 /256") << 2.4f << 0x52 << 42;
    QTest::newRow("0.5 /256") << 0.5f << 0x52 << 202;
    QTest::newRow("below 3 /256") << std::nextafter(3.0f, 0.0f) << 0x52 << 33;
    QTest::newRow("3 /128") << 3.0f << 0x42 << 67;
    QTest::newRow("4.8 /128") << 4.8f << 0x42 << 42;
    QTest::newRow("below 5 /128") << std::nextafter(5.0f, 0.0f) << 0x42 << 40;
    QTest::newRow("5 /64") << 5.0f << 0x32 << 81;
    QTest::newRow("9.6 /64") << 9.6f << 0x32 << 42;
    QTest::newRow("below 10 /64") << std::nextafter(10.0f, 0.0f) << 0x32 << 40;
    QTest::newRow("10 /32") << 10.0f << 0x22 << 81;
    QTest::newRow("19.2 /32") << 19.2f << 0x22 << 42;
    QTest::newRow("below 20 /32") << std::nextafter(20.0f, 0.0f) << 0x22 << 40;
    QTest::newRow("20 /16") << 20.0f << 0x12 << 81;
    QTest::newRow("300 /16") << 300.0f << 0x12 << 5;
    // Rate 0 falls into the lowest band, so reg 14 is still written, and the word in reg 28 is
    // expected to be 0 rather than the result of a division.
    QTest::newRow("0 divides by zero") << 0.0f << 0x52 << 0;
}

void TestRules::fskRate()
{
    QFETCH(float, rate);
    RegisterFile regs = imageB();
    applyFskRate(regs, rate, 26.0f);
    QTEST(int(regs.value(14)), "reg14");
    QTEST(int(regs.value(28)), "reg28");
}

// Covers every band at its start and just below its end. From 2 upwards the words in reg 28 agree
// with dividers of 64, 32, 16 and 8, changing at 15, 30 and 60.
void TestRules::ookRate_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<QVector<int>>("expected"); // reg 23, 15, 9, 19, 18, 17, 16, 28
    QTest::addColumn<Writes>("order");

    // Below rate 2 the word in reg 28 goes out before the two writes of reg 19, otherwise it goes
    // out last. The final values can't show this, so the order is a column of its own.
    const Writes low { 23, 15, 9, 28, 19, 19, 18, 17, 16 };
    const Writes usual { 23, 15, 9, 19, 19, 18, 17, 16, 28 };
    // Start: image A (reg 23 D7, 15 A0, 9 C0) with reg 19 = 8F, whose low
    // two bits the second write of reg 19 clears. L = 26000.
    // Each band up to the last float below its end, the next from its start.
    auto below = [](float end) { return std::nextafter(end, 0.0f); };
    QTest::newRow("1.2") << 1.2f << QVector<int> { 0xE7, 0x00, 0xC0, 0x98, 0x03, 0x52, 0xC8, 42 } << low;
    QTest::newRow("below 2") << below(2) << QVector<int> { 0xE7, 0x00, 0xC0, 0x98, 0x03, 0x52, 0xC8, 25 }
                             << low;
    QTest::newRow("2") << 2.0f << QVector<int> { 0xD7, 0x60, 0xC0, 0x98, 0x03, 0x52, 0xC8, 203 } << usual;
    // 26000 // 64 = 406, and 406 / 4.8 = 84.58 is stored as 84. At rate 2 the same 406 gives 203.
    QTest::newRow("4.8") << 4.8f << QVector<int> { 0xD7, 0x60, 0xC0, 0x98, 0x03, 0x52, 0xC8, 84 } << usual;
    QTest::newRow("below 15") << below(15) << QVector<int> { 0xD7, 0x60, 0xC0, 0x98, 0x03, 0x52, 0xC8, 27 }
                              << usual;
    QTest::newRow("15") << 15.0f << QVector<int> { 0xD7, 0x60, 0x80, 0x8C, 0x00, 0x69, 0xF6, 54 } << usual;
    QTest::newRow("below 30") << below(30) << QVector<int> { 0xD7, 0x60, 0x80, 0x8C, 0x00, 0x69, 0xF6, 27 }
                              << usual;
    QTest::newRow("30") << 30.0f << QVector<int> { 0xD7, 0x60, 0x40, 0x84, 0x00, 0x0D, 0x3B, 54 } << usual;
    QTest::newRow("38.4") << 38.4f << QVector<int> { 0xD7, 0x60, 0x40, 0x84, 0x00, 0x0D, 0x3B, 42 } << usual;
    QTest::newRow("below 60") << below(60) << QVector<int> { 0xD7, 0x60, 0x40, 0x84, 0x00, 0x0D, 0x3B, 27 }
                              << usual;
    QTest::newRow("60") << 60.0f << QVector<int> { 0xD7, 0x60, 0x00, 0x80, 0x00, 0x01, 0x99, 54 } << usual;
    QTest::newRow("100") << 100.0f << QVector<int> { 0xD7, 0x60, 0x00, 0x80, 0x00, 0x01, 0x99, 32 } << usual;
    QTest::newRow("below 120") << below(120) << QVector<int> { 0xD7, 0x60, 0x00, 0x80, 0x00, 0x01, 0x99, 27 }
                               << usual;
    // From 120 on the divider stays 8 (3250 / 120 = 27), but reg 15 to 17 change. At 200 reg 15
    // changes once more, from 20 to 00, with reg 16 and 17 as they were.
    QTest::newRow("120") << 120.0f << QVector<int> { 0xD7, 0x20, 0x00, 0x80, 0x00, 0x02, 0xCB, 27 } << usual;
    QTest::newRow("below 200") << below(200) << QVector<int> { 0xD7, 0x20, 0x00, 0x80, 0x00, 0x02, 0xCB, 16 }
                               << usual;
    QTest::newRow("200") << 200.0f << QVector<int> { 0xD7, 0x00, 0x00, 0x80, 0x00, 0x02, 0xCB, 16 } << usual;
}

void TestRules::ookRate()
{
    QFETCH(float, rate);
    QFETCH(QVector<int>, expected);

    QMap<int, int> start = kq3530aDefaultImage(true);
    // Image A has 8C here, whose low two bits are already 0, so a rule that forgot to clear them
    // would pass. 8F makes the clearing visible.
    start.insert(19, 0x8F);
    RegisterFile regs(start);
    applyOokRate(regs, rate, 26.0f);

    const int addresses[] = { 23, 15, 9, 19, 18, 17, 16, 28 };
    for (int k = 0; k < 8; ++k)
        QVERIFY2(regs.value(addresses[k]) == expected.at(k), qPrintable(QString("reg %1").arg(addresses[k])));
    QTEST(writtenAddresses(regs), "order");
}

// The dividers tried are index + 1, from index 7 (divide by 8) to index 15 (divide by 16), and the
// first whose truncated quotient is 2 to 15 wins. Example: 26.43 / 8 = 3.3 gives index 7 and
// prescaler 3, while 128 / 8 = 16 is too large and 128 / 9 = 14.2 gives index 8 and prescaler 14.
void TestRules::dividerChoice_data()
{
    QTest::addColumn<float>("k");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("prescaler");

    // The prescaler must come out 2 to 15.
    QTest::newRow("first divider") << 26.43f << 7 << 3;
    QTest::newRow("first divider, smallest") << 16.0f << 7 << 2;
    // Just under 16 the first divider gives 1, and larger dividers give less still. The search
    // then ends on the last index with that divider's quotient, here 15.99 / 16 = 0, so a caller
    // has to expect a prescaler outside 2 to 15.
    QTest::newRow("below the smallest") << std::nextafter(16.0f, 0.0f) << 15 << 0;
    QTest::newRow("first divider, largest") << std::nextafter(128.0f, 0.0f) << 7 << 15;
    QTest::newRow("second divider, from 128") << 128.0f << 8 << 14;
    QTest::newRow("second divider") << 130.0f << 8 << 14;
    QTest::newRow("last fits") << 255.0f << 15 << 15;
    // 256 / 16 = 16 is one over the limit at the last divider; index 15 comes back with the
    // quotient unclamped. Fitting it into the register is left to applyDividerSearch.
    QTest::newRow("too large") << 256.0f << 15 << 16;
    QTest::newRow("too small") << 1.0f << 15 << 0;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 15
                              << std::numeric_limits<qint32>::min();
}

void TestRules::dividerChoice()
{
    QFETCH(float, k);
    // The leading :: is needed because this method has the same name and hides the free function
    // inside the class.
    const DividerChoice c = ::dividerChoice(k);
    QTEST(c.index, "index");
    QTEST(c.prescaler, "prescaler");
}

// In the first row band 4 gives 26000 // 128 = 203 and K = 26.4, so index 7 goes into the low
// nibble of reg 23 (D4 to D7) and prescaler 3 into that of reg 37 (27 to 23). The high nibbles
// stay.
void TestRules::dividerSearch_data()
{
    QTest::addColumn<int>("reg14");
    QTest::addColumn<int>("deviation");
    QTest::addColumn<float>("rate");
    QTest::addColumn<int>("reg23");
    QTest::addColumn<int>("reg37");

    // Image B: reg 23 = D4, reg 37 = 27.
    // K = (26000 // (8 << band)) * (dev * 8 / rate) / 256
    QTest::newRow("203*33.3/256=26.4") << 0x42 << 20 << 4.8f << 0xD7 << 0x23;
    // K = 1262.5 is beyond every divider: the index ends at F, and the quotient 78 is held to F,
    // the most the nibble can take.
    QTest::newRow("101*3200/256 clamps") << 0x52 << 200 << 0.5f << 0xDF << 0x2F;
    // Rate 0 makes K infinite. The index again ends at F, but the prescaler nibble is 0 and not F,
    // which follows from the negative prescaler in the infinite row of dividerChoice.
    QTest::newRow("rate 0") << 0x42 << 20 << 0.0f << 0xDF << 0x20;
}

void TestRules::dividerSearch()
{
    QFETCH(int, reg14);
    QFETCH(int, deviation);
    QFETCH(float, rate);

    QMap<int, int> start = kq3510aDefaultImage();
    // Reg 14 is an input here: the search reads the rate band from its high nibble. A rule that
    // changes the band therefore has to run before the search, or K is worked out for the old
    // rate.
    start.insert(14, reg14);
    RegisterFile regs(start);
    applyDividerSearch(regs, deviation, rate, 26.0f);
    QTEST(int(regs.value(23)), "reg23");
    QTEST(int(regs.value(37)), "reg37");
}

// The prescaler column holds the nibble for reg 14, one less than the prescaler itself, or -1 when
// none suits and the old nibble stays. The four periods go to the pairs 10/11, 12/13, 87/88 and
// 89/90, low byte first: 1000 ms is stored as 31999 = 7CFF, so FF then 7C.
void TestRules::periods_data()
{
    QTest::addColumn<QVector<float>>("ms");
    QTest::addColumn<QVector<bool>>("enabled");
    QTest::addColumn<int>("prescaler");
    QTest::addColumn<QVector<int>>("expected"); // reg 14, 10, 11, 12, 13, 87, 88, 89, 90

    const QVector<bool> one { true, false, false, false };
    const QVector<bool> two { true, true, false, false };
    // Image B: reg 14 = 42, reg 10..13 = 01 00 FF FF, reg 87..90 = FF.
    // 1 and 1000 fit prescaler 1: counts 32 and 32000, stored less one.
    QTest::newRow("1 and 1000") << QVector<float> { 1, 1000, 0, 0 } << two << 0
                                << QVector<int> { 0x40, 0x1F, 0x00, 0xFF, 0x7C, 0xFF, 0xFF, 0xFF, 0xFF };
    // 0.05 * 32 < 2 for every prescaler, and no prescaler comes within 10 %
    // of 0.05: the nibble stays 2 (prescaler 3): 0.05*32/3-1 -> 0,
    // 1000*32/3-1 = 10665 = 29A9.
    QTest::newRow("0.05 and 1000") << QVector<float> { 0.05f, 1000, 0, 0 } << two << -1
                                   << QVector<int> { 0x42, 0x00, 0x00, 0xA9, 0x29, 0xFF, 0xFF, 0xFF, 0xFF };
    // 40000 needs more than prescaler 16; the fallback finds 16 exact for 1 ms.
    QTest::newRow("1 and 40000") << QVector<float> { 1, 40000, 0, 0 } << two << 15
                                 << QVector<int> { 0x4F, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // A disabled period takes no part and keeps its pair.
    QTest::newRow("disabled large") << QVector<float> { 1, 40000, 0, 0 }
                                    << QVector<bool> { true, false, false, false } << 0
                                    << QVector<int> { 0x40, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // A prescaler fits when every count is 2 to 65534 (ms * 32 / prescaler).
    QTest::newRow("count 65534 fits") << QVector<float> { 2047.9375f, 0, 0,
        0 } << one << 0 << QVector<int> { 0x40, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // 2047.96875 * 32 = 65535 is one too many for prescaler 1. Prescaler 2 gives 32767.5, less one
    // and truncated 32766 = 7FFE.
    QTest::newRow("count 65535 takes the next") << QVector<float> { 2047.96875f, 0, 0,
        0 } << one << 1 << QVector<int> { 0x41, 0xFE, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    QTest::newRow("count 2 fits") << QVector<float> { 0.0625f, 0, 0, 0 } << one << 0
                                  << QVector<int> { 0x40, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // One count at prescaler 1 is under the minimum of 2, and larger prescalers only lower it. The
    // kept prescaler 3 then gives 1 / 3 - 1, which is stored as 0.
    QTest::newRow("count 1 fits none") << QVector<float> { 0.03125f, 0, 0,
        0 } << one << -1 << QVector<int> { 0x42, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // The fallback's prescaler 16 gives 1 ms for the shortest period: taken
    // while that is within 10 %, up to the float below 1 / 0.9.
    QTest::newRow("fallback within 10 %") << QVector<float> { 1.11111104f, 40000, 0,
        0 } << two << 15 << QVector<int> { 0x4F, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // With no prescaler chosen, the kept 3 applies: 1.11 * 32 / 3 - 1 = 10.85 is stored as 0A, and
    // 40000 ms saturates.
    QTest::newRow("fallback beyond 10 %") << QVector<float> { 1.11111116f, 40000, 0,
        0 } << two << -1 << QVector<int> { 0x42, 0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    // Stored counts (ms * 32 / prescaler - 1) end at 65535; the kept prescaler
    // 3 gives 65535 for 6144 ms and 65536 for 6144.09375 ms.
    QTest::newRow("stored count 65535") << QVector<float> { 6144, 0.05f, 0,
        0 } << two << -1 << QVector<int> { 0x42, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF };
    // The 0.05 ms partner is there to rule out every prescaler, so that the kept 3 is used: 196611
    // / 3 - 1 = 65536, one above what the pair holds.
    QTest::newRow("stored count 65536 saturates") << QVector<float> { 6144.09375f, 0.05f, 0,
        0 } << two << -1 << QVector<int> { 0x42, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF };
    QTest::newRow("stored count 65534") << QVector<float> { 6143.90625f, 0.05f, 0,
        0 } << two << -1 << QVector<int> { 0x42, 0xFE, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF };
    // Enabled zero periods count -1, which saturates.
    QTest::newRow("all four") << QVector<float> { 100, 10, 0, 2.5f }
                              << QVector<bool> { true, true, true, true } << 0
                              << QVector<int> { 0x40, 0x7F, 0x0C, 0x3F, 0x01, 0xFF, 0xFF, 0x4F, 0x00 };
    // With every period out of play any prescaler fits: the first is taken.
    QTest::newRow("nothing enabled") << QVector<float> { 1, 2, 3, 4 }
                                     << QVector<bool> { false, false, false, false } << 0
                                     << QVector<int> { 0x40, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
}

void TestRules::periods()
{
    QFETCH(QVector<float>, ms);
    QFETCH(QVector<bool>, enabled);
    QFETCH(QVector<int>, expected);

    DutyPeriods p;
    for (int k = 0; k < 4; ++k) {
        p.ms[k] = ms.at(k);
        p.enabled[k] = enabled.at(k);
    }
    // The choice is checked apart from the registers, since a kept nibble and a chosen one can
    // look alike in reg 14. An enabled period of 0 does not stop the search: the row with all four
    // still yields 0.
    QTEST(periodPrescaler(p), "prescaler");

    RegisterFile regs = imageB();
    // Only the low nibble of reg 14 may change here, as the high one holds the rate band. In the
    // rows it stays 4 throughout.
    applyDutyPeriods(regs, p);
    const int addresses[] = { 14, 10, 11, 12, 13, 87, 88, 89, 90 };
    for (int k = 0; k < 9; ++k)
        QVERIFY2(regs.value(addresses[k]) == expected.at(k),
            qPrintable(QString("reg %1 is %2").arg(addresses[k]).arg(regs.value(addresses[k]), 0, 16)));
}

// Reversal works on the low 16 bits or on all 32, as longWord says; without reversal that flag has
// no effect and the word passes whole.
void TestRules::syncWord_data()
{
    QTest::addColumn<uint>("word");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("longWord");
    QTest::addColumn<uint>("bits");

    QTest::newRow("as written") << 0x2DD42DD4u << false << true << 0x2DD42DD4u;
    QTest::newRow("as written, short keeps all") << 0x12345u << false << false << 0x12345u;
    QTest::newRow("16: bit 0 to 15") << 0x0001u << true << false << 0x8000u;
    // Only 2345 takes part: 0010 0011 0100 0101 read backwards is 1010 0010 1100 0100 = A2C4. The
    // leading 1 is lost.
    QTest::newRow("16: upper bits dropped") << 0x12345u << true << false << 0xA2C4u;
    QTest::newRow("32: bit 0 to 31") << 0x00000001u << true << true << 0x80000000u;
    QTest::newRow("32: pattern") << 0x2DD42DD4u << true << true << 0x2BB42BB4u;
}

void TestRules::syncWord()
{
    QFETCH(uint, word);
    QFETCH(bool, reversed);
    QFETCH(bool, longWord);
    QFETCH(uint, bits);

    QCOMPARE(syncWordBits(word, reversed, longWord), bits);
    RegisterFile regs = imageB();
    applySyncWord(regs, word, reversed, longWord);
    // The low byte goes to the lowest address: 2DD42DD4 is stored as D4 2D D4 2D in reg 24 to 27.
    // The sum is the same for short words, whose upper two bytes are then written as 0.
    QCOMPARE(uint(regs.value(24)), bits & 0xFF);
    QCOMPARE(uint(regs.value(25)), (bits >> 8) & 0xFF);
    QCOMPARE(uint(regs.value(26)), (bits >> 16) & 0xFF);
    QCOMPARE(uint(regs.value(27)), bits >> 24);
}

// The code is not a plain copy of the function number. The rows for 1 and 4 add 2; those from 6 on
// agree with adding 8 and keeping four bits: 6 gives E, 8 wraps to 0 and 15 gives 7.
void TestRules::gpio1_data()
{
    QTest::addColumn<uint>("function");
    QTest::addColumn<uint>("code");

    QTest::newRow("0") << 0u << 0x0u;
    QTest::newRow("1") << 1u << 0x3u;
    QTest::newRow("4") << 4u << 0x6u;
    QTest::newRow("5") << 5u << 0x9u;
    QTest::newRow("6") << 6u << 0xEu;
    QTest::newRow("7") << 7u << 0xFu;
    QTest::newRow("8") << 8u << 0x0u;
    QTest::newRow("15") << 15u << 0x7u;
}

void TestRules::gpio1()
{
    QFETCH(uint, function);
    QFETCH(uint, code);
    QCOMPARE(gpio1Code(function), code);
    // Reg 36 starts as 5A so that both nibbles are telling: the 5 must be replaced even by code 0,
    // and the A must survive.
    RegisterFile regs(QMap<int, int> { { 36, 0x5A } });
    applyGpio1(regs, function);
    QCOMPARE(uint(regs.value(36)), (code << 4) | 0xA);
}

// GPIO2 owns the low nibble of reg 48 and GPIO3 the high one. Off and function 1 both give code 0
// there and differ in reg 46, where off clears bits 6 and 4 for GPIO2 (AF) or 7 and 5 for GPIO3
// (5F). Bit 5 of reg 9 is shared by the two pins.
void TestRules::gpio23_data()
{
    QTest::addColumn<PinSlot>("slot");
    QTest::addColumn<uint>("function");
    QTest::addColumn<uint>("partner");
    QTest::addColumn<int>("reg9in");
    QTest::addColumn<int>("reg46");
    QTest::addColumn<int>("reg48");
    QTest::addColumn<int>("reg9");

    // Start: reg 46 = FF, reg 48 = 77.
    QTest::newRow("2: off") << PinSlot::Gpio2 << 0u << 0u << 0x20 << 0xAF << 0x70 << 0x00;
    QTest::newRow("2: code 0") << PinSlot::Gpio2 << 1u << 0u << 0x00 << 0xFF << 0x70 << 0x00;
    QTest::newRow("2: 2..5") << PinSlot::Gpio2 << 5u << 0u << 0x00 << 0xFF << 0x76 << 0x00;
    QTest::newRow("2: 6") << PinSlot::Gpio2 << 6u << 0u << 0x00 << 0xFF << 0x79 << 0x00;
    QTest::newRow("2: clock out") << PinSlot::Gpio2 << 7u << 0u << 0x00 << 0xFF << 0x7A << 0x20;
    // The clock bit may go only when neither pin uses it. Function 3 alone would clear it, but the
    // partner's 7 keeps it; the next row has partner 2 and loses it.
    QTest::newRow("2: clock kept by partner") << PinSlot::Gpio2 << 3u << 7u << 0x20 << 0xFF << 0x74 << 0x20;
    QTest::newRow("2: clock off") << PinSlot::Gpio2 << 3u << 2u << 0x20 << 0xFF << 0x74 << 0x00;
    QTest::newRow("2: above 7") << PinSlot::Gpio2 << 15u << 0u << 0x00 << 0xFF << 0x75 << 0x00;
    QTest::newRow("3: off") << PinSlot::Gpio3 << 0u << 0u << 0x00 << 0x5F << 0x07 << 0x00;
    QTest::newRow("3: 2") << PinSlot::Gpio3 << 2u << 0u << 0x00 << 0xFF << 0x37 << 0x00;
    QTest::newRow("3: clock out") << PinSlot::Gpio3 << 7u << 1u << 0x00 << 0xFF << 0xA7 << 0x20;
    QTest::newRow("3: 8") << PinSlot::Gpio3 << 8u << 0u << 0x00 << 0xFF << 0xE7 << 0x00;
}

void TestRules::gpio23()
{
    QFETCH(PinSlot, slot);
    QFETCH(uint, function);
    QFETCH(uint, partner);
    QFETCH(int, reg9in);

    RegisterFile regs(QMap<int, int> { { 9, reg9in }, { 46, 0xFF }, { 48, 0x77 } });
    applyGpio23(regs, slot, function, partner);
    QTEST(int(regs.value(46)), "reg46");
    QTEST(int(regs.value(48)), "reg48");
    QTEST(int(regs.value(9)), "reg9");
}

void TestRules::singleFields()
{
    RegisterFile regs = imageB();

    // The threshold is stored as a magnitude in half decibels, not reduced.
    applyRssiThreshold(regs, -96);
    QCOMPARE(regs.image().value(85), 0xC0);
    applyRssiThreshold(regs, -127);
    QCOMPARE(regs.image().value(85), 254);
    applyRssiThreshold(regs, 200);
    // 400 is more than a byte holds: the image keeps the computed number, and the test pins that
    // no step cuts it down to 90 hex.
    QCOMPARE(regs.image().value(85), 400);
    applyRssiThreshold(regs, std::numeric_limits<int>::min()); // must not overflow

    // Preamble: (2v + 2) capped at 7 in bits 7..5; image B reg 19 = 88.
    const int preamble[][2]
        = { { 0, 0x48 }, { 1, 0x88 }, { 2, 0xC8 }, { 3, 0xE8 }, { 127, 0x08 }, { -1, 0x08 } };
    // Worked through: 0 gives 2 << 5 = 40, and with the kept low bits 08 that is 48. 3 gives 8,
    // capped to 7, so E8. 127 gives 256, which is expected to count as 0 and not as 7, as its low
    // eight bits would.
    for (const auto &c : preamble) {
        applyPreambleLength(regs, c[0]);
        QCOMPARE(int(regs.value(19)), c[1]);
    }

    // UART divider: (26 MHz + 0.5 MHz) / baud - 1; a zero baud rate leaves 0.
    applyUartBaud(regs, 115200, 26.0f);
    // 26500000 / 115200 - 1 = 229.03 is truncated to 229. At 921600 the result is 27.75, stored as
    // 27, so the divider is not rounded to the nearest.
    QCOMPARE(int(regs.value(83)), 229);
    applyUartBaud(regs, 921600, 26.0f);
    QCOMPARE(int(regs.value(83)), 27);
    applyUartBaud(regs, 0, 26.0f);
    QCOMPARE(int(regs.value(83)), 0);

    // Demodulator slicer: mode 1 also sets the threshold register.
    regs = imageB();
    applyDataSlicer(regs, 2);
    QCOMPARE(int(regs.value(9)), 0x50);
    QCOMPARE(int(regs.value(85)), 0xC0);
    // Image B already holds C0 here, so the check after mode 2 would pass without any write.
    // Zeroing it first proves that mode 1 sets the threshold itself.
    regs.set(85, 0);
    applyDataSlicer(regs, 1);
    // Coming from mode 2, 50 turns into 48: bit 4 of the earlier mode has to be cleared as bit 3
    // is set.
    QCOMPARE(int(regs.value(9)), 0x48);
    QCOMPARE(int(regs.value(85)), 0xC0);

    // Clock out on GPIO2 survives GPIO3's rule, which runs after it.
    regs = imageB();
    applyGpio23(regs, PinSlot::Gpio2, 7, 0);
    // The last argument tells GPIO3's rule what GPIO2 does. With 0 instead of 7 it would switch
    // off the clock that the call before turned on.
    applyGpio23(regs, PinSlot::Gpio3, 0, 7);
    QCOMPARE(regs.value(9) & 0x20, 0x20);
    applyGpio23(regs, PinSlot::Gpio2, 2, 0);
    QCOMPARE(regs.value(9) & 0x20, 0x00);

    // UART Tx routing and the direct-mode data pin; image B: 36 = 00, 46 = 55, 48 = 00.
    regs = imageB();
    // The calls from here on build on each other, so their order can't change. Reg 48 reads 88
    // after the third only because the 8 in its low nibble was left by the second.
    applyUartTxPin(regs, 0);
    QCOMPARE(int(regs.value(36)), 0x80);
    applyUartTxPin(regs, 1);
    QCOMPARE(int(regs.value(48)), 0x08);
    applyUartTxPin(regs, 2);
    QCOMPARE(int(regs.value(46)), 0xF5);
    QCOMPARE(int(regs.value(48)), 0x88);
    applyDirectDataPin(regs, 1);
    // Both nibbles change, 88 to 30: the data pin rule also removes the routing code that stood in
    // the low nibble.
    QCOMPARE(int(regs.value(48)), 0x30);
    applyDirectDataPin(regs, 2);
    QCOMPARE(int(regs.value(48)), 0x00);
    applyDirectDataPin(regs, 0);
    QCOMPARE(int(regs.value(36)), 0x00);
}

// Creates no application object, which is enough because the rules are plain functions on numbers
// and register maps. A test that needs an event loop or widgets would need another main macro.
QTEST_APPLESS_MAIN(TestRules)
#include "test_rules.moc"
