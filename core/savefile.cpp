#include "savefile.h"

#include "filekind.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

bool refuse(const QString &text, QString *reason)
{
    if (reason)
        *reason = text;
    return false;
}

QString cannotBeWritten(FileKind kind)
{
    return QCoreApplication::translate(
        "SaveFile", "it is %1; only a file, a character device or a pipe is written")
        .arg(fileKindText(kind));
}

bool writtenInPlace(FileKind kind)
{
    return kind == FileKind::CharacterDevice || kind == FileKind::Fifo;
}

#ifdef Q_OS_UNIX
// SIGPIPE is held back while a pipe is written, so a reader that went away
// makes the write fail with EPIPE instead of ending the program; a SIGPIPE
// that this write raised is taken off again, one that was already waiting
// stays.
class SigpipeHeld
{
public:
    SigpipeHeld()
    {
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    }
    ~SigpipeHeld()
    {
        if (raised && !alreadyPending) {
            const timespec now { 0, 0 };
            while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) { }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    void noteBrokenPipe() { raised = true; }

private:
    sigset_t pipeOnly;
    sigset_t previous;
    bool alreadyPending = false;
    bool raised = false;
};

bool writeAll(int fd, const QByteArray &bytes, QString *reason)
{
    SigpipeHeld held;
    const char *at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            if (errno == EPIPE)
                held.noteBrokenPipe();
            return refuse(qt_error_string(errno), reason);
        }
        if (written == 0)
            return refuse(QCoreApplication::translate("SaveFile", "only %1 of %2 bytes were written")
                              .arg(bytes.size() - left)
                              .arg(bytes.size()),
                reason);
        at += written;
        left -= written;
    }
    return true;
}
#endif

// A device or a pipe is written where it is: a temporary file renamed over
// it would put a regular file in its place.
bool writeInPlace(const QString &path, const QByteArray &bytes, QString *reason)
{
#ifdef Q_OS_UNIX
    // Blocking: a pipe waits for its reader, as a redirection in a shell does.
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refuse(qt_error_string(errno), reason);
    // What was opened, not what the path named a moment before: a regular
    // file put there since would be written over without truncating it.
    struct stat status;
    QString why;
    if (::fstat(fd, &status) != 0)
        why = qt_error_string(errno);
    else if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode))
        why = QCoreApplication::translate("SaveFile", "it changed while it was being opened");
    else
        (void)writeAll(fd, bytes, &why);
    // A device may report a failed write only when it is closed.
    if (::close(fd) != 0 && why.isEmpty() && errno != EINTR)
        why = qt_error_string(errno);
    if (why.isEmpty())
        return true;
    return refuse(why, reason);
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return refuse(file.errorString(), reason);
    if (file.write(bytes) != bytes.size())
        return refuse(file.errorString(), reason);
    return true;
#endif
}

} // namespace

bool commitSaveFile(QSaveFile &file, QString *reason)
{
    if (!file.isOpen())
        return fail(file, file.errorString(), reason);
    // The error state also remembers a failed write whose result the caller
    // did not look at.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // A write cut short (by a file size limit, or a disk that filled up
        // during it) comes without a reason; writing the rest once more
        // meets the cause, and names it.
        (void)file.flush();
        return fail(file, file.errorString(), reason);
    }
#ifdef Q_OS_UNIX
    // Some file systems (network ones, or with delayed allocation) report a
    // full disk only here; commit() would ignore it. A file system that cannot
    // sync at all says so with EINVAL, which is no reason to fail.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(file, QString::fromLocal8Bit(std::strerror(errno)), reason);
#endif
    // The rename replaces whatever the name stands for by then.
    const FileKind kind = fileKind(file.fileName());
    if (kind != FileKind::Regular && kind != FileKind::Missing)
        return fail(file, cannotBeWritten(kind), reason);
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

bool saveFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const FileKind kind = fileKind(path);
    if (writtenInPlace(kind))
        return writeInPlace(path, bytes, reason);
    if (kind != FileKind::Regular && kind != FileKind::Missing)
        return refuse(cannotBeWritten(kind), reason);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    // A write cut short says no reason; the next one meets the cause.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail(file, file.errorString(), reason);
        done += written;
    }
    return commitSaveFile(file, reason);
}

void reportFileSizeLimitAsError()
{
#ifdef Q_OS_UNIX
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
