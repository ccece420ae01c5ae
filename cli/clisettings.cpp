#include "clisettings.h"

#include "cliexit.h"
#include "dboperator.h"
#include "exportread.h"
#include "filekind.h"
#include "hextext.h"
#include "settingsfile.h"
#include "settinglookup.h"
#include "settingsmodel.h"
#include "startoptions.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

namespace {

PreparedSettings refused(int exitCode, const QString &error)
{
    PreparedSettings result;
    result.exitCode = exitCode;
    result.error = error;
    return result;
}

// A file named on the command line that is not there or cannot be opened
// is the command line's mistake; what the file says is the operation's. A
// pipe or a device is refused before it is opened: one nobody writes would
// hold the command for ever. hint: what to give instead of a pipe.
bool readableFile(const QString &path, const QString &hint, QString &error)
{
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Missing) {
        error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    if (kind != FileKind::Regular) {
        error = QStringLiteral("%1 is %2, not a file%3").arg(path, fileKindText(kind), hint);
        return false;
    }
    if (!QFileInfo(path).isReadable()) {
        error = QStringLiteral("%1 cannot be read").arg(path);
        return false;
    }
    return true;
}

// Standard input to its end: a pipe delivers in pieces, as the writer
// writes them. One byte more than a settings file may hold is enough to
// refuse it, and a writer that never stops is not waited for.
QByteArray readInput(QIODevice *in)
{
    QByteArray bytes;
    if (!in)
        return bytes;
    while (bytes.size() <= kMaxSettingsFileBytes) {
        const QByteArray piece = in->read(kMaxSettingsFileBytes + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return bytes;
}

} // namespace

int findCatalogueChip(DbOperator &db, const QString &partNumber, ChipInfo &chip, QString &error)
{
    QVector<ChipInfo> chips;
    if (!db.findChipsTable(chips)) {
        error = QStringLiteral("the chip catalogue cannot be read: %1").arg(db.lastError());
        return kExitFailure;
    }
    QStringList names;
    for (const ChipInfo &c : qAsConst(chips))
        names << c.name;
    const QString found = findPartNumber(partNumber.trimmed(), names);
    if (found.isEmpty()) {
        error = QStringLiteral("there is no chip \"%1\" in the catalogue; known chips: %2")
                    .arg(partNumber, names.join(QStringLiteral(", ")));
        return kExitUsage;
    }
    chip = chips.at(names.indexOf(found));
    return kExitSuccess;
}

QVector<int> chipRegisterAddresses(DbOperator &db, int cid)
{
    QVector<RegisterInfo> rows;
    (void)db.findRegTable(rows, cid, 0);
    QVector<int> addresses;
    for (const RegisterInfo &r : qAsConst(rows))
        addresses << r.rid;
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

bool applySetOption(SettingsModel &model, const QString &option, QString &error)
{
    const int equals = option.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        error = QStringLiteral("--set %1: expected NAME=VALUE").arg(option);
        return false;
    }
    const QString name = option.left(equals).trimmed();
    const QString value = option.mid(equals + 1);
    QString why;
    const int eid = findSetting(model, name, &why);
    if (eid == 0) {
        error = QStringLiteral("--set %1: %2").arg(option, why);
        return false;
    }
    // Only what a click could change: a switched-off setting or one on a tab
    // page not on show has no control the user can reach.
    const SettingItem &item = *model.item(eid);
    if (!item.enabled) {
        error = QStringLiteral("--set %1: %2 (%3) is switched off on this page by the settings that drive it")
                    .arg(option, item.info.name, hexNumber(eid, 4));
        return false;
    }
    if (!model.takingPartGroups().contains(item.gid())) {
        error
            = QStringLiteral("--set %1: %2 (%3) lies on the tab page \"%4\", which the settings do not show")
                  .arg(option, item.info.name, hexNumber(eid, 4), model.tabName(item.gid()));
        return false;
    }
    if (!setSetting(model, eid, value, &why)) {
        error = QStringLiteral("--set %1: %2").arg(option, why);
        return false;
    }
    return true;
}

QString dataFaultsText(const SettingsModel &model)
{
    const QStringList &faults = model.dataFaults();
    if (faults.isEmpty())
        return QString();
    return QStringLiteral("the chip database describes the registers of %1 in rows this program cannot use, "
                          "so nothing of it is converted, written or exported:\n  %2")
        .arg(model.chip().name, faults.join(QStringLiteral("\n  ")));
}

PreparedSettings prepareSettings(DbOperator &db, const SettingsRequest &request, QIODevice *in)
{
    ChipInfo chip;
    QString error;
    if (const int status = findCatalogueChip(db, request.chip, chip, error))
        return refused(status, error);

    PreparedSettings result;
    if (!request.settingsFile.isEmpty()) {
        const bool fromInput = request.settingsFile == QLatin1String("-");
        if (!fromInput
            && !readableFile(request.settingsFile, QStringLiteral("; - reads standard input"), error))
            return refused(kExitUsage, error);
        if (fromInput) {
            result.model = openSettingsBytes(db, readInput(in), false, &error, &result.warnings);
            if (!result.model)
                error = QStringLiteral("standard input: %1").arg(error);
        } else {
            result.model = openSettingsFile(db, request.settingsFile, false, &error, &result.warnings);
        }
        if (!result.model)
            return refused(kExitFailure, error);
        if (result.model->chip().cid != chip.cid)
            return refused(kExitUsage,
                QStringLiteral("the settings file is one of %1, not of %2")
                    .arg(result.model->chip().name, chip.name));
    } else {
        result.model = std::make_unique<SettingsModel>();
        if (!result.model->load(db, chip, false, &error))
            return refused(
                kExitFailure, QStringLiteral("the page of %1 cannot be built: %2").arg(chip.name, error));
        result.model->start();
    }
    if (const QString faults = dataFaultsText(*result.model); !faults.isEmpty())
        return refused(kExitFailure, faults);

    if (!request.importFile.isEmpty()) {
        if (!readableFile(request.importFile, QString(), error))
            return refused(kExitUsage, error);
        const ExportedRegisters read
            = readExportedFile(request.importFile, chipRegisterAddresses(db, chip.cid));
        if (!read.ok)
            return refused(kExitFailure, read.error);
        // The page given so far (defaults or the settings file) gives the
        // settings that write no register, such as the crystal.
        MapImport imported = importRegisterMap(db, chip, read.registers, result.model.get());
        if (!imported.model)
            return refused(kExitFailure, imported.error);
        result.model = std::move(imported.model);
        result.unrepresented = imported.unrepresented;
        result.absent = imported.absent;
        result.warnings += imported.problems;
    }

    for (const QString &option : request.sets) {
        if (!applySetOption(*result.model, option, error))
            return refused(kExitUsage, error);
    }
    return result;
}
