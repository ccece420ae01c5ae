#include "framehunter.h"
#include "registerprotocol.h"
#include "seriallinktest.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

VlcpFrame writeRequest(int address, int value)
{
    VlcpFrame frame;
    frame.type = kVlcpTypeWrite;
    frame.addWriteItem(kVlcpCodeRegisterBase + address, std::uint32_t(value));
    return frame;
}

VlcpFrame readRequest(int address)
{
    VlcpFrame frame;
    frame.type = kVlcpTypeRead;
    frame.addReadItem(kVlcpCodeRegisterBase + address);
    return frame;
}

} // namespace

// Exchanges on an open port: passes, time limits, broken and late answers.
class TestSerialManager : public SerialLinkTest
{
    Q_OBJECT
private slots:
    void firstPassSuccess();
    void answerRecovered_data();
    void answerRecovered();
    void noBoard();
    void defaultsFromDatabase();
    void requestTooLarge();
    void transferWhileRunning();
    void lateAnswerPassedOver();
    void answerLargerThanTheBuffer();
    void boardDisappearsMidExchange();
    void answerThroughABusyEventLoop();
    void linksSideBySide();
};

void TestSerialManager::firstPassSuccess()
{
    EmulatorProcess board;
    QVERIFY(board.start());
    QSignalSpy connected(link, &SerialManager::connected);
    QVERIFY(link->connectPort(board.portPath()));
    QCOMPARE(link->portName(), board.portPath());
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().first().toBool(), true);
    logLines.clear();

    VlcpFrame answer;
    QVERIFY(link->transfer(writeRequest(0x23, 0x5A), answer, 3, 1000));
    QCOMPARE(countLines("Serial write data [len:13] : bb02000800061023ff5a1d7755"), 1);
    QCOMPARE(countLines("Serial write data"), 1);
    QCOMPARE(countLines("Serial read data [len:12] : "), 1);
    QCOMPARE(countLines("Serial read data"), 1);
    QCOMPARE(answer.items.size(), 1);
    QCOMPARE(answer.items[0].code, 0x1023);
    QCOMPARE(answer.items[0].status, 0);
    QCOMPARE(board.writtenRegisters(), (QMap<int, int> { { 0x23, 0x5A } }));

    QVERIFY(link->transfer(readRequest(0x23), answer, 3, 1000));
    QCOMPARE(answer.items.size(), 1);
    QCOMPARE(itemValue(answer.items[0]), 0x5A);
    QCOMPARE(board.requestLines().size(), 3); // identification, write, read
}

void TestSerialManager::answerRecovered_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("logged");
    // The time limit of a pass: where the first pass must run out, short, but
    // well above an answer's way through the emulator under load.
    QTest::addColumn<int>("timeoutMs");

    QTest::newRow("noise before the start mark")
        << QStringList { "--noise", "00FFBB" } << 1 << QString() << 1000;
    QTest::newRow("start mark ends a slow chunk") << QStringList { "--noise", "00FFBB", "--chunk", "3",
        "--chunk-delay", "25" } << 1 << QString() << 1000;
    QTest::newRow("paced like 115200 baud") << QStringList { "--baud", "115200" } << 1 << QString() << 1000;
    QTest::newRow("corrupt then good")
        << QStringList { "--corrupt-checksum", "1" } << 2
        << QString("_pRecvVlcp.decode is failed[CRC is error][count:2]\n") << 1000;
    QTest::newRow("wrong end mark then good") << QStringList { "--wrong-end-mark", "1" } << 2
                                              << QString("readVlcpData is failed[count:2]\n") << 400;
    QTest::newRow("lost answer then good")
        << QStringList { "--answer-every", "2" } << 2 << QString("readVlcpData is failed[count:2]\n") << 400;
    // A start mark announcing a frame that never completes, then an answer
    // that is no frame: given up; the next answer behind the same start mark
    // is taken. Its second pass too waits out the incomplete frame (210 ms).
    QTest::newRow("abandoned incomplete frame then good")
        << QStringList { "--noise", "BB0100", "--wrong-end-mark", "1" } << 2
        << QString("readVlcpData is failed[count:2]\n") << 1000;
}

void TestSerialManager::answerRecovered()
{
    QFETCH(QStringList, options);
    QFETCH(int, requests);
    QFETCH(QString, logged);
    QFETCH(int, timeoutMs);

    EmulatorProcess board;
    QVERIFY(board.start(options));
    QVERIFY2(link->openPort(board.portPath()),
        openFailure(link, board).constData()); // no identification: every request counts

    VlcpFrame request = writeRequest(0x10, 0x01);
    request.addWriteItem(0x1011, 0x02);
    VlcpFrame answer;
    answer.addReadItem(0x777); // must be replaced, not added to
    QVERIFY(link->transfer(request, answer, 3, timeoutMs));
    QCOMPARE(answer.items.size(), 2);
    QCOMPARE(answer.items[0].code, 0x1010);
    QCOMPARE(answer.items[1].code, 0x1011);
    QCOMPARE(board.requestLines().size(), requests);
    if (!logged.isEmpty())
        QVERIFY2(logLines.contains(logged), qPrintable(logLines.join(QString())));
    QCOMPARE(countLines("Serial read data"), 1 + (logged.startsWith("_pRecv") ? 1 : 0));
}

void TestSerialManager::noBoard()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--no-answer" }));
    QVERIFY2(link->openPort(board.portPath()), openFailure(link, board).constData());

    VlcpFrame answer;
    answer.addReadItem(0x1234);
    QElapsedTimer timer;
    timer.start();
    // Three passes, each waiting out its whole time limit.
    QVERIFY(!link->transfer(readRequest(1), answer, 3, 300));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= 890 && elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(countLines("readVlcpData is failed"), 3);
    QVERIFY(logLines.indexOf("readVlcpData is failed[count:2]\n")
        < logLines.indexOf("readVlcpData is failed[count:1]\n"));
    QVERIFY(logLines.indexOf("readVlcpData is failed[count:1]\n")
        < logLines.indexOf("readVlcpData is failed[count:0]\n"));
    QCOMPARE(countLines("Serial write data"), 3);
    QCOMPARE(answer.items.size(), 1); // left untouched
    QCOMPARE(answer.items[0].code, 0x1234);

    link->closePort();
    QVERIFY(!link->transfer(readRequest(1), answer, 3, 1000)); // no port: false at once
}

void TestSerialManager::defaultsFromDatabase()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("chips.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(
            "CREATE TABLE registerTable (cid INTEGER, id INTEGER, rid INTEGER, value INTEGER, name TEXT)"));
        QVERIFY(q.exec("INSERT INTO registerTable VALUES (10, 1, 35, 171, 'a'), (10, 2, 300, 511, 'b'), "
                       "(11, 3, 35, 1, 'other chip')"));
    }
    QSqlDatabase::removeDatabase("fixture");

    EmulatorProcess board;
    QVERIFY(board.start({ "--db", file, "--cid", "10" }));
    QVERIFY(link->connectPort(board.portPath()));
    VlcpFrame request = readRequest(35);
    request.addReadItem(kVlcpCodeRegisterBase + 300);
    request.addReadItem(kVlcpCodeRegisterBase + 36);
    VlcpFrame answer;
    QVERIFY(link->transfer(request, answer, 3, 1000));
    QCOMPARE(answer.items.size(), 3);
    QCOMPARE(itemValue(answer.items[0]), 171);
    QCOMPARE(itemValue(answer.items[1]), 0xFF); // low byte only
    QCOMPARE(itemValue(answer.items[2]), 0);
}

void TestSerialManager::requestTooLarge()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--fail-register", "0x23" }));
    QVERIFY(link->connectPort(board.portPath()));
    logLines.clear();

    VlcpFrame request;
    request.type = kVlcpTypeWrite;
    for (int i = 0; i < 400; ++i)
        request.addWriteItem(kVlcpCodeRegisterBase + i, 1);
    VlcpFrame answer;
    QVERIFY(!link->transfer(request, answer, 3, 1000));
    QCOMPARE(countLines("Serial write data"), 0);
    QCOMPARE(countLines("[error] "), 1);

    // A refused register is not a failed exchange: the caller reads the status.
    QVERIFY(link->transfer(writeRequest(0x23, 1), answer, 3, 1000));
    QCOMPARE(answer.items[0].status, 1);
    QVERIFY(board.writtenRegisters().isEmpty());
}

void TestSerialManager::transferWhileRunning()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--reply-delay", "500" }));
    QVERIFY2(link->openPort(board.portPath()), openFailure(link, board).constData());

    // Tried as soon as the request has gone out, while the answer is held back.
    bool tried = false;
    bool inner = true;
    bool outerStillRunning = false;
    QMetaObject::Connection sent = connect(
        link, &SerialManager::writeData, this,
        [&] {
            if (tried)
                return;
            tried = true;
            QVERIFY(link->isBusy());
            VlcpFrame answer;
            inner = link->transfer(readRequest(2), answer, 3, 1000);
            // Refused at once: the first exchange has not ended meanwhile.
            outerStillRunning = link->isBusy();
            QVERIFY(!link->connectPort(board.portPath())); // neither may pull the port away
        },
        Qt::QueuedConnection);
    VlcpFrame answer;
    QVERIFY(link->transfer(writeRequest(1, 1), answer, 1, 5000));
    disconnect(sent);
    QVERIFY(tried);
    QVERIFY(!inner);
    QVERIFY(outerStillRunning);
    QCOMPARE(link->portName(), board.portPath());
    QCOMPARE(board.requestLines().size(), 1);
    QVERIFY(!link->isBusy());
}

void TestSerialManager::boardDisappearsMidExchange()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--exit-on-request", "2" }));
    QVERIFY(link->connectPort(board.portPath()));
    QSignalSpy connected(link, &SerialManager::connected);

    QElapsedTimer timer;
    timer.start();
    VlcpFrame answer;
    QVERIFY(!link->transfer(writeRequest(1, 1), answer, 3, 1000));
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(link->portName().isEmpty());
    QVERIFY(!connected.isEmpty());
    QCOMPARE(connected.last().first().toBool(), false);
    QVERIFY(!link->isBusy());
    QVERIFY(!link->transfer(writeRequest(1, 1), answer, 3, 1000));
}

void TestSerialManager::lateAnswerPassedOver()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--reply-delay", "300" }));
    QVERIFY2(link->openPort(board.portPath()), openFailure(link, board).constData());

    const ExchangeOutcome first = link->exchange(readRequest(0x10), 1, 100);
    QCOMPARE(first.result, ExchangeOutcome::Result::NoAnswer);
    QCOMPARE(first.timeouts, 1);
    // The answer has come after all and waits to be read: it is not the
    // answer to the next request.
    QVERIFY(board.waitForLines("ANSWERED 1", 1));
    logLines.clear();
    const ExchangeOutcome second = link->exchange(writeRequest(0x20, 0x33), 1, 3000);
    QVERIFY(second.ok());
    QCOMPARE(second.staleAnswers, 1);
    QCOMPARE(second.answer.items.size(), 1);
    QCOMPARE(second.answer.items[0].code, 0x1020);
    QCOMPARE(countLines("_pRecvVlcp answers another request, passed over[count:0]"), 1);
    QCOMPARE(board.writtenRegisters(), (QMap<int, int> { { 0x20, 0x33 } }));
}

void TestSerialManager::answerLargerThanTheBuffer()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--oversize-answers" }));
    QVERIFY2(link->openPort(board.portPath()), openFailure(link, board).constData());

    // 341 reads fit into a request; their answer (2053 bytes) does not fit
    // into the receive buffer.
    QList<int> addresses;
    for (int i = 0; i <= kRegistersPerFrame; ++i)
        addresses << i;
    const ExchangeOutcome tooLarge = link->exchange(registerReadRequest(addresses), 1, 300);
    QVERIFY(!tooLarge.ok());
    QVERIFY(board.waitForLines("ANSWERED 1", 1));

    // Nothing of it passes for the next answer.
    const ExchangeOutcome next = link->exchange(readRequest(0x10), 1, 1000);
    QVERIFY(next.ok());
    QCOMPARE(next.answer.items.size(), 1);
    QCOMPARE(next.answer.items[0].code, 0x1010);
}

void TestSerialManager::linksSideBySide()
{
    // Each board answers reads of register 0x10 with a value of its own and
    // holds every answer back a while, so the exchanges overlap (too long for
    // the identification: the ports are opened without).
    constexpr int kBoards = 3;
    EmulatorProcess boards[kBoards];
    std::vector<std::unique_ptr<SerialManager>> links;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < kBoards; ++i) {
        QVERIFY(boards[i].start(
            { "--readback-differ", QString("0x10=%1").arg(0x21 + i), "--reply-delay", "200" }));
        links.emplace_back(new SerialManager);
        QVERIFY2(
            links[i]->openPort(boards[i].portPath()), openFailure(links[i].get(), boards[i]).constData());
        spies.emplace_back(new QSignalSpy(links[i].get(), &SerialManager::exchangeFinished));
    }

    int ids[kBoards];
    for (int i = 0; i < kBoards; ++i)
        QVERIFY((ids[i] = links[i]->startExchange(readRequest(0x10), 1, 5000)) != 0);
    // All under way at once; the program's own link is not involved.
    for (int i = 0; i < kBoards; ++i)
        QVERIFY(links[i]->isBusy());
    QVERIFY(!link->isBusy());
    QVERIFY(link->portName().isEmpty());

    for (int i = 0; i < kBoards; ++i) {
        QVERIFY(spies[i]->count() == 1 || spies[i]->wait(5000));
        const ExchangeOutcome outcome = spies[i]->first().first().value<ExchangeOutcome>();
        QCOMPARE(outcome.id, ids[i]);
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.answer.items.size(), 1);
        QCOMPARE(itemValue(outcome.answer.items[0]), 0x21 + i);
        QCOMPARE(boards[i].requestLines().size(), 1);
    }
}

void TestSerialManager::answerThroughABusyEventLoop()
{
    // The answer comes in pieces, and the event loop that reads the port is
    // held up right after the first one (a long paint, a dialog opening) for
    // longer than an incomplete frame is waited for: the answer still counts.
    EmulatorProcess board;
    QVERIFY(board.start({ "--chunk", "4", "--chunk-delay", "20" }));
    QVERIFY2(link->openPort(board.portPath()), openFailure(link, board).constData());
    auto *port = link->findChild<QSerialPort *>();
    QVERIFY(port);
    bool held = false;
    // After the link's own slot: the first piece is on its way to the worker.
    const QMetaObject::Connection hold = connect(port, &QSerialPort::readyRead, this, [&held] {
        if (held)
            return;
        held = true;
        QThread::msleep(kIncompleteFrameWaitMs + 200);
    });
    VlcpFrame answer;
    const bool ok = link->transfer(readRequest(0x10), answer, 1, 3000);
    disconnect(hold);
    QVERIFY(held);
    QVERIFY2(ok, qPrintable(logLines.join(QString())));
    QCOMPARE(answer.items.size(), 1);
    QCOMPARE(answer.items[0].code, 0x1010);
    QCOMPARE(countLines("readVlcpData is failed"), 0);
}

QTEST_GUILESS_MAIN(TestSerialManager)
#include "test_serialmanager.moc"
