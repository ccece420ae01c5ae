#include "networkparams.h"

NetworkParams *NetworkParams::instance()
{
    // Created on first use, thread-safe by the language; lives until exit.
    static NetworkParams params;
    return &params;
}

QString NetworkParams::value(const QString &key) const
{
    QReadLocker locker(&lock);
    return params.value(key);
}

void NetworkParams::setValue(const QString &key, const QString &value)
{
    QWriteLocker locker(&lock);
    params.insert(key, value);
}
