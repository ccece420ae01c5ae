#pragma once

#include <QString>

// File operations of the updater. None of them follows a symbolic link: a
// link is removed or moved as the link itself.

// Deletes a file or a link, or a folder with everything in it (hidden entries
// included). Returns true when nothing is left at path; an empty path or one
// that does not exist returns false.
[[nodiscard]] bool removePath(const QString &path);

// Renames from to to in one step (no copy as a fallback, so it is atomic or
// fails). An existing file at to is replaced.
[[nodiscard]] bool moveEntry(const QString &from, const QString &to);

// True when something (a file, a folder or a link, even a dangling one) is at
// path.
[[nodiscard]] bool pathExists(const QString &path);

// Makes the system put everything written to the file system that holds
// path on disk; one call after many files is much cheaper than one per file.
[[nodiscard]] bool syncFileSystem(const QString &path);
