/*
 * Decides whether a file can serve as the chip database, and reads or updates its version row.
 * checkChipDatabase runs from cheap tests to costly ones: file and header, then checkShape on a
 * private connection, then the rules of contentcheck.h through a separately named DbOperator. The
 * order matters, because the record readers take columns by position and would read a misshapen
 * table as zeros and empty texts.
 */
#include "chipdatabase.h"

#include "contentcheck.h"
#include "dboperator.h"
#include "version.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// What checkShape demands of one table. columns is a minimum, so extra columns at the end are
// accepted. The places in named count from 0 and must stay below columns.
struct TableShape
{
    const char *name;
    int columns;
    // Columns the program's statements name, with their places.
    std::initializer_list<std::pair<int, const char *>> named;
};

// registerFieldTable is not listed, so a file without it passes; DbOperator then treats that table
// as having no rows.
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

// The texts of this file, for the translators.
struct ChipDatabase
{
    Q_DECLARE_TR_FUNCTIONS(ChipDatabase)
};

// A valid SQLite file starts with this text; checking it first keeps the
// driver from treating any other file as an empty database.
bool hasSqliteHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The explicit length makes the closing zero byte part of the comparison. A shorter or empty
    // file yields fewer bytes and compares unequal.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Runs work on a read-only connection of its own to path, so the program's
// shared connection is never touched; false when the file does not open.
bool withReadOnlyConnection(const QString &path, const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("chipdatabase-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool opened = false;
    {
        // The handle lives in this inner block because removeDatabase must run after the last
        // QSqlDatabase and QSqlQuery on the connection are gone. For the same reason work must not
        // keep a copy of db or a query beyond its call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(DbOperator::kBusyTimeoutMs));
        opened = db.open();
        if (opened)
            work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

DatabaseCheck checkShape(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
        return { false, ChipDatabase::tr("The data file cannot be read") };
    if (q.value(0).toString() != QLatin1String("ok"))
        return { false, ChipDatabase::tr("The data file is damaged") };

    for (const TableShape &table : kTables) {
        QSqlQuery info(db);
        // The table names are this file's own constants, not outside input.
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(table.name))))
            return { false, ChipDatabase::tr("The data file cannot be read") };
        // table_info gives one row per column, in table order, with the name in field 1. A table
        // that does not exist gives no rows rather than an error.
        QStringList columns;
        while (info.next())
            columns.append(info.value(1).toString());
        if (columns.isEmpty())
            return { false,
                ChipDatabase::tr("The data file lacks the table %1").arg(QLatin1String(table.name)) };
        // Must precede the name checks, which index the list: mapTable names place 2, and
        // columns.at(2) is in range once 3 columns are assured.
        if (columns.size() < table.columns)
            return {
                false,
                ChipDatabase::tr("The table %1 of the data file lacks columns").arg(QLatin1String(table.name))
            };
        for (const auto &named : table.named) {
            if (columns.at(named.first).compare(QLatin1String(named.second), Qt::CaseInsensitive) != 0)
                return { false,
                    ChipDatabase::tr("The table %1 of the data file lacks the column %2")
                        .arg(QLatin1String(table.name), QLatin1String(named.second)) };
        }
    }
    return { true, QString() };
}

} // namespace

QString storedSoftwareVersion(DbOperator &db)
{
    return db.findMapTableByKey(QLatin1String(kSoftwareVersionKey));
}

void stampSoftwareVersion()
{
    // The path comes from DbOperator::databasePath(), so any setDatabasePath call must come
    // earlier. Reading first spares the write connection when the row already matches.
    DbOperator db;
    const QString version = QLatin1String(kSoftwareVersion);
    if (storedSoftwareVersion(db) != version)
        db.updateMapTableByKey(QLatin1String(kSoftwareVersionKey), version);
}

QString readSoftwareVersion(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QString();
    QString version;
    withReadOnlyConnection(path, [&version](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT value FROM mapTable WHERE key = ?"));
        query.addBindValue(QLatin1String(kSoftwareVersionKey));
        if (query.exec() && query.next())
            version = query.value(0).toString();
    });
    return version;
}

QString installedVersion(const QString &appDir)
{
    const QString stamped = readSoftwareVersion(appDir + QStringLiteral("/data/tavro.db"));
    const QString built = QLatin1String(kSoftwareVersion);
    // A missing stamp compares as 0, so built wins. With built "V2.5", a stamp of "V2.6" is
    // returned, while "V2.4" or the equal "V2.5.0" gives "V2.5".
    return compareVersions(stamped, built) > 0 ? stamped : built;
}

DatabaseCheck checkChipDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return { false, ChipDatabase::tr("The data file was not found") };
    if (!hasSqliteHeader(path))
        return { false, ChipDatabase::tr("The data file is not an SQLite database") };
    DatabaseCheck result;
    if (!withReadOnlyConnection(path, [&result](QSqlDatabase &db) { result = checkShape(db); }))
        result = { false, ChipDatabase::tr("The data file cannot be opened") };
    if (!result.ok)
        return result;

    // What the tables say: a page must be able to open every chip.
    const QString name = QStringLiteral("chipcontent-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList problems;
    {
        // A named operator stays out of the count of shared operators, and its destructor removes
        // its connection, also on the early returns below.
        DbOperator db(path, name);
        QVector<ChipInfo> chips;
        QVector<ItemsLinkInfo> links;
        QVector<OptionInfo> options;
        if (!db.findChipsTable(chips) || !db.findItemsLinkTable(links) || !db.findOptionTable(options))
            return { false, ChipDatabase::tr("The data file cannot be read") };
        for (const QString &loop : findLinkLoops(links, chips))
            problems << ChipDatabase::tr("the item links form a loop: %1").arg(loop);
        problems << findUnsafePatterns(options);
        for (const ChipInfo &chip : qAsConst(chips)) {
            QStringList tooLarge;
            if (!checkChipSize(db, chip, tooLarge))
                return { false, ChipDatabase::tr("The data file cannot be read") };
            problems << tooLarge;
            const bool sizeOk = tooLarge.isEmpty();
            QVector<RegisterInfo> registers;
            // Rows are loaded after the counts have passed, so an oversized registerTable is not
            // pulled into memory. A cid of 0 means no filter to findRegTable and would mix the
            // registers of different chips, making shared addresses look like duplicates.
            if (sizeOk && chip.cid != 0 && !db.findRegTable(registers, chip.cid, 0))
                return { false, ChipDatabase::tr("The data file cannot be read") };
            for (const QString &fault : checkChipRegisters(registers))
                problems << chip.name + QStringLiteral(": ") + fault;
        }
        // optionTable is counted whole for each chip, so with 20 chips one oversized optionTable
        // yields the same text 20 times.
        problems.removeDuplicates();
    }
    if (!problems.isEmpty())
        return { false,
            ChipDatabase::tr("The data file cannot be used: %1").arg(problems.join(QStringLiteral("; "))) };
    return result;
}
