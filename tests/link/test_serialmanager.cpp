#include "appfolder.h"
#include "emulatorprocess.h"
#include "log.h"
#include "registerprotocol.h"
#include "serialmanager.h"
#include "taskthread.h"

#include <QtTest>

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

QStringList logLines;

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

// Why a port did not open: the system's reason and who holds the port.
QByteArray openFailure(const SerialManager *link, const EmulatorProcess &board)
{
    return (link->openError() + QStringLiteral("; ") + board.whoHoldsThePort()).toLocal8Bit();
}

// A name for the board's port that goes away when the test unplugs it, while
// the emulator goes on.

QString pluggedName(const QTemporaryDir &dir, const EmulatorProcess &board, const QString &name)
{
    const QString path = dir.filePath(name);
    return QFile::link(board.portPath(), path) ? path : QString();
}

int countLines(const QString &start)
{
    QCoreApplication::processEvents(); // texts from the worker arrive queued
    int n = 0;
    for (const QString &line : logLines)
        if (line.startsWith(start))
            ++n;
    return n;
}

} // namespace

class TestSerialManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPassSuccess();
    void answerRecovered_data();
    void answerRecovered();
    void noBoard();
    void identification_data();
    void identification();
    void freshPortIgnoresEarlierBytes();
    void defaultsFromDatabase();
    void requestTooLarge();
    void transferWhileRunning();
    void lateAnswerPassedOver();
    void answerLargerThanTheBuffer();
    void boardDisappearsMidExchange();
    void extraPortNames();
    void autoConnectSkipsFailedPort();
    void autoConnectNoticesUnplug();
    void searchReports();
    void linksSideBySide();

private:
    SerialManager *link = nullptr;
};

void TestSerialManager::initTestCase()
{
    QVERIFY2(QFileInfo::exists(EmulatorProcess::executablePath()), "build the tavro-emulator target");
    setLogSink([](const QString &text) { logLines << text; });
    link = SerialManager::instance();
    QCOMPARE(SerialManager::instance(), link);
}

void TestSerialManager::init()
{
    qunsetenv("TAVRO_EXTRA_PORTS");
    // Port names left in the settings by a test that stopped half-way could
    // name another program's pseudo-terminal by now.
    QFile::remove(settingsFilePath());
    link->reconnect(); // closed, nothing remembered
    QCoreApplication::processEvents();
    logLines.clear();
}

void TestSerialManager::cleanup()
{
    link->reconnect();
}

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

void TestSerialManager::identification_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("found");

    QTest::newRow("board answers 5") << QStringList {} << true;
    QTest::newRow("wrong value") << QStringList { "--id-value", "7" } << false;
    QTest::newRow("silent") << QStringList { "--no-answer" } << false;
    QTest::newRow("corrupt answer") << QStringList { "--corrupt-checksum", "9" } << false;
    // Waiting out the false start (210 ms) would miss the 200 ms of the
    // identification.
    QTest::newRow("stray start mark before the answer") << QStringList { "--noise", "BB" } << true;
    QTest::newRow("stray start mark, slow line")
        << QStringList { "--noise", "00BB", "--baud", "9600" } << true;
}

void TestSerialManager::identification()
{
    QFETCH(QStringList, options);
    QFETCH(bool, found);

    EmulatorProcess board;
    QVERIFY(board.start(options));
    QSignalSpy connected(link, &SerialManager::connected);
    QVERIFY2(link->connectPort(board.portPath()) == found, qPrintable(link->lastSearch().failureText()));
    QCOMPARE(link->portName(), found ? board.portPath() : QString());
    QVERIFY2(!connected.isEmpty(), openFailure(link, board).constData());
    QCOMPARE(connected.last().first().toBool(), found);
    QCOMPARE(board.requestLines().size(), 1); // one attempt only
}

void TestSerialManager::freshPortIgnoresEarlierBytes()
{
    // The first port leaves a start mark announcing a frame that never
    // completes, followed by an answer that is no frame (wrong end mark);
    // none of it belongs to the next port.
    EmulatorProcess noisy, board;
    QVERIFY(noisy.start({ "--noise", "BB0100", "--wrong-end-mark", "9" }));
    QVERIFY(board.start());
    QVERIFY(!link->connectPort(noisy.portPath()));
    QCOMPARE(noisy.requestLines().size(), 1);
    logLines.clear();

    QVERIFY(link->connectPort(board.portPath()));
    QCOMPARE(board.requestLines().size(), 1);
    QCOMPARE(countLines("readVlcpData is failed"), 0);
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

void TestSerialManager::extraPortNames()
{
    EmulatorProcess a, b;
    QVERIFY(a.start());
    QVERIFY(b.start());
    QTemporaryDir ports;
    const QString aName = pluggedName(ports, a, "ttyBoardA");
    QVERIFY(!aName.isEmpty());
    const QStringList system = [] {
        qunsetenv("TAVRO_EXTRA_PORTS");
        return SerialManager::instance()->availablePortNames();
    }();

    const QString ini = settingsFilePath();
    QDir().mkpath(QFileInfo(ini).absolutePath());
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("serial/extraPorts", QStringList { b.portPath(), "/dev/no-such-port" });
    }
    qputenv("TAVRO_EXTRA_PORTS", QString(" %1 ,%2,, %1").arg(aName, b.portPath()).toLocal8Bit());

    QCOMPARE(link->availablePortNames(), system + QStringList({ b.portPath(), aName }));
    a.stop();
    QFile::remove(aName);
    QCOMPARE(link->availablePortNames(), system + QStringList(b.portPath()));
    QFile::remove(ini);
}

void TestSerialManager::autoConnectSkipsFailedPort()
{
    EmulatorProcess wrong, right;
    QVERIFY(wrong.start({ "--id-value", "3" }));
    QVERIFY(right.start());
    qputenv("TAVRO_EXTRA_PORTS", wrong.portPath().toLocal8Bit());

    link->autoConnect();
    QVERIFY(link->portName().isEmpty());
    QCOMPARE(wrong.requestLines().size(), 1);
    link->autoConnect();
    link->autoConnect();
    QCOMPARE(wrong.requestLines(50).size(), 1); // remembered as failed

    link->reconnect();
    link->autoConnect();
    QCOMPARE(wrong.requestLines().size(), 2); // forgotten by reconnect

    // The failed port is skipped and the search goes on to the board.
    qputenv("TAVRO_EXTRA_PORTS", (wrong.portPath() + "," + right.portPath()).toLocal8Bit());
    QSignalSpy connected(link, &SerialManager::connected);
    link->autoConnect();
    QCOMPARE(link->portName(), right.portPath());
    QVERIFY(!connected.isEmpty());
    QCOMPARE(connected.last().first().toBool(), true);
    QCOMPARE(wrong.requestLines(50).size(), 2);
    // Identified by the first request on the freshly opened port; a failed
    // identification logged before it belongs to a port listed earlier.
    QCOMPARE(right.requestLines().size(), 1);
}

void TestSerialManager::autoConnectNoticesUnplug()
{
    EmulatorProcess board;
    QVERIFY(board.start());
    QTemporaryDir ports;
    const QString name = pluggedName(ports, board, "ttyBoard");
    QVERIFY(!name.isEmpty());
    qputenv("TAVRO_EXTRA_PORTS", name.toLocal8Bit());

    // Driven by the shared ticker, as the program does.
    QSignalSpy connected(link, &SerialManager::connected);
    QMetaObject::Connection tick
        = connect(TaskThread::shared(), &TaskThread::task, link, &SerialManager::autoConnect);
    QTRY_COMPARE_WITH_TIMEOUT(link->portName(), name, 5000);
    // The system's own ports come first and may be opened and given up.
    QCOMPARE(connected.last().first().toBool(), true);

    board.stop();
    QFile::remove(name);
    QTRY_VERIFY_WITH_TIMEOUT(link->portName().isEmpty(), 5000);
    QCOMPARE(connected.last().first().toBool(), false);
    disconnect(tick);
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

void TestSerialManager::searchReports()
{
    EmulatorProcess wrong, silent, broken, right;
    QVERIFY(wrong.start({ "--id-value", "7" }));
    QVERIFY(silent.start({ "--no-answer" }));
    QVERIFY(broken.start({ "--corrupt-checksum", "9" }));
    QVERIFY(right.start());
    const QStringList faulty { wrong.portPath(), silent.portPath(), broken.portPath() };
    qputenv("TAVRO_EXTRA_PORTS", faulty.join(',').toLocal8Bit());

    QSignalSpy states(link, &SerialManager::statusChanged);
    QSignalSpy reports(link, &SerialManager::searchFinished);
    // The system's own ports come first; ours are the last three tried.
    const auto ourTrials = [this] {
        const QVector<PortTrial> trials = link->lastSearch().trials;
        return trials.mid(qMax(0, trials.size() - 3));
    };
    // Identification has one attempt of 200 ms, which a busy machine may let
    // an emulator miss: a few passes, each from a fresh start, until every
    // board has answered as it does.
    for (int pass = 0; pass < 5; ++pass) {
        if (pass > 0)
            link->reconnect();
        states.clear();
        reports.clear();
        logLines.clear();
        link->autoConnect();
        const QVector<PortTrial> trials = ourTrials();
        if (trials.size() == 3 && trials[0].result == PortTrial::Result::WrongAnswer
            && trials[2].result == PortTrial::Result::BrokenAnswer)
            break;
    }
    QVERIFY(link->portName().isEmpty());
    QCOMPARE(reports.count(), 1);
    const BoardSearchReport report = link->lastSearch();
    QVERIFY(!report.found());
    QVERIFY(report.trials.size() >= 3);
    const QVector<PortTrial> ours = ourTrials();
    QCOMPARE(ours[0].port, wrong.portPath());
    QCOMPARE(ours[0].result, PortTrial::Result::WrongAnswer);
    QCOMPARE(ours[0].answeredId, 7);
    QCOMPARE(ours[1].port, silent.portPath());
    QCOMPARE(ours[1].result, PortTrial::Result::NoAnswer);
    QCOMPARE(ours[2].port, broken.portPath());
    QCOMPARE(ours[2].result, PortTrial::Result::BrokenAnswer);
    // Searching since the last reconnect().
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.last().first().value<LinkStatus>().state, LinkStatus::State::NoBoard);
    QCOMPARE(link->status().state, LinkStatus::State::NoBoard);

    // One line names every port with its reason and says how to search again.
    QCoreApplication::processEvents();
    const QStringList said = logLines.filter("no board found");
    QCOMPARE(said.size(), 1);
    for (const QString &part :
        { wrong.portPath() + ": wrong answer (identification 7)", silent.portPath() + ": no answer",
            broken.portPath() + ": broken answer", QString("Devices > Serial Port > \"Auto Connect\"") })
        QVERIFY2(said.first().contains(part), qPrintable(said.first()));

    // The failed ports are skipped, so the next passes have nothing new to say.
    states.clear();
    link->autoConnect();
    link->autoConnect();
    QCOMPARE(countLines("SerialManager: no board found"), 1);
    QCOMPARE(reports.count(), 1);
    QVERIFY(states.isEmpty());
    for (const QString &port : faulty)
        QVERIFY(link->lastSearch().skipped.contains(port));

    // The board turns up.
    qputenv("TAVRO_EXTRA_PORTS", (faulty + QStringList(right.portPath())).join(',').toLocal8Bit());
    link->autoConnect();
    QCOMPARE(link->portName(), right.portPath());
    QVERIFY(link->lastSearch().found());
    QCOMPARE(link->lastSearch().trials.last().port, right.portPath());
    QCOMPARE(link->lastSearch().boardId, 5);
    const LinkStatus connected = states.last().first().value<LinkStatus>();
    QCOMPARE(connected.state, LinkStatus::State::Connected);
    QCOMPARE(connected.port, right.portPath());
    QCOMPARE(connected.boardId, 5);
    QCOMPARE(states.first().first().value<LinkStatus>().state, LinkStatus::State::Searching);

    // Searching again: back to searching.
    link->reconnect();
    QCOMPARE(link->status().state, LinkStatus::State::Searching);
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

QTEST_GUILESS_MAIN(TestSerialManager)
#include "test_serialmanager.moc"
