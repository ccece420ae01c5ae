#include "updateserver.h"

#include "networkparams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A test process starts the server dozens of times, each with options of its
// own, and a cold start of the interpreter costs a tenth of a second of CPU,
// nearly all of it imports. So one warm server process per test process
// (the script's --spawner) imports once and forks a server for each start.
// It is started on first use and stopped before the application object goes
// away; the servers it forked die with it at the latest.
class ServerSpawner
{
public:
    struct Spawned
    {
        qint64 pid = 0;
        quint16 port = 0;
    };

    static ServerSpawner &instance();

    // A new server with these options; pid 0 when there is none.
    Spawned spawn(const QStringList &options);

private:
    ServerSpawner() = default;
    ~ServerSpawner();
    static void shutDown();

    bool ensureRunning();
    void discard();

    QProcess process;
    static ServerSpawner *current;
};

ServerSpawner *ServerSpawner::current = nullptr;

ServerSpawner &ServerSpawner::instance()
{
    if (!current) {
        current = new ServerSpawner;
        // Runs while the application object is still there, so the process
        // ends before anything it relies on goes.
        qAddPostRoutine(&ServerSpawner::shutDown);
    }
    return *current;
}

void ServerSpawner::shutDown()
{
    delete current;
    current = nullptr;
}

ServerSpawner::~ServerSpawner()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The spawner ends when its input closes.
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool ServerSpawner::ensureRunning()
{
    if (process.state() == QProcess::Running)
        return true;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // -S: the server needs the standard library only, and whatever the
    // site folders load at start-up doubles the time to its first line.
    process.start(UpdateServer::interpreter(),
        { QStringLiteral("-S"), UpdateServer::scriptPath(), QStringLiteral("--spawner") });
    return process.waitForStarted(5000);
}

void ServerSpawner::discard()
{
    // An answer that is late must not be read as the answer to the next
    // start: a fresh spawner starts the next server. This one's servers go
    // with it, but the test that saw the failure fails anyway.
    process.kill();
    process.waitForFinished(5000);
}

ServerSpawner::Spawned ServerSpawner::spawn(const QStringList &options)
{
    if (!ensureRunning()) {
        qWarning("update server: the spawner did not start: %s", qPrintable(process.errorString()));
        return {};
    }
    process.write(QJsonDocument(QJsonArray::fromStringList(options)).toJson(QJsonDocument::Compact) + '\n');
    if (!process.waitForBytesWritten(5000)) {
        qWarning("update server: the spawner took no request");
        discard();
        return {};
    }
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000)) {
            qWarning("update server: no answer from the spawner");
            discard();
            return {};
        }
    }
    const QByteArray answer = process.readLine().trimmed();
    const QList<QByteArray> fields = answer.split(' ');
    bool pidOk = false;
    bool portOk = false;
    Spawned spawned;
    if (fields.size() == 2) {
        spawned.pid = fields[0].toLongLong(&pidOk);
        spawned.port = fields[1].toUShort(&portOk);
    }
    if (!pidOk || !portOk || spawned.pid <= 0 || spawned.port == 0) {
        qWarning("update server did not start: %s", answer.constData());
        return {};
    }
    return spawned;
}

} // namespace

UpdateServer::~UpdateServer()
{
    stop();
}

QString UpdateServer::scriptPath()
{
    return qEnvironmentVariable("TAVRO_SOURCE_DIR")
        + QStringLiteral("/tools/updateserver/tavro-update-server.py");
}

QString UpdateServer::interpreter()
{
    // The build's own lookup wins over the PATH: see tests/online/CMakeLists.txt.
    const QString configured = QString::fromUtf8(TAVRO_PYTHON);
    return QFileInfo(configured).isExecutable() ? configured : QStringLiteral("python3");
}

bool UpdateServer::start(const QStringList &options)
{
    stop();
    const ServerSpawner::Spawned spawned = ServerSpawner::instance().spawn(options);
    if (spawned.pid == 0)
        return false;
    // The server is the spawner's child, not ours: a pidfd is the one handle
    // on it that can be waited on, and that never names another process once
    // its pid is taken again.
    const int fd = int(syscall(SYS_pidfd_open, pid_t(spawned.pid), 0));
    if (fd < 0) {
        const int error = errno;
        qWarning("update server %lld: no pidfd: %s", spawned.pid, strerror(error));
        if (error != ESRCH)
            ::kill(pid_t(spawned.pid), SIGKILL);
        return false;
    }
    serverPid = spawned.pid;
    serverPidFd = fd;
    listenPort = spawned.port;
    return true;
}

void UpdateServer::stop()
{
    if (serverPidFd < 0)
        return;
    // Fails only when the server has already ended, which the poll then sees.
    syscall(SYS_pidfd_send_signal, serverPidFd, SIGKILL, nullptr, 0);
    pollfd ended { serverPidFd, POLLIN, 0 };
    int ready = 0;
    do {
        ready = poll(&ended, 1, 5000);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        qWarning("update server %lld did not end", serverPid);
    close(serverPidFd);
    serverPidFd = -1;
    serverPid = 0;
}

QString UpdateServer::webUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/ipc/WebServlet").arg(listenPort);
}

QString UpdateServer::fileUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/ipc/FileDownloadServlet").arg(listenPort);
}

QStringList UpdateServer::requestBodies(const QString &logPath) const
{
    QStringList bodies;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return bodies;
    while (!log.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(log.readLine()).object();
        bodies.append(line.value(QStringLiteral("body")).toString());
    }
    return bodies;
}

void pointNetworkParamsAt(const UpdateServer &server, const QString &auth)
{
    NetworkParams *params = NetworkParams::instance();
    params->setValue(NetworkKey::webUrl, server.webUrl());
    params->setValue(NetworkKey::fileUrl, server.fileUrl());
    params->setValue(NetworkKey::status, QStringLiteral("1"));
    params->setValue(NetworkKey::auth, auth);
}

quint16 closedPort()
{
    // Listen on a free port, then let it go: for the rest of the test nothing
    // is expected to take it again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
