/*
 * Turns an install plan into lines of text and back. writeJournal hands the formatted plan to
 * saveFile; readJournal checks the size, then lets parseJournal rebuild the folder and file lists
 * in the order they were written, which the roll-back walks backwards. One bad line refuses the
 * entire journal.
 */
#include "installjournal.h"

#include "entryname.h"
#include "savefile.h"

#include <QFile>
#include <QList>

namespace {

constexpr const char *kJournalHeader = "tavro-install-journal 1";
constexpr qint64 kMaxJournalBytes = 16 * 1024 * 1024;

} // namespace

QByteArray formatJournal(const InstallJournal &journal)
{
    QByteArray out = QByteArray(kJournalHeader) + '\n';
    for (const QString &folder : journal.createdFolders)
        out += "folder " + folder.toUtf8() + '\n';
    // A target must hold no line break, or one entry would read back as two; the installer's
    // makePlan has entryNameProblem refuse control characters beforehand.
    for (const InstallJournal::File &file : journal.files)
        out += (file.replaces ? "replace " : "add ") + file.target.toUtf8() + '\n';
    return out;
}

bool parseJournal(const QByteArray &bytes, InstallJournal &journal, QString &error)
{
    journal = InstallJournal();
    QList<QByteArray> lines = bytes.split('\n');
    // A text cut off inside its last line lacks the final line break and is refused here.
    if (!bytes.endsWith('\n') || lines.isEmpty() || lines.first() != kJournalHeader) {
        error = QStringLiteral("not an install journal");
        return false;
    }
    lines.removeLast();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // Only the first space separates, so "add my notes.txt" gives "add" and "my notes.txt". A
        // line without a space gets an empty path, which entryNameProblem refuses.
        const int space = line.indexOf(' ');
        const QByteArray kind = line.left(space);
        const QByteArray path = space < 0 ? QByteArray() : line.mid(space + 1);
        // The journal lies in the download folder: take nothing from it that
        // could reach outside the application folder.
        const QString problem = entryNameProblem(path);
        if (!problem.isEmpty()) {
            error = QStringLiteral("journal line %1: %2").arg(i + 1).arg(problem);
            return false;
        }
        const QString target = QString::fromUtf8(path);
        if (kind == "folder") {
            journal.createdFolders.append(target);
        } else if (kind == "replace" || kind == "add") {
            journal.files.append({ target, kind == "replace" });
        } else {
            error = QStringLiteral("journal line %1: unknown entry").arg(i + 1);
            return false;
        }
    }
    return true;
}

bool writeJournal(const QString &path, const InstallJournal &journal, QString &error)
{
    return saveFile(path, formatJournal(journal), &error);
}

bool readJournal(const QString &path, InstallJournal &journal, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > kMaxJournalBytes) {
        error = QStringLiteral("install journal too large");
        return false;
    }
    return parseJournal(file.readAll(), journal, error);
}
