/*
 * Groups pairs into items by id, looks values up again, and builds requests that start out with
 * the software identifier.
 */
#include "servermessage.h"

void ServerMessage::addOidValue(const QString &oid, const QString &value, int id)
{
    for (ServerDataItem &item : data) {
        if (item.id == id) {
            item.oidData.append(OidValue { oid, value });
            // Three pairs under a new id leave item.len at 2, while the message's len rises by 1.
            ++item.len;
            return;
        }
    }
    ServerDataItem item;
    item.id = id;
    item.oidData.append(OidValue { oid, value });
    data.append(item);
    ++len;
}

QString ServerMessage::findValue(const QString &oid, int id) const
{
    for (const ServerDataItem &item : data) {
        // The search goes on past a match without the oid, since decoding twice into one message
        // repeats ids.
        if (item.id != id)
            continue;
        for (const OidValue &pair : item.oidData) {
            if (pair.oid == oid)
                return pair.value;
        }
    }
    return QString();
}

ServerMessage makeServerRequest(const QString &cmd)
{
    ServerMessage message;
    message.cmd = cmd;
    message.addOidValue(ServerOid::softwareId, kSoftwareId, 0);
    return message;
}
