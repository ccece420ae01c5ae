#include "updateserver.h"

#include "networkparams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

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
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // -S: the server needs the standard library only, and whatever the
    // site folders load at start-up doubles the time to its first line.
    process.start(interpreter(), QStringList { QStringLiteral("-S"), scriptPath() } + options);
    if (!process.waitForStarted(5000))
        return false;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return false;
    }
    listenPort = quint16(process.readLine().trimmed().toUInt());
    return listenPort != 0;
}

void UpdateServer::stop()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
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
