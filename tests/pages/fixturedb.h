#pragma once

// Fixture chip databases for the page tests: the real schema from the source
// tree plus a few rows of SQL written by each test, put where the program
// looks for its database (<application folder>/data/tavro.db).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace fixture {

inline QString dataFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

// Writes data/config.xml with the item id switch set as given; the other
// switches stay off.
inline bool writeConfig(bool showItemId)
{
    QDir().mkpath(dataFolder());
    QFile file(dataFolder() + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tavro version=\"V1.01\">\n"
        "    <menu><test name=\"show\">false</test><help name=\"dataUpdate\">false</help></menu>\n"
        "    <debug><mainTest name=\"mainTest\">false</mainTest>"
        "<widget name=\"show\">false</widget></debug>\n"
        "    <itemEdit><eid name=\"show\">%1</eid></itemEdit>\n"
        "</tavro>\n")
                            .arg(showItemId ? QStringLiteral("true") : QStringLiteral("false"));
    return file.write(xml.toUtf8()) > 0;
}

// Replaces data/tavro.db by the schema and the given rows. Returns an error
// text, empty on success.
inline QString buildDatabase(const QString &rowsSql)
{
    const QString schemaPath = qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/data/schema.sql");
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + schemaPath;

    QDir().mkpath(dataFolder());
    const QString dbPath = dataFolder() + QStringLiteral("/tavro.db");
    QFile::remove(dbPath);

    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), dbPath });
    if (!sqlite.waitForStarted())
        return QStringLiteral("sqlite3 did not start");
    sqlite.write(schema.readAll());
    sqlite.write("\nINSERT INTO mapTable VALUES ('software_ver', 'V2.5', '');\n");
    sqlite.write(rowsSql.toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
        return QString::fromLocal8Bit(sqlite.readAllStandardError());
    return QString();
}

} // namespace fixture
