#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

// One update server as the site settings name it. An empty address means the
// server is not probed.
struct ServerAddress
{
    QString address;
    int port = 0;
};

// Finds, once per start, which update server answers: the public server
// first, then the intranet server. Fills NetworkParams and emits
// statusChange(true) with the chosen server's URLs stored, or
// statusChange(false) with "network_status" "0". Every step is bounded in
// time: a ping by its own deadline and a process limit, the test post by
// postTimeout().
class CheckNetworkThread : public QThread
{
    Q_OBJECT

public:
    // Reads the two servers from the site settings file.
    explicit CheckNetworkThread(QObject *parent = nullptr);

    // Overrides the settings; for callers that know the servers already.
    void setServers(const ServerAddress &publicServer, const ServerAddress &intranetServer);

    // True when the address answered one echo request.
    bool pingHost(const QString &address);
    // True when the probe message posted to the URL came back without error.
    bool testPost(const QString &url);

    void setPostTimeout(int ms);

signals:
    void statusChange(bool flag);

protected:
    void run() override;

private:
    bool tryServer(const ServerAddress &server, const QString &role);

    ServerAddress publicServer;
    ServerAddress intranetServer;
    int postLimitMs = 5000;
};

// Reads [servers] publicAddress/publicPort and intranetAddress/intranetPort.
void readServerSettings(
    const QString &settingsPath, ServerAddress &publicServer, ServerAddress &intranetServer);

// "http://address:port" + path
QString serviceUrl(const ServerAddress &server, const QString &path);

// Whether the text may be handed to the ping program as a host (a host name
// or an IPv4 address): letters, digits, "." and "-" only, not starting with
// "-" (it would read as an option).
bool isPlainHost(const QString &address);

// The ping program's arguments: one echo request with a two second deadline.
QStringList pingArguments(const QString &address);

// Whether ping output reports a reply, judged by its time-to-live field.
bool pingOutputHasReply(const QByteArray &output);

// The fixed body of the probe message.
QByteArray probeBody();
