/*
 * Turns two megabyte settings into byte limits, each with its own fallback, so one bad value
 * leaves the other setting in force.
 */
#include "downloadlimits.h"

#include <QSettings>

namespace {

// A terabyte: anything above is a typing error, not a limit.
constexpr qint64 kMaxSettingMB = 1024 * 1024;

qint64 limitBytes(const QSettings &settings, const char *key, qint64 fallback)
{
    bool ok = false;
    // A missing key reads as empty text, which toLongLong() rejects just like "1.5". The range
    // test comes before the multiplication, so that cannot overflow: 64 gives 67 108 864.
    const qint64 mb = settings.value(QLatin1String(key)).toString().trimmed().toLongLong(&ok);
    if (!ok || mb < 1 || mb > kMaxSettingMB)
        return fallback;
    return mb * 1024 * 1024;
}

} // namespace

DownloadLimits readDownloadLimits(const QString &settingsPath)
{
    const QSettings settings(settingsPath, QSettings::IniFormat);
    DownloadLimits limits;
    limits.packageBytes = limitBytes(settings, "update/maxPackageMB", DownloadLimits::kDefaultPackageBytes);
    limits.dataFileBytes
        = limitBytes(settings, "update/maxDataFileMB", DownloadLimits::kDefaultDataFileBytes);
    return limits;
}
