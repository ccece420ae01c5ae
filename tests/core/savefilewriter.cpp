// Writes through saveFile() or commitSaveFile() onto a full file system and
// reports what became of the file. It is a process of its own because the
// fault holds for a whole process: a small tmpfs mounted in a mount namespace
// that ends with the process, or a file size limit.
//
//   savefile-writer <tmpfs|fsize> <folder> <whole|pieces> <bytes>
//
// Output: "result=1" or "result=0", "reason=<text>", "content=<hex of the
// file afterwards>", "others=<other names in the folder>". Exit code 77 when
// the fault cannot be set up on this system.

#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QByteArray kOldContent("old content\n");

bool writeProcFile(const char *path, const QByteArray &text)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(text) == text.size();
}

bool mountSmallTmpfs(const QByteArray &folder)
{
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount, a user namespace of its own may give it.
        const QByteArray uid = QByteArray::number(getuid());
        const QByteArray gid = QByteArray::number(getgid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    // Private first, so the mount stays inside this process's namespace.
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") == 0;
}

void fillFileSystem(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) { }
    // The last partial block may have left a few bytes free; take them too.
    while (filler.write("f", 1) == 1) { }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const QByteArray mode = argv[1];
    const QByteArray folder = argv[2];
    const QByteArray how = argv[3];
    const QByteArray bytes(QByteArray(argv[4]).toInt(), 'n');

    // Before any thread exists: unshare refuses a process with threads.
    if (mode == "tmpfs" && !mountSmallTmpfs(folder))
        return 77;

    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(folder);
    const QString target = dir + QStringLiteral("/settings.ini");
    QString reason;
    if (!saveFile(target, kOldContent, &reason)) {
        std::printf("setup failed: %s\n", qPrintable(reason));
        return 3;
    }

    if (mode == "tmpfs") {
        fillFileSystem(dir);
    } else {
        // Writes past the limit then fail with EFBIG instead of killing the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { 16, 16 };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 77;
    }

    bool ok = false;
    if (how == "whole") {
        ok = saveFile(target, bytes, &reason);
    } else {
        // The results of the single writes are not looked at: the commit
        // alone has to notice.
        QSaveFile file(target);
        if (file.open(QIODevice::WriteOnly)) {
            for (int at = 0; at < bytes.size(); at += 1000)
                (void)file.write(bytes.mid(at, 1000));
        }
        ok = commitSaveFile(file, &reason);
    }

    QFile result(target);
    const QByteArray content = result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray("<missing>");
    QStringList others = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    others.removeAll(QStringLiteral("settings.ini"));
    others.removeAll(QStringLiteral("filler"));
    std::printf("result=%d\nreason=%s\ncontent=%s\nothers=%s\n", ok ? 1 : 0, qPrintable(reason),
        content.toHex().constData(), qPrintable(others.join(QLatin1Char(','))));
    return 0;
}
