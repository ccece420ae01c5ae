#pragma once

#include <QString>
#include <QStringList>

// A chip database for one test, written where the test chooses: the real
// schema (data/schema.sql of the source tree) plus a few rows of SQL, or a
// copy of the database the build ships, changed by SQL. The SQL goes through
// the sqlite3 program that builds the shipped database, so a fixture may hold
// several statements, quotes and semicolons in texts, exactly as a .sql file.
//
//     FixtureDatabase db(dir.filePath("chips.db"));
//     QVERIFY2(db.build("INSERT INTO chipsTable VALUES (...);"), qPrintable(db.errorString()));
//     DbOperator::setDatabasePath(db.path());   // where the code under test opens its own
class FixtureDatabase
{
public:
    explicit FixtureDatabase(const QString &path);

    // Replaces the file by the schema and the SQL (statements end with ';').
    [[nodiscard]] bool build(const QString &sql = QString());
    [[nodiscard]] bool build(const QStringList &statements);
    // Replaces the file by a writable copy of the shipped database, changed by the SQL.
    [[nodiscard]] bool copyShipped(const QString &sql = QString());

    QString path() const { return file; }
    // What went wrong in the last build, empty after success.
    QString errorString() const { return error; }

    static QString schemaPath();
    static QString shippedPath();

private:
    bool run(const QString &sql);

    QString file;
    QString error;
};

// data/config.xml of the test's application folder with the named switches
// on ("showTestMenu", "showDataUpdate", "showItemId", "showDebugConsole",
// "mainTest") and the others off. Returns an error text, empty on success.
QString writeAppConfig(const QStringList &switchesOn);
