/*
 * Both paths follow the executable, not the current working directory.
 */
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
