#pragma once

#include <QString>

// The largest files the update dialogs take from the server. A larger file
// is refused as soon as its size is announced or passed, before it is
// downloaded whole, checked or installed.
struct DownloadLimits
{
    static constexpr qint64 kDefaultPackageBytes = qint64(200) * 1024 * 1024;
    static constexpr qint64 kDefaultDataFileBytes = qint64(64) * 1024 * 1024;

    qint64 packageBytes = kDefaultPackageBytes;
    qint64 dataFileBytes = kDefaultDataFileBytes;
};

// Reads [update] maxPackageMB and maxDataFileMB (whole megabytes of 1 048 576
// bytes) from a settings file. A missing key, or a value that is not a whole
// number from 1 to 1 048 576, leaves the default.
[[nodiscard]] DownloadLimits readDownloadLimits(const QString &settingsPath);
