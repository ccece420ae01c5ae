#include "registerprotocol.h"
#include "seriallinktest.h"
#include "sitesetting.h"
#include "taskthread.h"

#include <atomic>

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
    void searchDoesNotWaitForAnswers();
    void searchReports();

private:
    // One pass of the automatic search, waited for to its end.
    bool searchOnce()
    {
        QSignalSpy reports(link, &SerialManager::searchFinished);
        link->autoConnect();
        // A pass that tries no port has ended on return, whether it said so or not.
        return !link->isBusy() || reports.wait(30000);
    }
};

void TestBoardSearch::identification_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("answerMs"); // the site's [link] answerTimeoutMs; 0: not set
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("said"); // in the search report

    QTest::newRow("board answers 5") << QStringList {} << 0 << true << QString();
    QTest::newRow("wrong value") << QStringList { "--id-value", "7" } << 0 << false
                                 << "wrong answer (identification 7)";
    QTest::newRow("silent") << QStringList { "--no-answer" } << 50 << false
                            << "no answer within 50 ms (site setting [link] answerTimeoutMs)";
    QTest::newRow("corrupt answer") << QStringList { "--corrupt-checksum", "9" } << 0 << false
                                    << "broken answer";
    // Waiting out the false start (210 ms) would miss an answer time of 200 ms.
    QTest::newRow("stray start mark before the answer")
        << QStringList { "--noise", "BB" } << 200 << true << QString();
    QTest::newRow("stray start mark, slow line")
        << QStringList { "--noise", "00BB", "--baud", "9600" } << 200 << true << QString();
    // A board slow to answer (a loaded machine, a slow adapter) is given as
    // long for its identification as for any other answer.
    QTest::newRow("answer after 400 ms") << QStringList { "--reply-delay", "400" } << 0 << true << QString();
    QTest::newRow("answer within the site's answer time")
        << QStringList { "--reply-delay", "1500" } << 5000 << true << QString();
}

void TestBoardSearch::identification()
{
    QFETCH(QStringList, options);
    QFETCH(int, answerMs);
    QFETCH(bool, found);
    QFETCH(QString, said);

    const std::unique_ptr<SiteSetting> answerTime
        = answerMs > 0 ? std::make_unique<SiteSetting>("link/answerTimeoutMs", answerMs) : nullptr;
    EmulatorProcess board;
    QVERIFY(board.start(options));
    QSignalSpy connected(link, &SerialManager::connected);
    QVERIFY2(link->connectPort(board.portPath()) == found, qPrintable(link->lastSearch().failureText()));
    QCOMPARE(link->portName(), found ? board.portPath() : QString());
    QVERIFY2(!connected.isEmpty(), openFailure(link, board).constData());
    QCOMPARE(connected.last().first().toBool(), found);
    QCOMPARE(board.requestLines().size(), 1); // one attempt only
    const QString report = link->lastSearch().failureText();
    QVERIFY2(found || report.contains(board.portPath() + ": " + said), qPrintable(report));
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

    QVERIFY(searchOnce());
    QVERIFY(link->portName().isEmpty());
    QCOMPARE(wrong.requestLines().size(), 1);
    QVERIFY(searchOnce());
    QVERIFY(searchOnce());
    QCOMPARE(wrong.requestLines(50).size(), 1); // remembered as failed

    link->reconnect();
    QVERIFY(searchOnce());
    QCOMPARE(wrong.requestLines().size(), 2); // forgotten by reconnect

    // The failed port is skipped and the search goes on to the board.
    qputenv("TAVRO_EXTRA_PORTS", (wrong.portPath() + "," + right.portPath()).toLocal8Bit());
    QSignalSpy connected(link, &SerialManager::connected);
    QVERIFY(searchOnce());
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

void TestBoardSearch::searchDoesNotWaitForAnswers()
{
    EmulatorProcess silent, board;
    QVERIFY(silent.start({ "--no-answer" }));
    QVERIFY(board.start());
    qputenv("TAVRO_EXTRA_PORTS", silent.portPath().toLocal8Bit());
    QSignalSpy reports(link, &SerialManager::searchFinished);
    std::atomic<bool> requested { false };
    {
        QObject watch; // ends the watch with this scope
        connect(
            link, &SerialManager::writeData, &watch, [&requested] { requested = true; },
            Qt::DirectConnection);
        // An answer time far beyond the test's: only a search that leaves the
        // wait to the event loop gets past it.
        const SiteSetting answerTime("link/answerTimeoutMs", 60000);
        link->autoConnect();
        QVERIFY(link->isBusy()); // identifying the silent port
        QVERIFY(reports.isEmpty());
        QVERIFY(link->portName().isEmpty()); // no board there yet
        link->autoConnect(); // a tick while the pass runs changes nothing

        // The worker has asked for its request to be written, and the event
        // loop has not written it yet, when a port is chosen by hand: that
        // port goes before the pass, and the pass's request reaches only the
        // port it was meant for.
        QDeadlineTimer guard(30000);
        while (!requested && !guard.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(requested);
        QVERIFY(link->connectPort(board.portPath()));
        QCOMPARE(reports.count(), 1);
        QVERIFY(reports.last().first().value<BoardSearchReport>().found());
        QCOMPARE(countLines("SerialManager: no board found"), 0);
        // A register read answered by the board comes after any request that
        // reached it before.
        QVERIFY(link->exchange(registerReadRequest({ 0x10 }), 1, 3000).ok());
        QCOMPARE(board.requestLines().size(), 2);
    }

    // A pass left to its end tells how long the silent port was waited for.
    link->reconnect();
    reports.clear();
    const SiteSetting answerTime("link/answerTimeoutMs", 50);
    link->autoConnect();
    QVERIFY(reports.wait(30000));
    const PortTrial last = link->lastSearch().trials.last();
    QCOMPARE(last.port, silent.portPath());
    QCOMPARE(last.result, PortTrial::Result::NoAnswer);
    QCOMPARE(last.waitedMs, 50);
    QCOMPARE(countLines("SerialManager: no board found"), 1);
    const QString said = logLines.filter("no board found").first();
    QVERIFY2(
        said.contains(silent.portPath() + ": no answer within 50 ms (site setting [link] answerTimeoutMs)"),
        qPrintable(said));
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
    // The silent port costs the pass a whole answer time.
    const SiteSetting answerTime("link/answerTimeoutMs", 300);
    QVERIFY(searchOnce());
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
    QCOMPARE(ours[1].waitedMs, 300);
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
    for (const QString &part : { wrong.portPath() + ": wrong answer (identification 7)",
             silent.portPath() + ": no answer within 300 ms (site setting [link] answerTimeoutMs)",
             broken.portPath() + ": broken answer", QString("Devices > Serial Port > \"Auto Connect\"") })
        QVERIFY2(said.first().contains(part), qPrintable(said.first()));

    // The failed ports are skipped, so the next passes have nothing new to say.
    states.clear();
    QVERIFY(searchOnce());
    QVERIFY(searchOnce());
    QCOMPARE(countLines("SerialManager: no board found"), 1);
    QCOMPARE(reports.count(), 1);
    QVERIFY(states.isEmpty());
    for (const QString &port : faulty)
        QVERIFY(link->lastSearch().skipped.contains(port));

    // The board turns up.
    qputenv("TAVRO_EXTRA_PORTS", (faulty + QStringList(right.portPath())).join(',').toLocal8Bit());
    QVERIFY(searchOnce());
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
