#pragma once

// The tests of the model pages run on the database the build ships
// (build/bin/data/tavro.db), copied to <application folder>/data/ where the
// program looks for it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

namespace shipped {

// Returns an error text, empty on success.
inline QString installDatabase()
{
    const QString source = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/data/tavro.db");
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    const QString target = folder + QStringLiteral("/tavro.db");
    if (!QFile::exists(source))
        return QStringLiteral("no shipped database at ") + source;
    QDir().mkpath(folder);
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QStringLiteral("cannot copy ") + source;
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return QString();
}

} // namespace shipped
