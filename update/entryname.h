#pragma once

#include <QByteArray>
#include <QString>

// Rules for the names inside an update package, shared by the archive's
// entries and the manifest's paths. A name is a relative path of UTF-8 parts
// joined by "/"; anything that could point outside the folder it is unpacked
// into, or mean something else on another file system, is refused.

// Why rawName is not acceptable as a file name, or an empty text when it is.
// A folder entry's trailing "/" must be removed by the caller first.
[[nodiscard]] QString entryNameProblem(const QByteArray &rawName);

// True when any part of the path starts with a dot. Hidden entries are never
// installed.
[[nodiscard]] bool isHiddenPath(const QString &path);

// The key under which two names count as the same on a file system that
// ignores case.
[[nodiscard]] QString caseFoldKey(const QString &path);

// Where a package path is installed, relative to the application folder: the
// path without its top-level folder. Empty for a top-level file.
[[nodiscard]] QString installTarget(const QString &path);

// A program name the updater may start: a plain file name, no path.
[[nodiscard]] bool isPlainFileName(const QString &name);
