/*
 * Swaps staged files into the application folder by renames, with a journal on disk that tells how
 * to undo them. installStaged has makePlan check the targets, writes the plan, creates folders,
 * moves old files to the backup and new ones into place. rollBackInstall works only from the
 * journal and what it finds on disk, so it serves a failure inside installStaged as well as an
 * earlier interrupted install. An unfinished install must be rolled back before a new one starts,
 * because installStaged clears the backup folder.
 */
#include "installer.h"

#include "entryname.h"
#include "fileops.h"
#include "installjournal.h"

#include "log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

QString join(const QString &folder, const QString &relative)
{
    return folder + QLatin1Char('/') + relative;
}

// Asks the caller's check before a change and numbers the calls. It keeps a reference, so the
// check must outlive the gate. Without a check nothing is counted: pass() returns true before
// step++ is reached.
class StepGate
{
public:
    explicit StepGate(const InstallStepCheck &check)
        : check(check)
    {
    }
    bool pass() { return !check || check(step++); }
    int current() const { return step; }

private:
    const InstallStepCheck &check;
    int step = 0;
};

// Only reads the disk, so a refusal leaves the application folder as it was. The plan may be
// partly filled when false is returned.
bool makePlan(const InstallPaths &paths, QStringList targets, InstallJournal &plan)
{
    std::sort(targets.begin(), targets.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QSet<QString> plannedFolders;
    QSet<QString> plannedFiles;
    for (const QString &target : qAsConst(targets)) {
        QString problem = entryNameProblem(target.toUtf8());
        if (problem.isEmpty() && plannedFiles.contains(caseFoldKey(target)))
            problem = QStringLiteral("named twice");
        if (!problem.isEmpty()) {
            logText(
                QStringLiteral("[error] installStaged() refuses target \"%1\": %2\n").arg(target, problem));
            return false;
        }
        plannedFiles.insert(caseFoldKey(target));
        const QStringList parts = target.split(QLatin1Char('/'));
        QString prefix;
        // Stops before the last part, the file name. "data/new/notes.txt" yields "data" and then
        // "data/new", so parents are listed before children, as the plain mkdir() in installStaged
        // needs.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            prefix = prefix.isEmpty() ? parts.at(i) : prefix + QLatin1Char('/') + parts.at(i);
            const QString folder = join(paths.appDir, prefix);
            if (pathExists(folder)) {
                if (!QFileInfo(folder).isDir()) {
                    logText(QStringLiteral("[error] installStaged() a file is in the way of folder %1\n")
                                .arg(prefix));
                    return false;
                }
            } else if (!plannedFolders.contains(prefix)) {
                plannedFolders.insert(prefix);
                plan.createdFolders.append(prefix);
            }
        }
        const QString destination = join(paths.appDir, target);
        const QFileInfo info(destination);
        // A link to a folder is let through, because the later rename moves the link itself to the
        // backup.
        if (info.isDir() && !info.isSymLink()) {
            logText(
                QStringLiteral("[error] installStaged() a folder is in the way of file %1\n").arg(target));
            return false;
        }
        if (!QFileInfo(join(paths.stagingDir, target)).isFile()) {
            logText(QStringLiteral("[error] installStaged() %1 is not staged\n").arg(target));
            return false;
        }
        plan.files.append({ target, pathExists(destination) });
    }
    return true;
}

} // namespace

InstallPaths InstallPaths::forAppFolder(const QString &appDir)
{
    const QString temp = appDir + QStringLiteral("/tempFile");
    InstallPaths paths;
    paths.appDir = appDir;
    paths.stagingDir = temp + QStringLiteral("/.update-staging");
    paths.backupDir = temp + QStringLiteral("/.update-backup");
    paths.journalPath = temp + QStringLiteral("/.update-journal");
    return paths;
}

bool hasUnfinishedInstall(const InstallPaths &paths)
{
    return pathExists(paths.journalPath);
}

bool installStaged(const InstallPaths &paths, const QStringList &targets, const InstallStepCheck &check)
{
    InstallJournal plan;
    if (!makePlan(paths, targets, plan))
        return false;
    // rollBackInstall takes a file in the backup as proof that the old one was moved away, so
    // leftovers of an earlier run could be put over current files.
    if (pathExists(paths.backupDir))
        (void)removePath(paths.backupDir);
    if (!QDir().mkpath(paths.backupDir)) {
        logText(QStringLiteral("[error] installStaged() cannot create %1\n").arg(paths.backupDir));
        return false;
    }
    QString error;
    // The journal has to come before the first change; written any later, a crash in between would
    // leave changes with no record of how to undo them.
    if (!writeJournal(paths.journalPath, plan, error)) {
        logText(QStringLiteral("[error] installStaged() cannot write the journal: %1\n").arg(error));
        return false;
    }

    StepGate gate(check);
    QString failed;
    // With one new folder, one replaced file and then one added file, the steps are 0 to 3: create
    // the folder, back up the old file, put in its replacement, put in the added file.
    for (const QString &folder : qAsConst(plan.createdFolders)) {
        if (!gate.pass() || !QDir().mkdir(join(paths.appDir, folder))) {
            failed = QStringLiteral("cannot create folder %1").arg(folder);
            break;
        }
    }
    for (int i = 0; failed.isEmpty() && i < plan.files.size(); ++i) {
        const InstallJournal::File &file = plan.files.at(i);
        const QString destination = join(paths.appDir, file.target);
        if (file.replaces) {
            const QString backup = join(paths.backupDir, file.target);
            // Between this move and the next one nothing is at destination; a crash in that gap is
            // undone from the backup.
            if (!QDir().mkpath(QFileInfo(backup).absolutePath()) || !gate.pass()
                || !moveEntry(destination, backup)) {
                failed = QStringLiteral("cannot move %1 to the backup").arg(file.target);
                break;
            }
        }
        if (!gate.pass() || !moveEntry(join(paths.stagingDir, file.target), destination))
            failed = QStringLiteral("cannot move the new %1 into place").arg(file.target);
    }
    if (!failed.isEmpty()) {
        // pass() has already counted the refused step: after a refusal at step 2, current() is 3.
        // With no check current() stays 0, and qMax keeps -1 out of the log.
        logText(QStringLiteral("[error] installStaged() step %1: %2; rolling back\n")
                    .arg(qMax(0, gate.current() - 1))
                    .arg(failed));
        if (rollBackInstall(paths))
            logText(QStringLiteral("installStaged() the previous version is back in place\n"));
        return false;
    }

    // Removing the journal is the moment the new version counts as installed.
    if (!QFile::remove(paths.journalPath)) {
        logText(QStringLiteral("[error] installStaged() cannot remove the journal; rolling back\n"));
        (void)rollBackInstall(paths);
        return false;
    }
    (void)removePath(paths.backupDir);
    (void)removePath(paths.stagingDir);
    // A failed clean-up does not change the result: with the journal gone, hasUnfinishedInstall()
    // is already false.
    return true;
}

bool rollBackInstall(const InstallPaths &paths, const InstallStepCheck &check)
{
    InstallJournal journal;
    QString error;
    if (!readJournal(paths.journalPath, journal, error)) {
        logText(QStringLiteral("[error] rollBackInstall() cannot read the journal: %1\n").arg(error));
        return false;
    }
    StepGate gate(check);
    bool ok = true;
    // Files go before folders, and both lists run backwards so that children go before parents,
    // since rmdir() removes only empty folders.
    for (int i = journal.files.size() - 1; i >= 0; --i) {
        const InstallJournal::File &file = journal.files.at(i);
        const QString destination = join(paths.appDir, file.target);
        if (file.replaces) {
            // Without a backup the old file was never moved away.
            const QString backup = join(paths.backupDir, file.target);
            // The same test lets a repeated roll-back skip files it has already restored. The
            // rename replaces a new file at destination in one step, so it need not be deleted
            // first.
            if (pathExists(backup) && (!gate.pass() || !moveEntry(backup, destination))) {
                logText(QStringLiteral("[error] rollBackInstall() cannot restore %1\n").arg(file.target));
                ok = false;
            }
        } else if (pathExists(destination) && (!gate.pass() || !QFile::remove(destination))) {
            logText(QStringLiteral("[error] rollBackInstall() cannot remove the new %1\n").arg(file.target));
            ok = false;
        }
    }
    for (int i = journal.createdFolders.size() - 1; i >= 0; --i) {
        const QString folder = join(paths.appDir, journal.createdFolders.at(i));
        if (pathExists(folder) && (!gate.pass() || !QDir().rmdir(folder))) {
            logText(QStringLiteral("[error] rollBackInstall() cannot remove the new folder %1\n")
                        .arg(journal.createdFolders.at(i)));
            ok = false;
        }
    }
    // One failure does not end the loops above, but the journal and the backup then stay, so
    // another run can finish the rest.
    if (!ok)
        return false;
    if (!QFile::remove(paths.journalPath)) {
        logText(QStringLiteral("[error] rollBackInstall() cannot remove the journal\n"));
        return false;
    }
    (void)removePath(paths.backupDir);
    (void)removePath(paths.stagingDir);
    return true;
}
