#include "emulatorprocess.h"
#include "log.h"
#include "serialmanager.h"
#include "taskthread.h"

#include <QtTest>

// The program quits while an exchange is under way and the ticker runs: the
// exchange ends at once as failed, and the serial manager and the ticker go
// with the application object without aborting the process. This has its own
// test program because quitting ends every event loop of the main thread.
class TestLinkShutdown : public QObject
{
    Q_OBJECT
private slots:
    void quitDuringExchange();
};

void TestLinkShutdown::quitDuringExchange()
{
    setLogSink([](const QString &) {});
    EmulatorProcess board;
    QVERIFY(board.start({ "--no-answer" }));
    SerialManager *link = SerialManager::instance();
    QVERIFY(link->openPort(board.portPath()));
    connect(TaskThread::shared(), &TaskThread::task, link, &SerialManager::autoConnect);

    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    QElapsedTimer timer;
    timer.start();
    VlcpFrame request;
    request.type = kVlcpTypeRead;
    request.addReadItem(kVlcpCodeIdentify);
    VlcpFrame answer;
    QVERIFY(!link->transfer(request, answer, 3, 1000));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!link->isBusy());
    QVERIFY(!link->isRunning());
    // The emulator stops first (end of this scope); the manager still holds the
    // port until the application object is destroyed.
}

QTEST_GUILESS_MAIN(TestLinkShutdown)
#include "test_linkshutdown.moc"
