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

QStringList logLines;

// Chip 40: one box with two lists (0x101, 0x102) and a text field (0x103);
// the test adds the rows that damage it.
const char *const kChip = R"SQL(
INSERT INTO chipsTable VALUES (40, 1, 'KQ9040', 'f', 'b', 'm', 'r', 'p', 3, '', '');
INSERT INTO groupTable VALUES (40, 1, 1, 'Box', '', '');
INSERT INTO optionTable VALUES (90, 0, 'Off', ''), (90, 1, 'On', ''), (91, 0, 'a', ''), (91, 1, 'b', '');
)SQL";

ChipInfo chip40()
{
    ChipInfo chip;
    chip.cid = 40;
    chip.name = QStringLiteral("KQ9040");
    chip.buttonMask = 3;
    return chip;
}

} // namespace

class TestDamagedChip : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    int round = 0;

    // A fresh database of chip 40 with these rows, opened by every DbOperator.
    QString build(const QString &rows)
    {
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
        setLogSink([](const QString &text) { logLines << text; });
    }

    void init() { logLines.clear(); }

    void linkLoopsStop_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("loop");
        const QString items = QStringLiteral(
            "INSERT INTO itemsTable VALUES (40,1,257,90,0,0,1,'First','','','On','',''),"
            "(40,1,258,91,0,1,1,'Second','','','a','',''),(40,1,259,0,1,0,1,'Third','','','7','','');\n");
        // A list that refills itself selects its first entry again, which
        // runs the same link.
        QTest::newRow("item linked to itself") << items
                + "INSERT INTO itemsLinkTable VALUES (40,1,257,0,257,90,1,'','','','','','');\n"
                  "INSERT INTO itemsLinkTable VALUES (40,2,257,1,257,90,1,'','','','','','');\n"
                                               << "0x0101 -> 0x0101";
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

        ChipsWidget page(chip40());
        const QStringList loops = logLines.filter(QStringLiteral("form a loop"));
        QVERIFY2(!loops.isEmpty(), qPrintable(logLines.join(QString())));
        QVERIFY2(loops.first().contains(loop), qPrintable(loops.first()));

        logLines.clear();
        page.chipPage()->editItem(0x101)->setValue(0);
        page.chipPage()->editItem(0x101)->setValue(1);
        QVERIFY(logLines.filter(QStringLiteral("form a loop")).size() <= 2);

        // The data update refuses such a database.
        const DatabaseCheck check = checkChipDatabase(DbOperator::databasePath());
        QVERIFY(!check.ok);
        QVERIFY2(check.reason.contains(loop), qPrintable(check.reason));
    }

    void cellsOutsideTheGridGoToTheEnd()
    {
        QVERIFY(
            build(QStringLiteral("INSERT INTO itemsTable VALUES (40,1,257,90,0,0,1,'First','','','On','',''),"
                                 "(40,1,258,91,100000000,0,1,'Far away','','','a','',''),"
                                 "(40,1,259,0,2,-5,1,'Left of all','','','7','','');\n"))
                .isEmpty());
        ChipsWidget page(chip40());
        ChipWidget *chipPage = page.chipPage();
        QCOMPARE(logLines.filter(QStringLiteral("outside the page's grid")).size(), 2);
        QVERIFY(logLines.join(QString()).contains(QLatin1String("0x0102 (Far away)")));

        // Below the last good row of the box, one row each.
        auto *grid = qobject_cast<QGridLayout *>(chipPage->editItem(0x101)->parentWidget()->layout());
        QVERIFY(grid);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(chipPage->editItem(0x102)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 1);
        QCOMPARE(column, 0);
        grid->getItemPosition(grid->indexOf(chipPage->editItem(0x103)), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, 2);
        QCOMPARE(column, 0);
    }

    void patternsThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("nested repetitions") << "(((((a{20}){20}){20}){20}){20}){20}";
        QTest::newRow("too long") << QString(600, QLatin1Char('a'));
        QTest::newRow("deeply nested") << QString(20, QLatin1Char('(')) + "a" + QString(20, QLatin1Char(')'));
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
        QVERIFY(!isSafePattern(pattern));

        ChipsWidget page(chip40());
        EditItem *first = page.chipPage()->editItem(0x101);
        QVERIFY(!first->isListMode());
        QVERIFY(!first->findChild<QLineEdit *>()->validator());
        QCOMPARE(logLines.filter(QStringLiteral("validator pattern of option list 61500")).size(), 1);

        const DatabaseCheck check = checkChipDatabase(DbOperator::databasePath());
        QVERIFY(!check.ok);
        QVERIFY2(check.reason.contains(QLatin1String("61500")), qPrintable(check.reason));
    }

    // A chip the catalogue does not have is an error, not every chip's rows.
    void unknownChipLoadsNothing()
    {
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

QTEST_MAIN(TestDamagedChip)
#include "test_damagedchip.moc"
