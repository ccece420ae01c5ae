#pragma once

#include "records.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

class QSqlQuery;

// The only code that talks to the chip database. Every DbOperator works on
// the toolkit's default connection; constructing one (re)opens that
// connection on data/tavro.db of the application folder.
//
// Queries append to the vector they are given and return whether their
// statement ran; a failure is logged as the statement and an error line.
// Text arguments are always bound, never written into the statement.
class DbOperator
{
public:
    DbOperator();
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
    QString findMapTableByKey(const QString &key);
    void updateMapTableByKey(const QString &key, const QString &value);

    static QString databasePath();

private:
    // Prepares, binds and runs a statement; logs the two failure lines.
    bool exec(QSqlQuery &query, const QString &sql, const QStringList &binds, const char *operation,
              int place);

    QSqlDatabase db;
};

// The program's own version text.
inline constexpr const char *kSoftwareVersion = "V2.5";

// Records the program's version in the "software_ver" row of the database.
// Runs once at start-up; only updates an existing row.
void stampSoftwareVersion();
