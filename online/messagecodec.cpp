/*
 * Converts a ServerMessage to JSON text and back. Encoding nests pairs in items and items in a
 * root object, then replaces the caller's bytes. Decoding touches the message only after parsing
 * has given a non-empty root object; it then overwrites the head fields and adds the items to
 * those already there.
 */
#include "messagecodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Numbers in replies travel as text: the top-level "len" in decimal, an
// item's "len" in hexadecimal. A JSON number is not accepted as either.
int textToInt(const QJsonValue &value, int base)
{
    if (!value.isString())
        return 0;
    bool ok = false;
    const int n = value.toString().toInt(&ok, base);
    // Text that is not wholly a number in this base, or that overflows int, becomes 0, so callers
    // cannot tell it from a real zero. "1A" gives 26 in base 16 but 0 in base 10.
    return ok ? n : 0;
}

} // namespace

int MessageCodec::encode(const ServerMessage &message, QByteArray &bytes)
{
    QJsonObject root;
    root.insert(QStringLiteral("cmd"), message.cmd);
    root.insert(QStringLiteral("result"), message.result);
    root.insert(QStringLiteral("len"), message.len);
    root.insert(QStringLiteral("user"), message.user);

    QJsonArray items;
    for (const ServerDataItem &item : message.data) {
        if (item.oidData.isEmpty())
            continue;
        QJsonArray pairs;
        for (const OidValue &pair : item.oidData) {
            QJsonObject p;
            p.insert(QStringLiteral("oid"), pair.oid);
            // A null text is swapped for an empty, non-null one before it becomes JSON.
            p.insert(QStringLiteral("value"), pair.value.isNull() ? QString(QLatin1String("")) : pair.value);
            pairs.append(p);
        }
        QJsonObject o;
        o.insert(QStringLiteral("len"), message.data.size());
        o.insert(QStringLiteral("oidData"), pairs);
        items.append(o);
    }
    root.insert(QStringLiteral("data"), items);

    bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return 0;
}

int MessageCodec::decode(ServerMessage &message, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return 1;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return 1;
    const QJsonObject root = doc.object();
    if (root.isEmpty())
        return 0;

    // A missing or non-text member reads as empty text, which replaces defaults such as "FF"
    // instead of leaving them.
    message.cmd = root.value(QStringLiteral("cmd")).toString();
    message.result = root.value(QStringLiteral("result")).toString();
    message.user = root.value(QStringLiteral("user")).toString();
    message.len = textToInt(root.value(QStringLiteral("len")), 10);

    const QJsonArray items = root.value(QStringLiteral("data")).toArray();
    for (int position = 0; position < items.size(); ++position) {
        const QJsonObject o = items.at(position).toObject();
        if (o.isEmpty())
            continue;
        ServerDataItem item;
        item.len = textToInt(o.value(QStringLiteral("len")), 16);
        // The id is the place in the array, and a skipped empty object still uses one up: [{},
        // {"len":"2"}] yields a single item with id 1.
        item.id = position;
        const QJsonArray pairs = o.value(QStringLiteral("oidData")).toArray();
        for (const QJsonValue &element : pairs) {
            const QJsonObject p = element.toObject();
            if (p.isEmpty())
                continue;
            item.oidData.append(OidValue {
                p.value(QStringLiteral("oid")).toString(), p.value(QStringLiteral("value")).toString() });
        }
        message.data.append(item);
    }
    return 0;
}
