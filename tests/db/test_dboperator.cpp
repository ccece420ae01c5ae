/*
 * Runs DbOperator and stampSoftwareVersion against a real SQLite file and checks the rows, the
 * error text and the log. Before each test, init sets a sink that collects log lines and builds
 * the file anew from one list of statements. A test that needs another state calls buildFixture
 * again with extra statements, before it makes the operator that reads them. Successful reads are
 * expected to log nothing, so an empty log is part of many checks. The file lies at the default
 * place beside the program, and the default path and connection are shared state that a test must
 * leave as it found them.
 */
#include "chipdatabase.h"
#include "dboperator.h"
#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>

namespace {

// The tests count on these very rows: three chips, four options, two links from item 4096. Some
// are there for an edge: NULL columns, a name with a quote (doubled in SQL), keys stored twice in
// mapTable, and rows with an empty group. Adding or reordering rows changes expected numbers and
// which of two equal keys comes last.
const char *kFixture[] = {
    "CREATE TABLE chipsTable(cid INTEGER, type INTEGER, name TEXT, function TEXT, band TEXT, modulation TEXT,"
    " dataRate TEXT, package TEXT, buttonMask INTEGER, groups TEXT, remark TEXT)",
    "CREATE TABLE groupTable(cid INTEGER, gid INTEGER, page INTEGER, title TEXT, tabName TEXT, remark TEXT)",
    "CREATE TABLE itemsTable(cid INTEGER, gid INTEGER, eid INTEGER, oid INTEGER, \"row\" INTEGER,"
    " \"column\" INTEGER, enabled INTEGER, name TEXT, min TEXT, max TEXT, defValue TEXT, unit TEXT, remark "
    "TEXT)",
    "CREATE TABLE optionTable(oid INTEGER, id INTEGER, text TEXT, pattern TEXT)",
    "CREATE TABLE tabLinkTable(cid INTEGER, id INTEGER, eid INTEGER, \"index\" INTEGER, gid INTEGER, remark "
    "TEXT)",
    "CREATE TABLE itemsLinkTable(cid INTEGER, id INTEGER, activeEid INTEGER, activeIndex INTEGER, eid "
    "INTEGER,"
    " oid INTEGER, enabled INTEGER, name TEXT, min TEXT, max TEXT, defValue TEXT, unit TEXT, remark TEXT)",
    "CREATE TABLE registerTable(cid INTEGER, id INTEGER, rid INTEGER, value INTEGER, name TEXT)",
    "CREATE TABLE mapTable(key TEXT, value TEXT, groups TEXT)",
    "INSERT INTO chipsTable VALUES(10,1,'KQ3530A','TRx','433','FSK','1k','QFN',3,'docA','r')",
    "INSERT INTO chipsTable VALUES(11,3,'KQ3510A','Rx','433','FSK','1k','QFN',1,'','')",
    "INSERT INTO chipsTable VALUES(12,2,'O''Brien',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)",
    "INSERT INTO groupTable VALUES(10,32,1,'Basic','',''),(10,35,3,'Packet','Pkt',''),(11,16,1,'Rx','','')",
    "INSERT INTO itemsTable VALUES(10,32,8192,0,0,0,1,'Frequency','127','1020','433.92','MHz','')",
    "INSERT INTO itemsTable VALUES(10,32,8193,5,1,0,1,'Mode','','','','','')",
    "INSERT INTO itemsTable VALUES(10,35,8960,NULL,0,0,1,NULL,'','','','','')",
    "INSERT INTO optionTable VALUES(5,1,'FSK',''),(5,2,'OOK',''),(0,3,'zero',''),(61440,1,'','^[0-9]+$')",
    "INSERT INTO tabLinkTable VALUES(10,1,4096,0,35,''),(10,2,4096,1,36,'')",
    "INSERT INTO itemsLinkTable VALUES(10,1,8193,1,8192,0,0,'','','','','','')",
    "INSERT INTO registerTable VALUES(10,1,0,85,'R0'),(10,2,35,90,'R35'),(11,1,300,7,'R300')",
    "INSERT INTO mapTable VALUES('software_ver','V2.4',''),('Datasheet','ds.html','docA'),"
    "('Manual','m1.html','docA'),('Manual','m2.html','docA'),('twice','first',''),('twice','second','')",
};

// One of DbOperator's readers with its filters set; whether it succeeded.
using Reader = std::function<bool(DbOperator &)>;

// Wraps a read that fills a vector so that readers of different record types fit one test column.
// Record has to be named by the caller, as it cannot be deduced, while Read is. The rows are
// dropped, since only success or failure matters to the failure test.
template <typename Record, typename Read> Reader reader(Read read)
{
    return [read](DbOperator &db) {
        QVector<Record> out;
        return read(db, out);
    };
}

} // namespace

// QTest keeps column values in QVariant, which can hold a Reader only once its type is declared.
Q_DECLARE_METATYPE(Reader)

class TestDbOperator : public QObject
{
    Q_OBJECT

    QStringList logged;

    // Must be the place where an operator made without a path looks; databaseAtAnyPath compares
    // the two.
    static QString dbPath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/data/tavro.db");
    }

    // Builds the database file from scratch, then runs the extra statements, which may drop or
    // change what the standard ones made. A failed check in here marks the test as failed but
    // returns from this function only, so the caller still goes on.
    static void buildFixture(const QStringList &extra = {})
    {
        QDir(QCoreApplication::applicationDirPath()).mkpath(QStringLiteral("data"));
        // Without this the CREATE TABLE statements would meet the tables of the test before.
        QFile::remove(dbPath());
        {
            // A connection name of its own keeps this apart from the default connection. The block
            // ends the query and the handle before removeDatabase, which needs that no one still
            // uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(dbPath());
            QVERIFY(db.open());
            // One transaction: the file is synced once, not after every statement.
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            for (const char *sql : kFixture)
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
            // The extra statements come last and in the same transaction, so they can rely on the
            // standard tables and rows.
            for (const QString &sql : extra)
                QVERIFY2(q.exec(sql), qPrintable(sql));
            QVERIFY(db.commit());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }

    QString mapValue(const QString &key)
    {
        // A new operator for each lookup reads what is stored now, not something an earlier
        // operator may have kept.
        DbOperator db;
        return db.findMapTableByKey(key);
    }

private slots:
    void init()
    {
        logged.clear();
        setLogSink([this](const QString &t) { logged << t; });
        // This runs before each data row as well, so changes made by one row do not reach the
        // next.
        buildFixture();
    }

    void chipsWholeCatalogueAndByName()
    {
        DbOperator db;
        QVector<ChipInfo> all;
        // With no filter given, the whole table is read, in the order the rows were inserted.
        QVERIFY(db.findChipsTable(all));
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.at(0).name, QStringLiteral("KQ3530A"));
        QCOMPARE(all.at(0).buttonMask, 3);
        QCOMPARE(all.at(0).remark, QStringLiteral("r"));
        // Documents: one per distinct key, a repeated key keeps the later row.
        QCOMPARE(all.at(0).documents.size(), 2);
        // Chip 10 has the group "docA", which three rows of mapTable carry: one "Datasheet" and
        // two "Manual". That makes two keys, with "m2.html" as the later row.
        QCOMPARE(all.at(0).documents.value(QStringLiteral("Manual")), QStringLiteral("m2.html"));
        // This chip's group is empty. It must get no documents, although mapTable does have rows
        // with an empty group, such as "software_ver".
        QVERIFY(all.at(1).documents.isEmpty());
        // NULLs read as 0 and empty text.
        QCOMPARE(all.at(2).buttonMask, 0);
        QVERIFY(all.at(2).function.isEmpty());

        QVector<ChipInfo> one;
        // A chip number of 0 leaves that filter out, so the name alone selects.
        QVERIFY(db.findChipsTable(one, 0, QStringLiteral("KQ3510A")));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().cid, 11);

        QVector<ChipInfo> quoted;
        QVERIFY(db.findChipsTable(quoted, 0, QStringLiteral("O'Brien")));
        QCOMPARE(quoted.size(), 1);

        QVector<ChipInfo> injected;
        // Put into the statement as text, this would make the condition true for all rows. As a
        // bound value it is just a name that no chip has.
        QVERIFY(db.findChipsTable(injected, 0, QStringLiteral("x' or '1'='1")));
        QVERIFY(injected.isEmpty());

        QVector<ChipInfo> byCid;
        QVERIFY(db.findChipsTable(byCid, 11));
        QCOMPARE(byCid.size(), 1);
        QVERIFY(logged.isEmpty());
    }

    void perTableFilters()
    {
        DbOperator db;
        QVector<GroupInfo> groups;
        // The second number is the page, not the group number: page 3 of chip 10 is group 35.
        QVERIFY(db.findGroupTable(groups, 10, 3));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().tabName, QStringLiteral("Pkt"));

        QVector<ItemInfo> items;
        QVERIFY(db.findItemsTable(items, 10, 32));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.first().defValue, QStringLiteral("433.92"));
        // Emptied before it is used again, so the count that follows comes from one read alone.
        items.clear();
        // The group number 0 is no filter here; the item number alone picks the row out of group
        // 35.
        QVERIFY(db.findItemsTable(items, 10, 0, 8960));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().oid, 0); // NULL oid: a free text field
        QVERIFY(items.first().name.isEmpty());

        QVector<OptionInfo> options;
        QVERIFY(db.findOptionTable(options));
        QCOMPARE(options.size(), 4);
        options.clear();
        // Unlike the zeros above, an option list of 0 is a real filter: it gives the one row of
        // list 0, while leaving the argument out gives all four.
        QVERIFY(db.findOptionTable(options, 0));
        QCOMPARE(options.size(), 1);
        QCOMPARE(options.first().text, QStringLiteral("zero"));
        options.clear();
        QVERIFY(db.findOptionTable(options, 5));
        QCOMPARE(options.at(1).text, QStringLiteral("OOK"));

        QVector<TabLinkInfo> tabs;
        QVERIFY(db.findTabLinkTable(tabs, 10, 4096));
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.at(1).index, 1);
        // The link is reported as stored, even though groupTable has no group 36.
        QCOMPARE(tabs.at(1).gid, 36);

        QVector<ItemsLinkInfo> links;
        // The number selects by the item that acts (activeEid); the item acted on comes back as
        // eid.
        QVERIFY(db.findItemsLinkTable(links, 10, 8193));
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().eid, 8192);

        QVector<RegisterInfo> regs;
        QVERIFY(db.findRegTable(regs, 11));
        QCOMPARE(regs.size(), 1);
        QCOMPARE(regs.first().rid, 300);
        regs.clear();
        QVERIFY(db.findRegTable(regs, 10, 35));
        QCOMPARE(regs.first().value, 90);

        QMap<QString, QString> map;
        QVERIFY(db.findMapTable(map, QStringLiteral("docA")));
        // Three rows carry this group, but a map holds one entry for each key, so the two "Manual"
        // rows become one.
        QCOMPARE(map.size(), 2);
        map.clear();
        QVERIFY(db.findMapTable(map));
        QCOMPARE(map.value(QStringLiteral("twice")), QStringLiteral("second"));
        QVERIFY(logged.isEmpty());
    }

    void registerFieldRows()
    {
        // A database from before the table: empty, a success, and no log line.
        {
            // The block ends this operator before buildFixture removes and rebuilds the file
            // below.
            DbOperator db;
            QVector<RegisterFieldInfo> rows;
            QVERIFY(db.findRegisterFieldTable(rows, 10));
            QVERIFY(rows.isEmpty());
            QVERIFY(logged.isEmpty());
        }

        // Two rows belong to chip 10 and one to chip 11, so the reads with and without a chip
        // number differ. The scale is worked out by SQLite: the ".0" makes it a real division,
        // about 2520.6, where whole numbers would give 2520.
        buildFixture(
            { QStringLiteral("CREATE TABLE registerFieldTable(cid INTEGER, id INTEGER, eid INTEGER,"
                             " rid INTEGER, lsb INTEGER, width INTEGER, valueLsb INTEGER, encoding INTEGER,"
                             " options TEXT, scale REAL, \"offset\" REAL, rounding INTEGER, remark TEXT)"),
                QStringLiteral("INSERT INTO registerFieldTable VALUES(10,1,8192,13,0,8,16,1,'',65536.0/26,"
                               "-2.5,1,'word'),(10,2,8193,3,4,2,0,0,'0,3',NULL,NULL,NULL,NULL),"
                               "(11,1,8192,1,0,8,0,2,'',1,0,0,'')") });
        DbOperator db;
        QVector<RegisterFieldInfo> rows;
        QVERIFY(db.findRegisterFieldTable(rows));
        QCOMPARE(rows.size(), 3);
        rows.clear();
        QVERIFY(db.findRegisterFieldTable(rows, 10));
        QCOMPARE(rows.size(), 2);
        const RegisterFieldInfo &word = rows.first();
        QCOMPARE(word.eid, 8192);
        QCOMPARE(word.rid, 13);
        QCOMPARE(word.width, 8);
        QCOMPARE(word.valueLsb, 16);
        QCOMPARE(word.encoding, 1);
        QCOMPARE(word.scale, 65536.0 / 26); // a real column, read in full
        QCOMPARE(word.offset, -2.5);
        QCOMPARE(word.rounding, 1);
        QCOMPARE(word.remark, QStringLiteral("word"));
        // NULLs read as 0 and empty text.
        QCOMPARE(rows.at(1).options, QStringLiteral("0,3"));
        QCOMPARE(rows.at(1).scale, 0.0);
        QCOMPARE(rows.at(1).rounding, 0);
        QVERIFY(rows.at(1).remark.isEmpty());
        rows.clear();
        // Chip and item together leave only the second row, known by its lsb of 4.
        QVERIFY(db.findRegisterFieldTable(rows, 10, 8193));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().lsb, 4);
        QVERIFY(logged.isEmpty());
    }

    void mapKeyLookupAndUpdate()
    {
        QCOMPARE(mapValue(QStringLiteral("twice")), QStringLiteral("second"));
        // A missing key gives a null text, which is stricter than empty and tells it apart from a
        // key stored with an empty value.
        QVERIFY(mapValue(QStringLiteral("absent")).isNull());
        {
            DbOperator db;
            // Updating a key that is not there adds no row, and the empty log below shows that it
            // does not count as an error either.
            db.updateMapTableByKey(QStringLiteral("absent"), QStringLiteral("x"));
        }
        QVERIFY(mapValue(QStringLiteral("absent")).isNull());
        QVERIFY(logged.isEmpty());
    }

    // Each reader logs its statement and a line that names it; integer
    // filters appear as quoted numbers, texts as bound places.
    void failureLogsStatementAndOperation_data()
    {
        // The table named here is dropped before the read, to make it fail. Each row's own name
        // matters too: the test looks for it as the method name in the log line, so it must match
        // exactly.
        QTest::addColumn<QString>("table");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QString>("sql");
        // The order of the conditions in the expected text is the order in which the reader adds
        // its filters, and the space at the end belongs to it.
        QTest::newRow("findChipsTable") << "chipsTable" << reader<ChipInfo>([](DbOperator &db, auto &out) {
            return db.findChipsTable(out, 10, QStringLiteral("KQ3530A"));
        }) << "select * from chipsTable where 1=1 and cid='10' and name=? ";
        QTest::newRow("findGroupTable") << "groupTable" << reader<GroupInfo>([](DbOperator &db, auto &out) {
            return db.findGroupTable(out, 10, 3);
        }) << "select * from groupTable where 1=1 and cid='10' and page='3' ";
        QTest::newRow("findItemsTable") << "itemsTable" << reader<ItemInfo>([](DbOperator &db, auto &out) {
            return db.findItemsTable(out, 10, 32, 8192);
        }) << "select * from itemsTable where 1=1 and cid='10' and gid='32' and eid='8192' ";
        QTest::newRow("findOptionTable")
            << "optionTable"
            << reader<OptionInfo>([](DbOperator &db, auto &out) { return db.findOptionTable(out, 0); })
            << "select * from optionTable where 1=1 and oid='0' ";
        QTest::newRow("findTabLinkTable")
            << "tabLinkTable" << reader<TabLinkInfo>([](DbOperator &db, auto &out) {
                   return db.findTabLinkTable(out, 10, 4096);
               })
            << "select * from tabLinkTable where 1=1 and cid='10' and eid='4096' ";
        QTest::newRow("findItemsLinkTable")
            << "itemsLinkTable" << reader<ItemsLinkInfo>([](DbOperator &db, auto &out) {
                   return db.findItemsLinkTable(out, 10, 8193);
               })
            << "select * from itemsLinkTable where 1=1 and cid='10' and activeEid='8193' ";
        QTest::newRow("findRegTable")
            << "registerTable"
            << reader<RegisterInfo>([](DbOperator &db, auto &out) { return db.findRegTable(out, 10, 35); })
            << "select * from registerTable where 1=1 and cid='10' and rid='35' ";
        // This one fills a map and not a vector, so it is given as a Reader directly instead of
        // through the template.
        QTest::newRow("findMapTable") << "mapTable" << Reader([](DbOperator &db) {
            QMap<QString, QString> out;
            return db.findMapTable(out, QStringLiteral("docA"));
        }) << "select * from mapTable where 1=1 and groups=? ";
        QTest::newRow("findMapTableByKey") << "mapTable" << Reader([](DbOperator &db) {
            (void)db.findMapTableByKey(QStringLiteral("twice"));
            // The lookup returns a text and not success, so the error text has to tell whether it
            // failed.
            return db.lastError().isEmpty();
        }) << "select * from mapTable where 1=1 and key=? ";
    }

    void failureLogsStatementAndOperation()
    {
        QFETCH(QString, table);
        QFETCH(Reader, read);
        QFETCH(QString, sql);
        buildFixture({ QStringLiteral("DROP TABLE ") + table });
        DbOperator db;
        QVERIFY(!read(db));
        QVERIFY(!db.lastError().isEmpty());
        // Exactly two lines are expected, first the statement and then the error, so a failed read
        // must not go on to log more.
        QCOMPARE(logged.size(), 2);
        QCOMPARE(logged.at(0), QStringLiteral("Sql:") + sql + QLatin1Char('\n'));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[error\\] DbOperator::%1\\(\\)\\[line:1[01][0-9]\\] "
                                                   "exec sql is failed\\[error:.*no such table.*\\]\\n$")
                                        .arg(QLatin1String(QTest::currentDataTag())))
                     .match(logged.at(1))
                     .hasMatch(),
            qPrintable(logged.at(1)));
    }

    void integerFiltersNeedIntegerAffinity()
    {
        // The new columns have no type. The readers write a number filter in quotes, as in
        // cid='10', and SQLite turns such a text into a number only for a column with a numeric
        // type. Here the stored number 10 and the text '10' are not equal, so the read succeeds
        // with no rows.
        buildFixture({ QStringLiteral("DROP TABLE registerTable"),
            QStringLiteral("CREATE TABLE registerTable(cid, id, rid, value, name)"),
            QStringLiteral("INSERT INTO registerTable VALUES(10,1,0,85,'R0')") });
        DbOperator db;
        QVector<RegisterInfo> regs;
        QVERIFY(db.findRegTable(regs, 10));
        QVERIFY(regs.isEmpty());
    }

    // Integers read as themselves up to the bounds of int, and as the nearer
    // bound beyond them, never wrapped.
    void integersAtTheBoundsOfInt_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("largest int") << qint64(2147483647) << std::numeric_limits<int>::max();
        // Wrapped to 32 bits, 2147483648 would read as -2147483648; the largest int is expected
        // instead.
        QTest::newRow("one above") << qint64(2147483648) << std::numeric_limits<int>::max();
        QTest::newRow("smallest int") << qint64(-2147483648LL) << std::numeric_limits<int>::min();
        QTest::newRow("one below") << qint64(-2147483649LL) << std::numeric_limits<int>::min();
    }

    void integersAtTheBoundsOfInt()
    {
        QFETCH(qint64, stored);
        QFETCH(int, read);
        // Both places marked %1 get the same number, so one row tests the address and the value.
        // Chip 13 is not in the standard rows, which keeps the count at 1.
        buildFixture({ QStringLiteral("INSERT INTO registerTable VALUES(13,1,%1,%1,'EDGE')").arg(stored) });
        DbOperator db;
        QVector<RegisterInfo> regs;
        QVERIFY(db.findRegTable(regs, 13));
        QCOMPARE(regs.size(), 1);
        QCOMPARE(regs.first().rid, read);
        QCOMPARE(regs.first().value, read);
    }

    void missingColumnsReadAsEmpty()
    {
        // The new table lacks the text and pattern columns. The read still has to succeed and
        // leave the field empty rather than fail.
        buildFixture({ QStringLiteral("DROP TABLE optionTable"),
            QStringLiteral("CREATE TABLE optionTable(oid INTEGER, id INTEGER)"),
            QStringLiteral("INSERT INTO optionTable VALUES(7,1)") });
        DbOperator db;
        QVector<OptionInfo> options;
        QVERIFY(db.findOptionTable(options, 7));
        QCOMPARE(options.size(), 1);
        QVERIFY(options.first().text.isEmpty());
    }

    void versionStamp_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("expected");
        // The standard rows hold V2.4, so V2.5 can only come from the stamp. It has to follow the
        // version that stampSoftwareVersion writes, as does the value in the next test.
        QTest::newRow("older row rewritten") << QStringList() << QStringLiteral("V2.5");
        // The stamp updates a row but does not add one, so the lookup still finds nothing
        // afterwards.
        QTest::newRow("missing row not inserted")
            << QStringList { QStringLiteral("DELETE FROM mapTable WHERE key='software_ver'") } << QString();
    }

    void versionStamp()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, expected);
        buildFixture(setup);
        stampSoftwareVersion();
        QCOMPARE(mapValue(QStringLiteral("software_ver")), expected);
        QVERIFY(logged.isEmpty());
    }

    void stampLeavesAnEqualRowUntouched()
    {
        // A trigger records every write to the row: an equal version is not written.
        buildFixture({ QStringLiteral("UPDATE mapTable SET value='V2.5' WHERE key='software_ver'"),
            QStringLiteral("CREATE TABLE writes(n INTEGER)"),
            QStringLiteral(
                "CREATE TRIGGER w AFTER UPDATE ON mapTable BEGIN INSERT INTO writes VALUES(1); END") });
        // The trigger fires for each row an UPDATE touches, even when the value stays the same. A
        // count of 0 therefore shows that no update reached the row, which comparing the value
        // could not.
        stampSoftwareVersion();
        DbOperator db;
        // The query runs on Qt's default connection, so the operator is made first to have that
        // connection in place.
        QSqlQuery q(QStringLiteral("select count(*) from writes"), QSqlDatabase::database());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void missingFileIsNotCreated()
    {
        QFile::remove(dbPath());
        {
            // The operator is gone again before the file is looked for, so the check covers
            // opening, the failed read and closing. SQLite creates a missing file on opening
            // unless told otherwise.
            DbOperator db;
            QVector<ChipInfo> chips;
            QVERIFY(!db.findChipsTable(chips));
            QVERIFY(!db.lastError().isEmpty());
        }
        // An empty file left behind would pass for a database at the next start.
        QVERIFY(!QFile::exists(dbPath()));
        // Only the first line is compared, because the failed read may log lines of its own after
        // it.
        QCOMPARE(logged.first(), QStringLiteral("[error] open db[%1] is faild\n").arg(dbPath()));
    }

    void databaseAtAnyPath()
    {
        QTemporaryDir elsewhere;
        const QString moved = elsewhere.filePath(QStringLiteral("chips.db"));
        // Moved and not copied: nothing is left at the default place, so a successful read proves
        // that the given path was used.
        QVERIFY(QFile::rename(dbPath(), moved));
        DbOperator db(moved);
        QCOMPARE(db.path(), moved);
        QVector<ChipInfo> chips;
        QVERIFY(db.findChipsTable(chips));
        QCOMPARE(chips.size(), 3);

        // The path set here applies to operators made without one, such as the one inside
        // mapValue.
        DbOperator::setDatabasePath(moved);
        QCOMPARE(mapValue(QStringLiteral("software_ver")), QStringLiteral("V2.4"));
        // An empty path brings back the default. The setting outlives this test, so without this
        // line later tests would look into a folder that no longer exists.
        DbOperator::setDatabasePath(QString());
        QCOMPARE(DbOperator::databasePath(), dbPath());
    }

    void lockedDatabaseFailsInsteadOfWaiting()
    {
        // Another process in the middle of a write holds the lock.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(dbPath());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // An exclusive transaction keeps other connections from reading as well as writing. SQLite
        // locks between connections, so a second one in this process can play the other program.
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        DbOperator db;
        QVector<ChipInfo> chips;
        QVERIFY(!db.findChipsTable(chips));
        QVERIFY2(db.lastError().contains(QLatin1String("locked")), qPrintable(db.lastError()));

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        // The same operator reads again once the lock is gone; the earlier failure must not leave
        // it unusable.
        QVERIFY(db.findChipsTable(chips));
        // The order matters: the query lets go of the connection, the connection is closed, the
        // handle is dropped, and only then may its name be removed.
        lock = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

    void missingDataFolder()
    {
        // With the folder gone, the file cannot be opened or created. The next init makes the
        // folder again.
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data")).removeRecursively();
        stampSoftwareVersion();
        // At least three lines: one for the failed open and one each from the lookup and the
        // update. The stamp thus goes on to the update even when the lookup fails.
        QVERIFY(logged.size() >= 3);
        QCOMPARE(logged.first(), QStringLiteral("[error] open db[%1] is faild\n").arg(dbPath()));
        QVERIFY(logged.join(QString()).contains(QStringLiteral("DbOperator::findMapTableByKey()")));
        QVERIFY(logged.join(QString()).contains(QStringLiteral("DbOperator::updateMapTableByKey()")));
    }

    void shortLivedOperatorKeepsSharedConnection()
    {
        DbOperator longLived;
        {
            // Both operators use the same connection. The end of the inner one must not close it
            // while the outer one still needs it, which the read below shows.
            DbOperator shortLived;
        }
        QVector<ChipInfo> chips;
        QVERIFY(longLived.findChipsTable(chips));
        QCOMPARE(chips.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDbOperator)
#include "test_dboperator.moc"
