/*
 * Checks the VLCP frame codec in both directions: frames built from read and write items are
 * encoded, compared with known bytes and decoded again. Fixed byte strings pin the wire format,
 * and the round trips show that nothing is lost. The failure tests feed decode() damaged or
 * inconsistent bytes and give encode() frames that break a size limit; both have to return false.
 * The tests share no state, only the small builders at the top.
 */
#include "vlcp.h"

#include <QtTest>

#include <cstring>
#include <limits>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A refused frame becomes an empty array, which then fails the caller's comparison or decode.
QByteArray encoded(const VlcpFrame &frame)
{
    QByteArray out;
    if (!frame.encode(out))
        return QByteArray();
    return out;
}

// A frame with a few items of different sizes, for the mutation tests.
VlcpFrame sampleFrame()
{
    // Data of 1, 2, 0 and 4 bytes gives items of 6, 7, 5 and 9 bytes, so item boundaries fall at
    // uneven offsets.
    VlcpFrame frame;
    frame.type = kVlcpTypeWrite;
    frame.addWriteItem(0x1023, 0x5A);
    frame.addWriteItem(0x1100, 0x1234);
    frame.addReadItem(1);
    frame.addWriteItem(0x1FFF, 0xDEADBEEF);
    return frame;
}

// A frame of `total` bytes on the wire, its items as large as they go.
VlcpFrame frameOfSize(int total)
{
    VlcpFrame frame;
    frame.type = kVlcpTypeRead;
    // Each pass takes the largest item that still fits. The total has to leave at least a full
    // item header for the last one: a remainder of 1 to 4 bytes would make an item that encode()
    // refuses for its length, not for the frame size under test.
    for (int left = total - kVlcpFrameOverhead; left > 0;) {
        VlcpItem item;
        item.length = qMin(left, kVlcpItemHeader + kVlcpMaxItemData);
        item.code = 0x1001;
        frame.items.append(item);
        left -= item.length;
    }
    return frame;
}

} // namespace

class TestVlcp : public QObject
{
    Q_OBJECT
private slots:
    void crcCheckValue();
    void workedExamples_data();
    void workedExamples();
    void roundTrip();
    void writeItemWidths_data();
    void writeItemWidths();
    void itemValues_data();
    void itemValues();
    void decodeFailures_data();
    void decodeFailures();
    void everyFlippedBitRejected();
    void encodeRefusesWhatDoesNotFit();
    void frameSizeBounds_data();
    void frameSizeBounds();
};

void TestVlcp::crcCheckValue()
{
    const QByteArray digits("123456789");
    // Pins the CRC variant: another polynomial, bit order or start value would give a different
    // result.
    QCOMPARE(
        crc16(reinterpret_cast<const std::uint8_t *>(digits.constData()), digits.size(), 0xFFFF), 0x6F91);
    // The initial value is the running state: two halves chain to the whole.
    const auto *p = reinterpret_cast<const std::uint8_t *>(digits.constData());
    QCOMPARE(crc16(p + 4, 5, crc16(p, 4, 0xFFFF)), 0x6F91);
}

void TestVlcp::workedExamples_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value"); // -1: read item, -2: no item
    QTest::addColumn<QByteArray>("bytes");

    // Layout: start mark BB, type, two length bytes, items, two checksum bytes, end mark 55,
    // numbers high byte first. The length counts the items and the checksum, so an empty frame
    // says 0002 and a frame is 5 bytes longer than its length field.
    QTest::newRow("empty read frame") << 1 << 0 << -2 << hex("BB01000240FD55");
    QTest::newRow("read register 0x23") << 1 << 0x1023 << -1 << hex("BB01000700051023FF0C0355");
    // The item is 0006 1023 FF 5A: its own length counts the 5 header bytes (length, code, status)
    // plus one data byte. The frame length is 6 + 2 = 8.
    QTest::newRow("write 0x5A to 0x23") << 2 << 0x1023 << 0x5A << hex("BB02000800061023FF5A1D7755");
    QTest::newRow("identification") << 1 << 1 << -1 << hex("BB01000700050001FF991555");
}

void TestVlcp::workedExamples()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);

    VlcpFrame frame;
    frame.type = type;
    if (value == -1)
        frame.addReadItem(code);
    else if (value >= 0)
        frame.addWriteItem(code, std::uint32_t(value));
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(encoded(frame).toHex(), bytes.toHex());

    VlcpFrame decoded;
    QVERIFY(decoded.decode(bytes));
    QCOMPARE(decoded.type, type);
    QCOMPARE(decoded.items.size(), value == -2 ? 0 : 1);
    if (value != -2) {
        QCOMPARE(decoded.items[0].code, code);
        QCOMPARE(decoded.items[0].status, 0xFF);
        // A read item carries no data, and its value is then 0.
        QCOMPARE(itemValue(decoded.items[0]), value < 0 ? 0 : value);
    }
}

void TestVlcp::roundTrip()
{
    const VlcpFrame frame = sampleFrame();
    const QByteArray bytes = encoded(frame);
    // 7 bytes of frame overhead plus the four items: 34 bytes.
    QCOMPARE(bytes.size(), 7 + 6 + 7 + 5 + 9);

    VlcpFrame decoded;
    QVERIFY(decoded.decode(bytes));
    QCOMPARE(decoded.items.size(), frame.items.size());
    for (int i = 0; i < frame.items.size(); ++i) {
        QCOMPARE(decoded.items[i].length, frame.items[i].length);
        QCOMPARE(decoded.items[i].code, frame.items[i].code);
        QCOMPARE(itemValue(decoded.items[i]), itemValue(frame.items[i]));
    }
    QCOMPARE(encoded(decoded), bytes);

    // The largest item: 1024 data bytes survive the trip.
    VlcpFrame big;
    big.type = 1;
    VlcpItem item;
    item.length = kVlcpItemHeader + kVlcpMaxItemData;
    item.code = 0x1234;
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats; data shifted by
    // a few bytes would not compare equal.
    for (int i = 0; i < kVlcpMaxItemData; ++i)
        item.data[i] = std::uint8_t(i * 7);
    big.items.append(item);
    VlcpFrame back;
    QVERIFY(back.decode(encoded(big)));
    QCOMPARE(back.items.size(), 1);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(back.items[0].data), kVlcpMaxItemData),
        QByteArray(reinterpret_cast<const char *>(item.data), kVlcpMaxItemData));
}

void TestVlcp::writeItemWidths_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("data");

    // Width 0 picks the fewest bytes that hold the value, and never less than one, so even 0 gets
    // a data byte. The rows sit on both sides of each step.
    QTest::newRow("0 -> one byte") << 0u << 0 << hex("00");
    QTest::newRow("0xFF") << 0xFFu << 0 << hex("FF");
    QTest::newRow("0x100 -> two bytes") << 0x100u << 0 << hex("0100");
    QTest::newRow("0xFFFF") << 0xFFFFu << 0 << hex("FFFF");
    QTest::newRow("0x10000 -> three bytes") << 0x10000u << 0 << hex("010000");
    QTest::newRow("0xFFFFFF") << 0xFFFFFFu << 0 << hex("FFFFFF");
    QTest::newRow("0x1000000 -> four bytes") << 0x1000000u << 0 << hex("01000000");
    // A fixed width keeps the low bytes and drops the rest without an error: 0x1234 becomes 34. A
    // wider one pads with zeros in front, as the next row shows.
    QTest::newRow("width 1 cuts") << 0x1234u << 1 << hex("34");
    QTest::newRow("width 2") << 0x5u << 2 << hex("0005");
    QTest::newRow("width 3") << 0x123456u << 3 << hex("123456");
    QTest::newRow("width 4") << 0x1u << 4 << hex("00000001");
    // Widths above 4 do not fall back to the automatic choice: 0x1234 would need two bytes, but
    // one is written.
    QTest::newRow("width 5 means one byte") << 0x1234u << 5 << hex("34");
    QTest::newRow("width 7 means one byte") << 0x1234u << 7 << hex("34");
}

void TestVlcp::writeItemWidths()
{
    QFETCH(uint, value);
    QFETCH(int, width);
    QFETCH(QByteArray, data);

    VlcpFrame frame;
    frame.addWriteItem(0x1001, value, std::uint16_t(width));
    // The reference points into the frame's list, so nothing may be appended to it while it is in
    // use.
    const VlcpItem &item = frame.items.last();
    QCOMPARE(item.length, 5 + data.size());
    QCOMPARE(item.status, 0xFF);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(item.data), data.size()), data);
}

void TestVlcp::itemValues_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("value");

    QTest::newRow("01 80") << 7 << hex("0180") << 0x180;
    QTest::newRow("FF is unsigned") << 6 << hex("FF") << 0xFF;
    QTest::newRow("no data") << 5 << QByteArray() << 0;
    // A length below the 5 header bytes counts as no data, so the FF must not show up in the
    // value.
    QTest::newRow("length below header") << 3 << hex("FF") << 0;
    // Four bytes fill the whole int, so a set top bit gives a negative number; the cast makes the
    // expected value match.
    QTest::newRow("four bytes") << 9 << hex("DEADBEEF") << int(0xDEADBEEF);
}

void TestVlcp::itemValues()
{
    QFETCH(int, length);
    QFETCH(QByteArray, data);
    QFETCH(int, value);

    VlcpItem item;
    item.length = length;
    // The copy has no bound of its own: a new row's data must fit in kVlcpMaxItemData bytes.
    std::memcpy(item.data, data.constData(), size_t(data.size()));
    QCOMPARE(itemValue(item), value);
}

void TestVlcp::decodeFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // 13 bytes: offset 3 is the low length byte, and the last three are checksum high, checksum
    // low and end mark. The changed() rows below rely on these positions.
    const QByteArray good = hex("BB02000800061023FF5A1D7755");
    auto changed = [&](int at, char b) {
        QByteArray bytes = good;
        bytes[at] = b;
        return bytes;
    };
    // A frame whose checksum is right but whose structure is not.
    auto withChecksum = [](QByteArray body) {
        // The checksum runs from the type byte to the last item byte, so the start mark is
        // skipped. The body has to bring its start mark and a matching length field; otherwise a
        // row would fail for another reason than the one it names.
        const quint16 c
            = crc16(reinterpret_cast<const std::uint8_t *>(body.constData()) + 1, body.size() - 1, 0xFFFF);
        return body + char(c >> 8) + char(c & 0xFF) + char(0x55);
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("5 bytes") << hex("BB01000240");
    QTest::newRow("6 bytes") << hex("BB0100024055");
    QTest::newRow("wrong start mark") << changed(0, char(0xBA));
    // 9 promises 14 bytes where 13 are there; the next row's 7 promises 12.
    QTest::newRow("length field too large") << changed(3, 0x09);
    QTest::newRow("length field too small") << changed(3, 0x07);
    QTest::newRow("truncated") << good.left(good.size() - 1);
    QTest::newRow("trailing byte") << good + char(0x55);
    QTest::newRow("checksum high") << changed(good.size() - 3, 0x1C);
    QTest::newRow("checksum low") << changed(good.size() - 2, 0x76);
    QTest::newRow("wrong end mark") << changed(good.size() - 1, 0x56);
    // The item claims 7 bytes, but only 6 lie before the checksum.
    QTest::newRow("item longer than the frame") << withChecksum(hex("BB02000800071023FF5A"));
    // The item claims 5 of 6 bytes; the one left over is too short to be another item.
    QTest::newRow("item shorter than the frame") << withChecksum(hex("BB02000800051023FF5A"));
    // A decoder that steps by the item length would stay on this item for good, so a length below
    // the header has to be refused before the step.
    QTest::newRow("item length 0 never advances") << withChecksum(hex("BB02000700000000FF"));
    QTest::newRow("item length 4") << withChecksum(hex("BB0200080004102300FF"));
    QTest::newRow("header cut by the checksum") << withChecksum(hex("BB0200040005"));
    QTest::newRow("one byte before the checksum") << withChecksum(hex("BB020008000510230005"));

    // 1025 data bytes: more than an item holds.
    QByteArray tooMuch = hex("BB01") + char(0x04) + char(0x08) + char(0x04) + char(0x06) + hex("102300");
    // The length fields fit this data exactly: the item says 0x0406 = 1030 = 5 + 1025, and the
    // frame 0x0408 = 1032 = 1030 + 2. Only the limit on item data is broken.
    tooMuch += QByteArray(1025, 0x11);
    QTest::newRow("item data over 1024 bytes") << withChecksum(tooMuch);
}

void TestVlcp::decodeFailures()
{
    QFETCH(QByteArray, bytes);
    VlcpFrame frame;
    QVERIFY(!frame.decode(bytes));
}

void TestVlcp::everyFlippedBitRejected()
{
    // CRC-16 catches every single-bit error, and the length and end checks
    // catch what it does not cover.
    const QByteArray good = encoded(sampleFrame());
    QVERIFY(!good.isEmpty());
    // Leaves out the two checksum bytes and the end mark; the loop also starts after the start
    // mark. For the 34-byte sample this flips each bit of bytes 1 to 30, 240 frames in all.
    const int itemsEnd = good.size() - 3;
    for (int offset = 1; offset < itemsEnd; ++offset) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bytes = good;
            bytes[offset] = char(bytes[offset] ^ (1 << bit));
            VlcpFrame frame;
            // QFAIL ends the test at the first accepted frame and names the bit and byte.
            if (frame.decode(bytes))
                QFAIL(qPrintable(
                    QStringLiteral("accepted with bit %1 of byte %2 flipped").arg(bit).arg(offset)));
        }
    }
}

void TestVlcp::encodeRefusesWhatDoesNotFit()
{
    VlcpFrame frame;
    frame.type = kVlcpTypeWrite;
    // 340 one-byte writes: 7 + 340 * 6 = 2047 bytes, the last that fits.
    for (int i = 0; i < 340; ++i)
        frame.addWriteItem(0x1000 + i, std::uint32_t(i & 0xFF));
    std::uint8_t buffer[kVlcpMaxFrame];
    int length = 0;
    QVERIFY(frame.encode(buffer, length));
    QCOMPARE(length, 2047);
    frame.addReadItem(1); // 2052 bytes
    QVERIFY(!frame.encode(buffer, length));

    VlcpFrame bad;
    bad.items.append(VlcpItem()); // length field 0 cannot describe its header
    QVERIFY(!bad.encode(buffer, length));
    // One data byte too many. The frame would be only 1037 bytes long, so it is the item limit
    // that refuses it.
    bad.items[0].length = kVlcpItemHeader + kVlcpMaxItemData + 1;
    QVERIFY(!bad.encode(buffer, length));
}

void TestVlcp::frameSizeBounds_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("maxFrame");
    QTest::addColumn<bool>("fits");

    QTest::newRow("the frame buffer's size") << kVlcpMaxFrame << kVlcpMaxFrame << true;
    QTest::newRow("one byte over the frame buffer") << kVlcpMaxFrame + 1 << kVlcpMaxFrame << false;
    // Without a smaller bound the 16-bit length field is the limit.
    QTest::newRow("length field 0xFFFF") << 0xFFFF + 5 << std::numeric_limits<int>::max() << true;
    QTest::newRow("length field past 0xFFFF") << 0xFFFF + 6 << std::numeric_limits<int>::max() << false;
}

void TestVlcp::frameSizeBounds()
{
    QFETCH(int, total);
    QFETCH(int, maxFrame);
    QFETCH(bool, fits);

    const VlcpFrame frame = frameOfSize(total);
    QByteArray out;
    QCOMPARE(frame.encode(out, maxFrame), fits);
    // The buffer overload takes no bound, so it can only be compared on the rows whose bound is
    // the buffer's own size.
    if (maxFrame == kVlcpMaxFrame) {
        std::uint8_t buffer[kVlcpMaxFrame];
        int length = 0;
        QCOMPARE(frame.encode(buffer, length), fits);
    }
    // After a refusal there are no bytes to check.
    if (!fits)
        return;
    QCOMPARE(out.size(), total);
    VlcpFrame back;
    QVERIFY(back.decode(out));
    QCOMPARE(back.items.size(), frame.items.size());
}

// The .moc include has to stay, as the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_APPLESS_MAIN(TestVlcp)
#include "test_vlcp.moc"
