#include "settingsmodel.h"

#include "appconfig.h"
#include "chiplogic.h"
#include "contentcheck.h"
#include "dboperator.h"
#include "fieldsource.h"
#include "itemlabel.h"
#include "log.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Option ids up to this name drop-down lists; above it, validator patterns.
constexpr int kLastListOid = 0xEFFF;
// A text field keeps at most this many characters, as the page's does.
constexpr int kMaxFieldText = 32767;
// Rules cascade depth first; a chain this deep is a damaged database, not a
// page (the link loop guard catches the usual case earlier).
constexpr int kMaxCascadeDepth = 64;

bool isListOid(int oid)
{
    return oid >= 1 && oid <= kLastListOid;
}

QString hex4(int eid)
{
    return QStringLiteral("0x%1").arg(QString::number(eid, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

enum class BoundsKind { None, Decimal, Hex };

bool parsesDecimal(const QString &t)
{
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

bool parsesHex(const QString &t)
{
    bool ok = false;
    t.toULongLong(&ok, 16);
    return ok;
}

// How a setting's bounds read: decimal numbers, or hexadecimal words where
// the field is one (its unit says so, or its pattern takes A-F) or a bound
// is written in hexadecimal digits.
BoundsKind boundsKind(const SettingItem &s)
{
    QStringList bounds;
    if (!s.min.isEmpty())
        bounds << s.min;
    if (!s.max.isEmpty())
        bounds << s.max;
    if (bounds.isEmpty())
        return BoundsKind::None;
    const bool allDecimal = std::all_of(bounds.cbegin(), bounds.cend(), parsesDecimal);
    const bool allHex = std::all_of(bounds.cbegin(), bounds.cend(), parsesHex);
    const bool hexField = s.unit.trimmed().compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0
        || s.pattern.contains(QLatin1String("A-F")) || s.pattern.contains(QLatin1String("a-f"));
    if (allHex && (hexField || !allDecimal))
        return BoundsKind::Hex;
    if (allDecimal)
        return BoundsKind::Decimal;
    return BoundsKind::None;
}

} // namespace

bool SettingsModel::Snapshot::operator==(const Snapshot &o) const
{
    if (shownTabs != o.shownTabs || panelIndex != o.panelIndex || panelTitles != o.panelTitles
        || items.size() != o.items.size())
        return false;
    // Every edit compares two snapshots; most of them share their settings.
    if (items.isSharedWith(o.items))
        return true;
    for (auto a = items.cbegin(), b = o.items.cbegin(); a != items.cend(); ++a, ++b) {
        const SettingItem &x = a.value();
        const SettingItem &y = b.value();
        if (a.key() != b.key() || x.control != y.control || x.enabled != y.enabled || x.label != y.label
            || x.pattern != y.pattern || x.min != y.min || x.max != y.max)
            return false;
    }
    return true;
}

SettingsModel::SettingsModel(QObject *parent)
    : QObject(parent)
{
}

SettingsModel::~SettingsModel() = default;

bool SettingsModel::load(DbOperator &db, const ChipInfo &chip, QString *error)
{
    return load(db, chip, AppConfig::instance()->showItemId, error);
}

bool SettingsModel::readChip(DbOperator &db, const ChipInfo &chip, ChipRecords &out, QString *error)
{
    out = ChipRecords();
    out.chip = chip;
    // Every table filters by cid; cid 0 would read every chip's rows.
    if (chip.cid == 0) {
        if (error)
            *error = tr("the chip %1 is not in the catalogue").arg(chip.name);
        return false;
    }
    // The size first: a damaged or hostile database could hold millions of
    // rows for one chip, and reading them is what would take the time.
    QStringList tooLarge;
    for (const ChipTableLimit &limit : kChipTableLimits) {
        qint64 rows = 0;
        if (!db.countRows(QLatin1String(limit.table), chip.cid, rows)) {
            if (error)
                *error = db.lastError();
            return false;
        }
        const QString fault = chipTableFault(chip.name, limit.table, rows);
        if (!fault.isEmpty())
            tooLarge << fault;
    }
    if (!tooLarge.isEmpty()) {
        if (error)
            *error = tooLarge.join(QLatin1Char('\n'));
        return false;
    }
    if (!db.findGroupTable(out.groups, chip.cid, 0) || !db.findItemsTable(out.items, chip.cid, 0, 0)
        || !db.findOptionTable(out.options, -1) || !db.findItemsLinkTable(out.itemLinks, chip.cid, 0)
        || !db.findTabLinkTable(out.tabLinks, chip.cid, 0) || !db.findRegTable(out.registers, chip.cid, 0)
        || !db.findRegisterFieldTable(out.fields, chip.cid, 0)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

bool SettingsModel::load(DbOperator &db, const ChipInfo &chip, bool showItemId, QString *error)
{
    ChipRecords records;
    if (!readChip(db, chip, records, error)) {
        clearChip(chip);
        return false;
    }
    return load(records, showItemId, error);
}

bool SettingsModel::load(const ChipRecords &records, bool showItemId, QString *error)
{
    const ChipInfo &chip = records.chip;
    const QString tooLarge = QStringList {
        chipTableFault(chip.name, "groupTable", records.groups.size()),
        chipTableFault(chip.name, "itemsTable", records.items.size()),
        chipTableFault(chip.name, "optionTable", records.options.size()),
        chipTableFault(chip.name, "itemsLinkTable", records.itemLinks.size()),
        chipTableFault(chip.name, "tabLinkTable", records.tabLinks.size()),
        chipTableFault(chip.name, "registerTable", records.registers.size()),
        chipTableFault(chip.name, "registerFieldTable", records.fields.size()),
    }.join(QLatin1Char('\n')).trimmed();
    if (!tooLarge.isEmpty()) {
        if (error)
            *error = tooLarge;
        clearChip(chip);
        return false;
    }
    chipRecord = chip;
    withIds = showItemId;
    groupRows = records.groups;
    itemRows.clear();
    settings.clear();
    tabPages.clear();
    shown.clear();
    current = -1;
    panelPresent = false;
    panel = -1;
    panelTitles = QStringList();
    refusedPatterns.clear();
    safePatterns.clear();
    for (int i = 0; i < kPanelTitles; ++i)
        panelTitles << QString();
    allItemLinks = records.itemLinks;
    allTabLinks = records.tabLinks;
    registerRows = records.registers;
    const QVector<ItemInfo> &items = records.items;

    ChipFieldData fields;
    fields.rows = records.fields;
    if (!fields.rows.isEmpty()) {
        fields.registers = records.registers;
        fields.items = records.items;
        for (const OptionInfo &option : records.options)
            ++fields.optionCounts[option.oid];
    }
    chipLogic = createChipLogic(chip, fields);
    // A chip whose registers are only partly understood converts to nothing:
    // registers from half its rules would reach the board as if they were
    // the page.
    faults.clear();
    for (const QString &fault : checkChipRegisters(records.registers) + chipLogic->dataFaults())
        faults << chip.name + QStringLiteral(": ") + fault;
    for (const QString &fault : qAsConst(faults))
        logText(QStringLiteral("[error] SettingsModel::load() %1\n").arg(fault));
    allOptions = records.options;
    optionRows.clear();
    for (const OptionInfo &o : qAsConst(allOptions))
        optionRows[o.oid].append(o);
    itemLinks.clear();
    for (const ItemsLinkInfo &l : qAsConst(allItemLinks))
        itemLinks[l.activeEid].append(l);
    tabLinks.clear();
    for (const TabLinkInfo &l : qAsConst(allTabLinks))
        tabLinks[l.eid].append(l);

    QHash<int, QVector<ItemInfo>> byGroup;
    for (const ItemInfo &info : qAsConst(items))
        byGroup[info.gid].append(info);

    // The page builds the groups in table order, each group's items in
    // table order; only placed groups get controls.
    for (const GroupInfo &group : qAsConst(groupRows)) {
        if (group.page != kGridPlacement && group.page != kCompactPlacement && group.page != kTabPlacement)
            continue;
        QVector<ItemInfo> rows = byGroup.value(group.gid);
        int lastRow = -1;
        for (const ItemInfo &info : qAsConst(rows))
            if (info.row >= 0 && info.row <= kMaxGridCell && info.column >= 0 && info.column <= kMaxGridCell)
                lastRow = qMax(lastRow, info.row);
        for (ItemInfo &info : rows) {
            if (info.row >= 0 && info.row <= kMaxGridCell && info.column >= 0 && info.column <= kMaxGridCell)
                continue;
            logText(QStringLiteral("[error] SettingsModel::load() %1 item %2 (%3) sits at row %4, column %5, "
                                   "outside the page's grid of 0..%6; it goes to the end of its group\n")
                        .arg(chip.name, hex4(info.eid), info.name)
                        .arg(info.row)
                        .arg(info.column)
                        .arg(kMaxGridCell));
            info.row = qMin(++lastRow, kMaxGridCell);
            info.column = 0;
        }
        itemRows[group.gid] = rows;
        for (const ItemInfo &info : qAsConst(rows))
            addItem(info);
        if (group.page == kTabPlacement)
            tabPages.append({ group.gid, group.tabName });
        else if (group.page == kCompactPlacement)
            panelPresent = true;
    }
    for (const Tab &tab : qAsConst(tabPages))
        shown.append(tab.gid);
    current = shown.isEmpty() ? -1 : 0;
    panel = panelPresent ? 0 : -1;
    if (error)
        error->clear();
    return true;
}

void SettingsModel::start()
{
    initItemsLinks();
    initTabLinks();
    markStarted();
}

void SettingsModel::markStarted()
{
    defaults = snapshot();
    emit defaultsTaken();
    clean = defaults;
    undoStack.clear();
    undoPos = 0;
    const bool was = modified;
    modified = false;
    if (was)
        emit modifiedChanged(false);
    emit undoStateChanged();
}

void SettingsModel::clearChip(const ChipInfo &chip)
{
    chipRecord = chip;
    chipLogic = std::make_unique<ChipLogic>();
    settings.clear();
    groupRows.clear();
    itemRows.clear();
    tabPages.clear();
    shown.clear();
    registerRows.clear();
    faults.clear();
}

GroupInfo SettingsModel::group(int gid) const
{
    for (const GroupInfo &g : groupRows)
        if (g.gid == gid)
            return g;
    return GroupInfo();
}

QString SettingsModel::registerName(int address) const
{
    for (const RegisterInfo &r : registerRows)
        if (r.rid == address)
            return r.name;
    return QString();
}

const SettingItem *SettingsModel::item(int eid) const
{
    const auto it = settings.constFind(eid);
    return it == settings.cend() ? nullptr : &it.value();
}

SettingItem *SettingsModel::find(int eid)
{
    const auto it = settings.find(eid);
    return it == settings.end() ? nullptr : &it.value();
}

ItemInfo SettingsModel::itemInfo(int eid) const
{
    const SettingItem *s = item(eid);
    return s ? s->info : ItemInfo();
}

QString SettingsModel::value(int eid) const
{
    const SettingItem *s = item(eid);
    return s ? s->value() : QString();
}

QString SettingsModel::text(int eid) const
{
    const SettingItem *s = item(eid);
    return s ? s->text() : QString();
}

bool SettingsModel::isEnabled(int eid) const
{
    const SettingItem *s = item(eid);
    return s && s->enabled;
}

bool SettingsModel::fullMatch(const QString &pattern, const QString &text) const
{
    // Compiled once per pattern: every field of a list shares it, and the
    // marks ask again after every change.
    auto it = matchers.constFind(pattern);
    if (it == matchers.cend())
        it = matchers.insert(pattern, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    return it.value().match(text).hasMatch();
}

QString SettingsModel::validatorPattern(int oid) const
{
    if (oid <= kLastListOid)
        return QString();
    const QVector<OptionInfo> rows = optionRows.value(oid);
    if (rows.isEmpty())
        return QString();
    // Checked once per list: every setting of the list asks again.
    if (safePatterns.contains(oid))
        return rows.first().pattern;
    QString why;
    if (!isSafePattern(rows.first().pattern, &why)) {
        // Once per pattern and page: every setting of the list asks again.
        if (!refusedPatterns.contains(oid)) {
            refusedPatterns.insert(oid);
            logText(
                QStringLiteral("[error] SettingsModel: the validator pattern of option list %1 is refused "
                               "(%2); its fields take any text\n")
                    .arg(oid)
                    .arg(why));
        }
        return QString();
    }
    safePatterns.insert(oid);
    return rows.first().pattern;
}

QStringList SettingsModel::listOptions(int oid) const
{
    QStringList texts;
    // A negative id reads every row of the table; the list keeps the rows
    // that are list entries.
    const QVector<OptionInfo> &rows = oid < 0 ? allOptions : optionRows.value(oid);
    for (const OptionInfo &o : rows)
        if (isListOid(o.oid))
            texts << o.text;
    return texts;
}

void SettingsModel::addItem(const ItemInfo &info)
{
    SettingItem s;
    s.info = info;
    s.unit = info.unit;
    s.min = info.min;
    s.max = info.max;
    s.row = info.row;
    s.column = info.column;
    s.label = itemLabel(info.name, info.min, info.max, info.eid, withIds);
    // The control is filled before anything listens to it: the default
    // reaches no rule.
    for (const QString &option : listOptions(info.oid)) {
        s.control.options << option;
        if (s.control.options.size() == 1 && s.control.index == -1)
            s.control.index = 0;
        s.control.listMode = true;
    }
    s.enabled = info.enabled != 0;
    if (!info.defValue.isEmpty()) {
        if (!s.control.listMode) {
            s.control.lineText = info.defValue.left(kMaxFieldText);
        } else {
            const int at = s.control.options.indexOf(info.defValue);
            bool isNumber = false;
            const int n = info.defValue.toInt(&isNumber, 10);
            if (at >= 0 || isNumber) {
                const int index = at >= 0 ? at : n;
                s.control.index = index >= 0 && index < s.control.options.size() ? index : -1;
            } else {
                s.control.editable = true;
                s.control.editText = info.defValue;
            }
        }
    }
    s.pattern = validatorPattern(info.oid);
    settings.insert(info.eid, s);
}

// The control operations. Each mirrors what the page's control does and
// reports the changes it would report, with the text and index it would
// report them with.

void SettingsModel::setText(int eid, const QString &text)
{
    const bool outer = beginEdit();
    SettingItem *s = find(eid);
    if (s) {
        if (!s->control.listMode) {
            const QString t = text.left(kMaxFieldText);
            if (s->control.lineText != t) {
                s->control.lineText = t;
                changed(eid, ControlChange);
                report(eid, t, -1);
            }
        } else {
            const bool wasEditable = s->control.editable;
            s->control.editable = false;
            int index = s->control.options.indexOf(text);
            bool isNumber = index >= 0;
            if (index < 0)
                index = text.toInt(&isNumber, 10);
            if (isNumber) {
                if (wasEditable)
                    changed(eid, ControlChange);
                setIndex(eid, index);
            } else {
                s->control.editable = true;
                s->control.editText = text;
                changed(eid, ControlChange);
            }
        }
    }
    endEdit(outer);
}

void SettingsModel::setValue(int eid, int value)
{
    const SettingItem *s = item(eid);
    if (!s)
        return;
    if (s->control.listMode)
        setIndex(eid, value);
    else
        setText(eid, QString::number(value));
}

void SettingsModel::setIndex(int eid, int index)
{
    const bool outer = beginEdit();
    if (SettingItem *s = find(eid)) {
        const int n = index >= 0 && index < s->control.options.size() ? index : -1;
        bool differs = false;
        // An editable list shows the chosen entry's text again.
        if (s->control.editable && s->control.editText != s->control.options.value(n)) {
            s->control.editText = s->control.options.value(n);
            differs = true;
        }
        if (n != s->control.index) {
            s->control.index = n;
            changed(eid, ControlChange);
            report(eid, s->control.options.value(n), s->currentIndex());
        } else if (differs) {
            changed(eid, ControlChange);
        }
    }
    endEdit(outer);
}

void SettingsModel::clearItem(int eid)
{
    const bool outer = beginEdit();
    if (SettingItem *s = find(eid)) {
        // The text field empties first, reporting as the item is now...
        if (!s->control.lineText.isEmpty()) {
            s->control.lineText.clear();
            changed(eid, ControlChange);
            report(eid, QString(), s->currentIndex());
        }
        // ...then the list: a selection that goes away reports -1...
        if ((s = find(eid)) && !s->control.options.isEmpty()) {
            s->control.options.clear();
            const bool hadSelection = s->control.index != -1;
            s->control.index = -1;
            if (s->control.editable)
                s->control.editText.clear();
            changed(eid, ControlChange);
            if (hadSelection)
                report(eid, QString(), s->currentIndex());
        }
        // ...and the item is a list from now on.
        if ((s = find(eid)) && !s->control.listMode) {
            s->control.listMode = true;
            changed(eid, ControlChange);
        }
    }
    endEdit(outer);
}

void SettingsModel::addOption(int eid, const QString &text)
{
    const bool outer = beginEdit();
    if (SettingItem *s = find(eid)) {
        s->control.options << text;
        changed(eid, ControlChange);
        // The first entry of an empty list selects itself; the report comes
        // before the item turns into a list.
        if (s->control.options.size() == 1 && s->control.index == -1) {
            s->control.index = 0;
            if (s->control.editable)
                s->control.editText = text;
            report(eid, text, s->currentIndex());
        }
        if ((s = find(eid)) && !s->control.listMode) {
            s->control.listMode = true;
            changed(eid, ControlChange);
        }
    }
    endEdit(outer);
}

void SettingsModel::setEnabled(int eid, bool on)
{
    const bool outer = beginEdit();
    if (SettingItem *s = find(eid)) {
        if (s->enabled != on) {
            s->enabled = on;
            changed(eid, EnabledChange);
        }
    }
    endEdit(outer);
}

void SettingsModel::setLabel(int eid, const QString &label)
{
    if (SettingItem *s = find(eid)) {
        if (s->label != label) {
            s->label = label;
            changed(eid, LabelChange);
        }
    }
}

void SettingsModel::viewEdited(int eid, const ControlState &control, const QString &text, int index)
{
    const bool outer = beginEdit();
    if (SettingItem *s = find(eid)) {
        if (s->control != control) {
            s->control = control;
            changed(eid, ControlChange);
        }
        report(eid, text, index);
    }
    endEdit(outer);
}

void SettingsModel::viewEnabled(int eid, bool on)
{
    setEnabled(eid, on);
}

void SettingsModel::changed(int eid, int changes)
{
    emit itemChanged(eid, changes);
}

void SettingsModel::report(int eid, const QString &text, int index)
{
    emit itemEdited(eid, text, index);
    edited(eid, text, index);
}

void SettingsModel::edited(int eid, const QString &text, int index)
{
    if (applying.contains(eid) || cascadeDepth >= kMaxCascadeDepth) {
        if (!loopReported) {
            QStringList path;
            for (int i = qMax(0, applying.indexOf(eid)); i < applying.size(); ++i)
                path << hex4(applying.at(i));
            path << hex4(eid);
            logText(QStringLiteral("[error] SettingsModel: the item links of %1 form a loop (%2); the change "
                                   "of %3 stops there\n")
                        .arg(chipRecord.name, path.join(QStringLiteral(" -> ")), hex4(eid)));
            loopReported = true;
        }
        return;
    }
    ++cascadeDepth;

    if (index >= 0 && tabLinks.contains(eid)) {
        emit packetIndexChange(eid, index);
        tabIndexChanged(eid, index);
    }

    const QVector<ItemsLinkInfo> links = itemLinks.value(eid);
    bool pushed = false;
    for (const ItemsLinkInfo &link : links) {
        if (index < 0 || link.activeIndex != index || !hasItem(link.eid))
            continue;
        if (!pushed) {
            applying.append(eid);
            pushed = true;
        }
        applyItemsLink(link.eid, link);
    }
    if (pushed)
        applying.removeLast();

    chipLogic->itemChanged(*this, eid, text, index);

    if (--cascadeDepth == 0)
        loopReported = false;
}

void SettingsModel::applyItemsLink(int target, const ItemsLinkInfo &link)
{
    setEnabled(target, link.enabled != 0);
    if (isListOid(link.oid)) {
        const QVector<OptionInfo> rows = optionRows.value(link.oid);
        clearItem(target);
        for (const OptionInfo &row : rows)
            addOption(target, row.text);
    }
    const QString pattern = validatorPattern(link.oid);
    if (!pattern.isEmpty()) {
        if (SettingItem *s = find(target); s && s->pattern != pattern) {
            s->pattern = pattern;
            changed(target, PatternChange);
        }
    }
    QString label = link.name.isEmpty() ? itemInfo(target).name : link.name;
    label += rangeSuffix(link.min, link.max);
    if (!label.isEmpty()) {
        if (withIds)
            label += idSuffix(target);
        if (SettingItem *s = find(target)) {
            const bool differs = s->label != label || s->min != link.min || s->max != link.max;
            s->label = label;
            s->min = link.min;
            s->max = link.max;
            if (differs)
                changed(target, LabelChange);
        }
    }
    if (!link.defValue.isEmpty())
        setText(target, link.defValue);
}

QSet<int> SettingsModel::drivingItems() const
{
    QSet<int> eids;
    for (const ItemsLinkInfo &link : allItemLinks)
        eids.insert(link.activeEid);
    for (const TabLinkInfo &link : allTabLinks)
        eids.insert(link.eid);
    return eids;
}

void SettingsModel::initItemsLinks()
{
    QList<int> sources;
    for (const ItemsLinkInfo &link : qAsConst(allItemLinks))
        if (!sources.contains(link.activeEid))
            sources << link.activeEid;
    std::sort(sources.begin(), sources.end());
    for (int eid : qAsConst(sources)) {
        const SettingItem *s = item(eid);
        if (!s || !s->enabled)
            continue;
        report(eid, s->text(), s->value().toInt());
    }
}

void SettingsModel::initTabLinks()
{
    QList<int> selectors;
    for (const TabLinkInfo &link : qAsConst(allTabLinks))
        if (!selectors.contains(link.eid))
            selectors << link.eid;
    std::sort(selectors.begin(), selectors.end());
    for (int eid : qAsConst(selectors)) {
        if (!hasItem(eid))
            continue;
        const int index = value(eid).toInt();
        emit packetIndexChange(eid, index);
        tabIndexChanged(eid, index);
    }
}

void SettingsModel::tabIndexChanged(int eid, int index)
{
    if (panelPresent) {
        panel = index;
        for (QString &title : panelTitles)
            title.clear();
        emit panelReplaced(index);
    }

    shown.clear();
    QSet<int> shownGids;
    for (const TabLinkInfo &link : tabLinks.value(eid)) {
        if (link.index != index)
            continue;
        for (const Tab &tab : qAsConst(tabPages)) {
            if (tab.gid != link.gid)
                continue;
            shown.append(tab.gid);
            shownGids.insert(tab.gid);
        }
    }
    current = shown.isEmpty() ? -1 : 0;
    emit tabsReset();

    // Settings on the pages just shown re-apply their own rules.
    const QList<int> keys = settings.keys();
    for (int key : keys) {
        const SettingItem *s = item(key);
        if (s && shownGids.contains(s->gid()))
            chipLogic->itemChanged(*this, key, s->text(), s->currentIndex());
    }
}

QString SettingsModel::tabName(int gid) const
{
    for (const Tab &tab : tabPages)
        if (tab.gid == gid)
            return tab.name;
    return QString();
}

void SettingsModel::setCurrentTab(int position)
{
    if (position == current || position < -1 || position >= shown.size())
        return;
    current = position;
    emit currentTabChanged(current);
}

void SettingsModel::activateTab(int gid)
{
    emit tabIndexActive(gid);
    int found = -1;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i) == gid)
            found = i;
    if (found >= 0 && found != current) {
        current = found;
        emit currentTabChanged(current);
    }
}

void SettingsModel::replaceTab(int newGid, int oldGid)
{
    emit tabIndexReplace(newGid, oldGid);
    bool any = false;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i) != oldGid)
            continue;
        int replacement = shown.at(i);
        for (const Tab &tab : qAsConst(tabPages))
            if (tab.gid == newGid)
                replacement = tab.gid;
        // A page can be on show only once: if the new one is shown
        // elsewhere, it moves here.
        for (int j = 0; j < shown.size(); ++j) {
            if (j != i && shown.at(j) == replacement) {
                shown.remove(j);
                if (j < i)
                    --i;
                break;
            }
        }
        shown[i] = replacement;
        current = i;
        any = true;
    }
    if (any)
        emit tabsReset();
}

void SettingsModel::setPanelTitle(int which, const QString &title)
{
    if (which < 0 || which >= panelTitles.size() || panelTitles.at(which) == title)
        return;
    panelTitles[which] = title;
    emit panelTitleChanged(which, title);
}

QSet<int> SettingsModel::takingPartGroups() const
{
    QSet<int> groups;
    for (int gid : shown)
        groups.insert(gid);
    for (const GroupInfo &g : groupRows)
        if (g.page != kTabPlacement)
            groups.insert(g.gid);
    return groups;
}

RegisterData SettingsModel::convert()
{
    return convert(takingPartGroups());
}

RegisterData SettingsModel::convert(const QSet<int> &groups, Hooks *hooks)
{
    converting.clear();
    converting.appendDescription(QStringLiteral("Chip"), chipRecord.name, QString());
    if (!faults.isEmpty())
        return converting.data();
    if (hooks)
        hooks->loadDefaultRegisters();
    else
        chipLogic->loadDefaultRegisters(*this, converting);
    // Ascending item id: a rule may read registers that rules of lower ids
    // have already written.
    const QList<int> keys = settings.keys();
    for (int eid : keys) {
        const SettingItem *s = item(eid);
        if (!s || !s->enabled || !groups.contains(s->gid()))
            continue;
        converting.beginItem(eid);
        if (hooks)
            hooks->convertItem(eid);
        else
            chipLogic->convertItem(*this, *s, converting);
        converting.endItem();
    }
    return converting.data();
}

QString SettingsModel::allowed(int eid) const
{
    const SettingItem *s = item(eid);
    if (!s)
        return QString();
    if (s->control.listMode)
        return tr("one of the options");
    const BoundsKind kind = boundsKind(*s);
    const QString hex = kind == BoundsKind::Hex ? tr("hexadecimal ") : QString();
    if (kind != BoundsKind::None) {
        if (!s->min.isEmpty() && !s->max.isEmpty())
            return hex + tr("%1 to %2").arg(s->min, s->max);
        if (!s->min.isEmpty())
            return hex + tr("at least %1").arg(s->min);
        return hex + tr("at most %1").arg(s->max);
    }
    if (!s->pattern.isEmpty())
        return tr("a text the field's pattern accepts");
    return tr("any text");
}

QString SettingsModel::problem(int eid) const
{
    const SettingItem *s = item(eid);
    if (!s)
        return QString();
    if (s->control.listMode) {
        if (s->control.index < 0 || s->control.index >= s->control.options.size())
            return tr("no option is chosen");
        if (s->control.editable && !s->control.options.contains(s->control.editText))
            return tr("\"%1\" is not one of the options").arg(s->control.editText);
        return QString();
    }
    const QString &t = s->control.lineText;
    const BoundsKind kind = boundsKind(*s);
    if (t.isEmpty() && (kind != BoundsKind::None || !s->pattern.isEmpty()))
        return tr("the field is empty");
    if (!s->pattern.isEmpty() && !fullMatch(s->pattern, t))
        return tr("\"%1\" is not accepted here").arg(t);
    if (kind == BoundsKind::None)
        return QString();
    bool ok = false;
    double v = 0;
    double lo = 0;
    double hi = 0;
    if (kind == BoundsKind::Decimal) {
        v = t.toDouble(&ok);
        lo = s->min.toDouble();
        hi = s->max.toDouble();
    } else {
        v = double(t.toULongLong(&ok, 16));
        lo = double(s->min.toULongLong(nullptr, 16));
        hi = double(s->max.toULongLong(nullptr, 16));
    }
    if (!ok)
        return tr("\"%1\" is not a number").arg(t);
    if ((!s->min.isEmpty() && v < lo) || (!s->max.isEmpty() && v > hi))
        return tr("%1 is outside %2").arg(t, allowed(eid));
    return QString();
}

QVector<SettingsModel::Problem> SettingsModel::problems() const
{
    QVector<Problem> out;
    const QSet<int> groups = takingPartGroups();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const SettingItem &s = it.value();
        if (!s.enabled || !groups.contains(s.gid()))
            continue;
        const QString why = problem(it.key());
        if (!why.isEmpty())
            out.append({ it.key(), s.label, s.text(), allowed(it.key()) });
    }
    return out;
}

QString SettingsModel::defaultValue(int eid) const
{
    const auto it = defaults.items.constFind(eid);
    return it == defaults.items.cend() ? QString() : it.value().value();
}

QString SettingsModel::defaultText(int eid) const
{
    const auto it = defaults.items.constFind(eid);
    return it == defaults.items.cend() ? QString() : it.value().text();
}

bool SettingsModel::isDefault(int eid) const
{
    const auto it = defaults.items.constFind(eid);
    const SettingItem *s = item(eid);
    return !s || it == defaults.items.cend()
        || (s->value() == it.value().value() && s->text() == it.value().text());
}

void SettingsModel::resetToDefault(int eid)
{
    const auto it = defaults.items.constFind(eid);
    if (it == defaults.items.cend() || !hasItem(eid))
        return;
    const SettingItem saved = it.value();
    asOneEdit([&] {
        if (saved.control.listMode)
            setIndex(eid, saved.control.index);
        else
            setText(eid, saved.control.lineText);
    });
}

void SettingsModel::resetAll()
{
    const bool outer = beginEdit();
    restore(defaults);
    endEdit(outer);
}

SettingsModel::Snapshot SettingsModel::snapshot() const
{
    Snapshot state;
    state.items = settings;
    state.shownTabs = shown;
    state.currentTab = current;
    state.panelIndex = panel;
    state.panelTitles = panelTitles;
    return state;
}

void SettingsModel::restore(const Snapshot &state)
{
    settings = state.items;
    shown = state.shownTabs;
    current = state.currentTab;
    const bool panelChanged = panel != state.panelIndex;
    panel = state.panelIndex;
    panelTitles = state.panelTitles;
    if (panelChanged && panelPresent)
        emit panelReplaced(panel);
    emit restored();
    updateModified();
}

void SettingsModel::undo()
{
    if (!canUndo() || editDepth > 0)
        return;
    --undoPos;
    restore(undoStack.at(undoPos).first);
    emit undoStateChanged();
}

void SettingsModel::redo()
{
    if (!canRedo() || editDepth > 0)
        return;
    restore(undoStack.at(undoPos).second);
    ++undoPos;
    emit undoStateChanged();
}

bool SettingsModel::beginEdit()
{
    if (editDepth++ > 0 || cascadeDepth > 0)
        return false;
    editStart = snapshot();
    return true;
}

void SettingsModel::endEdit(bool outer)
{
    --editDepth;
    if (!outer)
        return;
    const Snapshot now = snapshot();
    if (now != editStart) {
        undoStack.resize(undoPos);
        undoStack.append(qMakePair(editStart, now));
        ++undoPos;
        emit undoStateChanged();
    }
    updateModified();
}

void SettingsModel::setClean()
{
    clean = snapshot();
    updateModified();
}

void SettingsModel::updateModified()
{
    const bool now = snapshot() != clean;
    if (now != modified) {
        modified = now;
        emit modifiedChanged(modified);
    }
}
