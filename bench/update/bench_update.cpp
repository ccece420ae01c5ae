// The updater on a package of about 90 MB in 2,000 files, against the
// system's own tools on the same package, round by round in turn:
//   verify   verifyPackage (signature, names, every file's size and SHA-256)
//            against "unzip -p package | sha256sum"
//   install  runUpdate (check, stage, journaled install, flush to disk) into
//            a fresh application folder against "unzip -q -o package -d dir"
//
//   bench_update [rounds] [work folder]
//
// The package is made once per run in the work folder (default: a temporary
// folder): files of 4 to 90 KiB, part random and part repetitive text, so
// that deflate has about as much to do as with a real program's files.

#include "appfolder.h"
#include "packagebuilder.h"
#include "packagecheck.h"
#include "updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kFiles = 2000;
constexpr qint64 kTotalBytes = 90LL * 1000 * 1000;
constexpr const char *kVersion = "V9.9";

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void printTimes(const char *what, QVector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-34s rounds %3d   min %9.1f ms   median %9.1f ms   max %9.1f ms\n", what, int(v.size()),
        v.first(), v.at(v.size() / 2), v.last());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// kFiles files of kTotalBytes in all below from, in nested folders.
bool makeContent(const QString &from)
{
    std::mt19937_64 random(20240611);
    const QByteArray words = "register value frequency deviation preamble sync word payload bandwidth ";
    const qint64 average = kTotalBytes / kFiles;
    qint64 left = kTotalBytes;
    for (int i = 0; i < kFiles; ++i) {
        const qint64 size = i == kFiles - 1
            ? left
            : qBound<qint64>(4096, qint64(average * (0.1 + 1.8 * double(random() % 1000) / 1000.0)), left);
        left -= size;
        QByteArray bytes;
        bytes.reserve(int(size));
        while (bytes.size() < size) {
            // Alternating runs of noise and text: about half compresses.
            if ((random() & 1) != 0) {
                for (int k = 0; k < 512 && bytes.size() < size; k += 8) {
                    const quint64 r = random();
                    bytes.append(reinterpret_cast<const char *>(&r), 8);
                }
            } else {
                bytes.append(words.mid(int(random() % 16)));
            }
        }
        bytes.truncate(int(size));
        const QString path
            = QStringLiteral("%1/lib%2/part%3/file%4.bin").arg(from).arg(i % 7).arg(i % 23).arg(i);
        if (!writeFile(path, bytes))
            return false;
    }
    return true;
}

// An application folder the updater accepts the package for: the site
// settings with the public key, a database naming the installed version,
// and the download folder holding the package.
bool makeAppFolder(const QString &app, const QString &package, const QString &publicKeyHex)
{
    if (!QDir(app).removeRecursively() && QFileInfo::exists(app))
        return false;
    if (!writeFile(app + QStringLiteral("/data/tavro.ini"),
            "[update]\npublicKey=" + publicKeyHex.toLatin1() + "\npublicKey2=\n")
        || !QDir().mkpath(downloadFolder(app)))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(app + QStringLiteral("/data/tavro.db"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE TABLE mapTable (key TEXT NOT NULL, value TEXT, groups TEXT)"))
                && q.exec(QStringLiteral("INSERT INTO mapTable VALUES ('software_ver', 'V2.5', '')"));
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok && QFile::copy(package, downloadFolder(app) + QStringLiteral("/package.zip"));
}

double runShell(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command });
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(command));
        std::exit(1);
    }
    (void)p.readAllStandardOutput();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench-update-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/bench-update-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no work folder\n");
        return 1;
    }
    const QString root = scratch.path();
    const QString from = root + QStringLiteral("/from");
    const QString package = root + QStringLiteral("/package.zip");

    KeyPair keys;
    QString error;
    PackageRecipe recipe { QString::fromLatin1(kUpdateProduct), QString::fromLatin1(kVersion), from,
        QString() };
    if (!generateKeyPair(keys) || !makeContent(from) || !buildPackage(recipe, keys.seed, package, error)) {
        std::fprintf(stderr, "cannot make the package: %s\n", qPrintable(error));
        return 1;
    }
    const QString publicKey = QString::fromLatin1(keys.publicKey.toHex());
    std::printf("package: %d files, %.1f MB of content, %.1f MB compressed\n", kFiles, kTotalBytes / 1e6,
        QFileInfo(package).size() / 1e6);

    QVector<double> verify, hashTool, install, unzipTool, verifyRatio, installRatio, wholeRatio;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        const PackageCheck check = verifyPackage(
            package, { publicKey }, QString::fromLatin1(kUpdateProduct), QStringLiteral("V2.5"));
        verify << timer.nsecsElapsed() / 1e6;
        if (!check.ok) {
            std::fprintf(stderr, "the package is refused: %s\n", qPrintable(check.reason));
            return 1;
        }
        hashTool << runShell(QStringLiteral("unzip -p '%1' | sha256sum").arg(package));
        verifyRatio << verify.last() / hashTool.last();

        const QString target = root + QStringLiteral("/app");
        if (!makeAppFolder(target, package, publicKey)) {
            std::fprintf(stderr, "cannot make the application folder\n");
            return 1;
        }
        timer.restart();
        runUpdate({ target, QString(), 0, {} });
        install << timer.nsecsElapsed() / 1e6;
        if (!QFileInfo::exists(target + QStringLiteral("/lib0/part0/file0.bin"))) {
            std::fprintf(
                stderr, "the package was not installed; see %s\n", qPrintable(updateLogPath(target)));
            return 1;
        }
        const QString unzipped = root + QStringLiteral("/unzipped");
        QDir(unzipped).removeRecursively();
        unzipTool << runShell(QStringLiteral("unzip -q -o '%1' -d '%2'").arg(package, unzipped));
        installRatio << install.last() / unzipTool.last();
        // runUpdate checks the whole package again before it stages it, and
        // flushes the file system at the end; the tools do neither.
        wholeRatio << install.last() / (hashTool.last() + unzipTool.last());
    }
    printTimes("verifyPackage", verify);
    printTimes("unzip -p | sha256sum", hashTool);
    printTimes("runUpdate (check, stage, install)", install);
    printTimes("unzip -d", unzipTool);
    std::printf("ratio verify / (unzip -p | sha256sum)   %5.2f  (median of the rounds' ratios)\n",
        median(verifyRatio));
    std::printf("ratio install / unzip -d                 %5.2f\n", median(installRatio));
    std::printf("ratio runUpdate / (unzip -p | sha256sum + unzip -d)  %5.2f\n", median(wholeRatio));
    return 0;
}
