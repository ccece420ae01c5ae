/*
 * Carries out one update run on an application folder. runUpdate() opens the log, takes the
 * program's lock, undoes an interrupted install if there is one, and then has findPackage() choose
 * a package and installPackage() check, stage and install it. The lock is held across the undo and
 * the install and is released before startProgram() runs. Staging and backup folders come from
 * InstallPaths, worked out from the same application folder wherever they are needed. Outcomes are
 * told through the log, as runUpdate() returns nothing.
 */
#include "updater.h"

#include "entryname.h"
#include "fileops.h"
#include "packagereader.h"

#include "appfolder.h"
#include "chipdatabase.h"
#include "log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <memory>

namespace {

// The log file is cut when it grows past this, so it cannot fill the disk
// over many updates.
constexpr qint64 kMaxLogBytes = 1024 * 1024;

void logToFile(const QString &appDir)
{
    // The file is shared with the log sink below, which keeps it open after this function has
    // returned.
    auto file = std::make_shared<QFile>(updateLogPath(appDir));
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    // The size is looked at once per run: a log may grow past the limit during a run and is then
    // emptied at the start of the next one.
    if (QFileInfo(file->fileName()).size() > kMaxLogBytes)
        mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file->open(mode)) {
        // Nowhere to write: stay silent rather than print.
        setLogSink([](const QString &) {});
        return;
    }
    setLogSink([file](const QString &text) {
        const QString stamp
            = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        file->write(QStringLiteral("[%1] %2").arg(stamp, text).toUtf8());
        // Flushed after each message, so the lines written so far are in the file even if the
        // updater ends abruptly.
        file->flush();
    });
}

void startProgram(const QString &appDir, const QString &name)
{
    if (name.isEmpty())
        return;
    const QString path = appDir + QLatin1Char('/') + name;
    // The name is joined to the folder's path, so it must be a plain file name and belong to an
    // existing file there; otherwise nothing is started.
    if (!isPlainFileName(name) || !QFileInfo(path).isFile()) {
        logText(QStringLiteral(
            "[error] runUpdate() will not start \"%1\": not a program in the application folder\n")
                    .arg(name));
        return;
    }
    // Started detached, the program outlives the updater. The application folder is its working
    // directory.
    if (QProcess::startDetached(path, QStringList(), appDir))
        logText(QStringLiteral("runUpdate() started %1\n").arg(name));
    else
        logText(QStringLiteral("[error] runUpdate() cannot start %1\n").arg(name));
}

// Checks, stages and installs one package; the package is deleted afterwards
// whatever the outcome, so a bad download is not tried again.
void installPackage(const UpdateRun &run, const QString &package)
{
    const InstallPaths paths = InstallPaths::forAppFolder(run.appDir);
    PackageRules rules;
    rules.publicKeysHex = updatePublicKeys(run.appDir + QStringLiteral("/data/tavro.ini"));
    rules.product = QString::fromLatin1(kUpdateProduct);
    rules.installedVersion = installedVersion(run.appDir);
    logText(QStringLiteral("runUpdate() checking %1 (installed %2)\n")
                .arg(QFileInfo(package).fileName(), rules.installedVersion));

    Manifest manifest;
    // Checking and staging happen in this one call. A refused package leaves no staging folder
    // behind, so the early return below has nothing to clear away.
    const PackageCheck check = readPackage(package, rules, paths.stagingDir, &manifest);
    // Deleted before the result is looked at, which covers refused packages as well. The staged
    // copies are all the install needs from here on; a failed delete is logged and does not stop
    // it.
    if (!QFile::remove(package))
        logText(QStringLiteral("[error] runUpdate() cannot delete %1\n").arg(package));
    if (!check.ok) {
        logText(QStringLiteral("[error] runUpdate() package refused: %1\n").arg(check.reason));
        return;
    }
    // The manifest's paths are mapped to install targets, the names under which readPackage() has
    // staged the files.
    QStringList targets;
    for (const ManifestFile &file : qAsConst(manifest.files))
        targets.append(installTarget(file.path));
    if (installStaged(paths, targets, run.stepCheck))
        logText(
            QStringLiteral("runUpdate() installed %1 (%2 files)\n").arg(check.version).arg(targets.size()));
    else
        logText(
            QStringLiteral("[error] runUpdate() the install of %1 failed; the installed version is kept\n")
                .arg(check.version));
    // Runs after a failed install as well as a successful one, since either may leave the folder
    // there.
    if (pathExists(paths.stagingDir))
        (void)removePath(paths.stagingDir);
}

} // namespace

QString updateLogPath(const QString &appDir)
{
    return downloadFolder(appDir) + QStringLiteral("/update.log");
}

QString findPackage(const QString &downloadDir)
{
    // Without QDir::Hidden in the filter hidden files are left out, and a folder that does not
    // exist gives an empty list.
    const QStringList names
        = QDir(downloadDir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        // The extension test is exact: "PKG.ZIP" is not a package.
        if (name.section(QLatin1Char('.'), -1) == QLatin1String("zip"))
            return QDir(downloadDir).filePath(name);
    }
    return QString();
}

void runUpdate(const UpdateRun &run)
{
    const QString temp = downloadFolder(run.appDir);
    // The log lives in this folder too, so the test has to come before logToFile().
    if (!QFileInfo(temp).isDir())
        return;
    logToFile(run.appDir);
    logText(QStringLiteral("runUpdate() started for %1\n").arg(QDir::toNativeSeparators(run.appDir)));

    {
        // The braces around this part set how long the lock is held: it is released at the closing
        // one, so the program started below finds it free.
        QLockFile lock(programLockPath(run.appDir));
        // With 0 a lock does not go stale by age, so a program that has been running for hours
        // keeps it. A lock whose process is gone can still be taken over.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(run.lockWaitMs)) {
            // Replacing files of a running program is not safe; the package
            // stays for the next run and the running program goes on.
            if (lock.error() == QLockFile::LockFailedError)
                logText(
                    QStringLiteral("[error] runUpdate() the program is still running; nothing installed\n"));
            else
                logText(
                    QStringLiteral("[error] runUpdate() cannot create the lock file; nothing installed\n"));
            setLogSink([](const QString &) {});
            return;
        }

        const InstallPaths paths = InstallPaths::forAppFolder(run.appDir);
        if (hasUnfinishedInstall(paths)) {
            logText(QStringLiteral("runUpdate() undoing an interrupted install\n"));
            if (rollBackInstall(paths, run.stepCheck))
                logText(QStringLiteral("runUpdate() the previous version is back in place\n"));
        }
        // The state is asked for again instead of relying on the result of the rollback, which
        // only decides a log line. The backup folder may be removed only when no install is left
        // to undo, and readPackage() needs the staging folder gone.
        if (!hasUnfinishedInstall(paths)) {
            for (const QString &leftover : { paths.stagingDir, paths.backupDir }) {
                if (pathExists(leftover))
                    (void)removePath(leftover);
            }
            const QString package = findPackage(temp);
            if (package.isEmpty())
                logText(QStringLiteral("runUpdate() no package to install\n"));
            else
                installPackage(run, package);
        } else {
            logText(QStringLiteral("[error] runUpdate() an interrupted install could not be undone; "
                                   "nothing new is installed\n"));
        }
    }

    // Reached whether or not something was installed, so the user gets the program back after a
    // refused package too.
    startProgram(run.appDir, run.programName);
    setLogSink([](const QString &) {});
}
