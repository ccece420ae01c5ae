#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The reference update server, started on loopback for one test and stopped
// when this object goes away.
class UpdateServer
{
public:
    UpdateServer() = default;
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    // Starts the server with these options; false when it did not report its
    // port within a few seconds.
    bool start(const QStringList &options);
    void stop();

    quint16 port() const { return listenPort; }
    QString webUrl() const;
    QString fileUrl() const;

    // The request bodies the server received, in order.
    QStringList requestBodies(const QString &logPath) const;

    static QString scriptPath();
    static QString interpreter();

private:
    QProcess process;
    quint16 listenPort = 0;
};

// Settles NetworkParams as a successful probe of this server would.
void pointNetworkParamsAt(const UpdateServer &server, const QString &auth = QStringLiteral("user"));

// A port on loopback where nothing listens.
quint16 closedPort();
