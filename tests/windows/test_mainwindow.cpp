#include "appconfig.h"
#include "emulatorprocess.h"
#include "listwidget.h"
#include "log.h"
#include "mainwindow.h"
#include "networkparams.h"
#include "printwidget.h"
#include "registerdialog.h"
#include "serialmanager.h"
#include "updatedialog.h"
#include "updateserver.h"
#include "windowstesthelpers.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QMenu *menuNamed(QWidget *window, const QString &title)
{
    const auto menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (menu->title() == title)
            return menu;
    }
    return nullptr;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

template <class T> QList<T *> visibleTopLevels()
{
    QList<T *> found;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    }
    return found;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QStringList logged;

private slots:
    void initTestCase()
    {
        const QString appDir = QCoreApplication::applicationDirPath();
        QDir(appDir).mkpath(QStringLiteral("data"));
        QFile config(appDir + QStringLiteral("/data/config.xml"));
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("<?xml version=\"1.0\"?>\n<tavro version=\"V1.01\">\n"
                     " <menu><test name=\"show\">true</test><help name=\"dataUpdate\">true</help></menu>\n"
                     " <debug><mainTest name=\"mainTest\">false</mainTest><widget name=\"show\">true</widget>"
                     "</debug>\n <itemEdit><eid name=\"show\">false</eid></itemEdit>\n</tavro>\n");
        config.close();

        const QString error = testhelp::writeFixtureDb({
            QStringLiteral("INSERT INTO chipsTable VALUES(20,2,'P1','Tx','868','FSK','1k','SOP8',1,'P1',''),"
                           "(21,3,'P2','Rx','433','OOK','1k','SOP8',1,'',''),"
                           "(22,3,'P3','Rx','433','OOK','1k','SOP8',1,'P3','')"),
            QStringLiteral(
                "INSERT INTO mapTable VALUES('software_ver','V2.4',''),"
                "('Register Map','p1-registers.html','P1'),('Settings Reference','p1-settings.html','P1'),"
                "('Escape','../../outside.html','P3')"),
            QStringLiteral("INSERT INTO registerTable VALUES(20,1,0,1,''),(20,2,1,2,'')"),
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(AppConfig::instance()->showTestMenu);
        setLogSink([this](const QString &text) { logged << text; });
    }

    void init() { SerialManager::instance()->closePort(); }

    void cleanup()
    {
        // Deleting a window deletes its menus, which are top-level widgets
        // too: collect guarded pointers first.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ListWidget *>(w) || qobject_cast<RegisterDialog *>(w)
                || qobject_cast<MainWindow *>(w))
                windows << w;
        }
        for (const QPointer<QWidget> &w : qAsConst(windows))
            delete w.data();
        qunsetenv("TAVRO_EXTRA_PORTS");
    }

    void menusAndLayout()
    {
        MainWindow window(QStringLiteral("P1"));
        QCOMPARE(window.windowTitle(), QStringLiteral("TAVRO (P1)"));
        QCOMPARE(window.minimumSize(), QSize(1024, 768));
        QStringList titles;
        for (QAction *a : window.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({ "System", "Operation", "Devices", "Test", "Help" }));

        QMenu *help = menuNamed(&window, QStringLiteral("Help"));
        QStringList entries;
        for (QAction *a : help->actions())
            entries << a->text() + (a->isEnabled() ? "" : " (off)");
        QCOMPARE(
            entries, QStringList({ "About", "Document", "Data Update (off)", "Check For Updates (off)" }));
        QMenu *documents = menuNamed(&window, QStringLiteral("Document"));
        QCOMPARE(documents->actions().size(), 2);
        QCOMPARE(actionNamed(documents, QStringLiteral("Register Map"))->data().toString(),
            QStringLiteral("p1-registers.html"));

        // The console sits below the chip page.
        auto *splitter = window.findChild<QSplitter *>();
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QCOMPARE(splitter->count(), 2);
        QCOMPARE(splitter->widget(1), PrintWidget::instance());
    }

    void unknownAndEmptyPartNumbers()
    {
        MainWindow unknown(QStringLiteral("no such chip"));
        QCOMPARE(unknown.windowTitle(), QString());
        QVERIFY(!menuNamed(&unknown, QStringLiteral("Document")));

        // No name filter: the first chip of the catalogue.
        MainWindow first { QString() };
        QCOMPARE(first.windowTitle(), QStringLiteral("TAVRO (P1)"));
    }

    void probeResultSwitchesOnlineEntries()
    {
        MainWindow window(QStringLiteral("P2"));
        QMenu *help = menuNamed(&window, QStringLiteral("Help"));
        QAction *check = actionNamed(help, QStringLiteral("Check For Updates"));
        QAction *data = actionNamed(help, QStringLiteral("Data Update"));
        // Without configured servers the probe fails: the data entry stays
        // off, the check entry offers to probe again.
        QTRY_VERIFY(check->isEnabled());
        QVERIFY(!data->isEnabled());
        // A positive result enables both; no server offers a version here, so
        // no dialog stays.
        QVERIFY(QMetaObject::invokeMethod(&window, "networkStatusChangeSlot", Q_ARG(bool, true)));
        QVERIFY(check->isEnabled());
        QVERIFY(data->isEnabled());
        QVERIFY(window.findChildren<QDialog *>().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(&window, "networkStatusChangeSlot", Q_ARG(bool, false)));
        QVERIFY(check->isEnabled());
        QVERIFY(!data->isEnabled());
    }

    void checkForUpdatesProbesAgain()
    {
        // No server answers at first.
        const QString settings = QCoreApplication::applicationDirPath() + QStringLiteral("/data/tavro.ini");
        QFile::remove(settings);
        NetworkParams::instance()->setValue(NetworkKey::status, QString());
        MainWindow window(QStringLiteral("P2"));
        window.show();
        QAction *check
            = actionNamed(menuNamed(&window, QStringLiteral("Help")), QStringLiteral("Check For Updates"));
        QTRY_COMPARE(NetworkParams::instance()->value(NetworkKey::status), QStringLiteral("0"));
        QTRY_VERIFY(check->isEnabled());

        // Asked again, the probe still finds none, and says so.
        check->trigger();
        QVERIFY(!check->isEnabled());
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = window.findChild<QMessageBox *>()) && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("No update server was reached"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Tips"));
        box->close();
        QTRY_VERIFY(!window.findChild<QMessageBox *>());
        QVERIFY(check->isEnabled());

        // Now the server is up: the next try finds it and opens the dialog.
        UpdateServer server;
        QVERIFY(server.start({}));
        {
            QSettings ini(settings, QSettings::IniFormat);
            ini.setValue(QStringLiteral("servers/publicAddress"), QStringLiteral("127.0.0.1"));
            ini.setValue(QStringLiteral("servers/publicPort"), server.port());
        }
        check->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<UpdateDialog *>(), 15000);
        QVERIFY(window.findChild<UpdateDialog *>()->isVisible());
        QCOMPARE(NetworkParams::instance()->value(NetworkKey::status), QStringLiteral("1"));
        QVERIFY(check->isEnabled());
        QFile::remove(settings);
        NetworkParams::instance()->setValue(NetworkKey::status, QStringLiteral("0"));
    }

    void leavingWhileTheVersionQueryWaits()
    {
        // A server that takes the request and does not answer until told.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QPointer<QTcpSocket>> held;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (server.hasPendingConnections())
                held << server.nextPendingConnection();
        });

        NetworkParams::instance()->setValue(NetworkKey::status, QString());
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P2"));
        window->show();
        // The window's own probe finds no server and says so.
        QTRY_COMPARE(NetworkParams::instance()->value(NetworkKey::status), QStringLiteral("0"));
        QTest::qWait(50);
        NetworkParams::instance()->setValue(NetworkKey::webUrl,
            QStringLiteral("http://127.0.0.1:%1/ipc/WebServlet").arg(server.serverPort()));
        NetworkParams::instance()->setValue(NetworkKey::status, QStringLiteral("1"));

        // While the positive probe result asks for a newer version, the user
        // switches chips; then the server gives up on the request.
        QTimer::singleShot(200, &server, [&] {
            actionNamed(menuNamed(window, QStringLiteral("System")), QStringLiteral("Select Chips"))
                ->trigger();
        });
        QTimer::singleShot(400, &server, [&] {
            server.close();
            for (const QPointer<QTcpSocket> &socket : qAsConst(held)) {
                if (socket)
                    socket->abort();
            }
        });
        QVERIFY(QMetaObject::invokeMethod(
            window, "networkStatusChangeSlot", Qt::QueuedConnection, Q_ARG(bool, true)));
        QTRY_VERIFY(window.isNull());
        QVERIFY(!held.isEmpty());
        QCOMPARE(visibleTopLevels<ListWidget>().size(), 1);
        NetworkParams::instance()->setValue(NetworkKey::status, QStringLiteral("0"));
    }

    void exitAsksCancelThenOk()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        QAction *exit = actionNamed(menuNamed(window, QStringLiteral("System")), QStringLiteral("Exit"));

        testhelp::SeenBox seen;
        testhelp::answerNextBox(&seen, QStringLiteral("Cancel"));
        exit->trigger();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Exit"));
        QCOMPARE(seen.text, QStringLiteral("Are you sure to exit"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY(window->isVisible());

        seen = {};
        testhelp::answerNextBox(&seen, QStringLiteral("OK"));
        exit->trigger();
        QVERIFY(seen.shown);
        QTRY_VERIFY(window.isNull());
    }

    void selectChipsSwitchesWithoutAsking()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        testhelp::SeenBox seen;
        QPointer<QTimer> watch = testhelp::answerNextBox(&seen, QString(), 500);
        actionNamed(menuNamed(window, QStringLiteral("System")), QStringLiteral("Select Chips"))->trigger();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!seen.shown);
        delete watch;
        QCOMPARE(visibleTopLevels<ListWidget>().size(), 1);

        // The console, with what it logged, moves on to the next main window.
        QPointer<PrintWidget> console = PrintWidget::instance();
        QPointer<MainWindow> next = new MainWindow(QStringLiteral("P2"));
        next->show();
        QCOMPARE(PrintWidget::instance(), console.data());
        QVERIFY(next->isAncestorOf(console));
        QVERIFY(console->isVisible());
    }

    void serialPortSubmenu()
    {
        EmulatorProcess board;
        QVERIFY(board.start());
        const QString notAPort = dir.filePath(QStringLiteral("not-a-port"));
        QFile file(notAPort);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("TAVRO_EXTRA_PORTS", (board.portPath() + QLatin1Char(',') + notAPort).toLocal8Bit());
        QVERIFY(SerialManager::instance()->connectPort(board.portPath()));

        MainWindow window(QStringLiteral("P1"));
        window.show();
        QMenu *ports = menuNamed(&window, QStringLiteral("Serial Port"));
        ports->popup(QPoint(10, 10));
        QTRY_VERIFY(ports->isVisible());
        const QList<QAction *> actions = ports->actions();
        ports->hide();
        QVERIFY(actions.size() >= 4);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Auto Connect"));
        QVERIFY(actions.at(1)->isSeparator());
        QStringList checked;
        QStringList names;
        for (QAction *a : actions.mid(2)) {
            names << a->text();
            if (a->isChecked())
                checked << a->text();
        }
        QCOMPARE(checked, QStringList { board.portPath() });
        QVERIFY(names.endsWith(notAPort));

        // Connecting a file that is no serial port warns with its name.
        testhelp::SeenBox seen;
        testhelp::answerNextBox(&seen);
        actions.last()->trigger();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Exit"));
        QCOMPARE(seen.text, QStringLiteral("Connect %1 is failed, please try again later!").arg(notAPort));

        // "Auto Connect" closes the port and starts the search afresh; the
        // rebuilt menu shows nothing checked until the board is found again.
        QVERIFY(SerialManager::instance()->connectPort(board.portPath()));
        actions.first()->trigger();
        QCOMPARE(SerialManager::instance()->portName(), QString());
        ports->popup(QPoint(10, 10));
        QTRY_VERIFY(ports->isVisible());
        for (QAction *a : ports->actions())
            QVERIFY2(!a->isChecked(), qPrintable(a->text()));
        ports->hide();
    }

    void registerTableOneAtATime()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        QAction *table
            = actionNamed(menuNamed(window, QStringLiteral("Test")), QStringLiteral("Register Table"));

        table->trigger();
        QTRY_COMPARE(visibleTopLevels<RegisterDialog>().size(), 1);
        QPointer<RegisterDialog> first = visibleTopLevels<RegisterDialog>().first();
        QCOMPARE(first->windowTitle(), QStringLiteral("TAVRO (P1)"));
        QVERIFY(!first->parentWidget());

        // The table does not block the main window: its "Export" still works.
        QString opened;
        testhelp::onNextModal(
            [&](QWidget *w) {
                opened = QString::fromLatin1(w->metaObject()->className());
                w->close();
            },
            3000);
        QPushButton *exportBtn = nullptr;
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Export"))
                exportBtn = b;
        }
        QVERIFY(exportBtn);
        QTest::mouseClick(exportBtn, Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("QFileDialog"));

        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        table->trigger();
        QTRY_VERIFY(first->isActiveWindow());
        QCOMPARE(visibleTopLevels<RegisterDialog>().size(), 1);

        // Once closed it is gone, and the next choice opens a new one.
        first->close();
        QTRY_VERIFY(first.isNull());
        table->trigger();
        QTRY_COMPARE(visibleTopLevels<RegisterDialog>().size(), 1);
        QPointer<RegisterDialog> second = visibleTopLevels<RegisterDialog>().first();

        // Leaving the window takes its register table along.
        testhelp::answerNextBox(nullptr, QStringLiteral("OK"));
        window->close();
        QTRY_VERIFY(second.isNull());
        QTRY_VERIFY(window.isNull());
    }

    void documentOutsideItsFolderIsRefused()
    {
        MainWindow window(QStringLiteral("P3"));
        QMenu *documents = menuNamed(&window, QStringLiteral("Document"));
        QVERIFY(documents);
        logged.clear();
        documents->actions().first()->trigger();
        QVERIFY(logged.join(QString()).contains(QLatin1String("document outside")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
