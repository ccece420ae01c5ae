#include "datafilecheck.h"

#include "log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace {

struct TableShape
{
    const char *name;
    int columns;
    // Columns the program's statements name, with their places.
    std::initializer_list<std::pair<int, const char *>> named;
};

const TableShape kTables[] = {
    { "chipsTable", 11, { { 0, "cid" }, { 2, "name" } } },
    { "groupTable", 6, { { 0, "cid" }, { 2, "page" } } },
    { "itemsTable", 13, { { 0, "cid" }, { 1, "gid" }, { 2, "eid" } } },
    { "optionTable", 4, { { 0, "oid" } } },
    { "tabLinkTable", 6, { { 0, "cid" }, { 2, "eid" } } },
    { "itemsLinkTable", 13, { { 0, "cid" }, { 2, "activeEid" } } },
    { "registerTable", 5, { { 0, "cid" }, { 2, "rid" } } },
    { "mapTable", 3, { { 0, "key" }, { 1, "value" }, { 2, "groups" } } },
};

QString tr(const char *text)
{
    return QCoreApplication::translate("DataFileCheck", text);
}

// A valid SQLite file starts with this text; checking it first keeps the
// driver from treating any other file as an empty database.
bool hasSqliteHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

DataFileCheck checkOpen(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
        return { false, tr("The data file cannot be read") };
    if (q.value(0).toString() != QLatin1String("ok"))
        return { false, tr("The data file is damaged") };

    for (const TableShape &table : kTables) {
        QSqlQuery info(db);
        // The table names are this file's own constants, not outside input.
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(table.name))))
            return { false, tr("The data file cannot be read") };
        QStringList columns;
        while (info.next())
            columns.append(info.value(1).toString());
        if (columns.isEmpty())
            return { false, tr("The data file lacks the table %1").arg(QLatin1String(table.name)) };
        if (columns.size() < table.columns)
            return { false,
                tr("The table %1 of the data file lacks columns").arg(QLatin1String(table.name)) };
        for (const auto &named : table.named) {
            if (columns.at(named.first).compare(QLatin1String(named.second), Qt::CaseInsensitive) != 0)
                return { false,
                    tr("The table %1 of the data file lacks the column %2")
                        .arg(QLatin1String(table.name), QLatin1String(named.second)) };
        }
    }
    return { true, QString() };
}

} // namespace

DataFileCheck checkDataFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return { false, tr("The data file was not found") };
    if (!hasSqliteHeader(path))
        return { false, tr("The data file is not an SQLite database") };

    const QString name
        = QStringLiteral("datafilecheck-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DataFileCheck result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            result = checkOpen(db);
        else
            result = { false, tr("The data file cannot be opened") };
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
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
