/*
 * Decides whether a downloaded database file can be used and puts one file in place of the
 * installed one. checkDataFile() goes from the cheap test to the costly ones: size, database
 * check, then register fields. installDataFile() does not repeat these tests, so its caller has to
 * run them first. It copies the target to a backup and then the source over the target, both times
 * through copyFile().
 */
#include "datafilecheck.h"

#include "chipdatabase.h"
#include "dboperator.h"
#include "fieldsource.h"
#include "httpmanager.h"
#include "log.h"
#include "savefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace {

// The texts of this file, for the translators.
struct DataFileText
{
    Q_DECLARE_TR_FUNCTIONS(DataFileCheck)
};

// Copies source to target through a QSaveFile, a piece at a time.
bool copyFile(const QString &source, const QString &target, QString &error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    // The pieces go to a temporary file and target keeps its old content until the commit, so each
    // early return leaves it unchanged.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    // One buffer for the whole copy, so memory stays flat however large the
    // file is.
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const qint64 n = in.read(buffer.data(), qint64(buffer.size()));
        // Below zero is a read error, zero the end of the file; taking both for the end would
        // commit a cut-off copy.
        if (n < 0) {
            error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n) {
            error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    return commitSaveFile(out, &error);
}

} // namespace

DataFileCheck checkDataFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    DataFileCheck result;
    // A file of exactly maxBytes passes. A path that is not a file skips the size test and is
    // judged by the database check alone.
    if (info.isFile() && info.size() > maxBytes) {
        result.reason = DataFileText::tr("The data file (%1) is larger than the allowed %2")
                            .arg(sizeText(info.size()), sizeText(maxBytes));
    } else {
        const DatabaseCheck check = checkChipDatabase(path);
        result = { check.ok, check.reason };
        if (result.ok) {
            // Register field rows the pages could not use.
            QStringList fieldErrors;
            {
                DbOperator db(path, QStringLiteral("datafilecheck-fields"));
                fieldErrors = checkRegisterFields(db);
            }
            if (!fieldErrors.isEmpty())
                result = { false,
                    DataFileText::tr("The data file's register fields cannot be used: %1")
                        .arg(fieldErrors.join(QStringLiteral("; "))) };
        }
    }
    if (!result.ok)
        logText(QStringLiteral("[error] checkDataFile() %1: %2\n").arg(path, result.reason));
    return result;
}

bool installDataFile(const QString &source, const QString &target, QString *reason)
{
    auto fail = [&](const QString &text) {
        if (reason)
            *reason = text;
        logText(QStringLiteral("[error] installDataFile() %1\n").arg(text));
        return false;
    };

    // Tested before the backup is made, so a missing source does not cost the .bak of an earlier
    // installation.
    if (!QFileInfo(source).isFile())
        return fail(DataFileText::tr("The data file %1 cannot be read").arg(source));
    QString error;
    if (QFileInfo::exists(target) && !copyFile(target, target + QStringLiteral(".bak"), error))
        return fail(
            DataFileText::tr("The backup of the installed data file cannot be written: %1").arg(error));
    if (!copyFile(source, target, error))
        return fail(DataFileText::tr("The data file cannot be installed: %1").arg(error));
    return true;
}
