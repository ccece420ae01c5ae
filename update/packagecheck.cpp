/*
 * Reads the update signing keys from the INI settings afresh on each call; values are trimmed and
 * blank ones dropped, but their hex form is not checked.
 */
#include "packagecheck.h"

#include "appfolder.h"

#include <QSettings>

QStringList updatePublicKeys()
{
    return updatePublicKeys(settingsFilePath());
}

QStringList updatePublicKeys(const QString &settingsPath)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    QStringList keys;
    for (const char *name : { "update/publicKey", "update/publicKey2" }) {
        const QString key = settings.value(QLatin1String(name)).toString().trimmed();
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}
