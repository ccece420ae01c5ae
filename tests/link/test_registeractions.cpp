/*
 * Runs register read and write actions against emulated boards and compares each outcome with what
 * the board itself reports. Most cases start an emulator, open a link to its port, build an action
 * with options from quick(), and let outcomeOf() start it and wait for its one finished signal.
 * The data tables pass the emulator switches that provoke a fault, next to the outcome fields
 * expected from it. The request lines then show how many frames were sent and with how many items,
 * and the written registers show what arrived. initTestCase() has to come first, because it builds
 * the register database that the long read uses.
 */
#include "emulatorprocess.h"
#include "log.h"
#include "registeractions.h"
#include "serialmanager.h"

#include <QtTest>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

// Registers 0..count-1 with values of their own.
QMap<int, int> registerMap(int count)
{
    QMap<int, int> registers;
    // The factor 7 is odd, so registers 0 to 255 get 256 different values and a mixed-up address
    // shows as a wrong value. From 256 on they repeat: register 256 gets 3, as register 0 does.
    for (int i = 0; i < count; ++i)
        registers.insert(i, (i * 7 + 3) & 0xFF);
    return registers;
}

// Two attempts let a case see exactly one repeat of a failing frame. With verify set, the write is
// followed by a read of the registers the board took. Cases that need another wait or addressing
// change the returned copy.
RegisterAction::Options quick(bool verify)
{
    RegisterAction::Options options;
    options.attempts = 2;
    options.timeoutMs = 3000;
    options.verify = verify;
    return options;
}

// The outcome, after waiting for the one finished signal.
RegisterOutcome outcomeOf(RegisterAction &action)
{
    // The spy is attached before start(), so the signal cannot slip by. wait() counts only signals
    // that come while it runs, so this relies on finished being sent from the event loop, which
    // notConnected() checks. A missing or a second signal gives a default-constructed outcome.
    QSignalSpy finished(&action, &RegisterAction::finished);
    action.start();
    if (!finished.wait(20000) || finished.count() != 1)
        return {};
    return finished.first().first().value<RegisterOutcome>();
}

} // namespace

// Each case makes its own SerialManager instead of using the shared instance, so nothing carries
// over from one case to the next.
class TestRegisterActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void writeWithReadBack_data();
    void writeWithReadBack();
    void setAnswers_data();
    void setAnswers();
    void readBackByLowByte();
    void linkFailures_data();
    void linkFailures();
    void notConnected();
    void readMoreThanAFrame();
    void writeMoreThanAFrame();
    void actionsSideBySide();

private:
    // Holds the database file for the whole run and removes it when the test object goes.
    QTemporaryDir dir;
    QString boardDb;
};

void TestRegisterActions::initTestCase()
{
    QVERIFY2(QFileInfo::exists(EmulatorProcess::executablePath()), "build the tavro-emulator target");
    setLogSink([](const QString &) {});

    // A board holding 400 registers whose values follow their addresses.
    boardDb = dir.filePath("board.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(boardDb);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE registerTable (cid INTEGER, id INTEGER, rid INTEGER, value INTEGER, "
                       "name TEXT)"));
        // One transaction for all 400 rows; otherwise SQLite would commit every insert by itself,
        // which is much slower.
        QVERIFY(db.transaction());
        for (int rid = 0; rid < 400; ++rid)
            QVERIFY(q.exec(QString("INSERT INTO registerTable VALUES (10, %1, %1, %2, '')")
                               .arg(rid)
                               .arg((rid * 3 + 1) & 0xFF)));
        QVERIFY(db.commit());
    }
    // The connection may be removed only after the query and the database handle are gone, which
    // is why both live in the inner scope. Qt warns about a connection still in use otherwise.
    QSqlDatabase::removeDatabase("fixture");
}

void TestRegisterActions::writeWithReadBack_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("rejected");
    // Each mismatch holds the address, the value written and the value read back, in that order.
    QTest::addColumn<QVector<RegisterMismatch>>("mismatches");

    QTest::newRow("every register as written")
        << QStringList {} << QList<int> {} << QVector<RegisterMismatch> {};
    QTest::newRow("board rejects registers") << QStringList { "--fail-register", "0x05", "--fail-register",
        "0x31" } << QList<int> { 0x05, 0x31 } << QVector<RegisterMismatch> {};
    // Register 7 is written 0x34 and reads 0x99.
    QTest::newRow("register reads back differently") << QStringList { "--readback-differ",
        "0x07=0x99" } << QList<int> {} << QVector<RegisterMismatch> { { 0x07, 0x34, 0x99 } };
}

void TestRegisterActions::writeWithReadBack()
{
    QFETCH(QStringList, options);
    QFETCH(QList<int>, rejected);
    QFETCH(QVector<RegisterMismatch>, mismatches);

    EmulatorProcess board;
    QVERIFY(board.start(options));
    // Declared after the board and before the action, so destruction runs the other way: the
    // action goes first, then the link it points to, then the emulator behind the port.
    SerialManager link;
    // openPort() sends no identification request, so the first request line of the board is
    // already the action's write frame and the counts below need no correction.
    QVERIFY(link.openPort(board.portPath()));

    const QMap<int, int> registers = registerMap(60);
    RegisterWriteAction write(&link, registers, quick(true));
    QSignalSpy progress(&write, &RegisterAction::progress);
    const RegisterOutcome outcome = outcomeOf(write);

    const bool clean = rejected.isEmpty() && mismatches.isEmpty();
    QCOMPARE(outcome.success, clean);
    QCOMPARE(outcome.verified, clean);
    QCOMPARE(outcome.requested, 60);
    // A rejected register does not count as done, but one that reads back differently does: the
    // board took it. With 0x05 and 0x31 rejected 58 are done; with register 7 differing all 60
    // are, and only success and verified turn false.
    QCOMPARE(outcome.done, 60 - rejected.size());
    QCOMPARE(outcome.rejected, rejected);
    QCOMPARE(outcome.mismatches, mismatches);
    QVERIFY(outcome.missing.isEmpty());
    QVERIFY(outcome.unexpectedCodes.isEmpty());
    QCOMPARE(outcome.frames, 2);
    QCOMPARE(outcome.unanswered, 0);
    // The registers the board took are read back in one frame.
    const QStringList requests = board.requestLines();
    QCOMPARE(requests.size(), 2);
    // The reply is "ok" even in the row with rejected registers: a rejection concerns single
    // items, and the frame as a whole is still answered.
    QVERIFY2(requests[0].contains("TYPE 2 ITEMS 60 REPLY ok"), qPrintable(requests[0]));
    QVERIFY2(requests[1].contains(QString("TYPE 1 ITEMS %1 REPLY ok").arg(60 - rejected.size())),
        qPrintable(requests[1]));
    QCOMPARE(outcome.values.size(), 60 - rejected.size());
    // One report for the write frame and one for the read-back. The last one reaches its total
    // even when registers were rejected, so a progress bar does not stop short.
    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress.last().at(0).toInt(), progress.last().at(1).toInt());
    QVERIFY(outcome.elapsedMs >= 0);
}

// "Set": low-byte codes, no read-back; the board's answer must carry every
// item and nothing else.
void TestRegisterActions::setAnswers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("rejected");
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<QList<int>>("unexpected");

    QTest::newRow("every item done") << QStringList {} << QList<int> {} << QList<int> {} << QList<int> {};
    QTest::newRow("rejected item") << QStringList { "--fail-register", "3" } << QList<int> { 3 }
                                   << QList<int> {} << QList<int> {};
    // Items go out in the map's ascending key order, 1, 2, 3, 0x12, 0x113, so dropping the last
    // two loses 0x12 and 0x113. They are reported under the caller's addresses, not as the low
    // byte 0x13 that was sent.
    QTest::newRow("item missing") << QStringList { "--drop-last", "2" } << QList<int> {}
                                  << QList<int> { 0x12, 0x113 } << QList<int> {};
    // One wrong code gives two findings: register 3 has no answer, and 0x9003 answers nothing that
    // was asked. Four registers still count as done.
    QTest::newRow("wrong code") << QStringList { "--wrong-code", "3" } << QList<int> {} << QList<int> { 3 }
                                << QList<int> { 0x9003 };
    // Today's fault: an answer without items is no success.
    QTest::newRow("empty answer") << QStringList { "--drop-last", "100" } << QList<int> {}
                                  << QList<int> { 1, 2, 3, 0x12, 0x113 } << QList<int> {};
}

void TestRegisterActions::setAnswers()
{
    QFETCH(QStringList, options);
    QFETCH(QList<int>, rejected);
    QFETCH(QList<int>, missing);
    QFETCH(QList<int>, unexpected);

    EmulatorProcess board;
    QVERIFY(board.start(options));
    SerialManager link;
    QVERIFY(link.openPort(board.portPath()));

    RegisterAction::Options set = quick(false);
    set.addressing = RegisterAddressing::LowByte;
    // 0x113 goes out as register 0x13 with the value's low byte.
    RegisterWriteAction write(
        &link, { { 1, 0x11 }, { 2, 0x22 }, { 3, 0x33 }, { 0x12, 0x44 }, { 0x113, 0x1255 } }, set);
    const RegisterOutcome outcome = outcomeOf(write);

    QCOMPARE(outcome.success, rejected.isEmpty() && missing.isEmpty() && unexpected.isEmpty());
    QCOMPARE(outcome.rejected, rejected);
    QCOMPARE(outcome.missing, missing);
    QCOMPARE(outcome.unexpectedCodes, unexpected);
    QCOMPARE(outcome.done, 5 - rejected.size() - missing.size());
    // Success here rests on the board's answer alone. Without a read-back, verified stays false
    // even when every item was confirmed.
    QVERIFY(!outcome.verified);
    QCOMPARE(board.requestLines().size(), 1); // the write frame only
    // Missing describes the answer, not the board: in the rows that drop items from the answer,
    // 0x13 has still been written with 0x55. The default of -1 tells a register that was never
    // written from one holding 0.
    QCOMPARE(board.writtenRegisters().value(0x13, -1), rejected.contains(0x113) ? -1 : 0x55);
}

// Registers that share a low byte are one register on the board: the value
// written last is the one read back.
void TestRegisterActions::readBackByLowByte()
{
    EmulatorProcess board;
    QVERIFY(board.start());
    SerialManager link;
    QVERIFY(link.openPort(board.portPath()));

    RegisterAction::Options set = quick(true);
    set.addressing = RegisterAddressing::LowByte;
    // The map sorts these as 0x12, 0x13, 0x112. The last one overwrites 0x12 on the board, so 0x77
    // stands, it is reported under 0x112, and the read-back asks for two items instead of three.
    RegisterWriteAction write(&link, { { 0x12, 0x44 }, { 0x112, 0x77 }, { 0x13, 0x01 } }, set);
    const RegisterOutcome outcome = outcomeOf(write);
    QVERIFY2(outcome.success, qPrintable(outcome.summary()));
    QVERIFY(outcome.verified);
    QCOMPARE(outcome.values, (QMap<int, int> { { 0x13, 0x01 }, { 0x112, 0x77 } }));
    QVERIFY(board.requestLines().last().contains("TYPE 1 ITEMS 2 REPLY ok"));
}

void TestRegisterActions::linkFailures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("timeouts");
    QTest::addColumn<int>("broken");
    QTest::addColumn<bool>("portLost");

    // Short waits where nothing comes; long ones where answers must not be
    // missed on a busy machine.
    QTest::newRow("no answer") << QStringList { "--no-answer" } << 150 << 2 << 0 << 2 << 0 << false;
    QTest::newRow("broken answers") << QStringList { "--corrupt-checksum", "9" } << 3000 << 2 << 0 << 0 << 2
                                    << false;
    // The first frame goes through; the board disappears on the second.
    QTest::newRow("port lost") << QStringList { "--exit-on-request", "2" } << 3000 << 1 << kRegistersPerFrame
                               << 0 << 0 << true;
}

void TestRegisterActions::linkFailures()
{
    QFETCH(QStringList, options);
    QFETCH(int, timeoutMs);
    QFETCH(int, requests);
    QFETCH(int, done);
    QFETCH(int, timeouts);
    QFETCH(int, broken);
    QFETCH(bool, portLost);

    EmulatorProcess board;
    QVERIFY(board.start(options));
    SerialManager link;
    QVERIFY(link.openPort(board.portPath()));

    RegisterAction::Options settings = quick(true);
    settings.timeoutMs = timeoutMs;
    // 400 registers need two write frames, 340 and 60. That leaves a second frame for the board to
    // disappear on, and in the other rows shows that the action stops at the first frame that
    // fails.
    RegisterWriteAction write(&link, registerMap(400), settings);
    const RegisterOutcome outcome = outcomeOf(write);

    QVERIFY(!outcome.success);
    QCOMPARE(outcome.done, done);
    QCOMPARE(outcome.timeouts, timeouts);
    QCOMPARE(outcome.brokenAnswers, broken);
    QCOMPARE(outcome.portLost, portLost);
    // A frame counts as unanswered when its attempts are used up, here two timeouts or two broken
    // answers for one frame. Losing the port is reported by portLost instead.
    QCOMPARE(outcome.unanswered, portLost ? 0 : 1);
    QCOMPARE(outcome.attempts, 2);
    QVERIFY(!outcome.verified);
    // Nothing more is sent after the frame that failed (the board that left
    // reports no request line for it). The board's lines may trail the
    // outcome on a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(board.requestLines(0).size(), requests, 10000);
    QVERIFY(!outcome.summary().isEmpty());
}

void TestRegisterActions::notConnected()
{
    SerialManager link;
    RegisterReadAction read(&link, { 1, 2 }, quick(false));
    QSignalSpy finished(&read, &RegisterAction::finished);
    read.start();
    // A caller may therefore connect to finished after start() and still get the signal, even when
    // the action fails for want of a port.
    QCOMPARE(finished.count(), 0); // always from the event loop
    QVERIFY(finished.wait(5000));
    const RegisterOutcome outcome = finished.first().first().value<RegisterOutcome>();
    QVERIFY(!outcome.success);
    QVERIFY(outcome.notConnected);
    QCOMPARE(outcome.done, 0);
    QVERIFY(!read.isRunning());
}

void TestRegisterActions::readMoreThanAFrame()
{
    EmulatorProcess board;
    QVERIFY(board.start({ "--db", boardDb, "--cid", "10" }));
    SerialManager link;
    QVERIFY(link.openPort(board.portPath()));

    QList<int> addresses;
    // Asked for in descending order, so the values must be matched by address and not by position.
    // Register 399, the first one requested, holds (399 * 3 + 1) & 0xFF = 174.
    for (int rid = 399; rid >= 0; --rid)
        addresses << rid;
    RegisterReadAction read(&link, addresses, quick(false));
    QSignalSpy progress(&read, &RegisterAction::progress);
    const RegisterOutcome outcome = outcomeOf(read);

    QVERIFY2(outcome.success, qPrintable(outcome.summary()));
    QVERIFY(!outcome.write);
    QCOMPARE(outcome.done, 400);
    QCOMPARE(outcome.values.size(), 400);
    for (int rid = 0; rid < 400; ++rid)
        QCOMPARE(outcome.values.value(rid, -1), (rid * 3 + 1) & 0xFF);
    const QStringList requests = board.requestLines();
    QCOMPARE(requests.size(), 2);
    QVERIFY(requests[0].contains("TYPE 1 ITEMS 340 REPLY ok"));
    QVERIFY(requests[1].contains("TYPE 1 ITEMS 60 REPLY ok"));
    QCOMPARE(progress.count(), 2);
    // Progress counts registers across frames: 340 after the first, 340 + 60 = 400 after the
    // second.
    QCOMPARE(progress.first().at(0).toInt(), 340);
    QCOMPARE(progress.last().at(0).toInt(), 400);
}

void TestRegisterActions::writeMoreThanAFrame()
{
    EmulatorProcess board;
    QVERIFY(board.start());
    SerialManager link;
    QVERIFY(link.openPort(board.portPath()));

    const QMap<int, int> registers = registerMap(700);
    RegisterWriteAction write(&link, registers, quick(true));
    // run() returns the outcome directly, so this case covers the blocking way of using an action
    // and needs no signal.
    const RegisterOutcome outcome = write.run();

    QVERIFY2(outcome.success, qPrintable(outcome.summary()));
    QVERIFY(outcome.verified);
    // Three frames to write 700 registers (340, 340 and 20) and three to read them back.
    QCOMPARE(outcome.frames, 6);
    // Comparing the whole map also shows that the default addressing keeps the full address;
    // low-byte codes would leave no more than 256 registers on the board.
    QCOMPARE(board.writtenRegisters(), registers);
}

void TestRegisterActions::actionsSideBySide()
{
    // One process, several boards, each with a link and a write action of its
    // own, all started before any has finished.
    constexpr int kBoards = 4;
    EmulatorProcess boards[kBoards];
    // The order of these declarations matters: the spies are destroyed first, then the actions,
    // the links and finally the boards, so no action outlives the link it was given.
    std::vector<std::unique_ptr<SerialManager>> links;
    std::vector<std::unique_ptr<RegisterWriteAction>> writes;
    std::vector<std::unique_ptr<QSignalSpy>> finished;
    for (int i = 0; i < kBoards; ++i) {
        QVERIFY(boards[i].start({ "--baud", "115200" }));
        links.emplace_back(new SerialManager);
        QVERIFY(links[i]->openPort(boards[i].portPath()));
        QMap<int, int> registers = registerMap(60);
        // Register 0x80 lies outside 0 to 59 and holds the board's index, so a frame that went to
        // the wrong board would show. It makes 61 registers in all.
        registers.insert(0x80, i);
        writes.emplace_back(new RegisterWriteAction(links[i].get(), registers, quick(true)));
        finished.emplace_back(new QSignalSpy(writes[i].get(), &RegisterAction::finished));
    }
    for (auto &write : writes)
        write->start();
    for (int i = 0; i < kBoards; ++i) {
        // Waiting for one board runs the event loop for all of them, so a later action may have
        // finished already. Its count is checked first, since wait() would then run out without a
        // new signal.
        QVERIFY(finished[i]->count() == 1 || finished[i]->wait(10000));
        const RegisterOutcome outcome = finished[i]->first().first().value<RegisterOutcome>();
        QVERIFY2(outcome.success, qPrintable(outcome.summary()));
        QCOMPARE(boards[i].writtenRegisters().value(0x80, -1), i);
        QCOMPARE(boards[i].writtenRegisters().size(), 61);
    }
}

QTEST_GUILESS_MAIN(TestRegisterActions)
#include "test_registeractions.moc"
