#pragma once

#include "appfolder.h"

#include <QSettings>
#include <QString>
#include <QVariant>

// A site setting (data/tavro.ini beside the database) for one case, removed
// when the case ends however it ends, so that no later case runs with it.
// Header only: the tests that use it link the core library for the path.
class SiteSetting
{
public:
    SiteSetting(const QString &key, const QVariant &value)
        : key(key)
    {
        QSettings site(settingsFilePath(), QSettings::IniFormat);
        site.setValue(key, value);
        site.sync();
    }
    ~SiteSetting()
    {
        QSettings site(settingsFilePath(), QSettings::IniFormat);
        site.remove(key);
        site.sync();
    }
    SiteSetting(const SiteSetting &) = delete;
    SiteSetting &operator=(const SiteSetting &) = delete;

private:
    QString key;
};
