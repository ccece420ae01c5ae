/*
 * Deletes, renames and syncs paths with Qt and POSIX calls, reporting a failure only as false.
 */
#include "fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

bool pathExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one.
    return info.exists() || info.isSymLink();
}

bool removePath(const QString &path)
{
    if (path.isEmpty() || !pathExists(path))
        return false;
    const QFileInfo info(path);
    // isDir() follows links too, so without the link test a link to a folder would have that
    // folder's contents deleted.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    QDir dir(path);
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Failures here show up below, as rmdir() refuses a folder that is not empty.
    for (const QString &entry : entries)
        (void)removePath(dir.filePath(entry));
    return QDir().rmdir(path);
}

bool moveEntry(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool syncFileSystem(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}
