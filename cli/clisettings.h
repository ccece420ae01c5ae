#pragma once

#include "mapimport.h"
#include "records.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DbOperator;
class QIODevice;
class SettingsModel;

// The page a command works on, as the command line describes it: a chip, its
// catalogue defaults or a settings file, optionally an exported header or
// .sbin image imported onto it, then --set edits in the order given.
struct SettingsRequest
{
    QString chip; // part number, any case
    QString settingsFile; // "-": standard input
    QString importFile;
    QStringList sets; // NAME=VALUE
};

// The outcome: a page, or an exit status with the reason.
struct PreparedSettings
{
    std::unique_ptr<SettingsModel> model;
    QVector<UnrepresentedRegister> unrepresented; // what --import could not represent
    QVector<AbsentRegister> absent; // the chip's registers --import did not hold
    QStringList warnings; // said on standard error, nothing refused
    int exitCode = 0;
    QString error;
};

// The catalogue's chip for a part number (exact, else ignoring case): exit
// status 0, or kExitUsage for a chip the catalogue does not have (error names
// the known ones), kExitFailure for a catalogue that cannot be read.
[[nodiscard]] int findCatalogueChip(
    DbOperator &db, const QString &partNumber, ChipInfo &chip, QString &error);

// The chip's register addresses, ascending (the order of a .sbin image).
[[nodiscard]] QVector<int> chipRegisterAddresses(DbOperator &db, int cid);

// The refusal of a chip whose database rows the rules cannot all use, naming
// every such row; an empty text for a chip without any.
[[nodiscard]] QString dataFaultsText(const SettingsModel &model);

// Builds the page. Usage errors (exit status 2): an unknown chip, a file that
// cannot be read, a settings file of another chip, a --set that is not
// NAME=VALUE, names no setting or several, names a setting that is switched
// off or lies on a tab page not on show, or gives a value the page refuses.
// Failures (1): a settings file or exported file whose content is refused,
// a database that cannot be read, a chip whose rows cannot all be used.
[[nodiscard]] PreparedSettings prepareSettings(DbOperator &db, const SettingsRequest &request, QIODevice *in);

// A --set edit: NAME=VALUE, NAME the setting's name or item id (decimal or
// 0x hex), applied as a user would edit it.
[[nodiscard]] bool applySetOption(SettingsModel &model, const QString &option, QString &error);
