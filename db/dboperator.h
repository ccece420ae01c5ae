#pragma once

#include "records.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class QSqlQuery;

// The only code that talks to the chip database. Every DbOperator works on
// the toolkit's default connection; constructing one (re)opens that
// connection on the chip database: databasePath(), or the file it is given.
//
// The connection only reads: a missing file is reported instead of being
// created empty, and a database locked by another process makes a query fail
// after a short wait instead of freezing the window. The one write
// (updateMapTableByKey) opens the file for writing for that statement alone.
//
// Queries append to the vector they are given and return whether their
// statement ran; a failure is logged as the statement and an error line.
// Text arguments are always bound, never written into the statement.
class DbOperator
{
public:
    DbOperator();
    explicit DbOperator(const QString &path);
    // An operator on a connection of its own, named connectionName, for a
    // look at another file (a data update being checked) that must not
    // touch the program's shared connection. Closed with the operator.
    DbOperator(const QString &path, const QString &connectionName);
    ~DbOperator();
    DbOperator(const DbOperator &) = delete;
    DbOperator &operator=(const DbOperator &) = delete;

    bool open(const QString &path);
    bool close();

    bool findChipsTable(QVector<ChipInfo> &out, int cid = 0, const QString &name = QString());
    bool findGroupTable(QVector<GroupInfo> &out, int cid = 0, int page = 0);
    bool findItemsTable(QVector<ItemInfo> &out, int cid = 0, int gid = 0, int eid = 0);
    bool findOptionTable(QVector<OptionInfo> &out, int oid = -1);
    bool findTabLinkTable(QVector<TabLinkInfo> &out, int cid = 0, int eid = 0);
    bool findItemsLinkTable(QVector<ItemsLinkInfo> &out, int cid = 0, int activeEid = 0);
    bool findRegTable(QVector<RegisterInfo> &out, int cid = 0, int rid = 0);
    // A database from before registerFieldTable has no such table: that is an
    // empty result, neither a failure nor a log line.
    bool findRegisterFieldTable(QVector<RegisterFieldInfo> &out, int cid = 0, int eid = 0);
    bool findMapTable(QMap<QString, QString> &out, const QString &groups = QString());
    // Rows of one of the chip tables (groupTable, itemsTable, optionTable,
    // tabLinkTable, itemsLinkTable, registerTable, registerFieldTable) for a
    // chip (cid 0: every row), without reading them: a page checks a chip's
    // size before it reads it. A table the database lacks counts 0; a name
    // outside that list is refused.
    bool countRows(const QString &table, int cid, qint64 &count);
    QString findMapTableByKey(const QString &key);
    void updateMapTableByKey(const QString &key, const QString &value);

    // Why the last open or statement failed; empty after a success.
    QString lastError() const { return error; }
    // The file the connection was last opened on.
    QString path() const { return openedPath; }

    // The chip database of this process: data/tavro.db of the application
    // folder unless setDatabasePath chose another file (tests, the command
    // line's --db). Operators constructed without a path open this one.
    static QString databasePath();
    static void setDatabasePath(const QString &path);

    // How long a query waits for a lock another process holds.
    static constexpr int kBusyTimeoutMs = 250;

private:
    // A "select *" of one table and its filters (dboperator.cpp).
    struct Select;

    // Prepares, binds and runs a statement; logs the two failure lines, which
    // name the operation.
    bool exec(QSqlQuery &query, const QString &sql, const QStringList &binds, const char *operation);
    // Runs the select and hands each row to onRow, front to back.
    template <typename OnRow> bool forEachRow(const Select &select, const char *operation, OnRow onRow);
    // Runs the select and appends each row, mapped by position into a record.
    template <typename Record, typename MapRow>
    bool readRows(QVector<Record> &out, const Select &select, const char *operation, MapRow mapRow);

    QSqlDatabase db;
    QString openedPath;
    QString error;
    QString ownConnection; // empty: the shared default connection
};
