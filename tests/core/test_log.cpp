/*
 * Sends texts through logFormat and logText and checks what reaches the sink. The sink, set anew
 * before each test, notes every text together with the thread it ran in. A test can so judge
 * content, order and thread from two lists.
 */
#include "log.h"

#include <QThread>
#include <QtTest>

class TestLog : public QObject
{
    Q_OBJECT

    QStringList logged;
    QList<QThread *> sinkThreads;

private slots:
    void init()
    {
        logged.clear();
        sinkThreads.clear();
        setLogSink([this](const QString &t) {
            logged << t;
            sinkThreads << QThread::currentThread();
        });
    }

    void formatIsCutAt5119Bytes()
    {
        const QByteArray big(6000, 'a');
        logFormat("%s", big.constData());
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first().size(), 5119);
    }

    void formatReadsUtf8()
    {
        logFormat("[%s::%s] 0x%04X\n", "KQ3530A", "编辑", 0x2a);
        QCOMPARE(logged, QStringList{QStringLiteral("[KQ3530A::编辑] 0x002A\n")});
    }

    void otherThreadsReachTheSinkInOrderInTheMainThread()
    {
        QThread *worker = QThread::create([] {
            for (int i = 0; i < 200; ++i)
                logFormat("w%d\n", i);
        });
        worker->start();
        for (int i = 0; i < 50; ++i)
            logText(QStringLiteral("g%1\n").arg(i));
        QVERIFY(worker->wait(5000));
        delete worker;
        // The wait above blocks the main thread, so QTRY_COMPARE runs the event loop while it
        // retries, and the worker's 200 texts can join the 50 of the main thread.
        QTRY_COMPARE(logged.size(), 250);

        QStringList fromWorker;
        for (const QString &t : qAsConst(logged)) {
            if (t.startsWith(QLatin1Char('w')))
                fromWorker << t;
        }
        // Order is checked among the worker's texts alone; how they mix with the others is left
        // open.
        QCOMPARE(fromWorker.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(fromWorker.at(i), QStringLiteral("w%1\n").arg(i));
        for (QThread *t : qAsConst(sinkThreads))
            QCOMPARE(t, QCoreApplication::instance()->thread());
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
