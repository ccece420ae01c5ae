// Reading a whole file up to a size: the largest file read and the smallest
// refused, for a file whose size is known beforehand and for one that says
// it is empty and is measured by reading it.
#include "filekind.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileKind : public QObject
{
    Q_OBJECT

private slots:
    void sizeBound_data()
    {
        QTest::addColumn<QString>("path"); // empty: a file of 4096 bytes
        QTest::addColumn<int>("belowSize"); // maxBytes is the file's size less this
        QTest::addColumn<bool>("read");

        QTest::newRow("a file of the largest size") << QString() << 0 << true;
        QTest::newRow("one byte larger than allowed") << QString() << 1 << false;
        // A file of /proc gives its size as 0; only the read tells.
        QTest::newRow("measured while read, the largest") << QStringLiteral("/proc/version") << 0 << true;
        QTest::newRow("measured while read, one byte larger")
            << QStringLiteral("/proc/version") << 1 << false;
    }

    void sizeBound()
    {
        QFETCH(QString, path);
        QFETCH(int, belowSize);
        QFETCH(bool, read);

        QTemporaryDir dir;
        QByteArray content;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("file"));
            content = QByteArray(4096, 'x');
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                QSKIP("no /proc here");
            content = file.readAll();
            QCOMPARE(file.size(), 0);
        }

        QByteArray bytes;
        QString reason;
        const qint64 maxBytes = content.size() - belowSize;
        const ReadResult result = readRegularFile(path, maxBytes, bytes, &reason);
        QCOMPARE(result, read ? ReadResult::Done : ReadResult::TooLarge);
        QCOMPARE(bytes, read ? content : QByteArray());
        QCOMPARE(reason, read ? QString() : QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    }
};

QTEST_GUILESS_MAIN(TestFileKind)
#include "test_filekind.moc"
