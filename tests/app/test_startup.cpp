// Runs the real program in a scratch application folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

    QString buildDir = qEnvironmentVariable("TAVRO_BUILD_DIR");

    static QString storedVersion(const QString &dbPath)
    {
        QString result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(dbPath);
            if (db.open()) {
                QSqlQuery q(QStringLiteral("select value from mapTable where key='software_ver'"), db);
                if (q.next())
                    result = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return result;
    }

private slots:
    void firstStartWritesConfigAndStampsVersion()
    {
        QTemporaryDir app;
        QVERIFY(QDir(app.path()).mkpath(QStringLiteral("data")));
        QVERIFY(QFile::copy(buildDir + QStringLiteral("/bin/tavro"), app.filePath(QStringLiteral("tavro"))));
        const QString db = app.filePath(QStringLiteral("data/tavro.db"));
        QVERIFY(QFile::copy(buildDir + QStringLiteral("/bin/data/tavro.db"), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(storedVersion(db) != QLatin1String("V2.5"));

        QProcess tavro;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavro.setProcessEnvironment(env);
        tavro.start(app.filePath(QStringLiteral("tavro")), QStringList());
        QVERIFY(tavro.waitForStarted());
        const QString config = app.filePath(QStringLiteral("data/config.xml"));
        QTRY_VERIFY_WITH_TIMEOUT(storedVersion(db) == QLatin1String("V2.5"), 15000);
        QVERIFY(QFile::exists(config));
        QCOMPARE(tavro.state(), QProcess::Running);
        tavro.terminate();
        QVERIFY(tavro.waitForFinished(10000));

        QFile f(config);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("<tavro version=\"V1.01\">"));
        QVERIFY(!text.contains("true"));
    }

    void withoutADisplayItSaysSo()
    {
        QProcess tavro;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tavro.setProcessEnvironment(env);
        tavro.start(buildDir + QStringLiteral("/bin/tavro"), QStringList());
        QVERIFY(tavro.waitForFinished(10000));
        QCOMPARE(tavro.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tavro.exitCode(), 1);
        QVERIFY(tavro.readAllStandardError().contains("no display"));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
