#pragma once

#include "records.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DbOperator;
class SettingsModel;

// A chip's settings as a file (".tavro"): readable, versioned JSON that names
// the chip and holds every setting by its item id with its name, text and,
// for lists, option index. The format is described in
// document/settings-file-format.md.
//
// Reading never trusts the file: its size, its nesting, every member's type,
// the chip, every item id and every value are checked, and the page is
// rebuilt from the file through the settings model, so the link rules and
// interlocks hold. A file that does not describe a page the rules can reach
// is refused as a whole.

inline constexpr const char *kSettingsFormat = "tavro-settings";
inline constexpr int kSettingsFormatVersion = 1;
// A settings file of the largest chip is a few kilobytes.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
inline constexpr int kMaxSettingsEntries = 10000;
inline constexpr int kMaxSettingsText = 4096;
inline constexpr const char *kSettingsSuffix = "tavro";

struct SettingsDocument
{
    struct Entry
    {
        int eid = 0;
        QString name;
        QString text;
        int index = -1; // lists: the option index; -1 for text fields
        bool hasIndex = false;
        bool enabled = true; // as it was saved (the page's rules decide it)
        bool hasEnabled = false;
    };
    int formatVersion = kSettingsFormatVersion;
    QString program; // the program version that wrote it
    QString chipName;
    int cid = 0;
    QVector<Entry> entries;
    // The registers the settings converted to when they were saved; a check
    // that the page opened converts alike (the chip database may have
    // changed since).
    QMap<int, int> registers;
};

// The JSON form of a model's settings (every setting, ascending item id, and
// the registers they convert to).
[[nodiscard]] QByteArray settingsJson(SettingsModel &model);

// Parses the bytes of a settings file. False with a reason when they are not
// one: not JSON, not an object, another format, a newer format version,
// members of the wrong type, an item id twice, more entries or longer texts
// than any chip has.
[[nodiscard]] bool parseSettingsJson(const QByteArray &bytes, SettingsDocument &doc, QString *error);

// Reads, checks and applies a settings file onto a fresh model of its chip
// from the database. Null with a reason (naming the file) on any failure;
// nothing of a page in use is touched. warnings: see applySettings.
[[nodiscard]] std::unique_ptr<SettingsModel> openSettingsFile(
    DbOperator &db, const QString &path, bool showItemId, QString *error, QStringList *warnings = nullptr);
// As above for bytes already read (the command line's standard input).
[[nodiscard]] std::unique_ptr<SettingsModel> openSettingsBytes(DbOperator &db, const QByteArray &bytes,
    bool showItemId, QString *error, QStringList *warnings = nullptr);
