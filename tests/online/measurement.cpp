/*
 * Reads and resets the kernel's own peak figure through /proc/self; where those files cannot be
 * opened, callers get false or -1 instead of a figure.
 */
#include "measurement.h"

#include <QByteArray>
#include <QFile>
#include <QList>

bool resetMemoryPeak()
{
    // "5" resets the peak resident size (VmHWM) to the current one.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

qint64 memoryPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The prefix is six characters long; "VmHWM:   51200 kB" gives 51200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    // GCC tells it by this macro, Clang through __has_feature below.
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
