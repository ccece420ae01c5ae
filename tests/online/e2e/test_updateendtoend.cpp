// A signed package made with the packaging tool is served by the reference
// server, found by the probe, offered and downloaded by the update dialog in a
// stand-in program, installed by the real updater into a scratch application
// folder, and the restarted program is found running the new version.
#include "updateserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString buildPath(const QString &relative)
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QLatin1Char('/') + relative;
}

bool copyExecutable(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool copyData(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool setSoftwareVersion(const QString &db, const QString &version)
{
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "e2e");
        c.setDatabaseName(db);
        if (c.open()) {
            QSqlQuery q(c);
            q.prepare("update mapTable set value=? where key='software_ver'");
            q.addBindValue(version);
            ok = q.exec() && q.numRowsAffected() == 1;
        }
        c.close();
    }
    QSqlDatabase::removeDatabase("e2e");
    return ok;
}

bool runTool(const QStringList &args, QString *error)
{
    QProcess tool;
    tool.start(buildPath("tools/tavro-package"), args);
    const bool ok
        = tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ok)
        *error = QString::fromUtf8(tool.readAllStandardError());
    return ok;
}

} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void softwareUpdate();
};

void TestUpdateEndToEnd::softwareUpdate()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString app = work.filePath("app");
    const QString keys = work.filePath("keys");
    const QString content = work.filePath("content");
    const QString releases = work.filePath("releases");
    QDir().mkpath(keys);
    QDir().mkpath(releases + "/V2.6");

    // The installed program, V2.5.
    QVERIFY(copyExecutable(buildPath("tests/online_e2e_program/online_e2e_program"), app + "/tavro"));
    QVERIFY(copyExecutable(buildPath("bin/update/update"), app + "/update/update"));
    QVERIFY(copyData(buildPath("bin/data/tavro.db"), app + "/data/tavro.db"));
    QVERIFY(setSoftwareVersion(app + "/data/tavro.db", "V2.5"));

    // A signing key and a package of V2.6: the same program, a database that
    // names the new version, and a file the old version did not have.
    QString error;
    QVERIFY2(runTool({ "keygen", "--out-secret", keys + "/secret.hex", "--out-public", keys + "/public.hex" },
                 &error),
        qPrintable(error));
    QVERIFY(copyExecutable(app + "/tavro", content + "/tavro"));
    QVERIFY(copyData(app + "/data/tavro.db", content + "/data/tavro.db"));
    QVERIFY(setSoftwareVersion(content + "/data/tavro.db", "V2.6"));
    QVERIFY(writeFile(content + "/document/whatsnew.txt", "V2.6\n"));
    QVERIFY2(runTool({ "build", "--key", keys + "/secret.hex", "--product", "tavro", "--version", "V2.6",
                         "--from", content, "--out", releases + "/V2.6/tavro-V2.6.zip" },
                 &error),
        qPrintable(error));
    QVERIFY(writeFile(releases + "/V2.6/notes.txt", "What is new in V2.6"));

    const QString log = work.filePath("server.log");
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases, "--log", log }));
    const QByteArray publicKey = readFile(keys + "/public.hex").trimmed();
    QVERIFY(writeFile(app + "/data/tavro.ini",
        "[servers]\npublicAddress=127.0.0.1\npublicPort=" + QByteArray::number(server.port())
            + "\nintranetAddress=\nintranetPort=8080\n"
              "[update]\npublicKey="
            + publicKey + "\npublicKey2=\n"));

    // The old program runs, finds the offer, downloads and hands over.
    QProcess program;
    program.setWorkingDirectory(app);
    program.start(app + "/tavro", QStringList());
    QVERIFY(program.waitForFinished(90000));
    QCOMPARE(program.exitCode(), 0);

    // The updater installs and starts the program again; that run finds
    // itself up to date and ends.
    QVERIFY2(
        QTest::qWaitFor([&] { return readFile(app + "/started.log").contains("no newer version"); }, 90000),
        readFile(app + "/started.log").constData());
    const QStringList lines
        = QString::fromUtf8(readFile(app + "/started.log")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(0, 5),
        (QStringList { "start V2.5", "probe ok", "offered V2.6", "status Download completed", "exit 0" }));
    QCOMPARE(lines.mid(5, 3), (QStringList { "start V2.6", "probe ok", "no newer version" }));
    QCOMPARE(readFile(app + "/document/whatsnew.txt"), QByteArray("V2.6\n"));
    QVERIFY(QDir(app + "/tempFile").entryList({ "*.zip" }, QDir::Files).isEmpty());
    QVERIFY(readFile(app + "/tempFile/update.log").contains("installed V2.6"));

    // The server saw two probes (one per run) and one package download.
    const QStringList bodies = server.requestBodies(log);
    QCOMPARE(bodies.filter("\"cmd\": \"10\"").size(), 2);
    QCOMPARE(bodies.filter("\"cmd\": \"33\"").size(), 1);
    // The restarted program ends by itself once it has found nothing newer:
    // let it write its last line before the folder goes.
    QVERIFY(QTest::qWaitFor([&] { return readFile(app + "/started.log").count("exit 0") == 2; }, 30000));
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "test_updateendtoend.moc"
