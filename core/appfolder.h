#pragma once

#include <QString>

// The application folder: the folder of the running executable. The program
// finds its database, configuration, documents and updater relative to it.
QString appFolder();

// The file whose presence marks an application folder that the system's
// package manager owns (relative to the application folder).
inline constexpr const char *kInstalledMarker = ".installed";

// Whether an application folder is an installed, read-only one: it carries
// the marker (which even root, who could write there, must respect) or this
// user cannot write to it. The program then writes nothing there, keeps its
// files in the user's folders and leaves updates to the package manager.
[[nodiscard]] bool isReadOnlyInstall(const QString &appDir);

// isReadOnlyInstall for the running program's application folder.
[[nodiscard]] bool isInstalledReadOnly();

// The user's own folders of the program (XDG, through QStandardPaths):
// configuration (config.xml, a private copy of the site settings, the
// preferences QSettings keeps) and cache (downloads, the lock file). They are
// used by a read-only install only; they may not exist yet.
QString userConfigFolder();
QString userCacheFolder();

// data/config.xml of the application folder, or config.xml of the user's
// configuration folder in a read-only install.
QString configFilePath();

// Site settings kept beside the database (data/tavro.ini): server addresses,
// extra serial port names, the update signing keys. In a read-only install a
// tavro.ini in the user's configuration folder takes the place of the
// installed one when it exists.
QString settingsFilePath();

// The download folder "tempFile" of an application folder: software packages
// and data files arrive here, and the updater works and logs here.
QString downloadFolder(const QString &appDir);

// The running program's download folder: the application folder's, or
// tempFile in the user's cache folder in a read-only install.
QString downloadFolder();

// The lock file the program holds while it runs (QLockFile with a stale lock
// time of 0, so only a lock of a process that is gone counts as stale). The
// updater takes it before it changes anything.
QString programLockPath(const QString &appDir);

// The running program's lock file: the application folder's, or one in the
// user's cache folder in a read-only install (no updater waits for it there).
QString programLockPath();
