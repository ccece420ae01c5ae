#include "mapimport.h"

#include "dboperator.h"
#include "fieldlogic.h"
#include "hextext.h"
#include "radioimport.h"
#include "registerimport.h"
#include "settingsmodel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// The texts of this file, for the translators.
struct MapImportText
{
    Q_DECLARE_TR_FUNCTIONS(MapImport)
};

constexpr int kKq3530aCid = 10;
constexpr int kKq3510aCid = 11;
// Decimals a decoded number may need: the catalogue's fields take four.
constexpr int kMaxDecimals = 6;
// Texts tried per field before it counts as not decodable: a scale far below
// one spreads one number over many texts, and the first few suffice.
constexpr int kMaxTries = 20000;

QString settingName(const SettingsModel &model, int eid)
{
    return QStringLiteral("%1 (%2)").arg(model.itemInfo(eid).name, hexNumber(eid, 4));
}

// The value a setting has now, put on another page of the same chip as a
// user would choose it.
void copySetting(SettingsModel &to, const SettingsModel &from, int eid)
{
    const SettingItem *source = from.item(eid);
    const SettingItem *target = to.item(eid);
    if (!source || !target)
        return;
    if (target->control.listMode && source->control.listMode)
        to.setIndex(eid, source->control.index);
    else
        to.setText(eid, source->value());
}

class Importer
{
public:
    Importer(SettingsModel &model, const QMap<int, int> &registers, const SettingsModel *current)
        : model(model)
        , map(registers)
        , current(current)
    {
    }

    void run()
    {
        const int cid = model.chip().cid;
        if (cid == kKq3530aCid || cid == kKq3510aCid)
            importByRules(cid);
        else if (const auto *fields = dynamic_cast<const FieldChipLogic *>(model.logic()))
            importByFields(*fields);
        else
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                reject(it.key(),
                    MapImportText::tr("%1 has no register rules: its settings give no registers")
                        .arg(model.chip().name));

        if (model.logic()->hasRules())
            compareConversion();
    }

    QVector<UnrepresentedRegister> unrepresented() const
    {
        QVector<UnrepresentedRegister> out;
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            out.append({ it.key(), map.value(it.key()), model.registerName(it.key()), it.value() });
        return out;
    }

private:
    // The first reason found for a register is the one reported.
    void reject(int address, const QString &reason)
    {
        if (map.contains(address) && !reasons.contains(address))
            reasons.insert(address, reason);
    }

    void importByRules(int cid)
    {
        const QVector<int> unmappedItems
            = cid == kKq3530aCid ? QVector<int> { 0x101, 0x104, 0x2402 } : QVector<int> { 0x101 };
        QMap<int, QString> unmapped;
        for (int eid : unmappedItems) {
            const SettingsModel &source = current && current->hasItem(eid) ? *current : model;
            if (source.hasItem(eid))
                unmapped.insert(eid, source.value(eid));
        }
        const RegisterImport imported = cid == kKq3530aCid ? importKq3530aRegisters(map, unmapped)
                                                           : importKq3510aRegisters(map, unmapped);
        for (const ImportSetting &setting : imported.settings)
            model.setText(setting.eid, setting.text);
        for (const RejectedRegister &r : imported.rejected)
            reject(r.address, r.reason);
    }

    void importByFields(const FieldChipLogic &fields)
    {
        const QMap<int, int> image = defaultRegisterImage(fields.registers());
        QMap<int, int> writable; // address -> bits some setting's fields write
        const QList<int> eids = model.eids();
        for (int eid : eids)
            for (const RegisterFieldInfo &row : fields.rowsOf(eid))
                writable[row.rid] |= ((1 << row.width) - 1) << row.lsb;

        // What the fields are decoded from: the reset image, with the map's
        // bits where a setting writes them.
        QMap<int, int> decoded = image;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const int address = it.key();
            const int value = it.value();
            if (!image.contains(address)) {
                reject(
                    address, MapImportText::tr("%1 has no register at this address").arg(model.chip().name));
                continue;
            }
            if (value < 0 || value > 0xFF) {
                reject(address, MapImportText::tr("%1 is not a byte").arg(hexNumber(value, 2)));
                continue;
            }
            const int mask = writable.value(address);
            const int reset = image.value(address);
            if ((value ^ reset) & ~mask & 0xFF)
                reject(address,
                    MapImportText::tr("bits %1 are written by no setting; they keep %2")
                        .arg(hexNumber(~mask & 0xFF, 2), hexNumber(reset & ~mask & 0xFF, 2)));
            decoded.insert(address, (reset & ~mask) | (value & mask));
        }

        // Selectors and link sources first: they decide which settings are
        // on and which tab pages take part.
        const QSet<int> driving = model.drivingItems();
        QList<int> order;
        for (int eid : eids)
            if (driving.contains(eid))
                order << eid;
        for (int eid : eids)
            if (!driving.contains(eid))
                order << eid;

        for (int eid : qAsConst(order)) {
            const QVector<RegisterFieldInfo> rows = fields.rowsOf(eid);
            if (rows.isEmpty()) {
                if (current)
                    copySetting(model, *current, eid);
                continue;
            }
            const SettingItem *item = model.item(eid);
            // Off, or on a tab page not on show: it converts to nothing, and
            // the comparison below names its registers.
            if (!item->enabled || !model.takingPartGroups().contains(item->gid()))
                continue;
            decodeSetting(eid, rows, fieldNumberOf(rows, decoded));
        }
        const FieldChipLogic *logic = &fields;
        ownerOf = [this, logic](int address) {
            QList<int> owners;
            for (int eid : model.eids())
                for (const RegisterFieldInfo &row : logic->rowsOf(eid))
                    if (row.rid == address && !owners.contains(eid))
                        owners << eid;
            return owners;
        };
    }

    // Tries the texts that encode to the number on the page, as a user would
    // type or choose them; a setting no accepted text decodes is put back.
    void decodeSetting(int eid, const QVector<RegisterFieldInfo> &rows, qint64 number)
    {
        const SettingItem before = *model.item(eid);
        const bool list = before.control.listMode;
        const auto accept = [&](const QString &text) {
            if (list)
                model.setIndex(eid, text.toInt());
            else
                model.setText(eid, text);
            return model.problem(eid).isEmpty();
        };
        const std::optional<QString> text = decodeFieldText(
            rows, number, before.value(), list ? int(before.control.options.size()) : 0, accept);
        if (text)
            return;
        if (list)
            model.setIndex(eid, before.control.index);
        else
            model.setText(eid, before.control.lineText);
        for (const RegisterFieldInfo &row : rows)
            reject(row.rid,
                MapImportText::tr("no value of %1 that the page accepts gives %2")
                    .arg(settingName(model, eid), fieldBitsText(row.rid, row.lsb, row.width)));
    }

    // Belt and braces: whatever the reverse rules took for given, a register
    // the page does not convert to counts as not represented.
    void compareConversion()
    {
        const RegisterData data = model.convert();
        const QSet<int> taking = model.takingPartGroups();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const int address = it.key();
            if (reasons.contains(address) || data.registers.value(address, -1) == it.value())
                continue;
            QString why;
            for (int eid : ownerOf ? ownerOf(address) : QList<int>()) {
                const SettingItem *item = model.item(eid);
                if (!item->enabled)
                    why = MapImportText::tr("%1, which writes it, is switched off")
                              .arg(settingName(model, eid));
                else if (!taking.contains(item->gid()))
                    why = MapImportText::tr("%1, which writes it, is on a tab page not on show")
                              .arg(settingName(model, eid));
                if (!why.isEmpty())
                    break;
            }
            if (why.isEmpty())
                why = data.registers.contains(address) ? MapImportText::tr("the settings give %1 here")
                                                             .arg(hexNumber(data.registers.value(address), 2))
                                                       : MapImportText::tr("no setting gives this register");
            reject(address, why);
        }
    }

    SettingsModel &model;
    const QMap<int, int> &map;
    const SettingsModel *current;
    QMap<int, QString> reasons;
    std::function<QList<int>(int)> ownerOf;
};

// The values of the encoded number that round to it, as an interval of the
// item's own numbers.
bool decodedInterval(const RegisterFieldInfo &encoding, qint64 number, double &lo, double &hi)
{
    const double n = double(number);
    double ylo = n - 0.5;
    double yhi = n + 0.5;
    switch (encoding.rounding) {
    case kRoundNearest:
        break;
    case kRoundDown:
        ylo = n;
        yhi = n + 1;
        break;
    case kRoundUp:
        ylo = n - 1;
        yhi = n;
        break;
    case kRoundTowardZero:
        ylo = number > 0 ? n : n - 1;
        yhi = number < 0 ? n : n + 1;
        break;
    default:
        return false;
    }
    if (encoding.scale == 0.0 || !std::isfinite(encoding.scale) || !std::isfinite(encoding.offset))
        return false;
    const double a = (ylo - encoding.offset) / encoding.scale;
    const double b = (yhi - encoding.offset) / encoding.scale;
    lo = std::min(a, b);
    hi = std::max(a, b);
    return std::isfinite(lo) && std::isfinite(hi);
}

// The chip's registers the map leaves out, with what the page now gives
// them: the import carries on without them, and the user should know which
// values came from the page rather than from the map.
QVector<AbsentRegister> absentRegisters(SettingsModel &model, const QMap<int, int> &map)
{
    QVector<int> addresses;
    for (const RegisterInfo &r : model.registers())
        if (!map.contains(r.rid))
            addresses << r.rid;
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    QVector<AbsentRegister> out;
    if (addresses.isEmpty())
        return out;
    const RegisterData data = model.convert();
    for (int address : qAsConst(addresses))
        out.append({ address, model.registerName(address), data.registers.value(address, -1) });
    return out;
}

} // namespace

QVector<int> MapImport::unrepresentedAddresses() const
{
    QVector<int> out;
    for (const UnrepresentedRegister &r : unrepresented)
        out.append(r.address);
    return out;
}

qint64 fieldNumberOf(const QVector<RegisterFieldInfo> &rows, const QMap<int, int> &registers)
{
    qint64 number = 0;
    for (const RegisterFieldInfo &row : rows) {
        const qint64 piece = (registers.value(row.rid) >> row.lsb) & ((1 << row.width) - 1);
        number |= piece << row.valueLsb;
    }
    return number;
}

std::optional<QString> decodeFieldText(const QVector<RegisterFieldInfo> &rows, qint64 number,
    const QString &current, int optionCount, const std::function<bool(const QString &)> &accept)
{
    if (rows.isEmpty())
        return std::nullopt;
    const RegisterFieldInfo &encoding = rows.first();
    const auto gives = [&](const QString &text) {
        const FieldNumber n = encodeFieldValue(text, encoding);
        return n.ok && n.number == number && accept(text);
    };
    if (!current.isEmpty() && gives(current))
        return current;

    if (encoding.encoding == kFieldOptionMap) {
        for (int index = 0; index < optionCount; ++index) {
            const QString text = QString::number(index);
            if (gives(text))
                return text;
        }
        return std::nullopt;
    }
    double lo = 0;
    double hi = 0;
    if (!decodedInterval(encoding, number, lo, hi))
        return std::nullopt;
    if (encoding.encoding == kFieldDecimal)
        return radioimport::firstDecimal(lo, hi, kMaxDecimals, gives, kMaxTries);
    if (encoding.encoding != kFieldHexadecimal)
        return std::nullopt;
    // Whole numbers only; the plain form first, then with leading zeros to
    // the field's width, for patterns that want every digit.
    int bits = 0;
    for (const RegisterFieldInfo &row : rows)
        bits = std::max(bits, row.valueLsb + row.width);
    const int digits = (bits + 3) / 4;
    const double first = std::max(0.0, std::ceil(lo - 1e-9));
    const double last = std::floor(hi + 1e-9);
    int tries = 0;
    for (double v = first; v <= last && tries < kMaxTries; v += 1.0, ++tries) {
        if (v > 9007199254740992.0)
            break;
        const QString plain = hexDigits(qint64(v), 1);
        if (gives(plain))
            return plain;
        const QString padded = hexDigits(qint64(v), digits);
        if (padded != plain && gives(padded))
            return padded;
    }
    return std::nullopt;
}

MapImport importRegisterMap(DbOperator &db, const ChipInfo &chip, const QMap<int, int> &registers,
    const SettingsModel *current, bool showItemId)
{
    MapImport result;
    // A page of another chip has nothing to give this one.
    if (current && current->chip().cid != chip.cid)
        current = nullptr;
    auto model = std::make_unique<SettingsModel>();
    if (!model->load(db, chip, current ? current->showItemId() : showItemId, &result.error))
        return result;
    // Registers read back through rows that are only partly understood would
    // give settings that are only partly right.
    if (!model->dataFaults().isEmpty()) {
        result.error = MapImportText::tr("the chip database describes the registers of %1 in rows this "
                                         "program cannot use:\n%2")
                           .arg(chip.name, model->dataFaults().join(QLatin1Char('\n')));
        return result;
    }
    model->start();

    Importer importer(*model, registers, current);
    importer.run();
    result.unrepresented = importer.unrepresented();
    result.absent = absentRegisters(*model, registers);
    for (const SettingsModel::Problem &p : model->problems())
        result.problems
            << MapImportText::tr("%1: \"%2\" is not allowed; allowed: %3").arg(p.label, p.text, p.allowed);
    model->markStarted();
    result.model = std::move(model);
    return result;
}
