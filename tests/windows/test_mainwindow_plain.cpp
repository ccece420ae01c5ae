// The main window with every switch of the configuration off (the file is
// written with its defaults at the first start).

#include "appconfig.h"
#include "dboperator.h"
#include "fixturedatabase.h"
#include "mainwindow.h"
#include "printwidget.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindowPlain : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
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
        for (QAction *a : window->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({ "System", "Operation", "Devices", "Help" }));

        QMenu *help = window->menuBar()->actions().last()->menu();
        QStringList entries;
        for (QAction *a : help->actions())
            entries << a->text();
        QCOMPARE(entries, QStringList({ "About", "Check For Updates" }));
        QVERIFY(QMetaObject::invokeMethod(window, "networkStatusChangeSlot", Q_ARG(bool, false)));
        // After a failed probe the entry stays usable, to probe again.
        QVERIFY(help->actions().last()->isEnabled());

        // The console exists and takes log texts, but is not shown.
        QVERIFY(PrintWidget::instance());
        QVERIFY(!window->isAncestorOf(PrintWidget::instance()));
        delete window.data();
    }
};

QTEST_MAIN(TestMainWindowPlain)
#include "test_mainwindow_plain.moc"
