/*
 * Tells what kind of thing a path names and reads regular files up to a size limit.
 * readRegularFile() asks fileKind() first, and on Unix asks the opened descriptor again before
 * readAll() collects the bytes. Both checks share kindOfMode() and the same wording, so a refusal
 * reads alike whichever one made it. On failure or excess size the caller's byte array is left
 * empty.
 */
#include "filekind.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString notAFile(FileKind kind)
{
    return QCoreApplication::translate("FileKind", "it is %1, not a file").arg(fileKindText(kind));
}

#ifdef Q_OS_UNIX
FileKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    return FileKind::Other;
}

// The read ends at the end of the file, not at the size fstat gave: files
// that grow, and files of /proc that say they are empty.
ReadResult readAll(int fd, qint64 maxBytes, QByteArray &bytes, QString *reason)
{
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        const qint64 had = bytes.size();
        // Asks for at most one byte beyond the limit, which is enough to prove the file too large.
        // With maxBytes 100 and 100 bytes held, it asks for 1: getting it means too large, getting
        // none means the end. The request is never zero, so a read of 0 bytes always marks the
        // end. Sizes are narrowed to int, so maxBytes + 1 must fit in one.
        const qint64 want = qMin(kChunk, maxBytes + 1 - had);
        bytes.resize(int(had + want));
        const ssize_t got = ::read(fd, bytes.data() + had, size_t(want));
        if (got < 0 && errno == EINTR) {
            // Takes back the space added for this attempt, or the retry would count unread bytes
            // as content.
            bytes.resize(int(had));
            continue;
        }
        if (got < 0) {
            // Saved at once, because the calls that follow may change errno.
            const int error = errno;
            bytes.clear();
            if (reason)
                *reason = qt_error_string(error);
            return ReadResult::Failed;
        }
        bytes.resize(int(had + got));
        if (bytes.size() > maxBytes) {
            bytes.clear();
            return ReadResult::TooLarge;
        }
        if (got == 0)
            return ReadResult::Done;
    }
}
#endif

} // namespace

FileKind fileKind(const QString &path)
{
    if (path.isEmpty())
        return FileKind::Missing;
#ifdef Q_OS_UNIX
    struct stat status;
    // stat follows links. Any failure counts as missing, including a folder on the way that this
    // user may not search.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileKind::Missing;
    return kindOfMode(status.st_mode);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isDir())
        return FileKind::Folder;
    return info.isFile() ? FileKind::Regular : FileKind::Other;
#endif
}

QString fileKindText(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular:
        // Empty because messages name a kind only when it stands in place of a file; callers
        // should not build a sentence from these two.
        return QString();
    case FileKind::Folder:
        return QCoreApplication::translate("FileKind", "a folder");
    case FileKind::CharacterDevice:
        return QCoreApplication::translate("FileKind", "a character device");
    case FileKind::Fifo:
        return QCoreApplication::translate("FileKind", "a pipe (FIFO)");
    case FileKind::Socket:
        return QCoreApplication::translate("FileKind", "a socket");
    case FileKind::BlockDevice:
        return QCoreApplication::translate("FileKind", "a block device");
    case FileKind::Other:
        break;
    }
    return QCoreApplication::translate("FileKind", "a special file");
}

ReadResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString *reason)
{
    bytes.clear();
    const FileKind kind = fileKind(path);
    // A missing path goes on to the open, whose error gives the real cause, such as no such file
    // or permission denied.
    if (kind != FileKind::Regular && kind != FileKind::Missing) {
        if (reason)
            *reason = notAFile(kind);
        return ReadResult::Failed;
    }
#ifdef Q_OS_UNIX
    // Non-blocking, so that a pipe or a terminal put in the file's place
    // since the check cannot hold the open; what it is, is then asked of the
    // open file itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = qt_error_string(errno);
        return ReadResult::Failed;
    }
    struct stat status;
    ReadResult result = ReadResult::Failed;
    // From here each branch only sets the result and the reason, so that the one close below
    // serves them all.
    if (::fstat(fd, &status) != 0) {
        if (reason)
            *reason = qt_error_string(errno);
    } else if (!S_ISREG(status.st_mode)) {
        if (reason)
            *reason = notAFile(kindOfMode(status.st_mode));
    } else if (status.st_size > maxBytes) {
        result = ReadResult::TooLarge;
    } else {
        // A file with mandatory locks would answer EAGAIN instead of waiting.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        result = readAll(fd, maxBytes, bytes, reason);
    }
    ::close(fd);
    // Neither the size check nor readAll() words this case, so the reason is filled in here for
    // both.
    if (result == ReadResult::TooLarge && reason)
        *reason = QCoreApplication::translate("FileKind", "it is larger than %1 bytes").arg(maxBytes);
    return result;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return ReadResult::Failed;
    }
    // The extra byte tells a file of exactly maxBytes from a longer one.
    bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        bytes.clear();
        if (reason)
            *reason = QCoreApplication::translate("FileKind", "it is larger than %1 bytes").arg(maxBytes);
        return ReadResult::TooLarge;
    }
    return ReadResult::Done;
#endif
}
