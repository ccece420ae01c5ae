/*
 * Saves files through saveFile and commitSaveFile and checks both the answer and what is on the
 * disk afterwards. Ordinary saves and special files such as pipes and devices are tried in this
 * process, while a full disk is met by a separate writer program that prints a report for
 * parseReport. The tests share one temporary folder, so each keeps to names or subfolders of its
 * own. The small helpers read back contents and tell what kind of thing a path is.
 */
#include "savefile.h"

#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, just like a file with no bytes, so a caller that
// expects no content checks the size instead.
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
        // A line without "=", or with nothing before it, is skipped. Only the first "=" divides:
        // "reason=a=b" gives the key "reason" and the value "a=b".
        if (eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return report;
}

// What a path is, by lstat (a link as a link) and stat (what it points to).
QString kindOf(const QString &path, bool followLink)
{
    struct stat status;
    const QByteArray name = QFile::encodeName(path);
    // A link whose target is gone is "missing" when followed and a "link" when not. The link case
    // below can only be met through lstat, since stat reports the target.
    if ((followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("link");
    if (S_ISREG(status.st_mode))
        return QStringLiteral("file");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("pipe");
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("character device");
    if (S_ISBLK(status.st_mode))
        return QStringLiteral("block device");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("socket");
    return S_ISDIR(status.st_mode) ? QStringLiteral("folder") : QStringLiteral("other");
}

// Leaves a socket file at the path. Binding creates the file and closing the descriptor does not
// remove it, so kindOf still finds it after this returns.
bool makeSocket(const QString &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name must leave one byte of sun_path free: the address starts out zeroed, and that byte
    // ends the copied name.
    if (name.size() >= int(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void writesAndReplaces();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void specialFiles_data();
    void specialFiles();
    void commitNeverRenamesOverASpecialFile();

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
    // Empty content is a valid save: it must succeed and leave a file of size 0, not the old text.
    QVERIFY(saveFile(path, QByteArray(), &reason));
    QCOMPARE(QFileInfo(path).size(), 0);

    QVERIFY(!saveFile(dir.filePath("missing/a.h"), "x", &reason));
    QVERIFY(!reason.isEmpty());

    // Committing a QSaveFile that was never opened has to fail and must not create the target.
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
    // The list takes in hidden files, so a temporary file left by one of the saves would show up.
    // It covers the whole shared folder, which is why this test has to run before specialFiles
    // puts its copies there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "a.h" });

    // A link stays a link; the file it points to is replaced.
    const QString link = dir.filePath("link.h");
    QVERIFY(QFile::link(path, link));
    QVERIFY(saveFile(link, "fourth", &reason));
    // Without following, kindOf would say "file" here if the save had put a regular file in the
    // link's place.
    QCOMPARE(kindOf(link, false), QStringLiteral("link"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(readFile(path), QByteArray("fourth"));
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
    // The row's name makes the folder's name, so no row sees another's files: "tmpfs, small"
    // becomes "full-tmpfs,_small".
    const QString folder = dir.filePath(QString("full-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));

    QProcess writer;
    // The writer's error output goes straight through to the console, which keeps standard output
    // for the report alone.
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(TAVRO_SAVEFILE_WRITER), { fault, folder, how, QString::number(size) });
    QVERIFY(writer.waitForFinished(30000));
    // Exit code 77 means that the writer could not set up its fault. It is accepted for tmpfs
    // only; in an "fsize" row it fails the exit code check below.
    if (fault == QLatin1String("tmpfs") && writer.exitCode() == 77)
        QSKIP("no tmpfs can be mounted here; the file size limit rows cover the fault");
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    const QByteArray output = writer.readAllStandardOutput();
    QVERIFY2(writer.exitCode() == 0, output.constData());

    const QMap<QString, QString> report = parseReport(output);
    // The writer itself ends with exit code 0 although the save failed; the failure of the save is
    // told in the report.
    QCOMPARE(report.value("result"), QStringLiteral("0"));
    // The cause, not a write that merely came up short.
    const char *cause = fault == QLatin1String("fsize") ? "File too large" : "No space left on device";
    QVERIFY2(report.value("reason").contains(QLatin1String(cause)), output.constData());
    // The content travels as hex because it ends in a line break, at which parseReport would
    // otherwise cut it.
    QCOMPARE(QByteArray::fromHex(report.value("content").toLatin1()), QByteArray("old content\n"));
    QCOMPARE(report.value("others"), QString());
}

void TestSaveFile::specialFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reader"); // a program that reads the pipe
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("kind"); // what the path is afterwards, its link followed

    // An empty reason is contained in any text, so rows that expect success leave the message
    // open.
    QTest::newRow("pipe") << "pipe"
                          << "cat" << true << ""
                          << "pipe";
    QTest::newRow("link to a pipe") << "link to a pipe"
                                    << "cat" << true << ""
                                    << "pipe";
    // This reader takes one byte and ends, so the rest of the 300000 bytes meets a pipe that
    // nobody reads.
    QTest::newRow("pipe whose reader goes away") << "pipe"
                                                 << "head" << false << "Broken pipe"
                                                 << "pipe";
    QTest::newRow("null device") << "null device"
                                 << "" << true << ""
                                 << "character device";
    QTest::newRow("full device") << "full device"
                                 << "" << false << "No space left on device"
                                 << "character device";
    QTest::newRow("folder") << "folder"
                            << "" << false << "it is a folder;"
                            << "folder";
    QTest::newRow("socket") << "socket"
                            << "" << false << "it is a socket;"
                            << "socket";
    QTest::newRow("block device") << "block device"
                                  << "" << false << "it is a block device;"
                                  << "block device";
}

// Written into where it is, or refused; never replaced by a regular file.
void TestSaveFile::specialFiles()
{
    QFETCH(QString, fixture);
    QFETCH(QString, reader);
    QFETCH(bool, written);
    QFETCH(QString, reason);
    QFETCH(QString, kind);
    const QString folder = dir.filePath(QString("special-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/target");
    const QByteArray name = QFile::encodeName(path);
    const bool root = ::geteuid() == 0;
    if (fixture == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (fixture == QLatin1String("link to a pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(folder + QStringLiteral("/pipe"), path));
    } else if (fixture.endsWith(QLatin1String("device"))) {
        // As root, devices of the test's own: a fault would replace the
        // machine's /dev/null for everything else that runs.
        const bool block = fixture == QLatin1String("block device");
        // On Linux, character device 1,3 is the null device and 1,7 the full one, which refuses
        // each write for lack of space.
        const unsigned minor = fixture == QLatin1String("full device") ? 7 : 3;
        if (root) {
            // A block device of a number no driver has: nothing can reach a disk.
            const dev_t device = block ? makedev(240, 0) : makedev(1, minor);
            QCOMPARE(::mknod(name.constData(), (block ? S_IFBLK : S_IFCHR) | 0666, device), 0);
        } else if (block) {
            QSKIP("making a block device needs root");
        } else {
            // Without root, the system's own devices serve: an ordinary user cannot normally
            // replace an entry in /dev.
            path = minor == 7 ? QStringLiteral("/dev/full") : QStringLiteral("/dev/null");
        }
    } else if (fixture == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(makeSocket(path));
    }

    // Larger than a pipe holds, so the writer waits for the reader.
    QByteArray bytes(300000, 'x');
    // Every seventh byte becomes a letter: offset 0 gets "a", 7 "h", 14 "o", and 28 "c", as 28 %
    // 26 is 2. The pattern repeats only after 182 bytes, so a smaller shift shows in the
    // comparison.
    for (int i = 0; i < bytes.size(); i += 7)
        bytes[i] = char('a' + i % 26);
    QProcess readerProcess;
    // The copy lies beside the row's folder, not in it, so the listing at the end does not count
    // it.
    const QString copy = dir.filePath(QString("copy-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    if (!reader.isEmpty()) {
        readerProcess.setStandardOutputFile(copy);
        if (reader == QLatin1String("cat"))
            readerProcess.start(QStringLiteral("cat"), { path });
        else
            readerProcess.start(QStringLiteral("head"), { QStringLiteral("-c"), QStringLiteral("1"), path });
        // The reader has to run before the save, because both happen at once: a pipe passes on
        // only what is being read. Started means that the program runs, not that it has opened the
        // pipe yet.
        QVERIFY(readerProcess.waitForStarted());
    }

    QString why;
    const bool ok = saveFile(path, bytes, &why);
    if (!reader.isEmpty()) {
        // "cat" ends only when the last writing end of the pipe is closed, so this also checks
        // that the save closes its own. A reader that hangs is killed before QVERIFY2, which would
        // leave the function at once.
        const bool readerEnded = readerProcess.waitForFinished(10000);
        if (!readerEnded)
            readerProcess.kill();
        QVERIFY2(readerEnded, "the reader still waits for the pipe");
    }
    QVERIFY2(ok == written, qPrintable(why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    // The link is followed here, so "link to a pipe" expects "pipe"; a regular file in place of
    // either would read as "file".
    QCOMPARE(kindOf(path, true), kind);
    if (reader == QLatin1String("cat"))
        QVERIFY(readFile(copy) == bytes);
    // Nothing was left beside it.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Two names are allowed for, "target" and the "pipe" that a link points to, and neither has a
    // dot. QSaveFile names its temporary file after the target with a dot and random letters, so a
    // leftover is caught even when the count fits.
    QVERIFY2(left.size() <= 2 && !left.join(' ').contains('.'), qPrintable(left.join(' ')));
}

// A file that became a pipe between the open and the commit is not renamed
// over.
void TestSaveFile::commitNeverRenamesOverASpecialFile()
{
    const QString path = dir.filePath("became-a-pipe");
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("new");
    // Opening a QSaveFile creates only its temporary file, so the final name is still free and the
    // pipe can take it. The commit therefore has to look at the path again and not rely on what
    // was there at the open.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QString reason;
    QVERIFY(!commitSaveFile(file, &reason));
    QVERIFY2(reason.contains("it is a pipe (FIFO)"), qPrintable(reason));
    QCOMPARE(kindOf(path, false), QStringLiteral("pipe"));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_savefile.moc"
