#include "savefile.h"

#include <QByteArray>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

bool fail(QSaveFile &file, const QString &text, QString *reason)
{
    if (reason)
        *reason = text;
    file.cancelWriting();
    return false;
}

} // namespace

bool commitSaveFile(QSaveFile &file, QString *reason)
{
    if (!file.isOpen())
        return fail(file, file.errorString(), reason);
    // The error state also remembers a failed write whose result the caller
    // did not look at.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file, file.errorString(), reason);
#ifdef Q_OS_UNIX
    // Some file systems (network ones, or with delayed allocation) report a
    // full disk only here; commit() would ignore it. A file system that cannot
    // sync at all says so with EINVAL, which is no reason to fail.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(file, QString::fromLocal8Bit(std::strerror(errno)), reason);
#endif
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

bool saveFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size())
        return fail(file, file.errorString(), reason);
    return commitSaveFile(file, reason);
}
