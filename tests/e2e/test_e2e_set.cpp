// The whole local workflow on the shipped database: pick KQ3530A in the chip
// list, let the automatic search find the board, press "Set", and check on the
// board's side that every register of the page arrived.

#include "chipswidget.h"
#include "emulatorprocess.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "serialmanager.h"
#include "windowstesthelpers.h"

#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString appData = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
        QDir().mkpath(appData);
        QFile::remove(appData + QStringLiteral("/tavro.db"));
        QFile::remove(appData + QStringLiteral("/config.xml"));
        QVERIFY(QFile::copy(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/data/tavro.db"),
            appData + QStringLiteral("/tavro.db")));
        QFile::setPermissions(appData + QStringLiteral("/tavro.db"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void chooseChipFindBoardAndSet()
    {
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--baud"), QStringLiteral("115200") }));
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());

        auto *list = new ListWidget;
        list->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ListWidget> listAlive = list;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        auto *table = list->findChild<QTableView *>();
        QModelIndex kq3530a;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString() == QLatin1String("KQ3530A"))
                kq3530a = table->model()->index(row, 0);
        }
        QVERIFY(kq3530a.isValid());
        const QPoint at = table->visualRect(kq3530a).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(listAlive.isNull());

        MainWindow *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *m = qobject_cast<MainWindow *>(w); m && m->isVisible())
                window = m;
        }
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("TAVRO (KQ3530A)"));
        auto *chips = window->findChild<ChipsWidget *>();
        QVERIFY(chips);
        QPushButton *set = nullptr;
        for (QPushButton *b : chips->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Set"))
                set = b;
        }
        QVERIFY(set);

        // The once-a-second search finds the board and enables "Set".
        QTRY_VERIFY_WITH_TIMEOUT(set->isEnabled(), 10000);

        const RegisterData data = chips->collectRegData();
        QVERIFY2(!data.registers.isEmpty(), "the page gave no registers");
        QMap<int, int> expected;
        for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
            expected.insert(it.key() & 0xFF, it.value() & 0xFF);

        testhelp::SeenBox failure;
        QPointer<QTimer> watch = testhelp::answerNextBox(&failure, QString(), 8000);
        QTest::mouseClick(set, Qt::LeftButton);
        delete watch;
        QVERIFY2(!failure.shown, qPrintable(failure.text));

        QCOMPARE(board.writtenRegisters(), expected);
        const QStringList requests = board.requestLines();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last(),
            QStringLiteral("REQUEST %1 TYPE 2 ITEMS %2 REPLY ok").arg(requests.size()).arg(expected.size()));

        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        qunsetenv("TAVRO_EXTRA_PORTS");
    }

    // Closing the main window (it deletes itself) while "Set" waits for the
    // board must neither crash nor leave the window behind.
    void leavingWhileSetWaits()
    {
        EmulatorProcess board;
        // Every other request goes unanswered: the second identification
        // connects, and the first attempt of "Set" then waits a second.
        QVERIFY(board.start({ QStringLiteral("--answer-every"), QStringLiteral("2") }));
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
        (void)SerialManager::instance()->connectPort(board.portPath());
        QVERIFY(SerialManager::instance()->connectPort(board.portPath()));

        QPointer<MainWindow> window = new MainWindow(QStringLiteral("KQ3530A"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QPushButton *set = nullptr;
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Set"))
                set = b;
        }
        QVERIFY(set);
        QTRY_VERIFY(set->isEnabled());

        QTimer::singleShot(300, window.data(), [&] {
            testhelp::answerNextBox(nullptr, QStringLiteral("OK"));
            window->close();
        });
        QTest::mouseClick(set, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        SerialManager::instance()->closePort();
        qunsetenv("TAVRO_EXTRA_PORTS");
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e_set.moc"
