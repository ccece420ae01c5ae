#include "ringbuffer.h"
#include "taskthread.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TestRingBuffer : public QObject
{
    Q_OBJECT
private slots:
    void emptyBuffer();
    void overflowKeepsNewest();
    void wrapKeepsOrder();
    void takeAllAndClear();
    void concurrentWriterAndReader();
    void waitForMoreWakesOnAppend();
    void tickerTicksAndStops();
};

void TestRingBuffer::emptyBuffer()
{
    RingBuffer ring(8);
    QCOMPARE(ring.takeByte(), std::uint8_t(0));
    QCOMPARE(ring.size(), 0);
    ring.appendByte(0x42);
    QCOMPARE(ring.at(0), std::uint8_t(0x42));
    QCOMPARE(ring.at(0), std::uint8_t(0x42));
    QCOMPARE(ring.size(), 1); // at() removes nothing
}

void TestRingBuffer::overflowKeepsNewest()
{
    RingBuffer ring(2048);
    QByteArray bytes;
    for (int i = 0; i < 2049; ++i)
        bytes += char(i % 251);
    ring.append(bytes);
    QCOMPARE(ring.size(), 2048);
    QCOMPARE(ring.at(0), std::uint8_t(1)); // the first byte appended was dropped
    QCOMPARE(ring.at(2047), std::uint8_t(2048 % 251));
    for (int i = 1; i < 2049; ++i)
        QCOMPARE(ring.takeByte(), std::uint8_t(i % 251));
    QCOMPARE(ring.size(), 0);
}

void TestRingBuffer::wrapKeepsOrder()
{
    // Prime the indices near the end of the storage, then run across it.
    RingBuffer ring(5);
    ring.append("abc", 3);
    ring.takeByte();
    ring.takeByte();
    ring.append("defgh", 5); // wraps; one byte too many drops "c"
    QCOMPARE(ring.size(), 5);
    QByteArray out;
    for (int i = 0; i < ring.size(); ++i)
        out += char(ring.at(i));
    QCOMPARE(out, QByteArray("defgh"));
    for (char expected : QByteArray("defgh"))
        QCOMPARE(char(ring.takeByte()), expected);
    QCOMPARE(ring.size(), 0);
}

void TestRingBuffer::takeAllAndClear()
{
    RingBuffer ring(4);
    ring.append("xyz", 3);
    ring.takeByte();
    ring.append(QByteArray("12"));
    std::uint8_t out[4] = {};
    int length = -1;
    ring.takeAll(out, length);
    QCOMPARE(length, 4);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 4), QByteArray("yz12"));
    QCOMPARE(ring.size(), 0);

    ring.append("abcd", 4);
    ring.clear();
    QCOMPARE(ring.size(), 0);
    QCOMPARE(ring.at(1), std::uint8_t(0)); // cleared storage reads as 0
    ring.appendByte('q');
    QCOMPARE(ring.takeByte(), std::uint8_t('q'));
}

void TestRingBuffer::concurrentWriterAndReader()
{
    // The reader takes bytes while the writer appends through a small buffer
    // that never fills: every byte arrives once and in order.
    RingBuffer ring(64);
    const int total = 200000;
    std::atomic<bool> ordered { true };
    std::thread reader([&] {
        for (int received = 0; received < total;) {
            if (ring.size() == 0) {
                ring.waitForMore(0, 5);
                continue;
            }
            if (ring.takeByte() != std::uint8_t(received % 253))
                ordered = false;
            ++received;
        }
    });
    for (int i = 0; i < total; ++i) {
        while (ring.size() >= 64)
            std::this_thread::yield();
        ring.appendByte(std::uint8_t(i % 253));
    }
    reader.join();
    QVERIFY(ordered);
    QCOMPARE(ring.size(), 0);
}

void TestRingBuffer::waitForMoreWakesOnAppend()
{
    RingBuffer ring(16);
    QElapsedTimer timer;
    timer.start();
    std::thread writer([&] {
        QThread::msleep(20);
        ring.appendByte(1);
    });
    while (ring.size() == 0 && timer.elapsed() < 5000)
        ring.waitForMore(0, 10000);
    writer.join();
    QCOMPARE(ring.size(), 1);
    QVERIFY2(timer.elapsed() < 5000, "the append did not wake the waiting reader");

    // With bytes beyond `seen` already there it returns at once.
    timer.restart();
    ring.waitForMore(0, 10000);
    QVERIFY(timer.elapsed() < 5000);
}

void TestRingBuffer::tickerTicksAndStops()
{
    TaskThread ticker(40);
    QSignalSpy ticks(&ticker, &TaskThread::task);
    QElapsedTimer timer;
    timer.start();
    ticker.start();
    QVERIFY(ticks.wait(5000));
    QVERIFY(timer.elapsed() >= 35); // the first tick comes one interval after start
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);

    // stop() does not wait out the interval, and no tick follows it.
    TaskThread slow(60000);
    slow.start();
    timer.restart();
    slow.stop();
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(!slow.isRunning());

    ticker.stop();
    const int seen = ticks.count();
    QTest::qWait(120);
    QCOMPARE(ticks.count(), seen);
    // The shared ticker stays until the application object goes; destroying it
    // there must not abort.
    QVERIFY(TaskThread::shared()->isRunning());
    QCOMPARE(TaskThread::shared(), TaskThread::shared());
}

QTEST_GUILESS_MAIN(TestRingBuffer)
#include "test_ringbuffer.moc"
