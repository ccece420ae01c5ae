// The application folder's two modes: portable (everything in the folder)
// and installed read-only (the user's own files in the user's folders).
#include "appconfig.h"
#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestAppFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

    QString marker() const { return appFolder() + QLatin1Char('/') + QLatin1String(kInstalledMarker); }

    static void touch(const QString &path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
        QFile::remove(marker());
    }

    void cleanup() { QFile::remove(marker()); }

    void markerMakesAFolderReadOnly()
    {
        QTemporaryDir app;
        QVERIFY(!isReadOnlyInstall(app.path()));
        touch(app.filePath(QLatin1String(kInstalledMarker)));
        QVERIFY(isReadOnlyInstall(app.path()));
    }

    void unwritableFolderIsReadOnly()
    {
        if (geteuid() == 0)
            QSKIP("root writes to any folder");
        QTemporaryDir app;
        QVERIFY(QFile::setPermissions(app.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool readOnly = isReadOnlyInstall(app.path());
        QFile::setPermissions(app.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(readOnly);
    }

    void portableFolderKeepsEverythingInside()
    {
        const QString app = appFolder();
        QVERIFY(!isInstalledReadOnly());
        QCOMPARE(configFilePath(), app + QStringLiteral("/data/config.xml"));
        QCOMPARE(settingsFilePath(), app + QStringLiteral("/data/tavro.ini"));
        QCOMPARE(downloadFolder(), app + QStringLiteral("/tempFile"));
        QCOMPARE(programLockPath(), app + QStringLiteral("/.tavro.lock"));
        // A user copy of the site settings counts only for an installed folder.
        touch(home.filePath(QStringLiteral("config/tavro/tavro.ini")));
        QCOMPARE(settingsFilePath(), app + QStringLiteral("/data/tavro.ini"));
        QFile::remove(home.filePath(QStringLiteral("config/tavro/tavro.ini")));
    }

    void installedFolderUsesTheUsersFolders()
    {
        touch(marker());
        QVERIFY(isInstalledReadOnly());
        const QString config = home.filePath(QStringLiteral("config/tavro"));
        const QString cache = home.filePath(QStringLiteral("cache/tavro"));
        QCOMPARE(configFilePath(), config + QStringLiteral("/config.xml"));
        QCOMPARE(downloadFolder(), cache + QStringLiteral("/tempFile"));
        QCOMPARE(programLockPath(), cache + QStringLiteral("/tavro.lock"));
        // The updater's paths stay those of the folder it is given.
        QCOMPARE(downloadFolder(appFolder()), appFolder() + QStringLiteral("/tempFile"));

        // The installed site settings, until the user has a copy of them.
        QCOMPARE(settingsFilePath(), appFolder() + QStringLiteral("/data/tavro.ini"));
        touch(config + QStringLiteral("/tavro.ini"));
        QCOMPARE(settingsFilePath(), config + QStringLiteral("/tavro.ini"));
        QFile::remove(config + QStringLiteral("/tavro.ini"));
    }

    // The configuration singleton creates the user's folder it writes to; it
    // is constructed once per process, so this is the only test that asks.
    void configurationOfAnInstalledFolderGoesToTheUser()
    {
        touch(marker());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/tavro/config.xml"))));
        (void)AppConfig::instance();
        QVERIFY(QFileInfo(home.filePath(QStringLiteral("config/tavro/config.xml"))).size() > 0);
        QVERIFY(!QFileInfo::exists(appFolder() + QStringLiteral("/data/config.xml")));
    }
};

QTEST_GUILESS_MAIN(TestAppFolder)
#include "test_appfolder.moc"
