/*
 * Checks the path of a register exchange without a port or a board: register addresses become item
 * codes, the codes are packed into request frames, and an answer frame is matched back to the
 * request. Answers are built in memory, either by echoing a request through answerOf() or from
 * short "code/status" texts. The test slots share no state, so they can run singly or in any
 * order. Qt Test calls a table-driven slot once for each row that its data slot adds.
 */
#include "registerprotocol.h"

#include <QtTest>

namespace {

// Returns the encoded frame as lower-case hex. A frame that encode() refuses gives a readable text
// instead, so a failing comparison shows the cause.
QByteArray wire(const VlcpFrame &frame)
{
    QByteArray out;
    return frame.encode(out) ? out.toHex() : QByteArray("does not fit");
}

// The board's answer: every item echoed with status 0 and `value` as data.
VlcpFrame answerOf(const VlcpFrame &request, int value = 0x42)
{
    VlcpFrame answer;
    answer.type = request.type;
    for (const VlcpItem &asked : request.items) {
        VlcpItem item;
        item.code = asked.code;
        item.status = 0;
        // One data byte per item makes the answer to a read longer than the read request itself,
        // which is why splitting() encodes both.
        item.length = kVlcpItemHeader + 1;
        item.data[0] = std::uint8_t(value);
        answer.items.append(item);
    }
    return answer;
}

} // namespace

// QFETCH and addColumn pass values through QVariant, so the enum has to be declared as a metatype,
// at global scope and ahead of its first use.
Q_DECLARE_METATYPE(RegisterAddressing)

class TestRegisterProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its data slot by name alone: rename one without the other and the
    // rows are no longer fed to the test.
    void itemCodes_data();
    void itemCodes();
    void workedExamples();
    void splitting_data();
    void splitting();
    void addressesWithoutCode();
    void matching_data();
    void matching();
    void lateAnswers();
};

void TestRegisterProtocol::itemCodes_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<RegisterAddressing>("addressing");
    QTest::addColumn<int>("code");
    QTest::newRow("byte address") << 0x23 << RegisterAddressing::Full << 0x1023;
    QTest::newRow("wide address in full") << 0x155 << RegisterAddressing::Full << 0x1155;
    QTest::newRow("wide address by low byte") << 0x155 << RegisterAddressing::LowByte << 0x1055;
    // Codes are the address plus 0x1000, so 0xEFFF gives 0xFFFF, the largest value that fits into
    // 16 bits.
    QTest::newRow("highest full address") << 0xEFFF << RegisterAddressing::Full << 0xFFFF;
    // Low bytes from 0x80 up: a sign or a seven-bit mask would show here.
    QTest::newRow("low byte 0x80") << 0x80 << RegisterAddressing::LowByte << 0x1080;
    QTest::newRow("low byte 0xFF of a wide address") << 0x2FF << RegisterAddressing::LowByte << 0x10FF;
    QTest::newRow("address 0x80 in full") << 0x80 << RegisterAddressing::Full << 0x1080;
}

void TestRegisterProtocol::itemCodes()
{
    QFETCH(int, address);
    QFETCH(RegisterAddressing, addressing);
    QFETCH(int, code);
    QCOMPARE(registerItemCode(address, addressing), code);
    // The way back from a low-byte code loses the upper part: 0x155 is sent as 0x1055 and comes
    // back as 0x55.
    QCOMPARE(registerOfCode(code), addressing == RegisterAddressing::Full ? address : address & 0xFF);
    // A code that names no register gives -1, which cannot be confused with register 0.
    QCOMPARE(registerOfCode(kVlcpCodeIdentify), -1);
}

void TestRegisterProtocol::workedExamples()
{
    QCOMPARE(wire(registerReadRequest({ 0x23 })), QByteArray("bb01000700051023ff0c0355"));
    // The value adds one byte, 5a, so both length fields are one higher than in the read above:
    // 0008 and 0006 against 0007 and 0005.
    QCOMPARE(wire(registerWriteRequest({ { 0x23, 0x5A } })), QByteArray("bb02000800061023ff5a1d7755"));
    // "Set": 0x1234 in register 0x12 goes out as the single byte 0x34 under
    // code 0x1012, in ascending address order.
    const VlcpFrame set
        = registerWriteRequest({ { 0x112, 0x1234 }, { 0x01, 0xFF } }, RegisterAddressing::LowByte);
    QCOMPARE(set.items.size(), 2);
    QCOMPARE(set.items[0].code, 0x1001);
    // Address 0x112 keeps its low byte 0x12, and 0x1000 + 0x12 is the code.
    QCOMPARE(set.items[1].code, 0x1012);
    QCOMPARE(set.items[1].length, kVlcpItemHeader + 1);
    QCOMPARE(int(set.items[1].data[0]), 0x34);
}

void TestRegisterProtocol::splitting_data()
{
    QTest::addColumn<int>("registers");
    QTest::addColumn<QList<int>>("perFrame");
    // Without registers there is no batch at all, rather than one with an empty frame.
    QTest::newRow("none") << 0 << QList<int> {};
    QTest::newRow("one") << 1 << QList<int> { 1 };
    // An item with one value byte takes 6 bytes and the frame around the items 7: 340 items make
    // 2047 bytes, 341 make 2053. Reads split at the same count although 341 read items of 5 bytes
    // need only 1712, because their answer has to fit too.
    QTest::newRow("a full frame") << 340 << QList<int> { 340 };
    QTest::newRow("one more than a frame") << 341 << QList<int> { 340, 1 };
    QTest::newRow("three frames") << 700 << QList<int> { 340, 340, 20 };
}

void TestRegisterProtocol::splitting()
{
    QFETCH(int, registers);
    QFETCH(QList<int>, perFrame);
    QMap<int, int> values;
    QList<int> addresses;
    for (int i = 0; i < registers; ++i) {
        // Ascending addresses give the sorted map and the read list the same order, so one
        // expected list serves both. The gaps of 3 keep an address from being equal to its index.
        values.insert(i * 3, i);
        addresses << i * 3;
    }

    const QVector<RegisterBatch> writes = planRegisterWrites(values, RegisterAddressing::Full);
    const QVector<RegisterBatch> reads = planRegisterReads(addresses, RegisterAddressing::Full);
    // A failing QCOMPARE leaves the function, so these two checks also guard the indexing in the
    // loop below.
    QCOMPARE(writes.size(), perFrame.size());
    QCOMPARE(reads.size(), perFrame.size());
    QList<int> written;
    QList<int> read;
    for (int i = 0; i < perFrame.size(); ++i) {
        for (const RegisterBatch &batch : { writes[i], reads[i] }) {
            QCOMPARE(batch.request.items.size(), perFrame[i]);
            QCOMPARE(batch.addresses.size(), perFrame[i]);
            // The request and the board's answer both fit the frame buffer.
            QByteArray out;
            QVERIFY(batch.request.encode(out));
            QVERIFY(answerOf(batch.request).encode(out));
        }
        QCOMPARE(writes[i].request.type, kVlcpTypeWrite);
        QCOMPARE(reads[i].request.type, kVlcpTypeRead);
        written += writes[i].addresses.toList();
        read += reads[i].addresses.toList();
    }
    // Joined over the batches, the addresses must equal the input, which shows that none is lost,
    // doubled or moved where a frame ends.
    QCOMPARE(written, addresses);
    QCOMPARE(read, addresses);
}

void TestRegisterProtocol::addressesWithoutCode()
{
    // The lowest and the highest address an item code names, and the
    // addresses just beyond them.
    QList<int> invalid;
    const QVector<RegisterBatch> batches = planRegisterWrites(
        { { -1, 1 }, { 0, 2 }, { 0xEFFF, 3 }, { 0xF000, 4 } }, RegisterAddressing::Full, &invalid);
    QCOMPARE(invalid, (QList<int> { -1, 0xF000 }));
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches[0].addresses, (QVector<int> { 0, 0xEFFF }));
    invalid.clear();
    const QVector<RegisterBatch> reads
        = planRegisterReads({ 0xF000, 0xEFFF, -1, 0 }, RegisterAddressing::Full, &invalid);
    // Reads keep the caller's order, for valid and invalid addresses alike, while the writes above
    // come out sorted by the map.
    QCOMPARE(invalid, (QList<int> { 0xF000, -1 }));
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads[0].addresses, (QVector<int> { 0xEFFF, 0 }));

    // By low byte every address has a code.
    invalid.clear();
    QCOMPARE(planRegisterReads({ 0xF000 }, RegisterAddressing::LowByte, &invalid).size(), 1);
    QVERIFY(invalid.isEmpty());
}

void TestRegisterProtocol::matching_data()
{
    QTest::addColumn<QString>("answer"); // "code/status" items, e.g. "1010/0"
    QTest::addColumn<QString>("items"); // per request item: D(one), R(ejected), M(issing)
    QTest::addColumn<QList<int>>("unexpected");

    // The request: 0x10, 0x11, 0x12 and, by low byte, 0x112 (code 0x1012 again).
    QTest::newRow("all done") << "1010/0 1011/0 1012/0 1012/0"
                              << "DDDD" << QList<int> {};
    QTest::newRow("one rejected") << "1010/0 1011/1 1012/0 1012/0"
                                  << "DRDD" << QList<int> {};
    // Items are paired by code, not by position.
    QTest::newRow("reordered") << "1012/0 1011/0 1010/0 1012/0"
                               << "DDDD" << QList<int> {};
    // Two request items share code 0x1012. A single answer with it settles the first and leaves
    // the second missing.
    QTest::newRow("last missing") << "1010/0 1011/0 1012/0"
                                  << "DDDM" << QList<int> {};
    // The stray code counts twice: as unexpected itself, and through 0x11, which stays missing.
    QTest::newRow("wrong code") << "1010/0 9011/0 1012/0 1012/0"
                                << "DMDD" << QList<int> { 0x9011 };
    // Both requests for 0x1012 are already settled when the third answer comes, so it is
    // unexpected. complete() is false here although every request item is done.
    QTest::newRow("one item too many") << "1010/0 1011/0 1012/0 1012/0 1012/0"
                                       << "DDDD" << QList<int> { 0x1012 };
    QTest::newRow("empty answer") << ""
                                  << "MMMM" << QList<int> {};
}

void TestRegisterProtocol::matching()
{
    QFETCH(QString, answer);
    QFETCH(QString, items);
    QFETCH(QList<int>, unexpected);

    const QVector<RegisterBatch> batches = planRegisterWrites(
        { { 0x10, 1 }, { 0x11, 2 }, { 0x12, 3 }, { 0x112, 4 } }, RegisterAddressing::LowByte);
    QCOMPARE(batches.size(), 1);
    VlcpFrame frame;
    // Without SkipEmptyParts the empty answer would yield one item with code 0 instead of none.
    for (const QString &text : answer.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        VlcpItem item;
        item.length = kVlcpItemHeader + 1;
        item.code = text.section(QLatin1Char('/'), 0, 0).toInt(nullptr, 16);
        item.status = text.section(QLatin1Char('/'), 1).toInt();
        item.data[0] = 0x5A;
        frame.items.append(item);
    }

    const RegisterAnswer matched = matchRegisterAnswer(batches[0], frame);
    QString got;
    for (int i = 0; i < matched.items.size(); ++i) {
        switch (matched.items[i]) {
        case RegisterAnswer::Item::Done:
            got += QLatin1Char('D');
            // 0x5A differs from the written values 1 to 4, so it can only have come from the
            // answer.
            QCOMPARE(matched.values[i], 0x5A);
            break;
        case RegisterAnswer::Item::Rejected:
            got += QLatin1Char('R');
            break;
        case RegisterAnswer::Item::Missing:
            got += QLatin1Char('M');
            break;
        }
    }
    QCOMPARE(got, items);
    QCOMPARE(matched.unexpectedCodes, unexpected);
    QCOMPARE(matched.complete(), items == QLatin1String("DDDD") && unexpected.isEmpty());
}

void TestRegisterProtocol::lateAnswers()
{
    const VlcpFrame request = registerReadRequest({ 0x10, 0x11 });
    QVERIFY(answersRequest(request, answerOf(request)));
    // One shared code, 0x1011, is enough, even though 0x99 was not asked for.
    QVERIFY(answersRequest(request, answerOf(registerReadRequest({ 0x11, 0x99 }))));
    // None of its items was asked for: the answer to another request.
    QVERIFY(!answersRequest(request, answerOf(registerReadRequest({ 0x20 }))));
    // An empty answer is this request's, broken.
    QVERIFY(answersRequest(request, VlcpFrame {}));

    // The late acknowledgement of a write to the same registers (status, no
    // value) is not the read-back's answer; a refusal is.
    const VlcpFrame write = registerWriteRequest({ { 0x10, 0x55 }, { 0x11, 0x66 } });
    VlcpFrame acknowledged = answerOf(write);
    for (VlcpItem &item : acknowledged.items)
        item.length = kVlcpItemHeader;
    QVERIFY(!answersRequest(request, acknowledged));
    QVERIFY(answersRequest(write, acknowledged));
    // One refused item is enough to make the frame count as the read's answer, though the other
    // item still carries no value.
    acknowledged.items[1].status = 1;
    QVERIFY(answersRequest(request, acknowledged));
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestRegisterProtocol)
#include "test_registerprotocol.moc"
