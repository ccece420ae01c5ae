// Feeds arbitrary bytes to the server message decoder, then encodes what it
// produced and decodes that again: a decoded message must survive the round
// trip with the same pairs.
#include "messagecodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ServerMessage message;
    if (MessageCodec::decode(message, bytes) != 0)
        return 0;

    for (const ServerDataItem &item : message.data)
        (void)message.findValue(QStringLiteral("1004"), item.id);

    QByteArray encoded;
    MessageCodec::encode(message, encoded);
    ServerMessage again;
    if (MessageCodec::decode(again, encoded) != 0)
        abort();
    // Items without pairs are not written, the rest keep their pairs in order.
    int k = 0;
    for (const ServerDataItem &item : message.data) {
        if (item.oidData.isEmpty())
            continue;
        if (k >= again.data.size())
            abort();
        const ServerDataItem &other = again.data.at(k++);
        if (other.oidData.size() != item.oidData.size())
            abort();
        for (int i = 0; i < item.oidData.size(); ++i) {
            if (other.oidData[i].oid != item.oidData[i].oid
                || other.oidData[i].value != item.oidData[i].value)
                abort();
        }
    }
    if (k != again.data.size() || again.cmd != message.cmd || again.user != message.user)
        abort();
    return 0;
}
