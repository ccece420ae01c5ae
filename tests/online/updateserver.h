#pragma once

#include <QString>
#include <QStringList>

// The reference update server, started on loopback for one test and stopped
// when this object goes away. Used from the main thread only.
class UpdateServer
{
public:
    UpdateServer() = default;
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    // Starts the server with these options; false when it did not report its
    // port within a few seconds, or refused the options.
    bool start(const QStringList &options);
    // Kills the server and returns once it is gone, its port and connections
    // closed with it.
    void stop();

    quint16 port() const { return listenPort; }
    QString webUrl() const;
    QString fileUrl() const;

    // The request bodies the server received, in order.
    QStringList requestBodies(const QString &logPath) const;

    static QString scriptPath();
    static QString interpreter();

private:
    qint64 serverPid = 0;
    int serverPidFd = -1;
    quint16 listenPort = 0;
};

// Settles NetworkParams as a successful probe of this server would.
void pointNetworkParamsAt(const UpdateServer &server, const QString &auth = QStringLiteral("user"));

// A port on loopback where nothing listens.
quint16 closedPort();
