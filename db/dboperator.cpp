#include "dboperator.h"

#include "appfolder.h"
#include "log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cstddef>
#include <limits>

namespace {

// The fixed number of each operation's place in this file, which the failure
// line names beside the operation (the log's format since the first release;
// support staff match the numbers).
int placeOf(const char *operation)
{
    static const QHash<QByteArray, int> places {
        { "findChipsTable", 101 },
        { "findGroupTable", 102 },
        { "findItemsTable", 103 },
        { "findOptionTable", 104 },
        { "findTabLinkTable", 105 },
        { "findItemsLinkTable", 106 },
        { "findRegTable", 107 },
        { "findMapTable", 108 },
        { "findMapTableByKey", 109 },
        { "updateMapTableByKey", 110 },
        { "findRegisterFieldTable", 111 },
        { "countRows", 112 },
    };
    return places.value(QByteArray(operation), 0);
}

QString failureLine(const char *operation, const QString &error)
{
    return QStringLiteral("[error] DbOperator::%1()[line:%2] exec sql is failed[error:%3]\n")
        .arg(QLatin1String(operation))
        .arg(placeOf(operation))
        .arg(error);
}

// Columns are taken by position; a position the table lacks reads as 0 or as
// an empty text, and so does NULL. The number of columns is read once per
// query: the query's record is built anew at each call.
struct Row
{
    const QSqlQuery &q;
    int columns;
    explicit Row(const QSqlQuery &query)
        : q(query)
        , columns(query.record().count())
    {
    }
};

// A number beyond the range of int reads as the nearest bound of int, never
// as a wrapped value: 2^40 would otherwise read as 0, a real register
// address, and every range check down the line passes it.
int intAt(const Row &r, int i)
{
    if (i >= r.columns)
        return 0;
    const qlonglong value = r.q.value(i).toLongLong();
    return int(qBound<qlonglong>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

QString textAt(const Row &r, int i)
{
    return i < r.columns ? r.q.value(i).toString() : QString();
}

double realAt(const Row &r, int i)
{
    return i < r.columns ? r.q.value(i).toDouble() : 0.0;
}

void readCell(const Row &r, int i, int &cell)
{
    cell = intAt(r, i);
}

void readCell(const Row &r, int i, QString &cell)
{
    cell = textAt(r, i);
}

void readCell(const Row &r, int i, double &cell)
{
    cell = realAt(r, i);
}

template <typename Record, typename Field>
void readColumn(const Row &r, int i, Record &record, Field Record::*member)
{
    readCell(r, i, record.*member);
}

template <typename Record> void readColumn(const Row &, int, Record &, std::nullptr_t) { }

// A record from its table's row: the members name the columns in the
// table's order; nullptr passes over a column the record has no member for.
template <typename Record, typename... Members> Record recordAt(const Row &row, Members... members)
{
    Record record;
    int column = 0;
    (readColumn(row, column++, record, members), ...);
    return record;
}

// The column of chipsTable that names the mapTable group of the chip's
// documents; chipAt passes over it, findChipsTable reads the group.
constexpr int kChipDocumentsColumn = 9;

ChipInfo chipAt(const Row &row)
{
    return recordAt<ChipInfo>(row, &ChipInfo::cid, &ChipInfo::type, &ChipInfo::name, &ChipInfo::function,
        &ChipInfo::band, &ChipInfo::modulation, &ChipInfo::dataRate, &ChipInfo::package,
        &ChipInfo::buttonMask, nullptr, &ChipInfo::remark);
}

GroupInfo groupAt(const Row &row)
{
    return recordAt<GroupInfo>(row, &GroupInfo::cid, &GroupInfo::gid, &GroupInfo::page, &GroupInfo::title,
        &GroupInfo::tabName, &GroupInfo::remark);
}

ItemInfo itemAt(const Row &row)
{
    return recordAt<ItemInfo>(row, &ItemInfo::cid, &ItemInfo::gid, &ItemInfo::eid, &ItemInfo::oid,
        &ItemInfo::row, &ItemInfo::column, &ItemInfo::enabled, &ItemInfo::name, &ItemInfo::min,
        &ItemInfo::max, &ItemInfo::defValue, &ItemInfo::unit, &ItemInfo::remark);
}

OptionInfo optionAt(const Row &row)
{
    return recordAt<OptionInfo>(
        row, &OptionInfo::oid, &OptionInfo::id, &OptionInfo::text, &OptionInfo::pattern);
}

TabLinkInfo tabLinkAt(const Row &row)
{
    return recordAt<TabLinkInfo>(row, &TabLinkInfo::cid, &TabLinkInfo::id, &TabLinkInfo::eid,
        &TabLinkInfo::index, &TabLinkInfo::gid, &TabLinkInfo::remark);
}

ItemsLinkInfo itemsLinkAt(const Row &row)
{
    return recordAt<ItemsLinkInfo>(row, &ItemsLinkInfo::cid, &ItemsLinkInfo::id, &ItemsLinkInfo::activeEid,
        &ItemsLinkInfo::activeIndex, &ItemsLinkInfo::eid, &ItemsLinkInfo::oid, &ItemsLinkInfo::enabled,
        &ItemsLinkInfo::name, &ItemsLinkInfo::min, &ItemsLinkInfo::max, &ItemsLinkInfo::defValue,
        &ItemsLinkInfo::unit, &ItemsLinkInfo::remark);
}

RegisterInfo registerAt(const Row &row)
{
    return recordAt<RegisterInfo>(row, &RegisterInfo::cid, &RegisterInfo::id, &RegisterInfo::rid,
        &RegisterInfo::value, &RegisterInfo::name);
}

RegisterFieldInfo registerFieldAt(const Row &row)
{
    return recordAt<RegisterFieldInfo>(row, &RegisterFieldInfo::cid, &RegisterFieldInfo::id,
        &RegisterFieldInfo::eid, &RegisterFieldInfo::rid, &RegisterFieldInfo::lsb, &RegisterFieldInfo::width,
        &RegisterFieldInfo::valueLsb, &RegisterFieldInfo::encoding, &RegisterFieldInfo::options,
        &RegisterFieldInfo::scale, &RegisterFieldInfo::offset, &RegisterFieldInfo::rounding,
        &RegisterFieldInfo::remark);
}

// Number of live DbOperator objects. They share one connection, so only the
// last one to close may really close it: a short-lived operator must not pull
// the connection from under a window that keeps one.
int liveOperators = 0;

// Empty: the application folder's database.
QString chosenDatabasePath;

const QString kReadOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1");

} // namespace

// A number is written into the statement as a quoted decimal number: it then
// matches only a column of integer affinity, as the schema declares them. A
// text is always bound, never written into the statement.
struct DbOperator::Select
{
    QString sql;
    QStringList binds;

    explicit Select(const char *table)
        : sql(QStringLiteral("select * from %1 where 1=1 ").arg(QLatin1String(table)))
    {
    }
    Select &equals(const char *column, int value)
    {
        sql += QStringLiteral("and %1='%2' ").arg(QLatin1String(column)).arg(value);
        return *this;
    }
    Select &equals(const char *column, const QString &value)
    {
        sql += QStringLiteral("and %1=? ").arg(QLatin1String(column));
        binds << value;
        return *this;
    }
    // The filters of the find functions, where 0 and an empty text stand for
    // every row.
    Select &filter(const char *column, int value) { return value == 0 ? *this : equals(column, value); }
    Select &filter(const char *column, const QString &value)
    {
        return value.isEmpty() ? *this : equals(column, value);
    }
};

DbOperator::DbOperator()
    : DbOperator(databasePath())
{
}

DbOperator::DbOperator(const QString &path)
{
    ++liveOperators;
    open(path);
}

DbOperator::DbOperator(const QString &path, const QString &connectionName)
    : ownConnection(connectionName)
{
    open(path);
}

DbOperator::~DbOperator()
{
    close();
    if (ownConnection.isEmpty())
        --liveOperators;
}

QString DbOperator::databasePath()
{
    return chosenDatabasePath.isEmpty() ? appFolder() + QStringLiteral("/data/tavro.db") : chosenDatabasePath;
}

void DbOperator::setDatabasePath(const QString &path)
{
    chosenDatabasePath = path;
}

bool DbOperator::open(const QString &path)
{
    const QString name
        = ownConnection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : ownConnection;
    if (QSqlDatabase::contains(name))
        db = QSqlDatabase::database(name, false);
    else
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(kReadOptions.arg(kBusyTimeoutMs));
    openedPath = path;
    const bool ok = db.open();
    error = ok ? QString() : db.lastError().text();
    if (!ok)
        logText(QStringLiteral("[error] open db[%1] is faild\n").arg(path));
    return ok;
}

bool DbOperator::close()
{
    if (db.isOpen()) {
        const QString name = db.connectionName();
        if (!ownConnection.isEmpty() || liveOperators <= 1) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        } else {
            db = QSqlDatabase();
        }
    }
    return true;
}

bool DbOperator::exec(QSqlQuery &query, const QString &sql, const QStringList &binds, const char *operation)
{
    // Rows are read once, front to back: without this the driver keeps a
    // copy of every row read so far, and grows it by copying.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QString &value : binds)
            query.addBindValue(value);
        ok = query.exec();
    }
    error = ok ? QString() : query.lastError().text();
    if (!ok && error.trimmed().isEmpty())
        error = db.isOpen() ? db.lastError().text() : QStringLiteral("the database is not open");
    if (!ok) {
        logText(QStringLiteral("Sql:") + sql + QLatin1Char('\n'));
        logText(failureLine(operation, query.lastError().text()));
    }
    return ok;
}

template <typename OnRow>
bool DbOperator::forEachRow(const Select &select, const char *operation, OnRow onRow)
{
    QSqlQuery q(db);
    if (!exec(q, select.sql, select.binds, operation))
        return false;
    const Row row(q);
    while (q.next())
        onRow(row);
    return true;
}

template <typename Record, typename MapRow>
bool DbOperator::readRows(QVector<Record> &out, const Select &select, const char *operation, MapRow mapRow)
{
    return forEachRow(select, operation, [&out, &mapRow](const Row &row) { out.append(mapRow(row)); });
}

bool DbOperator::findChipsTable(QVector<ChipInfo> &out, int cid, const QString &name)
{
    return readRows(out, Select("chipsTable").filter("cid", cid).filter("name", name), "findChipsTable",
        [this](const Row &row) {
            ChipInfo chip = chipAt(row);
            const QString groups = textAt(row, kChipDocumentsColumn);
            if (!groups.isEmpty())
                findMapTable(chip.documents, groups);
            return chip;
        });
}

bool DbOperator::findGroupTable(QVector<GroupInfo> &out, int cid, int page)
{
    return readRows(
        out, Select("groupTable").filter("cid", cid).filter("page", page), "findGroupTable", groupAt);
}

bool DbOperator::findItemsTable(QVector<ItemInfo> &out, int cid, int gid, int eid)
{
    return readRows(out, Select("itemsTable").filter("cid", cid).filter("gid", gid).filter("eid", eid),
        "findItemsTable", itemAt);
}

bool DbOperator::findOptionTable(QVector<OptionInfo> &out, int oid)
{
    // Below 0 reads every row: 0 is an option id like any other.
    Select select("optionTable");
    if (oid >= 0)
        select.equals("oid", oid);
    return readRows(out, select, "findOptionTable", optionAt);
}

bool DbOperator::findTabLinkTable(QVector<TabLinkInfo> &out, int cid, int eid)
{
    return readRows(
        out, Select("tabLinkTable").filter("cid", cid).filter("eid", eid), "findTabLinkTable", tabLinkAt);
}

bool DbOperator::findItemsLinkTable(QVector<ItemsLinkInfo> &out, int cid, int activeEid)
{
    return readRows(out, Select("itemsLinkTable").filter("cid", cid).filter("activeEid", activeEid),
        "findItemsLinkTable", itemsLinkAt);
}

bool DbOperator::findRegTable(QVector<RegisterInfo> &out, int cid, int rid)
{
    return readRows(
        out, Select("registerTable").filter("cid", cid).filter("rid", rid), "findRegTable", registerAt);
}

bool DbOperator::findRegisterFieldTable(QVector<RegisterFieldInfo> &out, int cid, int eid)
{
    if (!db.tables().contains(QStringLiteral("registerFieldTable"), Qt::CaseInsensitive))
        return true;
    return readRows(out, Select("registerFieldTable").filter("cid", cid).filter("eid", eid),
        "findRegisterFieldTable", registerFieldAt);
}

bool DbOperator::countRows(const QString &table, int cid, qint64 &count)
{
    count = 0;
    // Table names cannot be bound, so only these ever reach the statement.
    static const QStringList kChipTables { QStringLiteral("groupTable"), QStringLiteral("itemsTable"),
        QStringLiteral("optionTable"), QStringLiteral("tabLinkTable"), QStringLiteral("itemsLinkTable"),
        QStringLiteral("registerTable"), QStringLiteral("registerFieldTable") };
    if (!kChipTables.contains(table)) {
        error = QStringLiteral("%1 is not a chip table").arg(table);
        logText(QStringLiteral("[error] DbOperator::countRows() %1\n").arg(error));
        return false;
    }
    if (!db.tables().contains(table, Qt::CaseInsensitive))
        return true;
    QString sql = QStringLiteral("select count(*) from %1 ").arg(table);
    if (cid != 0 && table != QLatin1String("optionTable"))
        sql += QStringLiteral("where cid='%1'").arg(cid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "countRows"))
        return false;
    if (q.next())
        count = q.value(0).toLongLong();
    return true;
}

bool DbOperator::findMapTable(QMap<QString, QString> &out, const QString &groups)
{
    return forEachRow(Select("mapTable").filter("groups", groups), "findMapTable",
        [&out](const Row &row) { out.insert(textAt(row, 0), textAt(row, 1)); });
}

QString DbOperator::findMapTableByKey(const QString &key)
{
    // A key listed twice gives its last row.
    QString result;
    (void)forEachRow(Select("mapTable").equals("key", key), "findMapTableByKey",
        [&result](const Row &row) { result = textAt(row, 1); });
    return result;
}

void DbOperator::updateMapTableByKey(const QString &key, const QString &value)
{
    const QString sql = QStringLiteral("update mapTable set value=? where key=?");
    // The shared connection only reads. The write gets a connection of its
    // own for this one statement; it never creates a missing file.
    const QString name = QStringLiteral("tavro-write");
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        writer.setDatabaseName(openedPath);
        writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        QSqlQuery q(writer);
        if (QFileInfo(openedPath).isFile() && writer.open()) {
            (void)exec(q, sql, { value, key }, "updateMapTableByKey");
        } else {
            error = QCoreApplication::translate(
                "DbOperator", "the file does not exist or cannot be opened for writing");
            logText(QStringLiteral("Sql:") + sql + QLatin1Char('\n'));
            logText(failureLine("updateMapTableByKey", error));
        }
        q = QSqlQuery();
        writer.close();
    }
    QSqlDatabase::removeDatabase(name);
}
