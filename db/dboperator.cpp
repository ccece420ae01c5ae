#include "dboperator.h"

#include "appfolder.h"
#include "log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <limits>

namespace {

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

// Number of live DbOperator objects. They share one connection, so only the
// last one to close may really close it: a short-lived operator must not pull
// the connection from under a window that keeps one.
int liveOperators = 0;

// Empty: the application folder's database.
QString chosenDatabasePath;

const QString kReadOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1");

} // namespace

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

bool DbOperator::exec(
    QSqlQuery &query, const QString &sql, const QStringList &binds, const char *operation, int place)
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
        logText(QStringLiteral("[error] DbOperator::%1()[line:%2] exec sql is failed[error:%3]\n")
                    .arg(QLatin1String(operation))
                    .arg(place)
                    .arg(query.lastError().text()));
    }
    return ok;
}

bool DbOperator::findChipsTable(QVector<ChipInfo> &out, int cid, const QString &name)
{
    QString sql = QStringLiteral("select * from chipsTable where 1=1 ");
    QStringList binds;
    if (cid != 0)
        sql += QStringLiteral("and cid=%1 ").arg(cid);
    if (!name.isEmpty()) {
        sql += QStringLiteral("and name=? ");
        binds << name;
    }
    QSqlQuery q(db);
    if (!exec(q, sql, binds, "findChipsTable", 101))
        return false;
    const Row row(q);
    while (q.next()) {
        ChipInfo r;
        r.cid = intAt(row, 0);
        r.type = intAt(row, 1);
        r.name = textAt(row, 2);
        r.function = textAt(row, 3);
        r.band = textAt(row, 4);
        r.modulation = textAt(row, 5);
        r.dataRate = textAt(row, 6);
        r.package = textAt(row, 7);
        r.buttonMask = intAt(row, 8);
        const QString groups = textAt(row, 9);
        r.remark = textAt(row, 10);
        if (!groups.isEmpty())
            findMapTable(r.documents, groups);
        out.append(r);
    }
    return true;
}

bool DbOperator::findGroupTable(QVector<GroupInfo> &out, int cid, int page)
{
    QString sql = QStringLiteral("select * from groupTable where 1=1 ");
    if (cid != 0)
        sql += QStringLiteral("and cid='%1'").arg(cid);
    if (page != 0)
        sql += QStringLiteral("and page='%1'").arg(page);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findGroupTable", 102))
        return false;
    const Row row(q);
    while (q.next()) {
        GroupInfo r;
        r.cid = intAt(row, 0);
        r.gid = intAt(row, 1);
        r.page = intAt(row, 2);
        r.title = textAt(row, 3);
        r.tabName = textAt(row, 4);
        r.remark = textAt(row, 5);
        out.append(r);
    }
    return true;
}

bool DbOperator::findItemsTable(QVector<ItemInfo> &out, int cid, int gid, int eid)
{
    QString sql = QStringLiteral("select * from itemsTable where 1=1 ");
    if (cid != 0)
        sql += QStringLiteral("and cid='%1' ").arg(cid);
    if (gid != 0)
        sql += QStringLiteral("and gid='%1'").arg(gid);
    if (eid != 0)
        sql += QStringLiteral("and eid='%1'").arg(eid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findItemsTable", 103))
        return false;
    const Row row(q);
    while (q.next()) {
        ItemInfo r;
        r.cid = intAt(row, 0);
        r.gid = intAt(row, 1);
        r.eid = intAt(row, 2);
        r.oid = intAt(row, 3);
        r.row = intAt(row, 4);
        r.column = intAt(row, 5);
        r.enabled = intAt(row, 6);
        r.name = textAt(row, 7);
        r.min = textAt(row, 8);
        r.max = textAt(row, 9);
        r.defValue = textAt(row, 10);
        r.unit = textAt(row, 11);
        r.remark = textAt(row, 12);
        out.append(r);
    }
    return true;
}

bool DbOperator::findOptionTable(QVector<OptionInfo> &out, int oid)
{
    QString sql = QStringLiteral("select * from optionTable where 1=1 ");
    if (oid >= 0)
        sql += QStringLiteral("and oid='%1'").arg(oid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findOptionTable", 104))
        return false;
    const Row row(q);
    while (q.next()) {
        OptionInfo r;
        r.oid = intAt(row, 0);
        r.id = intAt(row, 1);
        r.text = textAt(row, 2);
        r.pattern = textAt(row, 3);
        out.append(r);
    }
    return true;
}

bool DbOperator::findTabLinkTable(QVector<TabLinkInfo> &out, int cid, int eid)
{
    QString sql = QStringLiteral("select * from tabLinkTable where 1=1 ");
    if (cid != 0)
        sql += QStringLiteral(" and cid='%1'").arg(cid);
    if (eid != 0)
        sql += QStringLiteral(" and eid='%1'").arg(eid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findTabLinkTable", 105))
        return false;
    const Row row(q);
    while (q.next()) {
        TabLinkInfo r;
        r.cid = intAt(row, 0);
        r.id = intAt(row, 1);
        r.eid = intAt(row, 2);
        r.index = intAt(row, 3);
        r.gid = intAt(row, 4);
        r.remark = textAt(row, 5);
        out.append(r);
    }
    return true;
}

bool DbOperator::findItemsLinkTable(QVector<ItemsLinkInfo> &out, int cid, int activeEid)
{
    QString sql = QStringLiteral("select * from itemsLinkTable where 1=1 ");
    if (cid != 0)
        sql += QStringLiteral("and cid='%1' ").arg(cid);
    if (activeEid != 0)
        sql += QStringLiteral("and activeEid='%1' ").arg(activeEid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findItemsLinkTable", 106))
        return false;
    const Row row(q);
    while (q.next()) {
        ItemsLinkInfo r;
        r.cid = intAt(row, 0);
        r.id = intAt(row, 1);
        r.activeEid = intAt(row, 2);
        r.activeIndex = intAt(row, 3);
        r.eid = intAt(row, 4);
        r.oid = intAt(row, 5);
        r.enabled = intAt(row, 6);
        r.name = textAt(row, 7);
        r.min = textAt(row, 8);
        r.max = textAt(row, 9);
        r.defValue = textAt(row, 10);
        r.unit = textAt(row, 11);
        r.remark = textAt(row, 12);
        out.append(r);
    }
    return true;
}

bool DbOperator::findRegTable(QVector<RegisterInfo> &out, int cid, int rid)
{
    QString sql = QStringLiteral("select * from registerTable where 1=1 ");
    if (cid != 0)
        sql += QStringLiteral("and cid='%1' ").arg(cid);
    if (rid != 0)
        sql += QStringLiteral("and rid='%1' ").arg(rid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findRegTable", 107))
        return false;
    const Row row(q);
    while (q.next()) {
        RegisterInfo r;
        r.cid = intAt(row, 0);
        r.id = intAt(row, 1);
        r.rid = intAt(row, 2);
        r.value = intAt(row, 3);
        r.name = textAt(row, 4);
        out.append(r);
    }
    return true;
}

bool DbOperator::findRegisterFieldTable(QVector<RegisterFieldInfo> &out, int cid, int eid)
{
    if (!db.tables().contains(QStringLiteral("registerFieldTable"), Qt::CaseInsensitive))
        return true;
    QString sql = QStringLiteral("select * from registerFieldTable where 1=1 ");
    if (cid != 0)
        sql += QStringLiteral("and cid='%1' ").arg(cid);
    if (eid != 0)
        sql += QStringLiteral("and eid='%1' ").arg(eid);
    QSqlQuery q(db);
    if (!exec(q, sql, {}, "findRegisterFieldTable", 111))
        return false;
    const Row row(q);
    while (q.next()) {
        RegisterFieldInfo r;
        r.cid = intAt(row, 0);
        r.id = intAt(row, 1);
        r.eid = intAt(row, 2);
        r.rid = intAt(row, 3);
        r.lsb = intAt(row, 4);
        r.width = intAt(row, 5);
        r.valueLsb = intAt(row, 6);
        r.encoding = intAt(row, 7);
        r.options = textAt(row, 8);
        r.scale = realAt(row, 9);
        r.offset = realAt(row, 10);
        r.rounding = intAt(row, 11);
        r.remark = textAt(row, 12);
        out.append(r);
    }
    return true;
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
    if (!exec(q, sql, {}, "countRows", 112))
        return false;
    if (q.next())
        count = q.value(0).toLongLong();
    return true;
}

bool DbOperator::findMapTable(QMap<QString, QString> &out, const QString &groups)
{
    QString sql = QStringLiteral("select * from mapTable where 1=1 ");
    QStringList binds;
    if (!groups.isEmpty()) {
        sql += QStringLiteral("and groups=? ");
        binds << groups;
    }
    QSqlQuery q(db);
    if (!exec(q, sql, binds, "findMapTable", 108))
        return false;
    const Row row(q);
    while (q.next())
        out.insert(textAt(row, 0), textAt(row, 1));
    return true;
}

QString DbOperator::findMapTableByKey(const QString &key)
{
    QString result;
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("select * from mapTable where key=?"), { key }, "findMapTableByKey", 109))
        return result;
    const Row row(q);
    while (q.next())
        result = textAt(row, 1);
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
            (void)exec(q, sql, { value, key }, "updateMapTableByKey", 110);
        } else {
            error = QCoreApplication::translate(
                "DbOperator", "the file does not exist or cannot be opened for writing");
            logText(QStringLiteral("Sql:") + sql + QLatin1Char('\n'));
            logText(QStringLiteral("[error] DbOperator::%1()[line:%2] exec sql is failed[error:%3]\n")
                        .arg(QLatin1String("updateMapTableByKey"))
                        .arg(110)
                        .arg(error));
        }
        q = QSqlQuery();
        writer.close();
    }
    QSqlDatabase::removeDatabase(name);
}
