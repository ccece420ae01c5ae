#pragma once

#include <QString>

class QByteArray;
class QSaveFile;

// Writing a file so that it is either replaced whole or left as it was.
//
// QSaveFile alone is not enough: a write that fits its buffer reports success,
// the kernel refuses the bytes only when the buffer is flushed inside
// commit(), and commit() still renames the empty temporary file over the old
// one. These functions flush and check first, and commit only a file that is
// completely on disk.
//
// Only a regular file (or nothing yet) is replaced that way; a symbolic link
// stays and the file it points to is replaced. A character device or a pipe
// (/dev/null, /dev/stdout, a FIFO, also behind a link) is written straight
// into, as a shell's redirection would: it stays what it is, a failed or
// short write is an error, and a pipe waits for its reader. A pipe whose
// reader went away fails with the reason instead of ending the program.
// Anything else (a folder, a socket, a block device) is refused untouched.

// Writes bytes to path. False with a reason (which does not name the path)
// when anything failed; a regular file then keeps its old content (or stays
// absent).
[[nodiscard]] bool saveFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// Finishes a QSaveFile the caller has opened and written, for content written
// in pieces: flushes, checks the file's error state, puts the bytes on disk,
// and only then commits. On any error the new content is discarded, the old
// file stays, and the reason says why. It never renames over anything that
// is not a regular file: such a file stays, and the commit fails.
[[nodiscard]] bool commitSaveFile(QSaveFile &file, QString *reason = nullptr);

// Makes a write past the file size limit (ulimit -f) fail with "File too
// large", which the functions above report like a full disk, instead of
// ending the program without a word. Each program calls it once at start.
void reportFileSizeLimitAsError();
