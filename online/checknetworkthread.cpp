/*
 * Looks for a reachable server and publishes the result. The thread tries the public server, then
 * the intranet one: each must answer a ping and then a POST before its URLs and role go into
 * NetworkParams. statusChange follows with the verdict. The addresses come from the settings file
 * at construction or from setServers, and run() reads them on its own thread, so they must be in
 * place before start().
 */
#include "checknetworkthread.h"

#include "appfolder.h"
#include "networkparams.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {

const QString kWebPath = QStringLiteral("/ipc/WebServlet");
const QString kFilePath = QStringLiteral("/ipc/FileDownloadServlet");

// The ping's own deadline is two seconds; the process gets a little more to
// start and report, then it is killed.
constexpr int kPingProcessLimitMs = 5000;

constexpr qint64 kMaxProbeAnswerBytes = 1024 * 1024;

} // namespace

// A missing address reads as empty, which tryServer skips without a ping. The ports have defaults,
// 8088 and 8080, so the file needs to name just the addresses.
void readServerSettings(
    const QString &settingsPath, ServerAddress &publicServer, ServerAddress &intranetServer)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("servers"));
    publicServer.address = settings.value(QStringLiteral("publicAddress")).toString().trimmed();
    publicServer.port = settings.value(QStringLiteral("publicPort"), 8088).toInt();
    intranetServer.address = settings.value(QStringLiteral("intranetAddress")).toString().trimmed();
    intranetServer.port = settings.value(QStringLiteral("intranetPort"), 8080).toInt();
    settings.endGroup();
}

// Passing the three texts to one arg() call fills all the places in a single pass, so a "%2"
// inside the address would not be taken for a place to fill.
QString serviceUrl(const ServerAddress &server, const QString &path)
{
    return QCoreApplication::translate("CheckNetworkThread", "http://%1:%2%3")
        .arg(server.address, QString::number(server.port), path);
}

// The first character may not be a hyphen, though later ones may: "-c" fails and "test-host.local"
// passes. An empty text fails too.
bool isPlainHost(const QString &address)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.][A-Za-z0-9.-]*$"));
    return plain.match(address).hasMatch();
}

// Asks for one echo request and a two-second wait for its reply; the address stands last.
QStringList pingArguments(const QString &address)
{
    return { QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("2"), address };
}

// Looks for the "ttl=" of a reply line, such as "ttl=64", instead of the exit code. Text after a
// zero byte is ignored.
bool pingOutputHasReply(const QByteArray &output)
{
    const int zero = output.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? output : output.left(zero));
    return text.contains(QLatin1String("ttl="), Qt::CaseInsensitive);
}

QByteArray probeBody()
{
    return QCoreApplication::translate("CheckNetworkThread",
        "{\"cmd\": \"10\",\"data\":[],\"len\": 0,\"result\": \"255\",\"user\": \"admin\"}")
        .toLocal8Bit();
}

CheckNetworkThread::CheckNetworkThread(QObject *parent)
    : QThread(parent)
{
    readServerSettings(settingsFilePath(), publicServer, intranetServer);
}

void CheckNetworkThread::setServers(const ServerAddress &publicServer, const ServerAddress &intranetServer)
{
    this->publicServer = publicServer;
    this->intranetServer = intranetServer;
}

// Sets the limit for a whole POST, from sending to the end of the answer; call it before start(),
// as run() reads it on the worker thread.
void CheckNetworkThread::setPostTimeout(int ms)
{
    postLimitMs = ms;
}

// Blocks the calling thread, up to about eleven seconds at worst: five for the start, five for the
// end and one after the kill.
bool CheckNetworkThread::pingHost(const QString &address)
{
    // The address comes from a settings file: it goes to ping as one argument,
    // never through a shell, and never as something ping could read as an
    // option.
    if (!isPlainHost(address))
        return false;
    QProcess ping;
    ping.start(QStringLiteral("ping"), pingArguments(address), QIODevice::ReadOnly);
    if (!ping.waitForStarted(kPingProcessLimitMs))
        return false;
    if (!ping.waitForFinished(kPingProcessLimitMs)) {
        ping.kill();
        ping.waitForFinished(1000);
        return false;
    }
    return pingOutputHasReply(ping.readAllStandardOutput());
}

// Waits for the reply in a local event loop, since manager, reply and timer all need one in this
// thread. Both the time limit and the size limit end in abort(), which finishes the reply with an
// error, so either makes the test fail.
bool CheckNetworkThread::testPost(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.post(request, probeBody());

    // The answer is not read, but the network layer would gather all of it:
    // a server that sends more than a message's worth is not the server.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxProbeAnswerBytes && reply->isRunning())
            reply->abort();
    });

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(postLimitMs);
    // A reply that has already finished will not signal again, and entering the loop then would
    // leave nothing to quit it.
    if (!reply->isFinished())
        loop.exec();
    limit.stop();
    const bool ok = reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

// The ping comes first, so an unreachable host does not cost the POST's time limit as well. Only
// the web URL is tested; the file URL is stored on the strength of it, having the same host and
// port.
bool CheckNetworkThread::tryServer(const ServerAddress &server, const QString &role)
{
    if (server.address.isEmpty() || !pingHost(server.address))
        return false;
    const QString webUrl = serviceUrl(server, kWebPath);
    const QString fileUrl = serviceUrl(server, kFilePath);
    if (!testPost(webUrl))
        return false;
    // Set before statusChange goes out, so its receiver sees the final values.
    NetworkParams *params = NetworkParams::instance();
    params->setValue(NetworkKey::webUrl, webUrl);
    params->setValue(NetworkKey::fileUrl, fileUrl);
    params->setValue(NetworkKey::status, QStringLiteral("1"));
    params->setValue(NetworkKey::auth, role);
    return true;
}

// The intranet server is tried only when the public one fails, so the public one wins when both
// are up. On failure only the status changes; the URLs and the role keep their earlier values.
void CheckNetworkThread::run()
{
    if (tryServer(publicServer, QStringLiteral("user"))
        || tryServer(intranetServer, QStringLiteral("admin"))) {
        emit statusChange(true);
        return;
    }
    NetworkParams::instance()->setValue(NetworkKey::status, QStringLiteral("0"));
    emit statusChange(false);
}
