/*
 * Checks the two texts SetOutcomeText makes from a RegisterOutcome: a one-line status and a longer
 * details text, which is empty on success. The outcomes are plain values filled in by hand, so no
 * board or port takes part. written() gives a successful outcome, and failed() turns one into a
 * failure and lets a lambda set the fault's own fields. The data rows pair outcomes with the exact
 * wording expected, so rewording a message means changing its row too.
 */
#include "registeractions.h"
#include "setoutcome.h"

#include <QtTest>

namespace {

// Only 0x05 has a name, so one list can show both forms: "0x05 PKT_CFG" and a bare "0x20".
QString nameOf(int address)
{
    return address == 0x05 ? QStringLiteral("PKT_CFG") : QString();
}

RegisterOutcome written(int registers, qint64 ms, bool verified)
{
    RegisterOutcome o;
    o.write = true;
    o.success = true;
    o.requested = o.done = registers;
    o.verified = verified;
    o.elapsedMs = ms;
    o.frames = verified ? 2 : 1;
    return o;
}

// The fault runs last and can override every default. A row that leaves the counts alone keeps 60
// registers requested and done.
RegisterOutcome failed(const std::function<void(RegisterOutcome &)> &fault)
{
    RegisterOutcome o = written(60, 40, false);
    o.success = false;
    fault(o);
    return o;
}

} // namespace

class TestSetOutcome : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<RegisterOutcome>("outcome");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("details");

        // 70 ms reads as 0.07 s; the 4 ms of the next row rounds down to 0.00 s.
        QTest::newRow("verified") << written(60, 70, true)
                                  << "Set: 60 registers written and verified in 0.07 s" << QString();
        QTest::newRow("not read back")
            << written(1, 4, false) << "Set: 1 register written in 0.00 s (not read back)" << QString();
        QTest::newRow("no board")
            << failed([](RegisterOutcome &o) {
                   o.notConnected = true;
                   o.done = 0;
               })
            << "Set failed: no board connected"
            << "No board is connected, or another exchange with it was under way: nothing "
               "was sent.";
        // A second frame got no answer after the first was taken.
        QTest::newRow("stopped answering")
            << failed([](RegisterOutcome &o) {
                   o.requested = 400;
                   o.done = 340;
                   o.frames = 1;
                   o.attempts = 3;
                   o.unanswered = 1;
                   o.timeouts = 3;
               })
            << "Set failed: no answer from the board after 3 attempts"
            << "The board did not answer after 3 attempts. 340 of 400 registers "
               "had been written before. Check that the board is powered and "
               "connected, then set again.";
        QTest::newRow("rejected and read back differently")
            << failed([](RegisterOutcome &o) {
                   // Three faults at once: the status line names only the rejection, while the
                   // details give each fault its own paragraph.
                   o.rejected = { 0x05, 0x20 };
                   // The order is address, value written, value read back.
                   o.mismatches = { { 0x05, 0x12, 0x34 } };
                   o.unexpectedCodes = { 0x9005 };
               })
            << "Set failed: the board rejected 2 registers"
            << "The board rejected these registers:\n  0x05 PKT_CFG\n  0x20\n\n"
               "These registers read back differently than written:\n  0x05 PKT_CFG: wrote 0x12, read "
               "0x34\n\n"
               "The board answered items that were not asked for (codes 0x9005).";
        QTest::newRow("port lost")
            << failed([](RegisterOutcome &o) { o.portLost = true; })
            << "Set failed: the board was lost during the exchange"
            << "The serial port went away during the exchange: the board was unplugged "
               "or its adapter failed.";
    }

    void texts()
    {
        QFETCH(RegisterOutcome, outcome);
        QFETCH(QString, status);
        QFETCH(QString, details);
        QCOMPARE(SetOutcomeText::statusLine(outcome), status);
        QCOMPARE(SetOutcomeText::details(outcome, nameOf), details);
    }

    // A board that refuses everything still gives a box that fits.
    void longListsAreCounted()
    {
        RegisterOutcome o = failed([](RegisterOutcome &o) {
            for (int address = 0; address < 60; ++address)
                o.missing << address;
        });
        const QStringList lines = SetOutcomeText::details(o, nameOf).split(QLatin1Char('\n'));
        // One heading, the listed registers and one closing count. With 60 missing and "48 more",
        // 12 are listed, which makes 14 lines.
        QCOMPARE(lines.size(), 1 + SetOutcomeText::kListedRegisters + 1);
        QCOMPARE(lines.at(6), QStringLiteral("  0x05 PKT_CFG"));
        QCOMPARE(lines.last(), QStringLiteral("  and 48 more"));
        QCOMPARE(SetOutcomeText::registerText(0x105, QString()), QStringLiteral("0x105"));
    }
};

QTEST_APPLESS_MAIN(TestSetOutcome)
#include "test_setoutcome.moc"
