/*
 * Writes a model's settings as JSON and rebuilds a page from such a file. Reading goes from bytes
 * to a SettingsDocument, through readHeader(), readEntries() and readRegisters() in turn, each
 * giving an empty text or the reason that stops the reading. openSettingsBytes() then finds the
 * chip, fills a fresh model and hands the document to applySettings(), so a failure costs only
 * that new model. openSettingsFile() adds the file access and puts the file's name into the
 * messages.
 */
#include "settingsfile.h"

#include "hextext.h"
#include "settingsapply.h"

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

// A JSON number that is a whole int: item ids and option indexes.
bool wholeNumber(const QJsonValue &value, int &out)
{
    // A number written as a string, such as "5", is refused too; out keeps its old value on a
    // refusal.
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The range is tested before the casts, since converting a double that does not fit an integer
    // type is undefined in C++. The last test finds fractions: 3.5 becomes 3 as a qint64, and 3.0
    // is not 3.5.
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
        // The presence of an index marks a list: matchEntries() compares it with the control's
        // mode and refuses an entry where the two disagree.
        if (item.control.listMode)
            entry.insert(QStringLiteral("index"), item.control.index);
        entry.insert(QStringLiteral("enabled"), item.enabled);
        settings.append(entry);
    }
    // What the settings convert to, kept as a check for the reader.
    QJsonObject registers;
    const RegisterData data = model.convert();
    // readRegisters() accepts only keys and values that start with 0x and are hexadecimal after
    // it, so a change of this number form needs the reader changed as well.
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        registers.insert(hexNumber(unsigned(it.key()), 2), hexNumber(unsigned(it.value()), 2));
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
    // QJsonObject sorts its keys, so the members come out in alphabetical order whatever the order
    // of the inserts above.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

// Each part of a settings file read on its own: an empty text, or why the
// file is refused.

QString readHeader(const QJsonObject &root, SettingsDocument &doc)
{
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kSettingsFormat))
        return SettingsFile::tr("the file is not a TAVRO settings file");
    int version = 0;
    if (!wholeNumber(root.value(QStringLiteral("version")), version) || version < 1)
        return SettingsFile::tr("the file has no valid format version");
    // Tested before the members below, so that a newer file gets this message and not a complaint
    // about a member whose form has changed.
    if (version > kSettingsFormatVersion)
        return SettingsFile::tr(
            "the file was written in format %1 by a newer TAVRO; this one reads format %2")
            .arg(version)
            .arg(kSettingsFormatVersion);
    doc.formatVersion = version;
    const QJsonValue program = root.value(QStringLiteral("program"));
    if (!program.isUndefined() && !program.isString())
        return SettingsFile::tr("\"program\" is not a text");
    doc.program = program.toString().left(kMaxSettingsText);

    const QJsonValue chipValue = root.value(QStringLiteral("chip"));
    if (!chipValue.isObject())
        return SettingsFile::tr("the file names no chip");
    const QJsonObject chip = chipValue.toObject();
    if (!chip.value(QStringLiteral("name")).isString()
        || chip.value(QStringLiteral("name")).toString().isEmpty())
        return SettingsFile::tr("the file names no chip");
    doc.chipName = chip.value(QStringLiteral("name")).toString().left(kMaxSettingsText);
    const QJsonValue cid = chip.value(QStringLiteral("cid"));
    // Without a cid the field stays 0, which openSettingsBytes() takes as nothing to compare; a
    // cid of the wrong type is refused.
    if (!cid.isUndefined() && !wholeNumber(cid, doc.cid))
        return SettingsFile::tr("the chip's \"cid\" is not a whole number");
    return QString();
}

// Setting number position (from 1) of the file.
QString readEntry(const QJsonValue &value, int position, SettingsDocument::Entry &entry)
{
    const QString where = SettingsFile::tr("setting %1 of the file").arg(position);
    if (!value.isObject())
        return SettingsFile::tr("%1 is not an object").arg(where);
    const QJsonObject o = value.toObject();
    if (!wholeNumber(o.value(QStringLiteral("eid")), entry.eid) || entry.eid <= 0)
        return SettingsFile::tr("%1 has no valid \"eid\"").arg(where);
    // From here on the messages can name the item by its eid; before this only its position in the
    // file is known.
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (!text.isString())
        return SettingsFile::tr("item %1 has no text").arg(hexNumber(entry.eid, 4));
    entry.text = text.toString();
    // A value that is too long is refused, as cutting it would apply another value. The name below
    // is cut instead, since it only serves messages.
    if (entry.text.size() > kMaxSettingsText)
        return SettingsFile::tr("the text of item %1 is longer than any setting takes")
            .arg(hexNumber(entry.eid, 4));
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (!name.isUndefined() && !name.isString())
        return SettingsFile::tr("the name of item %1 is not a text").arg(hexNumber(entry.eid, 4));
    entry.name = name.toString().left(kMaxSettingsText);
    const QJsonValue enabled = o.value(QStringLiteral("enabled"));
    // An absent flag leaves hasEnabled false, and applySettings() then neither searches for this
    // state nor warns about it.
    if (!enabled.isUndefined()) {
        if (!enabled.isBool())
            return SettingsFile::tr("\"enabled\" of item %1 is not true or false")
                .arg(hexNumber(entry.eid, 4));
        entry.enabled = enabled.toBool();
        entry.hasEnabled = true;
    }
    const QJsonValue index = o.value(QStringLiteral("index"));
    if (!index.isUndefined()) {
        // Only the lower bound can be tested without the chip. With three options an index of 7
        // passes here, setIndex() turns it into -1, and holdsEntry() then finds that -1 is not 7,
        // so the file is refused later.
        if (!wholeNumber(index, entry.index) || entry.index < 0)
            return SettingsFile::tr("the option index of item %1 is not a whole number of 0 or more")
                .arg(hexNumber(entry.eid, 4));
        entry.hasIndex = true;
    }
    return QString();
}

QString readEntries(const QJsonValue &settingsValue, SettingsDocument &doc)
{
    if (!settingsValue.isArray())
        return SettingsFile::tr("the file has no list of settings");
    const QJsonArray settings = settingsValue.toArray();
    if (settings.size() > kMaxSettingsEntries)
        return SettingsFile::tr("the file holds more settings than any chip has");
    // applySettings() maps each eid to one entry, so with a second entry for the same item one of
    // the two would be dropped in silence.
    QSet<int> seen;
    for (int i = 0; i < settings.size(); ++i) {
        SettingsDocument::Entry entry;
        const QString why = readEntry(settings.at(i), i + 1, entry);
        if (!why.isEmpty())
            return why;
        if (seen.contains(entry.eid))
            return SettingsFile::tr("item %1 appears twice").arg(hexNumber(entry.eid, 4));
        seen.insert(entry.eid);
        doc.entries.append(entry);
    }
    return QString();
}

QString readRegisters(const QJsonValue &registersValue, SettingsDocument &doc)
{
    // Registers are only a check: without them the file still opens and differences() skips the
    // comparison.
    if (registersValue.isUndefined())
        return QString();
    if (!registersValue.isObject())
        return SettingsFile::tr("\"registers\" is not an object");
    const QJsonObject registers = registersValue.toObject();
    if (registers.size() > kMaxSettingsEntries)
        return SettingsFile::tr("the file holds more registers than any chip has");
    for (auto it = registers.constBegin(); it != registers.constEnd(); ++it) {
        bool addressOk = false;
        bool valueOk = false;
        // The key 0x0A gives 10. A key without the prefix leaves addressOk false, and 0x-5 parses
        // as -5 and fails the test for negative numbers below.
        const int address
            = it.key().startsWith(QLatin1String("0x")) ? it.key().mid(2).toInt(&addressOk, 16) : -1;
        const QString text = it.value().toString();
        const int value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&valueOk, 16) : -1;
        if (!addressOk || !valueOk || address < 0 || value < 0)
            return SettingsFile::tr("the register entry \"%1\" is not an address and a value in hexadecimal")
                .arg(it.key());
        doc.registers.insert(address, value);
    }
    return QString();
}

} // namespace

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
    // doc keeps its old content when the bytes are not a JSON object; after this point a failure
    // leaves it partly filled.
    doc = SettingsDocument();
    QString why = readHeader(root, doc);
    if (why.isEmpty())
        why = readEntries(root.value(QStringLiteral("settings")), doc);
    if (why.isEmpty())
        why = readRegisters(root.value(QStringLiteral("registers")), doc);
    return why.isEmpty() || fail(why);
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
    // The links have to act on the chip's defaults before the file's values go in, as
    // applySettings() expects a model that has been started.
    model->start();
    QStringList problems;
    if (!applySettings(*model, doc, &problems, warnings)) {
        if (error)
            *error = problems.join(QLatin1Char('\n'));
        return nullptr;
    }
    // Called a second time, now with the file's values in place, so that the history starts from
    // the opened page and not from the chip's defaults, and the page counts as unmodified.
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
    // Kept apart from error so that the file's name can go in front; when several problems are
    // joined by line breaks, only the first line carries it.
    QString why;
    auto model = openSettingsBytes(db, bytes, showItemId, &why, warnings);
    if (!model && error)
        *error = SettingsFile::tr("%1: %2").arg(QFileInfo(path).fileName(), why);
    return model;
}
