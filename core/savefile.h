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

// Writes bytes to path. False with a reason when anything failed; path then
// keeps its old content (or stays absent).
[[nodiscard]] bool saveFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// Finishes a QSaveFile the caller has opened and written, for content written
// in pieces: flushes, checks the file's error state, puts the bytes on disk,
// and only then commits. On any error the new content is discarded, the old
// file stays, and the reason says why.
[[nodiscard]] bool commitSaveFile(QSaveFile &file, QString *reason = nullptr);
