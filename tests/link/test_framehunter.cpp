#include "framehunter.h"

#include <QtTest>

namespace {

// Worked examples of the protocol: a read of register 0x23, a write of 0x5A to
// it, and an empty frame.
const QString kRead = QStringLiteral("bb01000700051023ff0c0355");
const QString kWrite = QStringLiteral("bb02000800061023ff5a1d7755");
const QString kEmpty = QStringLiteral("bb01000240fd55");
// The read with its checksum's last byte wrong.
const QString kCorrupt = QStringLiteral("bb01000700051023ff0c0455");

// A well-formed frame of `length` bytes in all, its items as large as they go.
QString frameOfLength(int length)
{
    VlcpFrame frame;
    frame.type = kVlcpTypeRead;
    for (int left = length - kVlcpFrameOverhead; left > 0;) {
        VlcpItem item;
        item.length = qMin(left, kVlcpItemHeader + kVlcpMaxItemData);
        item.code = 0x1001;
        frame.items.append(item);
        left -= item.length;
    }
    QByteArray out;
    if (!frame.encode(out, 0xFFFF))
        return QString();
    return QString::fromLatin1(out.toHex());
}

} // namespace

class TestFrameHunter : public QObject
{
    Q_OBJECT
private slots:
    void hunting_data();
    void hunting();
    void keepsAtMostItsCapacity();
};

// Each step "t:hex" feeds the bytes at t ms and then takes every frame the
// hunter decides on at t; "t:" only asks again. The frames come out as "t:hex".
void TestFrameHunter::hunting_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("frames");

    QTest::newRow("one frame") << QStringList { "0:" + kRead } << QStringList { "0:" + kRead };
    QTest::newRow("torn across reads") << QStringList { "0:" + kWrite.left(8), "5:" + kWrite.mid(8, 8),
        "9:" + kWrite.mid(16) } << QStringList { "9:" + kWrite };
    QTest::newRow("start mark last byte of a chunk")
        << QStringList { "0:00ffbb", "20:" + kRead.mid(2) } << QStringList { "20:" + kRead };
    QTest::newRow("length field torn")
        << QStringList { "0:bb01", "3:00", "6:" + kRead.mid(6) } << QStringList { "6:" + kRead };
    QTest::newRow("noise before and between frames")
        << QStringList { "0:0011" + kRead + "55aa00" + kWrite + "ff" }
        << QStringList { "0:" + kRead, "0:" + kWrite };
    QTest::newRow("two frames in one read, third torn")
        << QStringList { "0:" + kEmpty + kRead + kWrite.left(4), "1:" + kWrite.mid(4) }
        << QStringList { "0:" + kEmpty, "0:" + kRead, "1:" + kWrite };
    // A stray start mark before the answer: the bytes behind it announce a
    // frame of 261 bytes that will never come; the answer goes out at once.
    QTest::newRow("false start mark before a good frame")
        << QStringList { "0:bb" + kRead } << QStringList { "0:" + kRead };
    QTest::newRow("false start mark, answer still arriving")
        << QStringList { "0:bb" + kRead.left(10), "15:" + kRead.mid(10) } << QStringList { "15:" + kRead };
    QTest::newRow("false start announcing a plausible length")
        << QStringList { "0:bb0000ff" + kWrite } << QStringList { "0:" + kWrite };
    // The false start's announced length ends exactly on the good frame's
    // end mark, but its checksum fails.
    QTest::newRow("false start whose candidate fails its checksum")
        << QStringList { "0:bb02000b" + kRead } << QStringList { "0:" + kRead };
    QTest::newRow("oversized length dropped at once")
        << QStringList { "0:bbffff00", "1:" + kRead } << QStringList { "1:" + kRead };
    // A start mark announcing one byte more than the hunter holds is dropped
    // at once, and the corrupt answer behind it goes out; one announcing
    // exactly as much is waited for, the answer behind it only when that
    // wait is over.
    QTest::newRow("announced length one over the capacity")
        << QStringList { "0:bb0107fc" + kCorrupt } << QStringList { "0:" + kCorrupt };
    QTest::newRow("announced length of the capacity")
        << QStringList { "0:bb0107fb" + kCorrupt, "209:", "210:" } << QStringList { "210:" + kCorrupt };
    QTest::newRow("length below an empty frame")
        << QStringList { "0:bb000001" + kEmpty } << QStringList { "0:" + kEmpty };
    // Six bytes with an end mark where it would belong: still no frame.
    QTest::newRow("length one below an empty frame, end mark in place")
        << QStringList { "0:bb0000010055" + kEmpty } << QStringList { "0:" + kEmpty };
    QTest::newRow("wrong end mark is no frame")
        << QStringList { "0:" + kRead.left(kRead.size() - 2) + "56" + kWrite }
        << QStringList { "0:" + kWrite };
    // A complete candidate with the right end mark and nothing valid inside
    // it: the decoder is to tell a corrupt answer.
    QTest::newRow("corrupt checksum still delivered")
        << QStringList { "0:" + kCorrupt } << QStringList { "0:" + kCorrupt };
    // An incomplete frame with nothing better behind it is waited for during
    // 210 ms, then given up; a good frame after that is taken at once.
    QTest::newRow("abandoned incomplete frame, then a good one") << QStringList { "0:" + kRead.left(14),
        "100:", "209:", "210:", "250:" + kWrite } << QStringList { "250:" + kWrite };
    QTest::newRow("incomplete frame completed within the wait")
        << QStringList { "0:" + kRead.left(14), "200:" + kRead.mid(14) } << QStringList { "200:" + kRead };
    QTest::newRow("incomplete frame completed too late")
        << QStringList { "0:" + kRead.left(14), "215:", "216:" + kRead.mid(14) } << QStringList {};
    // The wait runs from when the hunter first found the frame incomplete;
    // the bytes that come meanwhile do not start it again. At 210 ms the
    // hunter gives up, unless the last byte came before it decided.
    QTest::newRow("last byte in the wait's last ms")
        << QStringList { "0:" + kRead.left(14), "150:" + kRead.mid(14, 8), "209:", "209:" + kRead.mid(22) }
        << QStringList { "209:" + kRead };
    QTest::newRow("last byte at 210 ms, before the hunter decides") << QStringList { "0:" + kRead.left(14),
        "150:" + kRead.mid(14, 8), "209:", "210:" + kRead.mid(22) } << QStringList { "210:" + kRead };
    QTest::newRow("last byte after the hunter gave up at 210 ms")
        << QStringList { "0:" + kRead.left(14), "150:" + kRead.mid(14, 8), "210:", "210:" + kRead.mid(22) }
        << QStringList {};
    QTest::newRow("good frame behind an abandoned one arrives meanwhile")
        << QStringList { "0:" + kRead.left(14), "50:" + kWrite } << QStringList { "50:" + kWrite };
    QTest::newRow("answer larger than the receive buffer")
        << QStringList { "0:" + frameOfLength(kVlcpMaxFrame + 50), "1:" + kRead }
        << QStringList { "1:" + kRead };
    QTest::newRow("largest frame that fits") << QStringList { "0:" + frameOfLength(kVlcpMaxFrame) }
                                             << QStringList { "0:" + frameOfLength(kVlcpMaxFrame) };
    QTest::newRow("noise only") << QStringList { "0:0102035566", "500:" } << QStringList {};
}

void TestFrameHunter::hunting()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, frames);

    FrameHunter hunter;
    QStringList taken;
    for (const QString &step : qAsConst(steps)) {
        const int colon = step.indexOf(QLatin1Char(':'));
        const qint64 now = step.left(colon).toLongLong();
        hunter.feed(QByteArray::fromHex(step.mid(colon + 1).toLatin1()));
        QByteArray frame;
        while (hunter.take(frame, now))
            taken << QStringLiteral("%1:%2").arg(now).arg(QString::fromLatin1(frame.toHex()));
        // Whatever waits has a time to be decided by, and it is bounded.
        if (hunter.decisionAt() >= 0)
            QVERIFY(hunter.decisionAt() <= now + kIncompleteFrameWaitMs);
    }
    QCOMPARE(taken, frames);
}

void TestFrameHunter::keepsAtMostItsCapacity()
{
    FrameHunter hunter(64);
    // A start mark announcing 60 bytes, then more noise than fits.
    hunter.feed(QByteArray::fromHex("bb01003700"));
    hunter.feed(QByteArray(100, '\x11'));
    QCOMPARE(hunter.size(), 64);
    QByteArray frame;
    QVERIFY(!hunter.take(frame, 0));
    QCOMPARE(hunter.size(), 0); // the start mark went first; the rest is noise
    hunter.feed(QByteArray::fromHex(kRead.toLatin1()));
    QVERIFY(hunter.take(frame, 0));
    QCOMPARE(frame.toHex(), kRead.toLatin1());

    hunter.feed(QByteArray::fromHex(kRead.left(10).toLatin1()));
    hunter.clear();
    hunter.feed(QByteArray::fromHex(kWrite.toLatin1()));
    QVERIFY(hunter.take(frame, 0));
    QCOMPARE(frame.toHex(), kWrite.toLatin1());
}

QTEST_GUILESS_MAIN(TestFrameHunter)
#include "test_framehunter.moc"
