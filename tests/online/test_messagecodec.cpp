/*
 * Checks how server messages are turned into JSON and back, and how the shared parameter store
 * behaves under several threads. Encoding cases build messages in memory and judge the output byte
 * for byte or through Qt's own JSON parser; decoding cases start mostly from hand-written JSON.
 * The two directions are not mirror images: encode writes len as a number while decode reads it
 * only from text, and an item's id is not sent but follows from its place in the array. Each codec
 * case uses its own messages, whereas the last one writes to the process-wide NetworkParams
 * instance.
 */
#include "messagecodec.h"
#include "networkparams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

// QVariant must know the type before addColumn and QFETCH can carry a ServerMessage through the
// encodeItems table.
Q_DECLARE_METATYPE(ServerMessage)

namespace {

// Parses with Qt rather than with MessageCodec::decode, so that a mistake made alike in both
// directions still shows. Output that is not a JSON object comes back as an empty object and fails
// the callers' comparisons.
QJsonObject encodedObject(const ServerMessage &m)
{
    QByteArray bytes;
    MessageCodec::encode(m, bytes);
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a case of
// its own but fills the table for the slot it is named after.
class TestMessageCodec : public QObject
{
    Q_OBJECT

private slots:
    void newMessageDefaults();
    void requestEncodesExactly();
    void addOidValueGrouping();
    void encodeItems_data();
    void encodeItems();
    void decode_data();
    void decode();
    void decodeFailureLeavesMessage();
    void decodeAppends();
    void findValue();
    void networkParamsConcurrent();
};

void TestMessageCodec::newMessageDefaults()
{
    const ServerMessage m;
    QCOMPARE(m.cmd, QStringLiteral("FF"));
    QCOMPARE(m.result, QStringLiteral("255"));
    QCOMPARE(m.user, QStringLiteral("user"));
    QCOMPARE(m.len, 0);
    QVERIFY(m.data.isEmpty());

    const QJsonObject o = encodedObject(m);
    // QJsonObject hands out its keys sorted, so this checks which members exist and not their
    // order in the bytes. An empty data array is written out, not omitted.
    QCOMPARE(o.keys(), (QStringList { "cmd", "data", "len", "result", "user" }));
    QVERIFY(o.value("data").isArray());
    QVERIFY(o.value("data").toArray().isEmpty());
    // Comparing with a numeric QJsonValue also pins the type: the text "0" would not be equal.
    QCOMPARE(o.value("len"), QJsonValue(0));
}

void TestMessageCodec::requestEncodesExactly()
{
    // The bytes on the wire: keys sorted, four spaces per level, numbers as
    // JSON numbers, a newline at the end.
    QByteArray bytes;
    // The request holds one item with one pair. Both len members are 1 because both count items,
    // and the item's id does not appear in the output.
    QCOMPARE(MessageCodec::encode(makeServerRequest(ServerCmd::newestVersion), bytes), 0);
    const QByteArray expected = "{\n"
                                "    \"cmd\": \"21\",\n"
                                "    \"data\": [\n"
                                "        {\n"
                                "            \"len\": 1,\n"
                                "            \"oidData\": [\n"
                                "                {\n"
                                "                    \"oid\": \"1000\",\n"
                                "                    \"value\": \"S0001\"\n"
                                "                }\n"
                                "            ]\n"
                                "        }\n"
                                "    ],\n"
                                "    \"len\": 1,\n"
                                "    \"result\": \"255\",\n"
                                "    \"user\": \"user\"\n"
                                "}\n";
    QCOMPARE(bytes, expected);
}

void TestMessageCodec::addOidValueGrouping()
{
    ServerMessage m;
    m.addOidValue("1000", "a", 0);
    m.addOidValue("1001", "b", 0);
    QCOMPARE(m.len, 1);
    QCOMPARE(m.data.size(), 1);
    // In memory an item's len runs one behind its pairs: the pair that creates the item leaves it
    // at 0 and each later one adds 1. Two pairs give 1 here, three give 2 below. The encoder does
    // not write this number.
    QCOMPARE(m.data[0].len, 1);
    QCOMPARE(m.data[0].oidData.size(), 2);

    // Id 5 is new and appends an item. The next call goes back to the first item, so the lookup is
    // by id and not by the latest item.
    m.addOidValue("1002", "c", 5);
    m.addOidValue("1003", "d", 0);
    QCOMPARE(m.len, 2);
    QCOMPARE(m.data.size(), 2);
    QCOMPARE(m.data[0].id, 0);
    QCOMPARE(m.data[0].oidData.size(), 3);
    QCOMPARE(m.data[0].len, 2);
    QCOMPARE(m.data[1].id, 5);
    QCOMPARE(m.data[1].len, 0);

    // Copies are independent.
    ServerMessage copy = m;
    // Id 0 exists already, so this extends an item both messages started with; shared storage
    // would show as a fourth pair in m.
    copy.addOidValue("x", "y", 0);
    QCOMPARE(m.data[0].oidData.size(), 3);
}

void TestMessageCodec::encodeItems_data()
{
    QTest::addColumn<ServerMessage>("message");
    QTest::addColumn<int>("topLen");
    // The len expected in each written item, which is the number of items in the message and not
    // of the pairs in that item.
    QTest::addColumn<QVector<int>>("itemLens");
    QTest::addColumn<QVector<int>>("pairCounts");

    ServerMessage twoPairs;
    twoPairs.addOidValue("1000", "S0001", 0);
    twoPairs.addOidValue("1001", "", 0);
    QTest::newRow("two pairs under id 0") << twoPairs << 1 << QVector<int> { 1 } << QVector<int> { 2 };

    ServerMessage twoItems;
    twoItems.addOidValue("1000", "a", 0);
    twoItems.addOidValue("1000", "b", 5);
    // Each item holds a single pair, yet both carry len 2 since the message has two items.
    QTest::newRow("ids 0 and 5") << twoItems << 2 << QVector<int> { 2, 2 } << QVector<int> { 1, 1 };

    // An item without pairs is left out but still counted in every item's len.
    ServerMessage withEmpty;
    withEmpty.addOidValue("1000", "a", 0);
    // Appending directly bypasses addOidValue, so the message's own len stays 1 while data holds
    // two items. That is why the row expects 1 at the top and 2 in the item.
    withEmpty.data.append(ServerDataItem { 0, 7, {} });
    QTest::newRow("empty item skipped") << withEmpty << 1 << QVector<int> { 2 } << QVector<int> { 1 };
}

void TestMessageCodec::encodeItems()
{
    QFETCH(ServerMessage, message);
    QFETCH(int, topLen);
    QFETCH(QVector<int>, itemLens);
    QFETCH(QVector<int>, pairCounts);

    const QJsonObject o = encodedObject(message);
    QCOMPARE(o.value("len"), QJsonValue(topLen));
    const QJsonArray items = o.value("data").toArray();
    // A failed QCOMPARE returns from the function, so the loop below cannot index past the
    // expected lists.
    QCOMPARE(items.size(), itemLens.size());
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        QCOMPARE(item.keys(), (QStringList { "len", "oidData" }));
        QCOMPARE(item.value("len"), QJsonValue(itemLens[i]));
        const QJsonArray pairs = item.value("oidData").toArray();
        QCOMPARE(pairs.size(), pairCounts[i]);
        for (const QJsonValue &p : pairs) {
            QCOMPARE(p.toObject().keys(), (QStringList { "oid", "value" }));
            // An empty value is still written as a string.
            QVERIFY(p.toObject().value("value").isString());
        }
    }
}

void TestMessageCodec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<int>("len");
    QTest::addColumn<QVector<int>>("itemIds");
    QTest::addColumn<QVector<int>>("itemLens");
    QTest::addColumn<QVector<int>>("pairCounts");

    // The top-level len is read only from text, in decimal. The number 3 gives 0, the text "3"
    // gives 3, and text that does not parse gives 0 without turning the status into a failure.
    QTest::newRow("len as number gives 0") << QByteArray(R"({"cmd":"21","len":3})") << 0 << "21" << 0
                                           << QVector<int> {} << QVector<int> {} << QVector<int> {};
    QTest::newRow("len as text") << QByteArray(R"({"cmd":"21","len":"3"})") << 0 << "21" << 3
                                 << QVector<int> {} << QVector<int> {} << QVector<int> {};
    QTest::newRow("len not a number") << QByteArray(R"({"cmd":"21","len":"x3"})") << 0 << "21" << 0
                                      << QVector<int> {} << QVector<int> {} << QVector<int> {};
    // An item's len is text in base 16: "10" gives 16 and "1A" gives 26, while the number 5 gives
    // 0. An item with an empty oidData is kept, and a pair without a value still counts.
    QTest::newRow("item len is hexadecimal")
        << QByteArray(R"({"data":[{"len":"10","oidData":[{"oid":"1004","value":"V2.6"}]},)"
                      R"({"len":"1A","oidData":[]},{"len":5,"oidData":[{"oid":"1"}]}]})")
        << 0 << "" << 0 << QVector<int> { 0, 1, 2 } << QVector<int> { 16, 26, 0 } << QVector<int> { 1, 0, 1 };
    // The number and the empty object yield no item, but the third element keeps its index 2 as
    // id.
    QTest::newRow("skipped elements keep their place")
        << QByteArray(R"({"cmd":"21","data":[1,{},{"oidData":[]}]})") << 0 << "21" << 0 << QVector<int> { 2 }
        << QVector<int> { 0 } << QVector<int> { 0 };
    QTest::newRow("pairs that are not objects are skipped")
        << QByteArray(R"({"cmd":"21","data":[{"oidData":[3,{},{"oid":"a","value":"b"},"x"]}]})") << 0 << "21"
        << 0 << QVector<int> { 0 } << QVector<int> { 0 } << QVector<int> { 1 };
    QTest::newRow("data not an array") << QByteArray(R"({"cmd":"21","data":{"oidData":[]}})") << 0 << "21"
                                       << 0 << QVector<int> {} << QVector<int> {} << QVector<int> {};
    // A numeric cmd is not converted to "21"; it reads as empty text.
    QTest::newRow("cmd not a string") << QByteArray(R"({"cmd":21,"result":"0"})") << 0 << "" << 0
                                      << QVector<int> {} << QVector<int> {} << QVector<int> {};
}

void TestMessageCodec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, cmd);
    QFETCH(int, len);
    QFETCH(QVector<int>, itemIds);
    QFETCH(QVector<int>, itemLens);
    QFETCH(QVector<int>, pairCounts);

    ServerMessage m;
    QCOMPARE(MessageCodec::decode(m, bytes), status);
    QCOMPARE(m.cmd, cmd);
    QCOMPARE(m.len, len);
    QCOMPARE(m.data.size(), itemIds.size());
    for (int i = 0; i < itemIds.size(); ++i) {
        QCOMPARE(m.data[i].id, itemIds[i]);
        QCOMPARE(m.data[i].len, itemLens[i]);
        QCOMPARE(m.data[i].oidData.size(), pairCounts[i]);
    }
}

void TestMessageCodec::decodeFailureLeavesMessage()
{
    const QByteArray cases[] = { QByteArray(), QByteArray("not json"), QByteArray(R"({"cmd":"21",)"),
        QByteArray("[]"), QByteArray("{}"), QByteArray("[1,2]") };
    // Input that does not parse gives 1. An array or an empty object parses and gives 0 but fills
    // nothing in, so status 0 alone does not mean that the message changed.
    const int expected[] = { 1, 1, 1, 0, 0, 0 };
    for (int i = 0; i < 6; ++i) {
        ServerMessage m;
        m.cmd = "keep";
        m.addOidValue("1", "2", 0);
        QCOMPARE(MessageCodec::decode(m, cases[i]), expected[i]);
        QCOMPARE(m.cmd, QStringLiteral("keep"));
        QCOMPARE(m.data.size(), 1);
    }

    // Absent members on a non-empty object clear the texts.
    ServerMessage m;
    QCOMPARE(MessageCodec::decode(m, R"({"other":1})"), 0);
    QVERIFY(m.cmd.isEmpty() && m.result.isEmpty() && m.user.isEmpty());
}

void TestMessageCodec::decodeAppends()
{
    ServerMessage original = makeServerRequest(ServerCmd::dataFile);
    original.addOidValue("1001", "", 0);
    original.addOidValue("2000", "two", 3);
    QByteArray bytes;
    MessageCodec::encode(original, bytes);

    ServerMessage m;
    // Decoding adds to what is there: this item stays at index 0. The ids of the new items count
    // from 0 within the received array, not from the size of data.
    m.addOidValue("old", "x", 9);
    QCOMPARE(MessageCodec::decode(m, bytes), 0);
    QCOMPARE(m.data.size(), 3);
    QCOMPARE(m.data[0].id, 9);
    QCOMPARE(m.data[1].id, 0);
    QCOMPARE(m.data[2].id, 1); // position in the array, not the id it was built with
    QCOMPARE(m.cmd, QStringLiteral("35"));
    // QCOMPARE treats a null and an empty QString as equal, and findValue gives an empty text for
    // a missing oid too, so the result does not tell the two apart.
    QCOMPARE(m.findValue("1001", 0), QString());
    QCOMPARE(m.findValue("1000", 0), QStringLiteral("S0001"));
    QCOMPARE(m.findValue("2000", 1), QStringLiteral("two"));
}

void TestMessageCodec::findValue()
{
    ServerMessage m;
    QVERIFY(m.findValue("1004", 0).isEmpty());
    QCOMPARE(MessageCodec::decode(m,
                 R"({"data":[{"oidData":[{"oid":"1004","value":"first"}]},)"
                 R"({"oidData":[{"oid":"1004","value":"other"}]}]})"),
        0);
    m.data[1].id = 0; // two items with id 0: the first one wins
    m.data.append(ServerDataItem { 0, 0, { { "1006", "notes" }, { "1004", "third" } } });
    QCOMPARE(m.findValue("1004", 0), QStringLiteral("first"));
    // Only the third item has this oid, so the search goes on past items with the right id that
    // lack it.
    QCOMPARE(m.findValue("1006", 0), QStringLiteral("notes"));
    QVERIFY(m.findValue("1004", 1).isEmpty());
    QVERIFY(m.findValue("1005", 0).isEmpty());
}

void TestMessageCodec::networkParamsConcurrent()
{
    NetworkParams *params = NetworkParams::instance();
    QCOMPARE(params, NetworkParams::instance());
    QVERIFY(params->value("never_set").isEmpty());

    // Writers replace whole values while readers check that they only ever see
    // a complete one.
    std::atomic<bool> torn { false };
    // Each writer takes one off when done, and a reader does so only after its loop has ended. The
    // count therefore falls to 2 exactly when both writers are through, which ends the readers.
    std::atomic<int> running { 4 };
    std::vector<QThread *> threads;
    for (int w = 0; w < 2; ++w) {
        // The loop variable w is captured by value because it changes before the thread may run;
        // the rest is by reference and outlives the threads through the waits below.
        threads.push_back(QThread::create([&, w] {
            const QString mine = QString(64, QChar('a' + w));
            for (int i = 0; i < 20000; ++i) {
                params->setValue("web_url", mine);
                // Fifty more keys are added and rewritten meanwhile, so readers look up web_url
                // while the store itself changes.
                params->setValue(QStringLiteral("key%1").arg(i % 50), mine);
            }
            --running;
        }));
    }
    for (int r = 0; r < 2; ++r) {
        threads.push_back(QThread::create([&] {
            while (running > 2) {
                const QString v = params->value("web_url");
                // Empty is allowed because a reader may come before the first write. Otherwise the
                // value must be 64 equal letters; a mix of both writers' letters or another length
                // counts as torn.
                if (!v.isEmpty() && (v.size() != 64 || v.count(v.at(0)) != 64))
                    torn = true;
            }
            --running;
        }));
    }
    for (QThread *t : threads)
        t->start();
    // The wait has to come before the delete, as destroying a QThread that still runs aborts the
    // program.
    for (QThread *t : threads) {
        QVERIFY(t->wait(60000));
        delete t;
    }
    QVERIFY(!torn);
    QCOMPARE(params->value("web_url").size(), 64);
}

QTEST_GUILESS_MAIN(TestMessageCodec)
#include "test_messagecodec.moc"
