#include "settingsfile.h"

#include "dboperator.h"
#include "filekind.h"
#include "settingsmodel.h"
#include "version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The texts of this file, for the translators.
struct SettingsFile
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFile)
};

QString hex4(int eid)
{
    return QStringLiteral("0x%1").arg(QString::number(eid, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// A JSON number that is a whole int: item ids and option indexes.
bool wholeNumber(const QJsonValue &value, int &out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (d < -2147483648.0 || d > 2147483647.0 || d != double(qint64(d)))
        return false;
    out = int(d);
    return true;
}

} // namespace

QByteArray settingsJson(SettingsModel &model)
{
    QJsonArray settings;
    for (int eid : model.eids()) {
        const SettingItem &item = *model.item(eid);
        QJsonObject entry;
        entry.insert(QStringLiteral("eid"), eid);
        entry.insert(QStringLiteral("name"), item.info.name);
        entry.insert(QStringLiteral("text"), item.text());
        if (item.control.listMode)
            entry.insert(QStringLiteral("index"), item.control.index);
        entry.insert(QStringLiteral("enabled"), item.enabled);
        settings.append(entry);
    }
    // What the settings convert to, kept as a check for the reader.
    QJsonObject registers;
    const RegisterData data = model.convert();
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        registers.insert(QString::asprintf("0x%02X", it.key()), QString::asprintf("0x%02X", it.value()));
    QJsonObject chip;
    chip.insert(QStringLiteral("name"), model.chip().name);
    chip.insert(QStringLiteral("cid"), model.chip().cid);
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kSettingsFormat));
    root.insert(QStringLiteral("version"), kSettingsFormatVersion);
    root.insert(QStringLiteral("program"), QLatin1String(kSoftwareVersion));
    root.insert(QStringLiteral("chip"), chip);
    root.insert(QStringLiteral("settings"), settings);
    root.insert(QStringLiteral("registers"), registers);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool parseSettingsJson(const QByteArray &bytes, SettingsDocument &doc, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.size() > kMaxSettingsFileBytes)
        return fail(SettingsFile::tr("the file is larger than a settings file can be (%1 bytes)")
                        .arg(kMaxSettingsFileBytes));
    QJsonParseError parse;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(SettingsFile::tr("the file is not readable JSON (%1 at byte %2)")
                        .arg(parse.errorString())
                        .arg(parse.offset));
    if (!json.isObject())
        return fail(SettingsFile::tr("the file is not a TAVRO settings file"));
    const QJsonObject root = json.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kSettingsFormat))
        return fail(SettingsFile::tr("the file is not a TAVRO settings file"));
    int version = 0;
    if (!wholeNumber(root.value(QStringLiteral("version")), version) || version < 1)
        return fail(SettingsFile::tr("the file has no valid format version"));
    if (version > kSettingsFormatVersion)
        return fail(
            SettingsFile::tr("the file was written in format %1 by a newer TAVRO; this one reads format %2")
                .arg(version)
                .arg(kSettingsFormatVersion));
    doc = SettingsDocument();
    doc.formatVersion = version;
    const QJsonValue program = root.value(QStringLiteral("program"));
    if (!program.isUndefined() && !program.isString())
        return fail(SettingsFile::tr("\"program\" is not a text"));
    doc.program = program.toString().left(kMaxSettingsText);

    const QJsonValue chipValue = root.value(QStringLiteral("chip"));
    if (!chipValue.isObject())
        return fail(SettingsFile::tr("the file names no chip"));
    const QJsonObject chip = chipValue.toObject();
    if (!chip.value(QStringLiteral("name")).isString()
        || chip.value(QStringLiteral("name")).toString().isEmpty())
        return fail(SettingsFile::tr("the file names no chip"));
    doc.chipName = chip.value(QStringLiteral("name")).toString().left(kMaxSettingsText);
    const QJsonValue cid = chip.value(QStringLiteral("cid"));
    if (!cid.isUndefined() && !wholeNumber(cid, doc.cid))
        return fail(SettingsFile::tr("the chip's \"cid\" is not a whole number"));

    const QJsonValue settingsValue = root.value(QStringLiteral("settings"));
    if (!settingsValue.isArray())
        return fail(SettingsFile::tr("the file has no list of settings"));
    const QJsonArray settings = settingsValue.toArray();
    if (settings.size() > kMaxSettingsEntries)
        return fail(SettingsFile::tr("the file holds more settings than any chip has"));
    QSet<int> seen;
    for (int i = 0; i < settings.size(); ++i) {
        const QString where = SettingsFile::tr("setting %1 of the file").arg(i + 1);
        if (!settings.at(i).isObject())
            return fail(SettingsFile::tr("%1 is not an object").arg(where));
        const QJsonObject o = settings.at(i).toObject();
        SettingsDocument::Entry entry;
        if (!wholeNumber(o.value(QStringLiteral("eid")), entry.eid) || entry.eid <= 0)
            return fail(SettingsFile::tr("%1 has no valid \"eid\"").arg(where));
        if (seen.contains(entry.eid))
            return fail(SettingsFile::tr("item %1 appears twice").arg(hex4(entry.eid)));
        seen.insert(entry.eid);
        const QJsonValue text = o.value(QStringLiteral("text"));
        if (!text.isString())
            return fail(SettingsFile::tr("item %1 has no text").arg(hex4(entry.eid)));
        entry.text = text.toString();
        if (entry.text.size() > kMaxSettingsText)
            return fail(SettingsFile::tr("the text of item %1 is longer than any setting takes")
                            .arg(hex4(entry.eid)));
        const QJsonValue name = o.value(QStringLiteral("name"));
        if (!name.isUndefined() && !name.isString())
            return fail(SettingsFile::tr("the name of item %1 is not a text").arg(hex4(entry.eid)));
        entry.name = name.toString().left(kMaxSettingsText);
        const QJsonValue enabled = o.value(QStringLiteral("enabled"));
        if (!enabled.isUndefined()) {
            if (!enabled.isBool())
                return fail(
                    SettingsFile::tr("\"enabled\" of item %1 is not true or false").arg(hex4(entry.eid)));
            entry.enabled = enabled.toBool();
            entry.hasEnabled = true;
        }
        const QJsonValue index = o.value(QStringLiteral("index"));
        if (!index.isUndefined()) {
            if (!wholeNumber(index, entry.index) || entry.index < 0)
                return fail(SettingsFile::tr("the option index of item %1 is not a whole number of 0 or more")
                                .arg(hex4(entry.eid)));
            entry.hasIndex = true;
        }
        doc.entries.append(entry);
    }

    const QJsonValue registersValue = root.value(QStringLiteral("registers"));
    if (!registersValue.isUndefined()) {
        if (!registersValue.isObject())
            return fail(SettingsFile::tr("\"registers\" is not an object"));
        const QJsonObject registers = registersValue.toObject();
        if (registers.size() > kMaxSettingsEntries)
            return fail(SettingsFile::tr("the file holds more registers than any chip has"));
        for (auto it = registers.constBegin(); it != registers.constEnd(); ++it) {
            bool addressOk = false;
            bool valueOk = false;
            const int address
                = it.key().startsWith(QLatin1String("0x")) ? it.key().mid(2).toInt(&addressOk, 16) : -1;
            const QString text = it.value().toString();
            const int value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&valueOk, 16) : -1;
            if (!addressOk || !valueOk || address < 0 || value < 0)
                return fail(
                    SettingsFile::tr("the register entry \"%1\" is not an address and a value in hexadecimal")
                        .arg(it.key()));
            doc.registers.insert(address, value);
        }
    }
    return true;
}

namespace {

void applyEntry(SettingsModel &model, const SettingsDocument::Entry &entry)
{
    if (entry.hasIndex)
        model.setIndex(entry.eid, entry.index);
    else
        model.setText(entry.eid, entry.text);
}

bool holdsEntry(const SettingsModel &model, const SettingsDocument::Entry &entry)
{
    const SettingItem &item = *model.item(entry.eid);
    return entry.hasIndex ? item.control.index == entry.index && item.text() == entry.text
                          : item.control.lineText == entry.text;
}

// Runs one link again: its source is moved to the link's index (away and
// back when it is there already), then back to the file's value.
void rerunLink(
    SettingsModel &model, const ItemsLinkInfo &link, const QHash<int, const SettingsDocument::Entry *> &byEid)
{
    const SettingItem &source = *model.item(link.activeEid);
    if (source.control.index == link.activeIndex) {
        const int away = link.activeIndex == 0 ? 1 : 0;
        if (away >= source.control.options.size())
            return;
        model.setIndex(link.activeEid, away);
    }
    model.setIndex(link.activeEid, link.activeIndex);
    if (const SettingsDocument::Entry *entry = byEid.value(link.activeEid))
        applyEntry(model, *entry);
}

// Enabled states that the order of edits decided: a link that switches a
// setting on with no link switching it off again, or an interlock that only
// acts while another setting is on. The file holds the state, not the path
// to it, so the path is searched: each step is tried on a snapshot and kept
// only where every value stays the file's and fewer states differ.
//
// A step costs a pass over the settings, so the number of steps is bounded
// and the whole search stays linear in the file, whatever it holds (a state
// changed by hand has no path at all, and an unbounded search for one took
// seconds). The steps most likely to help come first: the links that set the
// saved state, then one list of the setting's own group moved away and back,
// then the other lists, then two lists of its group together. Saved pages
// need a few dozen steps at most; what is still different is a warning.
class EnabledSearch
{
public:
    static constexpr int kMaxSteps = 400;

    EnabledSearch(SettingsModel &model, const QList<int> &eids,
        const QHash<int, const SettingsDocument::Entry *> &byEid)
        : model(model)
        , eids(eids)
        , byEid(byEid)
    {
    }

    void run()
    {
        remaining = differing().size();
        if (done())
            return;
        QHash<int, QVector<const ItemsLinkInfo *>> linksTo;
        for (const ItemsLinkInfo &link : model.itemLinkRows())
            linksTo[link.eid].append(&link);
        for (int eid : differing()) {
            const SettingsDocument::Entry &entry = *byEid.value(eid);
            for (const ItemsLinkInfo *link : linksTo.value(eid)) {
                if (done())
                    return;
                if ((link->enabled != 0) != entry.enabled || !isList(link->activeEid))
                    continue;
                if (tryStep([&] { rerunLink(model, *link, byEid); }))
                    break;
            }
        }

        // The lists of the groups where states differ come first.
        QSet<int> groups;
        for (int eid : differing())
            groups.insert(model.item(eid)->gid());
        QList<int> near;
        QList<int> far;
        for (int eid : qAsConst(eids)) {
            // A list of one option cannot move away and back.
            if (byEid.value(eid)->hasIndex && model.item(eid)->control.options.size() > 1)
                (groups.contains(model.item(eid)->gid()) ? near : far) << eid;
        }
        for (const QList<int> *lists : { &near, &far }) {
            for (int a : *lists) {
                const int options = model.item(a)->control.options.size();
                for (int away = 0; away < options; ++away) {
                    if (done())
                        return;
                    if (away != byEid.value(a)->index && tryStep([&] { model.setIndex(a, away); }))
                        break;
                }
            }
        }
        for (int a : qAsConst(near)) {
            for (int b : qAsConst(near)) {
                if (a != b)
                    tryPair(a, b);
                if (done())
                    return;
            }
        }
    }

private:
    bool isList(int eid) const { return model.hasItem(eid) && model.item(eid)->control.listMode; }

    QList<int> differing() const
    {
        QList<int> out;
        for (int eid : eids) {
            const SettingsDocument::Entry &entry = *byEid.value(eid);
            if (entry.hasEnabled && model.item(eid)->enabled != entry.enabled)
                out << eid;
        }
        return out;
    }

    bool valuesHold() const
    {
        return std::all_of(
            eids.cbegin(), eids.cend(), [&](int eid) { return holdsEntry(model, *byEid.value(eid)); });
    }

    bool done() const { return steps >= kMaxSteps || remaining == 0; }

    // Both lists away at once, then back: an interlock that acts only while
    // another setting is on.
    void tryPair(int a, int b)
    {
        const int optionsA = model.item(a)->control.options.size();
        const int optionsB = model.item(b)->control.options.size();
        for (int awayA = 0; awayA < optionsA; ++awayA) {
            for (int awayB = 0; awayB < optionsB; ++awayB) {
                if (done())
                    return;
                if (awayA == byEid.value(a)->index || awayB == byEid.value(b)->index)
                    continue;
                if (tryStep([&] {
                        model.setIndex(a, awayA);
                        model.setIndex(b, awayB);
                        applyEntry(model, *byEid.value(a));
                        applyEntry(model, *byEid.value(b));
                    }))
                    return;
            }
        }
    }

    bool tryStep(const std::function<void()> &step)
    {
        ++steps;
        const SettingsModel::Snapshot state = model.snapshot();
        step();
        for (int eid : eids)
            applyEntry(model, *byEid.value(eid));
        const int now = differing().size();
        if (valuesHold() && now < remaining) {
            remaining = now;
            return true;
        }
        model.restore(state);
        return false;
    }

    SettingsModel &model;
    const QList<int> &eids;
    const QHash<int, const SettingsDocument::Entry *> &byEid;
    int steps = 0;
    int remaining = 0;
};
} // namespace

bool applySettings(
    SettingsModel &model, const SettingsDocument &doc, QStringList *problems, QStringList *warnings)
{
    QStringList found;
    QHash<int, const SettingsDocument::Entry *> byEid;
    for (const SettingsDocument::Entry &entry : doc.entries) {
        const SettingItem *item = model.item(entry.eid);
        if (!item) {
            found << SettingsFile::tr("item %1 (%2) is not a setting of %3")
                         .arg(hex4(entry.eid), entry.name, model.chip().name);
            continue;
        }
        if (item->control.listMode != entry.hasIndex) {
            found << SettingsFile::tr("item %1 (%2) is %3 on this page")
                         .arg(hex4(entry.eid), item->info.name,
                             item->control.listMode
                                 ? SettingsFile::tr("a list, and the file gives no option index")
                                 : SettingsFile::tr("a text field, and the file gives an option index"));
            continue;
        }
        byEid.insert(entry.eid, &entry);
    }
    if (!found.isEmpty()) {
        if (problems)
            *problems = found;
        return false;
    }

    // Settings whose changes drive others first, then every setting, then
    // once more: a later setting's rules may have touched an earlier one.
    // The file is one edit: each setting is no edit of its own to compare
    // the whole page for.
    QList<int> eids = byEid.keys();
    std::sort(eids.begin(), eids.end());
    model.asOneEdit([&] {
        const QSet<int> driving = model.drivingItems();
        for (int eid : qAsConst(eids))
            if (driving.contains(eid))
                applyEntry(model, *byEid.value(eid));
        for (int round = 0; round < 2; ++round)
            for (int eid : qAsConst(eids))
                applyEntry(model, *byEid.value(eid));

        EnabledSearch(model, eids, byEid).run();
    });

    for (int eid : qAsConst(eids)) {
        const SettingsDocument::Entry &entry = *byEid.value(eid);
        const SettingItem &item = *model.item(eid);
        if (!holdsEntry(model, entry))
            found << SettingsFile::tr(
                "item %1 (%2): the page's rules do not keep \"%3\" here; it reads \"%4\"")
                         .arg(hex4(eid), item.info.name, entry.text, item.text());
    }
    for (const SettingsModel::Problem &p : model.problems())
        found << SettingsFile::tr("%1: \"%2\" is not allowed; allowed: %3").arg(p.label, p.text, p.allowed);
    if (problems)
        *problems = found;
    if (!found.isEmpty())
        return false;

    QStringList differs;
    for (int eid : qAsConst(eids)) {
        const SettingsDocument::Entry &entry = *byEid.value(eid);
        const SettingItem &item = *model.item(eid);
        if (entry.hasEnabled && item.enabled != entry.enabled)
            differs << SettingsFile::tr("%1 (%2) is switched %3; it was saved switched %4")
                           .arg(item.info.name, hex4(eid),
                               item.enabled ? SettingsFile::tr("on") : SettingsFile::tr("off"),
                               entry.enabled ? SettingsFile::tr("on") : SettingsFile::tr("off"));
    }
    // A chip the database describes only in part converts to nothing, which
    // its page says itself.
    if (!doc.registers.isEmpty() && model.dataFaults().isEmpty()) {
        const RegisterData data = model.convert();
        QStringList registers;
        QSet<int> addresses;
        for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
            addresses.insert(it.key());
        for (auto it = doc.registers.cbegin(); it != doc.registers.cend(); ++it)
            addresses.insert(it.key());
        QList<int> sorted = addresses.values();
        std::sort(sorted.begin(), sorted.end());
        for (int address : qAsConst(sorted))
            if (data.registers.value(address, -1) != doc.registers.value(address, -1))
                registers << QString::asprintf("0x%02X", address);
        if (!registers.isEmpty())
            differs << SettingsFile::tr(
                "the settings now convert to other values than when they were saved, in the "
                "registers %1")
                           .arg(registers.join(QStringLiteral(", ")));
    }
    if (warnings)
        *warnings = differs;
    return true;
}

std::unique_ptr<SettingsModel> openSettingsBytes(
    DbOperator &db, const QByteArray &bytes, bool showItemId, QString *error, QStringList *warnings)
{
    SettingsDocument doc;
    if (!parseSettingsJson(bytes, doc, error))
        return nullptr;
    QVector<ChipInfo> chips;
    if (!db.findChipsTable(chips, 0, doc.chipName)) {
        if (error)
            *error = SettingsFile::tr("the chip database cannot be read: %1").arg(db.lastError());
        return nullptr;
    }
    if (chips.isEmpty()) {
        if (error)
            *error = SettingsFile::tr("the chip %1 is not in the catalogue").arg(doc.chipName);
        return nullptr;
    }
    if (doc.cid != 0 && doc.cid != chips.first().cid) {
        if (error)
            *error = SettingsFile::tr("the file's chip %1 has the id %2, the catalogue's has %3")
                         .arg(doc.chipName)
                         .arg(doc.cid)
                         .arg(chips.first().cid);
        return nullptr;
    }
    auto model = std::make_unique<SettingsModel>();
    QString loadError;
    if (!model->load(db, chips.first(), showItemId, &loadError)) {
        if (error)
            *error = loadError;
        return nullptr;
    }
    model->start();
    QStringList problems;
    if (!applySettings(*model, doc, &problems, warnings)) {
        if (error)
            *error = problems.join(QLatin1Char('\n'));
        return nullptr;
    }
    model->markStarted();
    return model;
}

std::unique_ptr<SettingsModel> openSettingsFile(
    DbOperator &db, const QString &path, bool showItemId, QString *error, QStringList *warnings)
{
    // Only a regular file: a pipe nobody writes would hold the start or the
    // window for ever.
    QByteArray bytes;
    QString reason;
    switch (readRegularFile(path, kMaxSettingsFileBytes, bytes, &reason)) {
    case ReadResult::Done:
        break;
    case ReadResult::TooLarge:
        if (error)
            *error = SettingsFile::tr("%1 is larger than a settings file can be").arg(path);
        return nullptr;
    case ReadResult::Failed:
        if (error)
            *error = SettingsFile::tr("%1 cannot be read: %2").arg(path, reason);
        return nullptr;
    }
    QString why;
    auto model = openSettingsBytes(db, bytes, showItemId, &why, warnings);
    if (!model && error)
        *error = SettingsFile::tr("%1: %2").arg(QFileInfo(path).fileName(), why);
    return model;
}

int findSetting(const SettingsModel &model, const QString &nameOrId, QString *error)
{
    bool isNumber = false;
    const int eid = nameOrId.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
        ? nameOrId.mid(2).toInt(&isNumber, 16)
        : nameOrId.toInt(&isNumber, 10);
    if (isNumber) {
        if (model.hasItem(eid))
            return eid;
        if (error)
            *error = SettingsFile::tr("%1 has no setting %2").arg(model.chip().name, nameOrId);
        return 0;
    }
    QList<int> matches;
    for (int candidate : model.eids())
        if (model.item(candidate)->info.name.compare(nameOrId, Qt::CaseInsensitive) == 0)
            matches << candidate;
    if (matches.size() == 1)
        return matches.first();
    if (error) {
        if (matches.isEmpty()) {
            *error = SettingsFile::tr("%1 has no setting named \"%2\"").arg(model.chip().name, nameOrId);
        } else {
            QStringList ids;
            for (int m : qAsConst(matches))
                ids << hex4(m);
            *error = SettingsFile::tr("\"%1\" names %2 settings (%3); give the item id instead")
                         .arg(nameOrId)
                         .arg(matches.size())
                         .arg(ids.join(QStringLiteral(", ")));
        }
    }
    return 0;
}

bool setSetting(SettingsModel &model, int eid, const QString &value, QString *error)
{
    if (!model.hasItem(eid)) {
        if (error)
            *error = SettingsFile::tr("%1 has no setting %2").arg(model.chip().name, hex4(eid));
        return false;
    }
    model.setText(eid, value);
    const QString why = model.problem(eid);
    if (why.isEmpty())
        return true;
    if (error) {
        const SettingItem &item = *model.item(eid);
        QString allowed = model.allowed(eid);
        if (item.control.listMode)
            allowed = item.control.options.join(QStringLiteral(", "));
        *error = SettingsFile::tr("%1 (%2): %3; allowed: %4").arg(item.info.name, hex4(eid), why, allowed);
    }
    return false;
}
