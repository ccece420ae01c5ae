#include "appfolder.h"

#include <QCoreApplication>

QString appFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString settingsFilePath()
{
    return appFolder() + QStringLiteral("/data/tavro.ini");
}

QString downloadFolder(const QString &appDir)
{
    return appDir + QStringLiteral("/tempFile");
}

QString programLockPath(const QString &appDir)
{
    return appDir + QStringLiteral("/.tavro.lock");
}
