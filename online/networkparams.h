#pragma once

#include <QMap>
#include <QReadWriteLock>
#include <QString>

// Where and as whom the program talks to the update server: "web_url",
// "file_url", "network_status" and "network_auth". Filled by the server probe
// in its own thread and read by the HTTP client in the GUI thread, so every
// access takes the map's lock. The map holds no defaults.
class NetworkParams
{
public:
    static NetworkParams *instance();

    // Empty text for a key that was never set.
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    NetworkParams(const NetworkParams &) = delete;
    NetworkParams &operator=(const NetworkParams &) = delete;

private:
    NetworkParams() = default;

    mutable QReadWriteLock lock;
    QMap<QString, QString> params;
};

namespace NetworkKey {
inline const QString webUrl = QStringLiteral("web_url");
inline const QString fileUrl = QStringLiteral("file_url");
inline const QString status = QStringLiteral("network_status");
inline const QString auth = QStringLiteral("network_auth");
} // namespace NetworkKey
