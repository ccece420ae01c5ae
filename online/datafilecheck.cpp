#include "datafilecheck.h"

#include "chipdatabase.h"
#include "log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DataFileCheck", text);
}

} // namespace

DataFileCheck checkDataFile(const QString &path)
{
    const DatabaseCheck check = checkChipDatabase(path);
    if (!check.ok)
        logText(QStringLiteral("[error] checkDataFile() %1: %2\n").arg(path, check.reason));
    return { check.ok, check.reason };
}

bool installDataFile(const QString &source, const QString &target, QString *reason)
{
    auto fail = [&](const QString &text) {
        if (reason)
            *reason = text;
        logText(QStringLiteral("[error] installDataFile() %1\n").arg(text));
        return false;
    };

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(tr("The data file %1 cannot be read").arg(source));
    const QByteArray bytes = in.readAll();
    in.close();

    if (QFileInfo::exists(target)) {
        QFile old(target);
        if (!old.open(QIODevice::ReadOnly))
            return fail(tr("The installed data file cannot be read for its backup"));
        QSaveFile backup(target + QStringLiteral(".bak"));
        if (!backup.open(QIODevice::WriteOnly) || backup.write(old.readAll()) < 0 || !backup.commit())
            return fail(tr("The backup of the installed data file cannot be written"));
    }

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(tr("The data file cannot be installed"));
    return true;
}
