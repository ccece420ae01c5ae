#pragma once

#include "servermessage.h"

#include <QByteArray>

// JSON form of server messages. Stateless; both directions work on bytes only,
// so the transport never sees JSON and the codec never sees a socket.
class MessageCodec
{
public:
    // Writes the indented JSON form (members sorted by key, newline at the
    // end). Items without pairs are left out. Always returns 0.
    static int encode(const ServerMessage &message, QByteArray &bytes);

    // Appends what the bytes hold to the message: 0 on success, 1 when the
    // bytes are empty or not JSON. A top level that is empty or not an object
    // leaves the message as it was and still counts as success.
    [[nodiscard]] static int decode(ServerMessage &message, const QByteArray &bytes);
};
