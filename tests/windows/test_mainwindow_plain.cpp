// The main window with every switch of the configuration off (the file is
// written with its defaults at the first start).

#include "appconfig.h"
#include "dboperator.h"
#include "fixturedatabase.h"
#include "keyboard.h"
#include "mainwindow.h"
#include "printwidget.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

// Each data-driven case pairs a slot with its _data slot, which QtTest runs first to fill the
// rows. initTestCase prepares the database before the cases run, and dir keeps its folder until
// the test object is destroyed. Only switchesOff opens a window; the other cases call free
// functions with plain values.
class TestMainWindowPlain : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // Done before the AppConfig::instance() call at the end of this slot, so a switch turned
        // on in a file left by an earlier run cannot add a menu. There may be no file yet, so the
        // result is ignored.
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/data/config.xml"));
        FixtureDatabase db(dir.filePath(QStringLiteral("chips.db")));
        QVERIFY2(db.build(QStringLiteral(
                     "INSERT INTO chipsTable VALUES(20,2,'P1','Tx','868','FSK','1k','SOP8',1,'','');")),
            qPrintable(db.errorString()));
        DbOperator::setDatabasePath(db.path());
        QVERIFY(!AppConfig::instance()->showTestMenu);
    }

    void switchesOff()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        QStringList titles;
        // Ampersands are dropped so that only wording and order count, not the letter chosen as
        // mnemonic. A "Test" entry would fail the comparison.
        for (QAction *a : window->menuBar()->actions())
            titles << a->text().remove(QLatin1Char('&'));
        QCOMPARE(titles, QStringList({ "System", "Operation", "Devices", "Help" }));

        QMenu *help = window->menuBar()->actions().last()->menu();
        QStringList entries;
        for (QAction *a : help->actions())
            entries << a->text().remove(QLatin1Char('&'));
        QCOMPARE(entries, QStringList({ "About", "Check For Updates" }));
        // Called by name, so this also fails if the slot is renamed or takes other arguments.
        // Within one thread the call runs at once, and its effect can be checked right after.
        QVERIFY(QMetaObject::invokeMethod(window, "networkStatusChangeSlot", Q_ARG(bool, false)));
        // After a failed probe the entry stays usable, to probe again.
        QVERIFY(help->actions().last()->isEnabled());

        // The console exists and takes log texts, but is not shown.
        QVERIFY(PrintWidget::instance());
        QVERIFY(!window->isAncestorOf(PrintWidget::instance()));
        delete window.data();
    }

    void mnemonics_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("menu bar") << QStringList { "System", "Operation", "Devices", "Test", "Help" }
                                  << QStringList()
                                  << QStringList { "&System", "&Operation", "&Devices", "&Test", "&Help" };
        // Words' first letters first, then any free letter.
        QTest::newRow("clashes") << QStringList { "Save Settings", "Save Settings As...", "Select Chips",
            "Exit" } << QStringList()
                                 << QStringList { "&Save Settings", "Save Settings &As...", "Select &Chips",
                                        "&Exit" };
        // "Save" takes S; "Select" finds S taken and moves on to e; "Set" finds both taken and
        // ends at t.
        QTest::newRow("no free first letter") << QStringList { "Save", "Select", "Set" } << QStringList()
                                              << QStringList { "&Save", "S&elect", "Se&t" };
        // A mark already in the text is kept and its letter counts as taken, so the second text
        // passes over U and marks R. An ampersand meant as text is doubled, or Qt would read it as
        // a mark.
        QTest::newRow("given and ampersands") << QStringList { "&Undo", "Undo & Redo" } << QStringList()
                                              << QStringList { "&Undo", "Undo && &Redo" };
        // A translation without Latin letters borrows the source's, before
        // its dots; one with a free Latin letter uses its own.
        QTest::newRow("Chinese") << QStringList { "系统", "打开设置...", "串口 COM" }
                                 << QStringList { "System", "Open Settings...", "Serial Port" }
                                 << QStringList { "系统(&S)", "打开设置(&O)...", "串口 &COM" };
        // Letters clash regardless of case: "a" uses up A, so "A" stays unmarked, as does a text
        // without letters.
        QTest::newRow("nothing free")
            << QStringList { "a", "A", "..." } << QStringList() << QStringList { "&a", "A", "..." };
    }

    void mnemonics()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, marked);
        // Carries the used letters from one text to the next, so earlier texts win. A row without
        // sources passes each text as its own source.
        QString taken;
        QStringList result;
        for (int i = 0; i < shown.size(); ++i)
            result << withMnemonic(shown.at(i), sources.value(i, shown.at(i)), &taken);
        QCOMPARE(result, marked);
    }

    void fittedMinimumSize_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("1920x1080 with a panel") << QRect(0, 32, 1920, 1048) << QSize(1024, 768);
        // The height keeps 40 px clear of the available area, 768 - 40 = 728, while the width is
        // only capped by it. With room to spare the wanted 1024x768 stands.
        QTest::newRow("1280x800 with a panel") << QRect(0, 0, 1280, 768) << QSize(1024, 728);
        QTest::newRow("1920x1080 at 1.5") << QRect(0, 0, 1280, 690) << QSize(1024, 650);
        QTest::newRow("second screen") << QRect(1920, 0, 800, 600) << QSize(800, 560);
        QTest::newRow("unknown") << QRect() << QSize(1024, 768);
    }

    void fittedMinimumSize()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        // The leading :: is needed because this slot has the same name as the function under test
        // and hides it.
        QCOMPARE(::fittedMinimumSize(QSize(1024, 768), available), minimum);
    }
};

QTEST_MAIN(TestMainWindowPlain)
#include "test_mainwindow_plain.moc"
