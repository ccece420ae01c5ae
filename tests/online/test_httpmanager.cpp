/*
 * Runs HttpManager against an UpdateServer whose options choose what is served, how fast, and
 * which fault it shows. A test writes the files to serve, starts the server, passes its address on
 * with pointNetworkParamsAt, then calls postMessage or downloadFile and checks the result,
 * lastError and what is left on disk. NetworkParams is a single shared object, so init blanks it
 * before each run and the address has to be set after the server has started. Helpers that need no
 * server, such as progressPercent, clearFolder and readDownloadLimits, are called directly.
 */
#include "downloadlimits.h"
#include "httpmanager.h"
#include "measurement.h"
#include "messagecodec.h"
#include "networkparams.h"
#include "updateserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// 1 MiB plays two parts: it is the largest reply postMessage accepts, and the cap
// downloadOverLimit sets with setMaxDownloadSize. The error text "1 MB" expected there depends on
// this value too.
constexpr qint64 kLimit = 1024 * 1024;

// Creates the parent folders first, since opening a file for writing does not create them. The
// file is closed when the helper returns, so a server or a read that comes later finds all its
// bytes. A failed open marks the test as failed but leaves only this helper, not the caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Comparing the
// result with contents that are not empty therefore also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a body in which lost, repeated or swapped blocks show up in a comparison.
QByteArray payload(int size)
{
    QByteArray bytes(size, '\0');
    // The multiplication alone would repeat every 256 bytes; the shifted index breaks that. Byte 0
    // is 0, while byte 256 is 0 from the product, xor 2, so 2. The product stays within an int up
    // to a size of about 16 million.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 7));
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// function once per row. All of them run on one object and so share its folder.
class TestHttpManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before each test function, and before each row of those that
    // have data.
    void init();

    void pureHelpers();
    void downloadFileName_data();
    void downloadFileName();

    void refusedWithoutNetwork_data();
    void refusedWithoutNetwork();
    void postAndDecodedReply();
    void postFailures_data();
    void postFailures();
    void replyAtTheMessageLimit_data();
    void replyAtTheMessageLimit();

    void downloadWithProgressAndName();
    void secondDownloadClearsFolder();
    void downloadWithoutSize();
    void downloadUnsafeNameRefused_data();
    void downloadUnsafeNameRefused();
    void downloadRenameFailure();
    void downloadFailures_data();
    void downloadFailures();
    void downloadCancel();
    void downloadOverLimit_data();
    void downloadOverLimit();
    void downloadStreamsToDisk();
    void downloadLimitSettings_data();
    void downloadLimitSettings();

private:
    // Lives as long as the test object, so files of one test or row are still there for the next.
    // Tests that need a folder of their own take a distinct name or build one from the row. The
    // folder is deleted with the object.
    QTemporaryDir dir;
};

void TestHttpManager::init()
{
    QVERIFY(dir.isValid());
    NetworkParams *params = NetworkParams::instance();
    // A blank status makes HttpManager refuse to send, as the "absent" row of
    // refusedWithoutNetwork shows. A test that forgets to set the parameters thus fails at once
    // instead of using the address of an earlier server.
    for (const QString &key :
        { NetworkKey::webUrl, NetworkKey::fileUrl, NetworkKey::status, NetworkKey::auth })
        params->setValue(key, QString());
}

void TestHttpManager::pureHelpers()
{
    QCOMPARE(progressPercent(512, 2048), 25.0f);
    QCOMPARE(progressPercent(2048, 2048), 100.0f);
    // More bytes received than announced are held at 100: 5000 of 2048 would otherwise give about
    // 244.
    QCOMPARE(progressPercent(5000, 2048), 100.0f);
    // A total of -1 is how Qt reports an unknown size. It gives 0, as does a total of 0, which
    // could not be divided by.
    QCOMPARE(progressPercent(100, -1), 0.0f);
    QCOMPARE(progressPercent(100, 0), 0.0f);
    QCOMPARE(progressPercent(0, 0), 0.0f);

    // An empty path must be refused, because QDir takes it for the current directory, and clearing
    // that would delete files that have nothing to do with a download.
    QVERIFY(!clearFolder(QString()));
    QVERIFY(!clearFolder(dir.filePath("missing")));
    writeFile(dir.filePath("c/a.zip"), "x");
    writeFile(dir.filePath("c/sub/deeper/b.txt"), "y");
    // Clearing removes nested folders with their contents but keeps the folder itself.
    QVERIFY(clearFolder(dir.filePath("c")));
    QVERIFY(QFileInfo(dir.filePath("c")).isDir());
    QVERIFY(QDir(dir.filePath("c")).isEmpty());
}

// An empty expected name means that the header gives no usable name. The rows from "parent" to
// "drive" hold names that could lead out of the download folder, be hidden, or mean a place rather
// than a file; they are refused whole, not shortened to their last part.
void TestHttpManager::downloadFileName_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << QByteArray("attachment; filename=pkg.zip") << "pkg.zip";
    QTest::newRow("quoted") << QByteArray("attachment; filename=\"pkg.zip\"") << "pkg.zip";
    QTest::newRow("single quoted") << QByteArray("attachment; filename='pkg.zip'") << "pkg.zip";
    QTest::newRow("further parameter")
        << QByteArray("attachment; filename=\"tavro.db\"; size=3") << "tavro.db";
    // Blanks around the name are dropped, the one inside it stays.
    QTest::newRow("blanks") << QByteArray("attachment; filename=  data v2.db  ") << "data v2.db";
    QTest::newRow("utf-8") << QByteArray("attachment; filename=\"d\xc3\xa4ta.db\"")
                           << QString::fromUtf8("d\xc3\xa4ta.db");
    // The length is given because the constructor would otherwise stop at the zero byte. The 16
    // characters up to "zip", the zero and the 3 of ".sh" make 20.
    QTest::newRow("cut at zero byte") << QByteArray("filename=pkg.zip\0.sh", 20) << "pkg.zip";
    QTest::newRow("missing header") << QByteArray() << "";
    QTest::newRow("no filename") << QByteArray("attachment") << "";
    QTest::newRow("empty") << QByteArray("attachment; filename=") << "";
    QTest::newRow("empty quotes") << QByteArray("attachment; filename=\"\"") << "";
    QTest::newRow("parent") << QByteArray("attachment; filename=\"../pkg.zip\"") << "";
    QTest::newRow("dot dot") << QByteArray("attachment; filename=..") << "";
    QTest::newRow("dot") << QByteArray("attachment; filename=.") << "";
    QTest::newRow("hidden") << QByteArray("attachment; filename=.update-journal") << "";
    QTest::newRow("absolute") << QByteArray("attachment; filename=/etc/passwd") << "";
    QTest::newRow("sub folder") << QByteArray("attachment; filename=\"a/pkg.zip\"") << "";
    QTest::newRow("backslash") << QByteArray("attachment; filename=..\\..\\pkg.zip") << "";
    QTest::newRow("drive") << QByteArray("attachment; filename=C:pkg.zip") << "";
    QTest::newRow("control") << QByteArray("attachment; filename=\"pkg\n.zip\"") << "";
    QTest::newRow("stray quote") << QByteArray("attachment; filename=\"pkg.zip") << "";
}

void TestHttpManager::downloadFileName()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, name);
    // The leading colons are needed: inside the class the plain name means this test method, which
    // hides the free function being tested.
    QCOMPARE(::downloadFileName(header), name);
}

void TestHttpManager::refusedWithoutNetwork_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("absent") << QString();
    QTest::newRow("zero") << QStringLiteral("0");
    // The status is compared as text, so "1" followed by a blank does not count as "1".
    QTest::newRow("not exactly one") << QStringLiteral("1 ");
}

// Both calls must fail before anything is sent. A working server runs all the same, so that its
// log can prove that no request reached it; without one, a failed connection would look much like
// a refusal.
void TestHttpManager::refusedWithoutNetwork()
{
    QFETCH(QString, status);
    const QString log = dir.filePath("refused.log");
    // The rows share one log path, so what an earlier row left must not be counted for this one.
    QFile::remove(log);
    UpdateServer server;
    QVERIFY(server.start({ "--log", log }));
    pointNetworkParamsAt(server);
    // Set after pointNetworkParamsAt, so that the status of the row is the one in force when the
    // calls are made.
    NetworkParams::instance()->setValue(NetworkKey::status, status);

    HttpManager http;
    ServerMessage request = makeServerRequest(ServerCmd::newestVersion);
    ServerMessage reply;
    QVERIFY(!http.postMessage(request, reply));
    QCOMPARE(http.lastError(), QStringLiteral("Please check the network"));

    // A fresh object, so that the error checked below can only come from the download and not from
    // the post before it.
    HttpManager http2;
    QString folder = dir.filePath("refused");
    QVERIFY(!http2.downloadFile(request, folder));
    QCOMPARE(http2.lastError(), QStringLiteral("Please check the network"));
    QVERIFY(server.requestBodies(log).isEmpty());
}

void TestHttpManager::postAndDecodedReply()
{
    writeFile(dir.filePath("rel/V2.6/notes.txt"), "Faster start.");
    writeFile(dir.filePath("rel/V2.6/pkg.zip"), "zip");
    const QString log = dir.filePath("post.log");
    UpdateServer server;
    QVERIFY(server.start({ "--releases", dir.filePath("rel"), "--log", log }));
    pointNetworkParamsAt(server, "admin");

    HttpManager http;
    ServerMessage request = makeServerRequest(ServerCmd::newestVersion);
    ServerMessage reply;
    QVERIFY2(http.postMessage(request, reply), qPrintable(http.lastError()));
    // The caller left the user unset: postMessage fills it into the caller's own request from the
    // network parameters.
    QCOMPARE(request.user, QStringLiteral("admin"));
    QCOMPARE(reply.cmd, QStringLiteral("21"));
    QCOMPARE(reply.findValue(ServerOid::newestVersion, 0), QStringLiteral("V2.6"));
    QCOMPARE(reply.findValue(ServerOid::releaseNotes, 0), QStringLiteral("Faster start."));
    QCOMPARE(reply.data.at(0).len, 2);

    // Since postMessage has changed the request in place, encoding it again now must give exactly
    // the text the server logged. Encoded before the post, it would lack the user.
    QByteArray sent;
    MessageCodec::encode(request, sent);
    const QStringList bodies = server.requestBodies(log);
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies.at(0), QString::fromUtf8(sent));
    QVERIFY(bodies.at(0).contains("\"user\": \"admin\""));
}

void TestHttpManager::postFailures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("error");
    // Short where the limit is what ends the post; elsewhere far above any
    // answer's time under load, so that it cannot take the place of the fault.
    QTest::addColumn<int>("limitMs");
    const QString notUnderstood = QStringLiteral("The server's answer could not be understood");
    QTest::newRow("connection refused") << QStringList() << true << "Connection refused" << 8000;
    QTest::newRow("closed without answer")
        << QStringList { "--fault", "refuse" } << false << "closed" << 8000;
    QTest::newRow("http error") << QStringList { "--fault", "http-error", "--status", "503" } << false
                                << "Service Unavailable" << 8000;
    QTest::newRow("garbage json") << QStringList { "--fault", "garbage" } << false << notUnderstood << 8000;
    QTest::newRow("web page") << QStringList { "--fault", "html" } << false << notUnderstood << 8000;
    // Nothing but the limit can end it, so no limit comes too early.
    QTest::newRow("never answers") << QStringList { "--fault", "hang" } << false << "in time" << 100;
    QTest::newRow("endless answer") << QStringList { "--fault", "endless" } << false << "too large" << 8000;
}

void TestHttpManager::postFailures()
{
    QFETCH(QStringList, options);
    QFETCH(bool, closed);
    QFETCH(QString, error);
    QFETCH(int, limitMs);
    UpdateServer server;
    QVERIFY(server.start(options));
    pointNetworkParamsAt(server);
    // The server stays up, but the address is replaced by one on a port where nothing listens.
    // This has to come after pointNetworkParamsAt, which sets the address of the running server.
    if (closed)
        NetworkParams::instance()->setValue(
            NetworkKey::webUrl, QStringLiteral("http://127.0.0.1:%1/ipc/WebServlet").arg(closedPort()));

    HttpManager http;
    http.setPostTimeout(limitMs);
    ServerMessage request = makeServerRequest(ServerCmd::newestVersion);
    ServerMessage reply;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!http.postMessage(request, reply));
    QVERIFY2(http.lastError().contains(error), qPrintable(http.lastError()));
    // The longest limit in the rows is 8 seconds, so a post that ended only by its limit would
    // still pass here. It is the error text checked above that tells a timeout from the fault that
    // is meant.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpManager::replyAtTheMessageLimit_data()
{
    QTest::addColumn<int>("over"); // bytes the reply has beyond 1 MiB
    QTest::newRow("a reply of the largest message") << 0;
    QTest::newRow("a reply one byte larger") << 1;
}

// The release notes fill the reply up to the size wanted; what the reply
// holds around them is measured first, on a post of the same request.
void TestHttpManager::replyAtTheMessageLimit()
{
    QFETCH(int, over);
    const QString releases = dir.filePath(QString("message-limit-%1").arg(over));
    const QString notes = releases + "/V2.6/notes.txt";
    writeFile(notes, QByteArray());
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases }));
    pointNetworkParamsAt(server);

    ServerMessage request = makeServerRequest(ServerCmd::newestVersion);
    // The measuring post goes round HttpManager, which would have filled in the user, so it is set
    // by hand. Both posts then carry the same request.
    request.user = NetworkParams::instance()->value(NetworkKey::auth);
    QByteArray body;
    MessageCodec::encode(request, body);
    QNetworkAccessManager manager;
    QNetworkRequest httpRequest { QUrl(server.webUrl()) };
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Declared after the manager and so destroyed before it. The manager is the reply's parent and
    // would otherwise delete it first, leaving the pointer to delete it again.
    std::unique_ptr<QNetworkReply> measured(manager.post(httpRequest, body));
    // Watching only after the post misses nothing, since the signal comes through the event loop,
    // which first runs in the wait below.
    QSignalSpy finished(measured.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    const int around = measured->readAll().size();
    QVERIFY(around > 0);

    // Each 'n' takes one byte in the reply, as JSON does not escape it. If the reply measured 200
    // bytes without notes, 1048376 of them make exactly 1048576, and with one more the reply is
    // 1048577 and must be refused. The running server has to read the changed file on the next
    // post.
    writeFile(notes, QByteArray(int(kLimit) - around + over, 'n'));
    HttpManager http;
    ServerMessage reply;
    QCOMPARE(http.postMessage(request, reply), over == 0);
    if (over == 0)
        QCOMPARE(reply.findValue(ServerOid::releaseNotes, 0).size(), int(kLimit) - around);
    else
        QVERIFY2(http.lastError().contains("too large"), qPrintable(http.lastError()));
}

void TestHttpManager::downloadWithProgressAndName()
{
    const QByteArray body = payload(300 * 1024);
    writeFile(dir.filePath("served/tavro-data.db"), body);
    UpdateServer server;
    // Paced, so the transfer is seen in several steps.
    QVERIFY(server.start({ "--data", dir.filePath("served/tavro-data.db"), "--chunk-delay", "0.02" }));
    pointNetworkParamsAt(server);

    HttpManager http;
    QSignalSpy progress(&http, &HttpManager::downloadProgressSignal);
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    QString folder = dir.filePath("tempFile");
    QVERIFY2(http.downloadFile(request, folder), qPrintable(http.lastError()));

    const QString target = folder + "/tavro-data.db";
    QCOMPARE(http.downloadedFilePath(), target);
    QCOMPARE(readFile(target), body);
    // The body is received under the name "tavro" and renamed at the end, so none of that name may
    // remain after a success.
    QVERIFY(!QFile::exists(folder + "/tavro"));
    QVERIFY(progress.size() >= 3);
    float last = 0;
    for (const QList<QVariant> &args : progress) {
        const float percent = args.at(0).toFloat();
        // Equal values in a row are allowed, falling ones are not.
        QVERIFY(percent >= last && percent <= 100.0f);
        last = percent;
    }
    QCOMPARE(last, 100.0f);

    // An empty folder argument becomes the default folder in the caller's
    // variable. Unpaced: only where the file goes counts now.
    QVERIFY(server.start({ "--data", dir.filePath("served/tavro-data.db") }));
    // Repeated because the server was started anew, and the parameters must hold the address it
    // has now.
    pointNetworkParamsAt(server);
    HttpManager http2;
    QString empty;
    QVERIFY(http2.downloadFile(request, empty));
    QCOMPARE(empty, HttpManager::defaultDownloadFolder());
    QCOMPARE(empty, QCoreApplication::applicationDirPath() + "/tempFile");
    QVERIFY(QFile::exists(empty + "/tavro-data.db"));
    // The default folder lies beside the test program, outside the temporary folder, so nothing
    // else removes it.
    QVERIFY(QDir(empty).removeRecursively());
}

// Each download empties its folder first. The exact listings prove it twice: the first must remove
// a nested folder and an old temporary file, the second the package that another HttpManager has
// just stored.
void TestHttpManager::secondDownloadClearsFolder()
{
    writeFile(dir.filePath("rel/V2.6/pkg.zip"), "package");
    writeFile(dir.filePath("served/tavro.db"), "data");
    UpdateServer server;
    QVERIFY(server.start({ "--releases", dir.filePath("rel"), "--data", dir.filePath("served/tavro.db") }));
    pointNetworkParamsAt(server);

    QString folder = dir.filePath("second");
    writeFile(folder + "/leftover/deep/file.txt", "old");
    writeFile(folder + "/tavro", "stale temp");

    HttpManager first;
    ServerMessage package = makeServerRequest(ServerCmd::softwarePackage);
    QVERIFY(first.downloadFile(package, folder));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "pkg.zip" });

    HttpManager second;
    ServerMessage data = makeServerRequest(ServerCmd::dataFile);
    QVERIFY(second.downloadFile(data, folder));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "tavro.db" });
    QCOMPARE(readFile(folder + "/tavro.db"), QByteArray("data"));
}

// With no size announced there is no percentage to work out, yet the whole body must arrive and
// any progress reported must stay between 0 and 100.
void TestHttpManager::downloadWithoutSize()
{
    const QByteArray body = payload(100 * 1024);
    writeFile(dir.filePath("served/nosize.db"), body);
    UpdateServer server;
    QVERIFY(server.start({ "--data", dir.filePath("served/nosize.db"), "--fault", "no-size" }));
    pointNetworkParamsAt(server);

    HttpManager http;
    QSignalSpy progress(&http, &HttpManager::downloadProgressSignal);
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    QString folder = dir.filePath("nosize");
    QVERIFY2(http.downloadFile(request, folder), qPrintable(http.lastError()));
    QCOMPARE(readFile(folder + "/nosize.db"), body);
    for (const QList<QVariant> &args : progress) {
        const float percent = args.at(0).toFloat();
        QVERIFY2(percent >= 0.0f && percent <= 100.0f, qPrintable(QString::number(percent)));
    }
}

void TestHttpManager::downloadUnsafeNameRefused_data()
{
    QTest::addColumn<QString>("disposition");
    QTest::newRow("parent folder") << "attachment; filename=\"../escaped.zip\"";
    QTest::newRow("absolute") << QString("attachment; filename=%1/escaped.zip").arg(dir.path());
    QTest::newRow("no name") << "attachment";
    // The updater would read it as the journal of an interrupted install.
    QTest::newRow("updater journal") << "attachment; filename=\".update-journal\"";
}

// The name is judged after the body has arrived, so the refused download leaves its bytes under
// the temporary name and nothing else.
void TestHttpManager::downloadUnsafeNameRefused()
{
    QFETCH(QString, disposition);
    writeFile(dir.filePath("served/evil.db"), "evil");
    UpdateServer server;
    QVERIFY(server.start({ "--data", dir.filePath("served/evil.db"), "--disposition", disposition }));
    pointNetworkParamsAt(server);

    HttpManager http;
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    // One level deeper than elsewhere, so that "../escaped.zip" would land in "unsafe", where the
    // test looks for it. The absolute name would land directly in the temporary folder.
    QString folder = dir.filePath("unsafe/tempFile");
    QVERIFY(!http.downloadFile(request, folder));
    QVERIFY(!http.lastError().isEmpty());
    QVERIFY(http.downloadedFilePath().isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("unsafe/escaped.zip")));
    QVERIFY(!QFile::exists(dir.filePath("escaped.zip")));
    // Hidden entries are listed too; without that flag a stored ".update-journal" would go
    // unnoticed on Unix.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "tavro" });
}

void TestHttpManager::downloadRenameFailure()
{
    // A name the file system refuses (longer than a file name may be).
    writeFile(dir.filePath("served/long.db"), "body");
    UpdateServer server;
    QVERIFY(server.start({ "--data", dir.filePath("served/long.db"), "--filename", QString(300, 'n') }));
    pointNetworkParamsAt(server);

    HttpManager http;
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    QString folder = dir.filePath("rename");
    QVERIFY(!http.downloadFile(request, folder));
    QVERIFY(http.lastError().contains("renamed"));
    // When only the renaming fails, the complete body stays under the temporary name.
    QCOMPARE(readFile(folder + "/tavro"), QByteArray("body"));
}

void TestHttpManager::downloadFailures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("keepsPartialBody");
    // As in postFailures; the stalled transfer's first half comes in one burst.
    QTest::addColumn<int>("limitMs");
    QTest::newRow("stalled transfer") << QStringList { "--fault", "stall" } << true << 600;
    QTest::newRow("never answers") << QStringList { "--fault", "hang" } << false << 100;
    QTest::newRow("http error") << QStringList { "--fault", "http-error", "--status", "404" } << false
                                << 8000;
    QTest::newRow("closed without answer") << QStringList { "--fault", "refuse" } << false << 8000;
    QTest::newRow("nothing to serve") << QStringList { "--data", "/nonexistent/tavro.db" } << false << 8000;
}

void TestHttpManager::downloadFailures()
{
    QFETCH(QStringList, options);
    QFETCH(bool, keepsPartialBody);
    QFETCH(int, limitMs);
    writeFile(dir.filePath("served/big.db"), payload(256 * 1024));
    UpdateServer server;
    QStringList all = options;
    // The row "nothing to serve" brings its own path, which must not be followed by a second one
    // that exists.
    if (!all.contains("--data"))
        all << "--data" << dir.filePath("served/big.db");
    QVERIFY(server.start(all));
    pointNetworkParamsAt(server);

    HttpManager http;
    // The limit is on the wait for data, not on the whole transfer.
    http.setStallTimeout(limitMs);
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    QString folder = dir.filePath(QString("fail-%1").arg(QTest::currentDataTag()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!http.downloadFile(request, folder));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!http.lastError().isEmpty());
    QVERIFY(http.downloadedFilePath().isEmpty());
    // The server stalls after half of the 256 KiB, so 128 KiB must be on disk: a timeout keeps
    // what has come, unlike a download over the size limit, which is deleted.
    if (keepsPartialBody)
        QCOMPARE(QFileInfo(folder + "/tavro").size(), qint64(128 * 1024));
}

void TestHttpManager::downloadCancel()
{
    writeFile(dir.filePath("served/slow.db"), payload(512 * 1024));
    UpdateServer server;
    // Small pieces, so that the network layer, which reports progress at most
    // every 100 ms, reports it soon.
    QVERIFY(server.start(
        { "--data", dir.filePath("served/slow.db"), "--piece-size", "4096", "--chunk-delay", "0.05" }));
    pointNetworkParamsAt(server);

    HttpManager http;
    // Once the first progress has come; the rest would take seconds.
    connect(&http, &HttpManager::downloadProgressSignal, &http,
        [&http] { QTimer::singleShot(0, &http, &HttpManager::cancel); });
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    QString folder = dir.filePath("cancel");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!http.downloadFile(request, folder));
    // In full the transfer would take 512 KiB / 4 KiB = 128 pieces with 0.05 s each, about 6.4 s.
    // Ending within 4 s therefore shows that the cancelling stopped it.
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(http.lastError().contains("cancelled"));
    QVERIFY(!QFile::exists(folder + "/slow.db"));
}

void TestHttpManager::downloadOverLimit_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("refused");
    const QString limit = QString::number(kLimit);
    // One piece, then an hour of silence: only the announced size can refuse
    // it before the wait for data times out.
    QTest::newRow("announced size over the limit")
        << QStringList { "--body-size", "10000000000", "--chunk-delay", "3600" } << true;
    QTest::newRow("no size, more bytes than the limit")
        << QStringList { "--body-size", QString::number(3 * kLimit), "--fault", "no-size" } << true;
    QTest::newRow("endless body") << QStringList { "--fault", "endless" } << true;
    // The limit itself is still allowed; the first size refused is 1048577 bytes, whether it is
    // announced or only found by counting.
    QTest::newRow("exactly the limit") << QStringList { "--body-size", limit } << false;
    QTest::newRow("exactly the limit, no size")
        << QStringList { "--body-size", limit, "--fault", "no-size" } << false;
    const QString oneOver = QString::number(kLimit + 1);
    QTest::newRow("announced one byte over the limit")
        << QStringList { "--body-size", oneOver, "--chunk-delay", "3600" } << true;
    QTest::newRow("one byte over the limit, no size")
        << QStringList { "--body-size", oneOver, "--fault", "no-size" } << true;
}

void TestHttpManager::downloadOverLimit()
{
    QFETCH(QStringList, options);
    QFETCH(bool, refused);
    UpdateServer server;
    QVERIFY(server.start(options));
    pointNetworkParamsAt(server);

    HttpManager http;
    http.setMaxDownloadSize(kLimit);
    // Far shorter than the hour of silence in the announced rows. If the size were not checked at
    // the start, those would end after 5 s as a timeout, and exceededSizeLimit would not report
    // the limit as the cause.
    http.setStallTimeout(5000);
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    QString folder = dir.filePath(QString("limit-%1").arg(QTest::currentDataTag()));
    const bool ok = http.downloadFile(request, folder);
    QCOMPARE(ok, !refused);
    QCOMPARE(http.exceededSizeLimit(), refused);
    if (refused) {
        QVERIFY2(http.lastError().contains("larger than the allowed 1 MB"), qPrintable(http.lastError()));
        // The part that came is deleted: it is of no use and may be large.
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    } else {
        QCOMPARE(QFileInfo(http.downloadedFilePath()).size(), kLimit);
    }
}

void TestHttpManager::downloadStreamsToDisk()
{
    // At every progress signal, what was received is on disk already, and
    // memory does not grow with the file: the body is never gathered.
    constexpr qint64 size = 64 * 1024 * 1024;
    UpdateServer server;
    // Paced, so that progress is seen many times on the way and the sender
    // never outruns the disk by much (about 50 MB/s); in pieces of 64 KiB,
    // since the pause after each piece is what sets the time it takes.
    QVERIFY(server.start(
        { "--body-size", QString::number(size), "--piece-size", "65536", "--chunk-delay", "0.001" }));
    pointNetworkParamsAt(server);

    HttpManager http;
    http.setMaxDownloadSize(2 * size);
    QString folder = dir.filePath("stream");
    qint64 largestGap = 0;
    int progressSignals = 0;
    connect(&http, &HttpManager::downloadProgressSignal, this, [&](float percent) {
        // Turns the percentage back into bytes: 50 gives 33554432 of the 67108864. A float near
        // 100 has steps of about 0.000008, which is some 5 bytes here and nothing against the 2
        // MiB allowed below.
        const qint64 received = qint64(double(percent) / 100.0 * double(size));
        // A new QFileInfo each time asks the file system again, where a kept one could return a
        // cached size. Bytes still held in the writer's buffer are not in that size and so count
        // towards the gap.
        largestGap = qMax(largestGap, received - QFileInfo(folder + "/tavro").size());
        ++progressSignals;
    });
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    // The peak has to be reset before the starting value is read, or an earlier and higher peak
    // would hide the growth. Under AddressSanitizer, which adds memory of its own, the figure is
    // not judged.
    const bool peakKnown = resetMemoryPeak() && !underAddressSanitizer();
    const qint64 before = memoryPeakKiB();
    QVERIFY2(http.downloadFile(request, folder), qPrintable(http.lastError()));
    // In KiB, like the bound below: the body is 65536 KiB, and growth has to stay under half of
    // that, 32768 KiB.
    const qint64 grown = memoryPeakKiB() - before;
    qInfo("%d progress signals; the largest gap to the disk was %lld bytes; the memory peak grew by %lld KiB",
        progressSignals, largestGap, grown);
    QCOMPARE(QFileInfo(http.downloadedFilePath()).size(), size);
    QVERIFY2(progressSignals >= 3, qPrintable(QString::number(progressSignals)));
    QVERIFY2(largestGap < 2 * 1024 * 1024, qPrintable(QString::number(largestGap)));
    // Held whole, the body alone would add its size; the network layer's own
    // buffers while the disk catches up take a part of it at most.
    if (peakKnown)
        QVERIFY2(grown < size / 1024 / 2, qPrintable(QString("the peak grew by %1 KiB").arg(grown)));
}

void TestHttpManager::downloadLimitSettings_data()
{
    QTest::addColumn<QString>("mb"); // both limits; null: not set
    QTest::addColumn<qint64>("bytes"); // 0: the defaults

    QTest::newRow("not set") << QString() << qint64(0);
    QTest::newRow("the smallest") << "1" << qint64(1024 * 1024);
    QTest::newRow("below the smallest") << "0" << qint64(0);
    // 1048576 MB of 1024 * 1024 bytes are 2 to the power of 40. The first factor is a qint64 so
    // that the whole product is worked out in 64 bits; an int would overflow.
    QTest::newRow("the largest") << "1048576" << qint64(1024) * 1024 * 1024 * 1024;
    QTest::newRow("above the largest") << "1048577" << qint64(0);
}

// A value outside 1 to 1048576 is not moved to the nearest bound but replaced by the default, and
// the two defaults are separate constants.
void TestHttpManager::downloadLimitSettings()
{
    QFETCH(QString, mb);
    QFETCH(qint64, bytes);
    const QString path = dir.filePath(QString("limits-%1.ini").arg(QTest::currentDataTag()));
    // For the null row no file is written at all, so reading from a missing file must give the
    // defaults. The block matters for the other rows: QSettings writes its values out when it is
    // destroyed, which has to happen before they are read.
    if (!mb.isNull()) {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue("update/maxPackageMB", mb);
        settings.setValue("update/maxDataFileMB", mb);
    }
    const DownloadLimits limits = readDownloadLimits(path);
    QCOMPARE(limits.packageBytes, bytes ? bytes : DownloadLimits::kDefaultPackageBytes);
    QCOMPARE(limits.dataFileBytes, bytes ? bytes : DownloadLimits::kDefaultDataFileBytes);
}

// Creates a QCoreApplication without any GUI, which the event loop and applicationDirPath need.
// The moc file is included after it because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestHttpManager)
#include "test_httpmanager.moc"
