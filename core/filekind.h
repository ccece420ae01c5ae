#pragma once

#include <QString>

class QByteArray;

// What a path names, a symbolic link followed to what it points to. Files
// named by a user can be anything: a pipe nobody writes blocks a reader for
// ever, and a device or a folder must never be renamed over.
enum class FileKind {
    Missing, // nothing there (also a link that points nowhere)
    Regular,
    Folder,
    CharacterDevice,
    Fifo,
    Socket,
    BlockDevice,
    Other,
};

[[nodiscard]] FileKind fileKind(const QString &path);

// "a folder", "a pipe (FIFO)", ... for messages that say what a path is
// instead of a file; empty for a regular file and for nothing.
[[nodiscard]] QString fileKindText(FileKind kind);

enum class ReadResult {
    Done,
    TooLarge, // more than maxBytes
    Failed,
};

// Reads a whole regular file of at most maxBytes. Anything else is refused
// before it is opened, and the file is opened so that one swapped for a pipe
// or a device after that check is refused too instead of blocking the
// reader. reason (which does not name the path) says why it failed.
[[nodiscard]] ReadResult readRegularFile(
    const QString &path, qint64 maxBytes, QByteArray &bytes, QString *reason = nullptr);
