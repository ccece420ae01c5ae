#pragma once

#include <QString>
#include <QVector>

// One (object identifier, value) pair of a server message.
struct OidValue
{
    QString oid;
    QString value;
};

// A group of pairs under one identifier. Requests the program builds always use
// id 0; a decoded reply numbers its items by their place in the "data" array.
struct ServerDataItem
{
    int len = 0;
    int id = 0;
    QVector<OidValue> oidData;
};

// The in-memory form of a JSON message exchanged with the update server.
struct ServerMessage
{
    QString cmd = QStringLiteral("FF");
    QString result = QStringLiteral("255");
    QString user = QStringLiteral("user");
    int len = 0;
    QVector<ServerDataItem> data;

    // Appends the pair to the first item with this id, or starts a new item.
    // The message's len counts items, an item's len counts the pairs added
    // after its first one.
    void addOidValue(const QString &oid, const QString &value, int id);

    // The value of the first pair with this oid among the items with this id,
    // in list order; empty when there is none.
    QString findValue(const QString &oid, int id) const;
};

// Command codes of the requests.
namespace ServerCmd {
inline const QString probe = QStringLiteral("10");
inline const QString newestVersion = QStringLiteral("21");
inline const QString softwarePackage = QStringLiteral("33");
inline const QString dataFile = QStringLiteral("35");
} // namespace ServerCmd

// Object identifiers used in requests and replies.
namespace ServerOid {
inline const QString softwareId = QStringLiteral("1000");
inline const QString newestVersion = QStringLiteral("1004");
inline const QString releaseNotes = QStringLiteral("1006");
} // namespace ServerOid

// The software identifier the program sends with every request.
inline const QString kSoftwareId = QStringLiteral("S0001");

// A request with the command and the software identifier under item 0.
ServerMessage makeServerRequest(const QString &cmd);
