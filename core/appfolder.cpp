/*
 * Works out where the running program keeps its configuration, settings, downloads and lock file.
 * Each of these paths branches on whether the application folder is a read-only install, which is
 * tested again on every call rather than remembered. The application object must exist first,
 * since the folder of the executable comes from it.
 */
#include "appfolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Fixed rather than taken from the application name, so that the program and
// the tests that start it agree on the user's folders.
const QString kUserFolderName = QStringLiteral("/tavro");

} // namespace

QString appFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool isReadOnlyInstall(const QString &appDir)
{
    if (QFileInfo::exists(appDir + QLatin1Char('/') + QLatin1String(kInstalledMarker)))
        return true;
    const QFileInfo folder(appDir);
    // A folder that does not exist is not writable either, so isDir() keeps a missing one from
    // counting as an installed one.
    return folder.isDir() && !folder.isWritable();
}

bool isInstalledReadOnly()
{
    return isReadOnlyInstall(appFolder());
}

QString userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + kUserFolderName;
}

QString userCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + kUserFolderName;
}

QString configFilePath()
{
    if (isInstalledReadOnly())
        return userConfigFolder() + QStringLiteral("/config.xml");
    return appFolder() + QStringLiteral("/data/config.xml");
}

QString settingsFilePath()
{
    if (isInstalledReadOnly()) {
        const QString own = userConfigFolder() + QStringLiteral("/tavro.ini");
        // Unlike configFilePath(), this names the user's copy only once it exists; until then the
        // installed settings stay in force.
        if (QFileInfo::exists(own))
            return own;
    }
    return appFolder() + QStringLiteral("/data/tavro.ini");
}

QString downloadFolder(const QString &appDir)
{
    return appDir + QStringLiteral("/tempFile");
}

QString downloadFolder()
{
    if (isInstalledReadOnly())
        return userCacheFolder() + QStringLiteral("/tempFile");
    return downloadFolder(appFolder());
}

QString programLockPath(const QString &appDir)
{
    return appDir + QStringLiteral("/.tavro.lock");
}

QString programLockPath()
{
    if (isInstalledReadOnly())
        return userCacheFolder() + QStringLiteral("/tavro.lock");
    return programLockPath(appFolder());
}
