#include "seriallinktest.h"
#include "taskthread.h"

namespace {

// A name for the board's port that goes away when the test unplugs it, while
// the emulator goes on.
QString pluggedName(const QTemporaryDir &dir, const EmulatorProcess &board, const QString &name)
{
    const QString path = dir.filePath(name);
    return QFile::link(board.portPath(), path) ? path : QString();
}

} // namespace

// Finding the board: identification on connecting, the list of ports, the
// automatic search and what it reports.
class TestBoardSearch : public SerialLinkTest
{
    Q_OBJECT
private slots:
    void identification_data();
    void identification();
    void freshPortIgnoresEarlierBytes();
    void extraPortNames();
    void autoConnectSkipsFailedPort();
    void autoConnectNoticesUnplug();
    void searchReports();
};

void TestBoardSearch::identification_data()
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

void TestBoardSearch::identification()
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

void TestBoardSearch::freshPortIgnoresEarlierBytes()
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

void TestBoardSearch::extraPortNames()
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

void TestBoardSearch::autoConnectSkipsFailedPort()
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

void TestBoardSearch::autoConnectNoticesUnplug()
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

void TestBoardSearch::searchReports()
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

QTEST_GUILESS_MAIN(TestBoardSearch)
#include "test_boardsearch.moc"
