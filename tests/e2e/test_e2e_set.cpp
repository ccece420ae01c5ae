// The whole local workflow on the shipped database: pick KQ3530A in the chip
// list, let the automatic search find the board, press "Set", and check on the
// board's side that every register of the page arrived.

#include "appfolder.h"
#include "chipswidget.h"
#include "dialoganswerer.h"
#include "emulatorprocess.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "serialmanager.h"
#include "shippeddatabase.h"
#include "sitesetting.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/data/config.xml"));
        const QString error = useShippedDatabase();
        QVERIFY2(error.isEmpty(), qPrintable(error));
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

        // The once-a-second search finds the board and enables "Set". Its
        // identification has a single short attempt, and a port that failed it
        // waits for "Auto Connect": a busy machine may need that.
        QDeadlineTimer deadline(60000);
        while (!QTest::qWaitFor([set] { return set->isEnabled(); }, 5000) && !deadline.hasExpired())
            SerialManager::instance()->reconnect();
        QVERIFY(set->isEnabled());

        const RegisterData data = chips->collectRegData();
        QVERIFY2(!data.registers.isEmpty(), "the page gave no registers");
        QMap<int, int> expected;
        for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
            expected.insert(it.key() & 0xFF, it.value() & 0xFF);

        // A failure would show its box before the click returns.
        DialogAnswerer dialogs;
        QTest::mouseClick(set, Qt::LeftButton);
        QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.titlesAndTexts().join(QLatin1Char('\n'))));

        QCOMPARE(board.writtenRegisters(), expected);
        // The write frame, then one frame reading every register back.
        const QStringList requests = board.requestLines();
        QVERIFY(requests.size() >= 2);
        QCOMPARE(requests.at(requests.size() - 2),
            QStringLiteral("REQUEST %1 TYPE 2 ITEMS %2 REPLY ok")
                .arg(requests.size() - 1)
                .arg(expected.size()));
        QCOMPARE(requests.last(),
            QStringLiteral("REQUEST %1 TYPE 1 ITEMS %2 REPLY ok").arg(requests.size()).arg(expected.size()));

        // The status bar says it, and where the board is.
        auto *outcome = window->findChild<QLabel *>(QStringLiteral("outcomeLabel"));
        QVERIFY2(outcome->text().startsWith(
                     QStringLiteral("Set: %1 registers written and verified in ").arg(expected.size())),
            qPrintable(outcome->text()));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("linkLabel"))->text(),
            QStringLiteral("Board 5 on %1").arg(board.portPath()));

        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        qunsetenv("TAVRO_EXTRA_PORTS");
    }

    // A board that rejects two registers and reads a third back differently:
    // the warning names each by address and name from the chip database, with
    // the values written and read.
    void failedSetNamesTheRegisters()
    {
        MainWindow probe(QStringLiteral("KQ3530A"));
        const RegisterData data = probe.findChild<ChipsWidget *>()->collectRegData();
        const int written = data.registers.value(0x23) & 0xFF;
        const int read = written ^ 0xFF;

        EmulatorProcess board;
        QVERIFY(board.start({ "--fail-register", "0x05", "--fail-register", "0x20", "--readback-differ",
            QStringLiteral("0x23=0x%1").arg(read, 2, 16, QLatin1Char('0')) }));
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
        SerialManager::instance()->closePort();
        QVERIFY(SerialManager::instance()->openPort(board.portPath()));

        auto *window = new MainWindow(QStringLiteral("KQ3530A"));
        window->show();
        QPushButton *set = nullptr;
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Set"))
                set = b;
        }
        QVERIFY(set && set->isEnabled());
        DialogAnswerer dialogs;
        QString details;
        dialogs.setInspector([&details](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                details = box->informativeText();
        });
        QTest::mouseClick(set, Qt::LeftButton);
        QCOMPARE(dialogs.titlesAndTexts(),
            QStringList(QStringLiteral("Tips|Set is failed,please try again later！")));
        const auto hex = [](int value) { return QString::asprintf("0x%02X", unsigned(value)); };
        QCOMPARE(details,
            QStringLiteral("The board rejected these registers:\n  0x05 FRAC_M\n  0x20 LNA_CFG0\n\n"
                           "These registers read back differently than written:\n"
                           "  0x23 LNA_GAIN: wrote %1, read %2")
                .arg(hex(written), hex(read)));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("outcomeLabel"))->text(),
            QStringLiteral("Set failed: the board rejected 2 registers"));

        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        SerialManager::instance()->closePort();
        qunsetenv("TAVRO_EXTRA_PORTS");
    }

    // Closing the main window (it deletes itself) while "Set" waits for the
    // board must neither crash nor leave the window behind.
    void leavingWhileSetWaits()
    {
        // The board's answer time per attempt: long enough for the close to
        // come while "Set" still waits (it waits at least two of them), also
        // on a loaded machine; removed again when the case ends.
        const SiteSetting answerTime(QStringLiteral("link/answerTimeoutMs"), 500);
        EmulatorProcess board;
        // Every other request goes unanswered: the second identification
        // connects, and the first attempt of "Set" then waits its whole time.
        QVERIFY(board.start({ QStringLiteral("--answer-every"), QStringLiteral("2") }));
        // Listed, so the search keeps it; opened without identification, so
        // the first attempt of "Set" is the board's first request.
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
        SerialManager::instance()->closePort();
        QVERIFY(SerialManager::instance()->openPort(board.portPath()));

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

        // Closed once the board has the unanswered first attempt.
        DialogAnswerer dialogs;
        dialogs.answer(QStringLiteral("OK"));
        QTimer watch;
        connect(&watch, &QTimer::timeout, window.data(), [&] {
            if (board.requestLines(0).isEmpty())
                return;
            watch.stop();
            window->close();
        });
        watch.start(10);
        QTest::mouseClick(set, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
        QCOMPARE(dialogs.titlesAndTexts().value(0), QStringLiteral("Exit|Are you sure to exit"));
        SerialManager::instance()->closePort();
        qunsetenv("TAVRO_EXTRA_PORTS");
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e_set.moc"
