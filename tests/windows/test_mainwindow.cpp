#include "appconfig.h"
#include "chipswidget.h"
#include "comparedialog.h"
#include "dboperator.h"
#include "dialoganswerer.h"
#include "emulatorprocess.h"
#include "fixturedatabase.h"
#include "keyboard.h"
#include "listwidget.h"
#include "log.h"
#include "mainwindow.h"
#include "networkparams.h"
#include "printwidget.h"
#include "registerdialog.h"
#include "serialmanager.h"
#include "taskthread.h"
#include "updatedialog.h"
#include "updateserver.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A menu text as the program names it, without the mnemonic marks that
// only serve the keyboard.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QMenu *menuNamed(QWidget *window, const QString &title)
{
    const auto menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (plain(menu->title()) == title)
            return menu;
    }
    return nullptr;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (plain(action->text()) == text)
            return action;
    }
    return nullptr;
}

QString tableRow(const QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells << model->index(row, column).data().toString();
    return cells.join(QLatin1Char('|'));
}

// Connects the board by identification, whose single short attempt a busy
// machine may miss.
bool identify(const QString &port)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (SerialManager::instance()->connectPort(port))
            return true;
    }
    return false;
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
        const QString error = writeAppConfig({ QStringLiteral("showTestMenu"),
            QStringLiteral("showDataUpdate"), QStringLiteral("showDebugConsole") });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        FixtureDatabase db(dir.filePath(QStringLiteral("chips.db")));
        QVERIFY2(
            db.build(QStringList {
                QStringLiteral(
                    "INSERT INTO chipsTable VALUES(20,2,'P1','Tx','868','FSK','1k','SOP8',1,'P1',''),"
                    "(21,3,'P2','Rx','433','OOK','1k','SOP8',1,'',''),"
                    "(22,3,'P3','Rx','433','OOK','1k','SOP8',1,'P3','')"),
                QStringLiteral("INSERT INTO mapTable VALUES('software_ver','V2.4',''),"
                               "('Register Map','p1-registers.html','P1'),('Settings "
                               "Reference','p1-settings.html','P1'),"
                               "('Escape','../../outside.html','P3')"),
                QStringLiteral("INSERT INTO registerTable VALUES(20,1,0,1,'CTRL'),(20,2,1,2,'LEVEL')"),
                // One setting with a register field, so P1 has registers to export.
                QStringLiteral("INSERT INTO groupTable VALUES(20,1,1,'Transmitter','','')"),
                QStringLiteral("INSERT INTO itemsTable VALUES(20,1,256,0,0,0,1,'Level','','','3','','')"),
                QStringLiteral("INSERT INTO registerFieldTable VALUES(20,1,256,1,0,8,0,1,'',1,0,0,'')"),
            }),
            qPrintable(db.errorString()));
        DbOperator::setDatabasePath(db.path());
        QVERIFY(AppConfig::instance()->showTestMenu);
        setLogSink([this](const QString &text) { logged << text; });
        // The board search of the chip page would reconnect a listed board
        // behind the tests' backs.
        TaskThread::shared()->stop();
    }

    void cleanupTestCase()
    {
        // The serial manager logs while the application ends (an open port
        // whose board has gone fails as it closes), after this object has gone.
        setLogSink(nullptr);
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
        // 1024 x 768, as far as the screen holds it (the offscreen one is 800 x 600).
        QCOMPARE(
            window.minimumSize(), fittedMinimumSize(QSize(1024, 768), window.screen()->availableGeometry()));
        QStringList titles;
        QStringList mnemonics;
        for (QAction *a : window.menuBar()->actions()) {
            titles << plain(a->text());
            mnemonics << a->text();
        }
        QCOMPARE(titles, QStringList({ "System", "Operation", "Devices", "Test", "Help" }));
        QCOMPARE(mnemonics, QStringList({ "&System", "&Operation", "&Devices", "&Test", "&Help" }));

        QMenu *help = menuNamed(&window, QStringLiteral("Help"));
        QStringList entries;
        for (QAction *a : help->actions())
            entries << plain(a->text()) + (a->isEnabled() ? "" : " (off)");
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
        NetworkParams::instance()->setValue(NetworkKey::status, QString());
        MainWindow window(QStringLiteral("P2"));
        QMenu *help = menuNamed(&window, QStringLiteral("Help"));
        QAction *check = actionNamed(help, QStringLiteral("Check For Updates"));
        QAction *data = actionNamed(help, QStringLiteral("Data Update"));
        // On before the window's probe has started, so that only its result
        // can switch them off: without configured servers the probe fails,
        // the data entry goes off, the check entry stays on to probe again.
        QVERIFY(QMetaObject::invokeMethod(&window, "networkStatusChangeSlot", Q_ARG(bool, true)));
        QTRY_COMPARE_WITH_TIMEOUT(
            NetworkParams::instance()->value(NetworkKey::status), QStringLiteral("0"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!data->isEnabled(), 30000);
        QVERIFY(check->isEnabled());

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
        NetworkParams::instance()->setValue(NetworkKey::status, QString());
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P2"));
        window->show();
        // The window's own probe finds no server and says so.
        QTRY_COMPARE_WITH_TIMEOUT(
            NetworkParams::instance()->value(NetworkKey::status), QStringLiteral("0"), 30000);

        // A server that takes the request and answers nothing; it gives up
        // on the request once the window has gone.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QPointer<QTcpSocket>> held;
        auto giveUp = [&] {
            server.close();
            for (const QPointer<QTcpSocket> &socket : qAsConst(held)) {
                if (socket)
                    socket->abort();
            }
        };
        connect(window.data(), &QObject::destroyed, &server, giveUp, Qt::QueuedConnection);
        // While the positive probe result asks for a newer version, the user
        // switches chips, once, whatever else connects.
        bool switched = false;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (server.hasPendingConnections())
                held << server.nextPendingConnection();
            if (switched)
                return;
            switched = true;
            QMetaObject::invokeMethod(
                &server,
                [&] {
                    if (window)
                        actionNamed(
                            menuNamed(window, QStringLiteral("System")), QStringLiteral("Select Chips"))
                            ->trigger();
                },
                Qt::QueuedConnection);
        });
        NetworkParams::instance()->setValue(NetworkKey::webUrl,
            QStringLiteral("http://127.0.0.1:%1/ipc/WebServlet").arg(server.serverPort()));
        NetworkParams::instance()->setValue(NetworkKey::status, QStringLiteral("1"));

        QVERIFY(QMetaObject::invokeMethod(
            window, "networkStatusChangeSlot", Qt::QueuedConnection, Q_ARG(bool, true)));
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
        QTRY_VERIFY(!server.isListening());
        QVERIFY(!held.isEmpty());
        QCOMPARE(visibleTopLevels<ListWidget>().size(), 1);
        NetworkParams::instance()->setValue(NetworkKey::status, QStringLiteral("0"));
        NetworkParams::instance()->setValue(NetworkKey::webUrl, QString());
    }

    void exitAsksCancelThenOk()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        QAction *exit = actionNamed(menuNamed(window, QStringLiteral("System")), QStringLiteral("Exit"));

        DialogAnswerer dialogs;
        dialogs.answer(QStringLiteral("Cancel"));
        exit->trigger();
        QCOMPARE(dialogs.titlesAndTexts(), QStringList(QStringLiteral("Exit|Are you sure to exit")));
        QCOMPARE(dialogs.seen().first().icon, QMessageBox::Warning);
        QVERIFY(window->isVisible());

        dialogs.answer(QStringLiteral("OK"));
        exit->trigger();
        QCOMPARE(dialogs.seen().size(), 2);
        QCOMPARE(dialogs.seen().last().answer, QStringLiteral("OK"));
        QTRY_VERIFY(window.isNull());
    }

    void keyboardShortcuts()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto shortcut = [&](const QString &menu, const QString &entry) {
            return actionNamed(menuNamed(window, menu), entry)->shortcut();
        };
        QCOMPARE(shortcut(QStringLiteral("System"), QStringLiteral("Open Settings...")),
            QKeySequence(QKeySequence::Open));
        QCOMPARE(shortcut(QStringLiteral("System"), QStringLiteral("Save Settings")),
            QKeySequence(QKeySequence::Save));
        QCOMPARE(shortcut(QStringLiteral("System"), QStringLiteral("Exit")), QKeySequence(tr("Ctrl+Q")));
        QCOMPARE(shortcut(QStringLiteral("Operation"), QStringLiteral("Export")), QKeySequence(tr("Ctrl+E")));

        // Ctrl+E asks for the export file (cancelled here).
        DialogAnswerer dialogs;
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(dialogs.seen().size(), 1);
        QCOMPARE(dialogs.seen().first().kind, QStringLiteral("file"));

        // Ctrl+Q closes the window, which asks; Escape answers "Cancel".
        bool escaped = false;
        dialogs.setInspector([&escaped](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                QTest::keyClick(box, Qt::Key_Escape);
                escaped = !box->isVisible();
            }
        });
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(dialogs.titlesAndTexts().value(1), QStringLiteral("Exit|Are you sure to exit"));
        QVERIFY(escaped);
        QVERIFY(window->isVisible());
        delete window.data();
    }

    void selectChipsSwitchesWithoutAsking()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("P1"));
        window->show();
        // The question would come up within trigger(), from closeEvent.
        DialogAnswerer dialogs;
        actionNamed(menuNamed(window, QStringLiteral("System")), QStringLiteral("Select Chips"))->trigger();
        QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.titlesAndTexts().join(QLatin1Char('\n'))));
        QTRY_VERIFY(window.isNull());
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
        // Identification is not what this is about.
        QVERIFY(SerialManager::instance()->openPort(board.portPath()));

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
        DialogAnswerer dialogs;
        actions.last()->trigger();
        QCOMPARE(dialogs.titlesAndTexts(),
            QStringList(QStringLiteral("Exit|Connect %1 is failed, please try again later!").arg(notAPort)));

        // "Auto Connect" closes the port and starts the search afresh; the
        // rebuilt menu shows nothing checked until the board is found again.
        SerialManager::instance()->closePort();
        QVERIFY(SerialManager::instance()->openPort(board.portPath()));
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
        DialogAnswerer dialogs;
        QPushButton *exportBtn = nullptr;
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Export"))
                exportBtn = b;
        }
        QVERIFY(exportBtn);
        QTest::mouseClick(exportBtn, Qt::LeftButton);
        QCOMPARE(dialogs.seen().size(), 1);
        QCOMPARE(dialogs.seen().first().kind, QStringLiteral("file"));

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
        dialogs.answer(QStringLiteral("OK"));
        window->close();
        QTRY_VERIFY(second.isNull());
        QTRY_VERIFY(window.isNull());
    }

    // The status bar shows the board connection as the link reports it, the
    // last search as its tooltip, and a board going away when it goes.
    void statusBarFollowsTheBoard()
    {
        EmulatorProcess stranger;
        QVERIFY(stranger.start({ QStringLiteral("--id-value"), QStringLiteral("7") }));
        auto board = std::make_unique<EmulatorProcess>();
        QVERIFY(board->start());
        const QString port = board->portPath();
        qputenv("TAVRO_EXTRA_PORTS", (stranger.portPath() + QLatin1Char(',') + port).toLocal8Bit());

        MainWindow window(QStringLiteral("P1"));
        window.show();
        auto *link = window.findChild<QLabel *>(QStringLiteral("linkLabel"));
        auto *outcome = window.findChild<QLabel *>(QStringLiteral("outcomeLabel"));
        QVERIFY(link && outcome);
        QVERIFY(window.statusBar()->isVisible());

        // A port whose device answers, but not as the board: the tooltip says
        // so. Identification has one short attempt, which a busy machine may
        // let pass unanswered; a few tries give the device its answer.
        const QString wrongAnswer
            = QStringLiteral("%1: answered 7, not the board's identification").arg(stranger.portPath());
        for (int attempt = 0; attempt < 10 && !link->toolTip().contains(wrongAnswer); ++attempt) {
            QVERIFY(!SerialManager::instance()->connectPort(stranger.portPath()));
            QCOMPARE(link->text(), QStringLiteral("No board found"));
        }
        QVERIFY2(link->toolTip().contains(wrongAnswer), qPrintable(link->toolTip()));

        QVERIFY(identify(port));
        QCOMPARE(link->text(), QStringLiteral("Board 5 on %1").arg(port));
        QCOMPARE(link->toolTip(), QStringLiteral("Board 5 found on %1.").arg(port));

        // Unplugged: the next pass of the search closes the port, and the
        // status bar says what happened. Whether the port's node is gone by
        // the time the status bar looks, or the port failed first while the
        // node was still there, is the kernel's timing: either way the board
        // is said to be gone, naming its port.
        board.reset();
        SerialManager::instance()->autoConnect();
        const QStringList goneTexts { QStringLiteral("The board on %1 was unplugged").arg(port),
            QStringLiteral("The connection to the board on %1 was closed").arg(port) };
        QTRY_VERIFY2(goneTexts.contains(outcome->text()), qPrintable(outcome->text()));
        QCOMPARE(link->text(), QStringLiteral("Searching for the board…"));

        // "Search Again" is the menu's "Auto Connect".
        QVERIFY(identify(stranger.portPath()) == false);
        QCOMPARE(link->text(), QStringLiteral("No board found"));
        window.findChild<QToolButton *>(QStringLiteral("searchAgain"))->click();
        QCOMPARE(link->text(), QStringLiteral("Searching for the board…"));
    }

    // "Set" shows what it is doing and how it ended in the status bar; a
    // failure also warns, naming the register.
    void setOutcomeInTheStatusBar_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("details");
        QTest::newRow("written and verified")
            << QStringList() << "Set: 2 registers written and verified in " << QString();
        QTest::newRow("read back differently")
            << QStringList { QStringLiteral("--readback-differ"), QStringLiteral("1=0x07") }
            << "Set failed: register 0x01 read back differently"
            << "These registers read back differently than written:\n  0x01 LEVEL: wrote 0x03, read 0x07";
    }

    void setOutcomeInTheStatusBar()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, status);
        QFETCH(QString, details);
        EmulatorProcess board;
        QVERIFY(board.start(options));
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
        QVERIFY(SerialManager::instance()->openPort(board.portPath()));

        MainWindow window(QStringLiteral("P1"));
        window.show();
        auto *chips = window.findChild<ChipsWidget *>();
        auto *outcome = window.findChild<QLabel *>(QStringLiteral("outcomeLabel"));
        auto *busy = window.findChild<QProgressBar *>(QStringLiteral("busyBar"));
        QVERIFY(!busy->isVisible());
        QString whileRunning;
        connect(chips, &ChipsWidget::setStarted, this, [&] {
            whileRunning = outcome->text() + (busy->isVisible() ? QStringLiteral(" (busy)") : QString());
        });

        DialogAnswerer dialogs;
        QString shownDetails;
        dialogs.setInspector([&shownDetails](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                shownDetails = box->informativeText();
        });
        // P1 shows no "Set" button (its mask is "Export" only); the slot is the same.
        QVERIFY(QMetaObject::invokeMethod(chips, "setBtnSlot"));
        QCOMPARE(whileRunning, QStringLiteral("Set: writing and verifying 2 registers… (busy)"));
        QVERIFY(!busy->isVisible());
        QVERIFY2(outcome->text().startsWith(status), qPrintable(outcome->text()));
        if (details.isEmpty()) {
            QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.titlesAndTexts().join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(dialogs.titlesAndTexts(),
                QStringList(QStringLiteral("Tips|Set is failed,please try again later！")));
            QCOMPARE(shownDetails, details);
            QVERIFY2(outcome->toolTip().endsWith(details), qPrintable(outcome->toolTip()));
        }
    }

    // The register table names the registers, shows the fields of the one
    // chosen, and compares the board with the page of its main window.
    void registerTableComparesWithThePage()
    {
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--db"), dir.filePath(QStringLiteral("chips.db")),
            QStringLiteral("--cid"), QStringLiteral("20") }));
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
        QVERIFY(SerialManager::instance()->openPort(board.portPath()));

        MainWindow window(QStringLiteral("P1"));
        window.show();
        actionNamed(menuNamed(&window, QStringLiteral("Test")), QStringLiteral("Register Table"))->trigger();
        QTRY_COMPARE(visibleTopLevels<RegisterDialog>().size(), 1);
        RegisterDialog *registers = visibleTopLevels<RegisterDialog>().first();
        auto *grid = registers->findChild<QTableView *>();
        // The first read of all registers has come: the first cell is current.
        QTRY_COMPARE(grid->currentIndex(), grid->model()->index(0, 0));
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Reg01 = 0x02"));
        QCOMPARE(grid->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
            QStringLiteral("LEVEL\nDefault 0x02"));
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        QCOMPARE(registers->findChild<QLabel *>(QStringLiteral("regNameLabel"))->text(),
            QStringLiteral("LEVEL, default 0x02"));
        QCOMPARE(registers->findChild<QLabel *>(QStringLiteral("fieldsLabel"))->text(),
            QStringLiteral("[7:0] Level"));

        // The page's level, 3, is not on the board yet.
        QPushButton *compare = nullptr;
        for (QPushButton *b : registers->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Compare with Page"))
                compare = b;
        }
        QVERIFY(compare && compare->isVisible());
        const int requests = board.requestLines().size();
        QTest::mouseClick(compare, Qt::LeftButton);
        QCOMPARE(board.requestLines().size(), requests + 1);
        auto *differences = registers->findChild<CompareDialog *>();
        QVERIFY(differences && differences->isVisible());
        QCOMPARE(differences->windowTitle(), QStringLiteral("Board and Page (P1)"));
        QCOMPARE(differences->findChild<QLabel *>(QStringLiteral("compareSummary"))->text(),
            QStringLiteral("1 of the page's 2 registers differ on the board:"));
        const QAbstractItemModel *rows = differences->findChild<QTableView *>()->model();
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(tableRow(rows, 0), QStringLiteral("0x01|LEVEL|0x02|0x03|Level [7:0]"));

        // After "Set" the board holds the page.
        DialogAnswerer dialogs;
        QVERIFY(QMetaObject::invokeMethod(window.findChild<ChipsWidget *>(), "setBtnSlot"));
        QVERIFY(dialogs.seen().isEmpty());
        QTest::mouseClick(compare, Qt::LeftButton);
        // The earlier result has closed; the new one is on show.
        QTRY_COMPARE(registers->findChildren<CompareDialog *>().size(), 1);
        differences = registers->findChild<CompareDialog *>();
        QVERIFY(differences->isVisible());
        QCOMPARE(differences->findChild<QLabel *>(QStringLiteral("compareSummary"))->text(),
            QStringLiteral("The board holds every one of the page's 2 registers."));
        // The grid shows what was read, tinted where it differs from the default.
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Reg01 = 0x03"));
        QVERIFY(grid->model()->index(0, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(!grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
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
