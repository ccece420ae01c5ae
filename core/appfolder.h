#pragma once

#include <QString>

// The application folder: the folder of the running executable. The program
// finds its database, configuration, documents and updater relative to it.
QString appFolder();

// Site settings kept beside the database (data/tavro.ini): server addresses,
// extra serial port names, the update signing keys.
QString settingsFilePath();

// The download folder "tempFile" of an application folder: software packages
// and data files arrive here, and the updater works and logs here.
QString downloadFolder(const QString &appDir);

// The lock file the program holds while it runs (QLockFile with a stale lock
// time of 0, so only a lock of a process that is gone counts as stale). The
// updater takes it before it changes anything.
QString programLockPath(const QString &appDir);
