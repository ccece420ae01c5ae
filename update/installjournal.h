#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The plan of an install, written before the first change to the application
// folder and removed once the install is complete. Finding it at start means
// the last install was interrupted, and the plan says how to undo it: folders
// that did not exist are removed again, added files are deleted, and replaced
// files come back from the backup folder.
//
// Text format, one entry per line, paths relative to the application folder:
//
//   tavro-install-journal 1
//   folder data/new
//   replace tavro
//   add data/new/notes.txt
struct InstallJournal
{
    struct File
    {
        QString target;
        bool replaces = false; // an older file was there and went to the backup
    };
    QVector<QString> createdFolders; // parents before children
    QVector<File> files; // in install order
};

[[nodiscard]] QByteArray formatJournal(const InstallJournal &journal);
[[nodiscard]] bool parseJournal(const QByteArray &bytes, InstallJournal &journal, QString &error);

// Written atomically and flushed to disk, so a journal is either whole or
// absent.
[[nodiscard]] bool writeJournal(const QString &path, const InstallJournal &journal, QString &error);
[[nodiscard]] bool readJournal(const QString &path, InstallJournal &journal, QString &error);
