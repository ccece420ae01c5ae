/*
 * Makes SQLite files for tests by piping SQL into the sqlite3 command-line program. Both ways of
 * building clear the target path and put their base there: build() sends the schema text ahead of
 * the caller's SQL, copyShipped() copies a finished database. Both then rely on run(), which
 * leaves its failure text in the shared error member. writeAppConfig() stands apart and writes the
 * XML switches beside the test executable.
 */
#include "fixturedatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

FixtureDatabase::FixtureDatabase(const QString &path)
    : file(path)
{
}

QString FixtureDatabase::schemaPath()
{
    return qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/data/schema.sql");
}

QString FixtureDatabase::shippedPath()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/data/tavro.db");
}

bool FixtureDatabase::build(const QString &sql)
{
    // Opened before the old file is removed, so an unreadable schema leaves an earlier database in
    // place.
    QFile schema(schemaPath());
    if (!schema.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + schema.fileName();
        return false;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // sqlite3 opens an existing file as it is, so the tables and rows of an earlier build would
    // still be there.
    QFile::remove(file);
    return run(QString::fromUtf8(schema.readAll()) + QLatin1Char('\n') + sql);
}

bool FixtureDatabase::build(const QStringList &statements)
{
    // The join puts semicolons between the statements and the last character closes the final one:
    // A and B become "A;\nB;".
    return build(statements.join(QStringLiteral(";\n")) + QLatin1Char(';'));
}

bool FixtureDatabase::copyShipped(const QString &sql)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QFile::copy does not overwrite, so a leftover file would make the copy fail.
    QFile::remove(file);
    if (!QFile::copy(shippedPath(), file)) {
        error = QStringLiteral("cannot copy ") + shippedPath() + QStringLiteral(" (is the data built?)");
        return false;
    }
    // The build leaves it read-only for others; a fixture is the test's to change.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return sql.isEmpty() || run(sql);
}

bool FixtureDatabase::run(const QString &sql)
{
    error.clear();
    QProcess sqlite;
    // With -bail the first error ends sqlite3 before COMMIT is reached, so the statements ahead of
    // it are not kept.
    sqlite.start(QStringLiteral(TAVRO_SQLITE3), { QStringLiteral("-bail"), file });
    if (!sqlite.waitForStarted()) {
        error = QStringLiteral("cannot start ") + QStringLiteral(TAVRO_SQLITE3);
        return false;
    }
    // One transaction: a file synced once, not after every statement.
    sqlite.write("BEGIN;\n");
    sqlite.write(sql.toUtf8());
    // The leading line break keeps COMMIT out of a "--" comment that ends the SQL.
    sqlite.write("\nCOMMIT;\n");
    // sqlite3 quits at the end of its input; left open, the unlimited wait below would not return.
    sqlite.closeWriteChannel();
    // No upper bound of its own: ctest's time-out ends a run that hangs.
    sqlite.waitForFinished(-1);
    if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0) {
        error = QString::fromLocal8Bit(sqlite.readAllStandardError());
        if (error.isEmpty())
            error = QStringLiteral("sqlite3 failed");
        return false;
    }
    return true;
}

QString writeAppConfig(const QStringList &switchesOn)
{
    // Names are matched exactly, so a misspelt switch stays off without an error.
    auto on = [&switchesOn](const char *name) {
        return switchesOn.contains(QLatin1String(name)) ? QStringLiteral("true") : QStringLiteral("false");
    };
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    QDir().mkpath(folder);
    QFile config(folder + QStringLiteral("/config.xml"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QStringLiteral("cannot write ") + config.fileName();
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<tavro version=\"V1.01\">\n"
                                       "    <menu><test name=\"show\">%1</test>"
                                       "<help name=\"dataUpdate\">%2</help></menu>\n"
                                       "    <debug><mainTest name=\"mainTest\">%3</mainTest>"
                                       "<widget name=\"show\">%4</widget></debug>\n"
                                       "    <itemEdit><eid name=\"show\">%5</eid></itemEdit>\n"
                                       "</tavro>\n")
                            .arg(on("showTestMenu"), on("showDataUpdate"), on("mainTest"),
                                on("showDebugConsole"), on("showItemId"));
    if (config.write(xml.toUtf8()) <= 0)
        return QStringLiteral("cannot write ") + config.fileName();
    return QString();
}
