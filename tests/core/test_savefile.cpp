#include "savefile.h"

#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The writer's "key=value" lines.
QMap<QString, QString> parseReport(const QByteArray &output)
{
    QMap<QString, QString> report;
    for (const QByteArray &line : output.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return report;
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void writesAndReplaces();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();

private:
    QTemporaryDir dir;
};

void TestSaveFile::writesAndReplaces()
{
    const QString path = dir.filePath("a.h");
    QString reason;
    QVERIFY(saveFile(path, "first", &reason));
    QVERIFY(saveFile(path, "second", &reason));
    QCOMPARE(readFile(path), QByteArray("second"));
    QVERIFY(saveFile(path, QByteArray(), &reason));
    QCOMPARE(QFileInfo(path).size(), 0);

    QVERIFY(!saveFile(dir.filePath("missing/a.h"), "x", &reason));
    QVERIFY(!reason.isEmpty());

    QSaveFile unopened(dir.filePath("b.h"));
    reason.clear();
    QVERIFY(!commitSaveFile(unopened, &reason));
    QVERIFY(!QFile::exists(dir.filePath("b.h")));

    QSaveFile pieces(path);
    QVERIFY(pieces.open(QIODevice::WriteOnly));
    pieces.write("thi");
    pieces.write("rd");
    QVERIFY(commitSaveFile(pieces, &reason));
    QCOMPARE(readFile(path), QByteArray("third"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "a.h" });
}

void TestSaveFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("size");
    // A small file stays in the write buffer until the commit; a large one
    // meets the full disk at once.
    for (const char *fault : { "tmpfs", "fsize" }) {
        QTest::addRow("%s, small", fault) << fault << "whole" << 100;
        QTest::addRow("%s, large", fault) << fault << "whole" << 200000;
        QTest::addRow("%s, small in pieces", fault) << fault << "pieces" << 3000;
    }
}

void TestSaveFile::fullDiskKeepsOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, how);
    QFETCH(int, size);
    const QString folder = dir.filePath(QString("full-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(TAVRO_SAVEFILE_WRITER), { fault, folder, how, QString::number(size) });
    QVERIFY(writer.waitForFinished(30000));
    if (fault == QLatin1String("tmpfs") && writer.exitCode() == 77)
        QSKIP("no tmpfs can be mounted here; the file size limit rows cover the fault");
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    const QByteArray output = writer.readAllStandardOutput();
    QVERIFY2(writer.exitCode() == 0, output.constData());

    const QMap<QString, QString> report = parseReport(output);
    QCOMPARE(report.value("result"), QStringLiteral("0"));
    QVERIFY2(!report.value("reason").isEmpty(), output.constData());
    QCOMPARE(QByteArray::fromHex(report.value("content").toLatin1()), QByteArray("old content\n"));
    QCOMPARE(report.value("others"), QString());
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_savefile.moc"
