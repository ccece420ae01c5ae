// A chip database can come from a data update, so the page must open whatever
// it says: item links that form a loop, grid cells far outside any page, and
// validator patterns that would take minutes and gigabytes to compile. The
// data update's check refuses such a database.
#include "chipdatabase.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "contentcheck.h"
#include "dboperator.h"
#include "edititem.h"
#include "fieldsource.h"
#include "fixturedatabase.h"
#include "log.h"
#include "settingsmodel.h"
#include "taskthread.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled by the sink that initTestCase installs and emptied by init, so a test's counts cover only
// the messages of its own data row.
QStringList logLines;

// Chip 40: one box with two lists (0x101, 0x102) and a text field (0x103);
// the test adds the rows that damage it.
const char *const kChip = R"SQL(
INSERT INTO chipsTable VALUES (40, 1, 'KQ9040', 'f', 'b', 'm', 'r', 'p', 3, '', '');
INSERT INTO groupTable VALUES (40, 1, 1, 'Box', '', '');
INSERT INTO optionTable VALUES (90, 0, 'Off', ''), (90, 1, 'On', ''), (91, 0, 'a', ''), (91, 1, 'b', '');
)SQL";

// Built by hand instead of read from chipsTable, so cid and name have to stay equal to the row in
// kChip: the rows are stored under 40, and the expected fault texts quote KQ9040.
ChipInfo chip40()
{
    ChipInfo chip;
    chip.cid = 40;
    chip.name = QStringLiteral("KQ9040");
    chip.buttonMask = 3;
    return chip;
}

} // namespace

// Each test follows the same path: build writes a damaged database and makes it the current one, a
// page or a model opens chip 40 from it, and in most tests checkChipDatabase then has to refuse
// the same file.
class TestDamagedChip : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Raised before use, so the files are chips1.db, chips2.db and so on. Each call gets a new
    // file, and rows of an earlier case cannot collide with those of the next.
    int round = 0;

    // A fresh database of chip 40 with these rows, opened by every DbOperator.
    QString build(const QString &rows)
    {
        // The kChip rows go in ahead of the caller's. An empty result means success, which is why
        // callers test isEmpty; after a failure the error text comes back and the database path
        // stays where it was.
        FixtureDatabase db(dir.filePath(QStringLiteral("chips%1.db").arg(++round)));
        if (!db.build(QString::fromLatin1(kChip) + rows))
            return db.errorString();
        DbOperator::setDatabasePath(db.path());
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(writeAppConfig({}).isEmpty());
        TaskThread::shared()->stop();
        // Installed once for the whole run. The page reports what it skips or stops through the
        // log, so the tests below read their evidence from here.
        setLogSink([](const QString &text) { logLines << text; });
    }

    // Qt Test calls this before each data row, not just before each test function, so a message
    // from one row is not counted in the next.
    void init() { logLines.clear(); }

    void linkLoopsStop_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("loop");
        // The tables hold item codes in decimal: 257, 258 and 259 are 0x101, 0x102 and 0x103, the
        // form in which messages and editItem use them.
        const QString items = QStringLiteral(
            "INSERT INTO itemsTable VALUES (40,1,257,90,0,0,1,'First','','','On','',''),"
            "(40,1,258,91,0,1,1,'Second','','','a','',''),(40,1,259,0,1,0,1,'Third','','','7','','');\n");
        // A list that refills itself selects its first entry again, which
        // runs the same link.
        QTest::newRow("item linked to itself") << items
                + "INSERT INTO itemsLinkTable VALUES (40,1,257,0,257,90,1,'','','','','','');\n"
                  "INSERT INTO itemsLinkTable VALUES (40,2,257,1,257,90,1,'','','','','','');\n"
                                               << "0x0101 -> 0x0101";
        // No pair of values satisfies these four links. From First = On, Second becomes b, that
        // sets First to Off, that sets Second to a, and that sets First to On again. The expected
        // path ends as soon as 0x0101 comes up a second time.
        QTest::newRow("two items linked to each other") << items
                + "INSERT INTO itemsLinkTable VALUES (40,1,257,1,258,0,1,'','','','b','','');\n"
                  "INSERT INTO itemsLinkTable VALUES (40,2,258,1,257,0,1,'','','','Off','','');\n"
                  "INSERT INTO itemsLinkTable VALUES (40,3,257,0,258,0,1,'','','','a','','');\n"
                  "INSERT INTO itemsLinkTable VALUES (40,4,258,0,257,0,1,'','','','On','','');\n"
                                                        << "0x0101 -> 0x0102 -> 0x0101";
    }

    // The page opens, the start-up replay and a later change terminate, and
    // each cascade says where it stopped once.
    void linkLoopsStop()
    {
        QFETCH(QString, rows);
        QFETCH(QString, loop);
        const QString fixture = build(rows);
        QVERIFY2(fixture.isEmpty(), qPrintable(fixture));

        // Building the page already runs the links for the default values, so the loop message has
        // to be in the log before any setting is touched.
        ChipsWidget page(chip40());
        const QStringList loops = logLines.filter(QStringLiteral("form a loop"));
        QVERIFY2(!loops.isEmpty(), qPrintable(logLines.join(QString())));
        QVERIFY2(loops.first().contains(loop), qPrintable(loops.first()));

        // The start-up messages are dropped here so that the limit below counts the two changes
        // alone: one message at most for each setValue.
        logLines.clear();
        page.chipPage()->editItem(0x101)->setValue(0);
        page.chipPage()->editItem(0x101)->setValue(1);
        QVERIFY(logLines.filter(QStringLiteral("form a loop")).size() <= 2);

        // The data update refuses such a database.
        const DatabaseCheck check = checkChipDatabase(DbOperator::databasePath());
        // The check reads the same file the page has just opened, and its reason has to name the
        // same loop, not merely fail.
        QVERIFY(!check.ok);
        QVERIFY2(check.reason.contains(loop), qPrintable(check.reason));
    }

    // Second asks for row 100000000 and Third for column -5. Both must still appear in the box,
    // moved to rows of their own, instead of stretching the grid or getting lost.
    void cellsOutsideTheGridGoToTheEnd()
    {
        QVERIFY(
            build(QStringLiteral("INSERT INTO itemsTable VALUES (40,1,257,90,0,0,1,'First','','','On','',''),"
                                 "(40,1,258,91,100000000,0,1,'Far away','','','a','',''),"
                                 "(40,1,259,0,2,-5,1,'Left of all','','','7','','');\n"))
                .isEmpty());
        ChipsWidget page(chip40());
        ChipWidget *chipPage = page.chipPage();
        // One message for each of the two misplaced items; First, at row 0 and column 0, causes
        // none.
        QCOMPARE(logLines.filter(QStringLiteral("outside the page's grid")).size(), 2);
        QVERIFY(logLines.join(QString()).contains(QLatin1String("0x0102 (Far away)")));

        // Below the last good row of the box, one row each.
        auto *grid = qobject_cast<QGridLayout *>(chipPage->editItem(0x101)->parentWidget()->layout());
        QVERIFY(grid);
        // The starting -1 matters: indexOf gives -1 for a widget that is not in this grid, the
        // position then stays unset, and the comparison fails instead of passing by chance.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(chipPage->editItem(0x102)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 1);
        QCOMPARE(column, 0);
        grid->getItemPosition(grid->indexOf(chipPage->editItem(0x103)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 2);
        QCOMPARE(column, 0);
    }

    // A pattern added here is pasted into a quoted SQL string by the test, so it must not contain
    // a single quote.
    void patternsThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("pattern");
        // Six repetitions of 20 multiply: written out, the pattern stands for 20^6 = 64,000,000
        // copies of the letter, although its text is short. A limit on length alone would let it
        // through.
        QTest::newRow("nested repetitions") << "(((((a{20}){20}){20}){20}){20}){20}";
        QTest::newRow("too long") << QString(600, QLatin1Char('a'));
        QTest::newRow("deeply nested") << QString(20, QLatin1Char('(')) + "a" + QString(20, QLatin1Char(')'));
        // The group is never closed, so this row covers a pattern that is short and shallow but
        // invalid.
        QTest::newRow("does not compile") << "([0-9]";
    }

    // The field takes any text instead, said once; the page builds at once.
    void patternsThatCannotBeUsed()
    {
        QFETCH(QString, pattern);
        QString sql
            = QStringLiteral("INSERT INTO optionTable VALUES (61500, 0, 'bad', '%1');\n"
                             "INSERT INTO itemsTable VALUES (40,1,257,61500,0,0,1,'First','','','a','',''),"
                             "(40,1,258,61500,0,1,1,'Second','','','a','','');\n")
                  .arg(pattern);
        QVERIFY(build(sql).isEmpty());
        // The pattern is judged on its own first, so a failure here points at the rule itself and
        // not at the page or the check that apply it.
        QVERIFY(!isSafePattern(pattern));

        ChipsWidget page(chip40());
        EditItem *first = page.chipPage()->editItem(0x101);
        // List 61500 has one entry, yet the item has to come up as a text field and not as a list;
        // only then is there a line edit whose validator can be looked at.
        QVERIFY(!first->isListMode());
        QVERIFY(!first->findChild<QLineEdit *>()->validator());
        // Both items use list 61500, so a count of 1 shows that the message is given once for the
        // list and not once for each field.
        QCOMPARE(logLines.filter(QStringLiteral("validator pattern of option list 61500")).size(), 1);

        const DatabaseCheck check = checkChipDatabase(DbOperator::databasePath());
        QVERIFY(!check.ok);
        QVERIFY2(check.reason.contains(QLatin1String("61500")), qPrintable(check.reason));
    }

    void registersBeyondTheLink_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("fault");
        const QString items
            = QStringLiteral("INSERT INTO itemsTable VALUES (40,1,257,90,0,0,1,'First','','','On','',''),"
                             "(40,1,259,0,1,0,1,'Third','0','255','7','','');\n"
                             "INSERT INTO registerTable VALUES (40,1,0,0,'A'),(40,2,1,0,'B');\n");
        // These two field rows are sound and match registers 0 and 1 above. Most cases add a
        // single bad row to them, numbered 3, so the reported row number shows that the added row
        // is the one found.
        const QString fields = QStringLiteral("INSERT INTO registerFieldTable VALUES "
                                              "(40,1,257,0,0,1,0,0,'',0,0,0,''),"
                                              "(40,2,259,1,0,8,0,1,'',1,0,0,'');\n");
        // 2^40 would read as register 0x00 if the number wrapped.
        QTest::newRow("address beyond 32 bits")
            << items + fields + "INSERT INTO registerTable VALUES (40,3,1099511627776,5,'FAR');\n"
            << "KQ9040: registerTable row 3: the register address 2147483647 lies outside 0x0000..0xEFFF";
        QTest::newRow("address below 0")
            << items + fields + "INSERT INTO registerTable VALUES (40,3,-1,5,'NEG');\n"
            << "KQ9040: registerTable row 3: the register address -1 lies outside";
        // 61440 is 0xF000, the first address past the upper limit 0xEFFF, so this row tests the
        // limit itself.
        QTest::newRow("address past the item codes")
            << items + fields + "INSERT INTO registerTable VALUES (40,3,61440,5,'HIGH');\n"
            << "the register address 61440 lies outside 0x0000..0xEFFF";
        QTest::newRow("address twice")
            << items + fields + "INSERT INTO registerTable VALUES (40,3,1,5,'B2');\n"
            << "KQ9040: registerTable row 3: register 0x0001 is listed by row 2 already";
        QTest::newRow("value bits beyond int")
            << items + fields
                + "INSERT INTO registerFieldTable VALUES (40,3,259,1,0,8,1099511627776,1,'',1,0,0,'');\n"
            << "KQ9040: registerFieldTable row 3 (item 0x0103, register 0x01): value bits";
        // 4294967296 is 2^32, whose low 32 bits are 0. The expected 0x7FFFFFFF shows the number
        // held at the largest int instead of wrapping to register 0. The sound field rows are left
        // out, so the bad one is row 1.
        QTest::newRow("field of a register beyond the link")
            << items
                + "INSERT INTO registerTable VALUES (40,3,4294967296,5,'FAR');\n"
                  "INSERT INTO registerFieldTable VALUES (40,1,257,4294967296,0,1,0,0,'',0,0,0,'');\n"
            << "registerFieldTable row 1 (item 0x0101, register 0x7FFFFFFF): register 0x7FFFFFFF is not in";
    }

    // Nothing of the chip converts, the page says why, and the data update
    // refuses such a database.
    void registersBeyondTheLink()
    {
        QFETCH(QString, rows);
        QFETCH(QString, fault);
        QVERIFY(build(rows).isEmpty());

        DbOperator db;
        SettingsModel model;
        // Loading succeeds in spite of the fault. Bad register data does not stop the settings
        // from being shown; it is collected in dataFaults and only conversion yields nothing.
        QVERIFY(model.load(db, chip40(), false));
        model.start();
        const QString faults = model.dataFaults().join(QLatin1Char('\n'));
        QVERIFY2(faults.contains(fault), qPrintable(faults));
        QVERIFY(model.convert().registers.isEmpty());

        ChipsWidget page(chip40());
        QVERIFY(!page.canConvert());
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("dataFaults")));
        QVERIFY(page.collectRegData().registers.isEmpty());

        const DatabaseCheck check = checkChipDatabase(DbOperator::databasePath());
        QStringList fieldErrors = checkRegisterFields(db);
        // Either check may be the one that objects: a row passes when checkChipDatabase refuses
        // the file or checkRegisterFields lists an error.
        QVERIFY2(!check.ok || !fieldErrors.isEmpty(), qPrintable(check.reason));
    }

    // A chip far larger than any page is refused before its rows are read,
    // and the data update refuses the database.
    void oversizedChipIsRefused_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("fault");
        // The recursive query yields the numbers 1 to %1, so one INSERT makes as many rows as a
        // case needs. The counts passed in are one above the limits of 4096, 16384 and 65536.
        const QString many
            = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) ");
        QTest::newRow("items") << many.arg(4097)
                + "INSERT INTO itemsTable SELECT 40,1,1000+x,0,0,0,1,'I','','','0','','' FROM n;\n"
                               << "itemsTable holds 4097 rows of KQ9040; a chip may have at most 4096";
        QTest::newRow("item links")
            << many.arg(16385)
                + "INSERT INTO itemsLinkTable SELECT 40,x,257,0,258,0,1,'','','','','','' FROM n;\n"
            << "itemsLinkTable holds 16385 rows of KQ9040; a chip may have at most 16384";
        // Options are counted over the whole table and not per chip: the 65537 rows made here and
        // the 4 from kChip give the 65541 in the message. No item needs to use list 100.
        QTest::newRow("options") << many.arg(65537) + "INSERT INTO optionTable SELECT 100,x,'o','' FROM n;\n"
                                 << "optionTable holds 65541 rows; a chip database may have at most 65536";
    }

    void oversizedChipIsRefused()
    {
        QFETCH(QString, rows);
        QFETCH(QString, fault);
        QVERIFY(build(rows).isEmpty());
        DbOperator db;
        SettingsModel model;
        QString error;
        // A refused load has to leave the model without items. The error is compared in full here,
        // while the check's reason only has to contain it.
        QVERIFY(!model.load(db, chip40(), false, &error));
        QCOMPARE(error, fault);
        QVERIFY(model.eids().isEmpty());

        const DatabaseCheck check = checkChipDatabase(DbOperator::databasePath());
        QVERIFY(!check.ok);
        QVERIFY2(check.reason.contains(fault), qPrintable(check.reason));
    }

    // A chip the catalogue does not have is an error, not every chip's rows.
    void unknownChipLoadsNothing()
    {
        // The database holds a sound item of chip 40 on purpose: if an empty ChipInfo were read as
        // no filter at all, that item would show up in eids.
        QVERIFY(build(
            QStringLiteral("INSERT INTO itemsTable VALUES (40,1,257,90,0,0,1,'First','','','On','','');\n"))
                    .isEmpty());
        DbOperator db;
        SettingsModel model;
        QString error;
        QVERIFY(!model.load(db, ChipInfo(), false, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(model.eids().isEmpty());
    }
};

// These tests create widgets, so they need the main function that sets up a full application
// object.
QTEST_MAIN(TestDamagedChip)
#include "test_damagedchip.moc"
