/*
 * Holds a chip page's settings and runs the rules between them. A control operation such as
 * setText() or setIndex() changes one setting, emits itemChanged and calls report() where the edit
 * counts for the rules; edited() then runs tab selection, item links and the chip logic, which may
 * call the operations again, depth first. beginEdit() and endEdit() bracket such operations so
 * that the whole cascade becomes one undo step. load() has to come before start(), which runs the
 * links on the defaults and starts the history. convert() walks the settings and returns the
 * registers.
 */
#include "settingsmodel.h"

#include "appconfig.h"
#include "chiplogic.h"
#include "contentcheck.h"
#include "dboperator.h"
#include "fieldsource.h"
#include "hextext.h"
#include "itemlabel.h"
#include "log.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A text field keeps at most this many characters, as the page's does.
constexpr int kMaxFieldText = 32767;
// Rules cascade depth first; a chain this deep is a damaged database, not a
// page (the link loop guard catches the usual case earlier).
constexpr int kMaxCascadeDepth = 64;

} // namespace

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
    return ChipTables::read(db, chip, out, error);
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
    if (!tables.take(records, error)) {
        clearChip(chip);
        return false;
    }
    // Set before the loop over placedItems(), since addItem() builds each label with or without
    // the id from it.
    withIds = showItemId;
    settings.clear();
    chipLogic = createChipLogic(chip, tables.fieldData());
    // A chip whose registers are only partly understood converts to nothing:
    // registers from half its rules would reach the board as if they were
    // the page.
    faults.clear();
    for (const QString &fault : checkChipRegisters(records.registers) + chipLogic->dataFaults())
        faults << chip.name + QStringLiteral(": ") + fault;
    for (const QString &fault : qAsConst(faults))
        logText(QStringLiteral("[error] SettingsModel::load() %1\n").arg(fault));
    for (const ItemInfo &info : tables.placedItems())
        addItem(info);
    layout.reset(tables.tabs(), tables.hasPanel());
    return true;
}

void SettingsModel::start()
{
    // Item links run first and tab links after them, so a selector that a link has changed picks
    // its pages with the new value. markStarted() is last, so the defaults include what the links
    // did.
    initItemsLinks();
    initTabLinks();
    markStarted();
}

void SettingsModel::markStarted()
{
    history.start(snapshot());
    emit defaultsTaken();
    const bool was = modified;
    modified = false;
    if (was)
        emit modifiedChanged(false);
    emit undoStateChanged();
}

void SettingsModel::clearChip(const ChipInfo &chip)
{
    tables.clear(chip);
    layout.reset({}, false);
    chipLogic = std::make_unique<ChipLogic>();
    settings.clear();
    faults.clear();
}

const SettingItem *SettingsModel::item(int eid) const
{
    // The pointer leads into the settings container and goes stale when load() or restore()
    // replaces the content, so it is not for keeping across an edit.
    const auto it = settings.constFind(eid);
    return it == settings.cend() ? nullptr : &it.value();
}

SettingItem *SettingsModel::find(int eid)
{
    // The Qt container shares its data with snapshots until it is written, and this non-const
    // find() detaches it. The operations therefore look up after beginEdit() has taken its
    // snapshot; a pointer fetched before could write into the saved state too.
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
    for (const QString &option : tables.listOptions(info.oid)) {
        // Only an item with options becomes a list; one without stays a text field. The first
        // option is selected, as index 0, until the default below says otherwise.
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
            // The option's text wins over its position. With the options 1, 2 and 4 a default of 2
            // gives index 1; a default of 7 matches no text and is too large as an index, so
            // nothing is selected. A default that is neither becomes the free text of an editable
            // list.
            if (at >= 0 || isNumber) {
                const int index = at >= 0 ? at : n;
                s.control.index = index >= 0 && index < s.control.options.size() ? index : -1;
            } else {
                s.control.editable = true;
                s.control.editText = info.defValue;
            }
        }
    }
    s.pattern = tables.validatorPattern(info.oid);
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
                // The state is written before the signal and the report, because the rules read it
                // from the model.
                s->control.lineText = t;
                changed(eid, ControlChange);
                report(eid, t, -1);
            }
        } else {
            // Text first, then number, as for defaults. Leaving the editable state needs its own
            // signal here: setIndex() says nothing when the index stays the same.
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
                // Free text is shown but not reported: the index keeps its old value and no rule
                // runs.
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
    // A number means a position here, not a text: with the options 1, 2 and 4, setValue() with 2
    // selects 4, while setText() with 2 selects 2.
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
        // Choosing the index that is already set runs no rule, which is why rerunLink() moves a
        // list away and back.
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
        // A change of this state is signalled but not reported, so switching a setting on or off
        // does not run its links.
        if (s->enabled != on) {
            s->enabled = on;
            changed(eid, EnabledChange);
        }
    }
    endEdit(outer);
}

void SettingsModel::setLabel(int eid, const QString &label)
{
    // No beginEdit() here: a label change alone opens no undo step.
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
    // Listeners hear of the edit itself before the changes that its rules make.
    emit itemEdited(eid, text, index);
    edited(eid, text, index);
}

void SettingsModel::edited(int eid, const QString &text, int index)
{
    // applying lists the items whose links are being carried out. If item 16 drives 32 and 32
    // drives 16, the list holds both when 16 is reported again, and the logged path goes 16, 32,
    // 16. The new value stays; only its rules are skipped. At the depth limit indexOf() may give
    // -1, and qMax() then makes the log show the whole list.
    if (applying.contains(eid) || cascadeDepth >= kMaxCascadeDepth) {
        if (!loopReported) {
            QStringList path;
            for (int i = qMax(0, applying.indexOf(eid)); i < applying.size(); ++i)
                path << hexNumber(applying.at(i), 4);
            path << hexNumber(eid, 4);
            logText(QStringLiteral("[error] SettingsModel: the item links of %1 form a loop (%2); the change "
                                   "of %3 stops there\n")
                        .arg(chip().name, path.join(QStringLiteral(" -> ")), hexNumber(eid, 4)));
            loopReported = true;
        }
        return;
    }
    // While this is above 0, beginEdit() opens no step of its own, so what the rules change
    // belongs to the edit that caused it.
    ++cascadeDepth;

    if (index >= 0 && tables.isTabSelector(eid)) {
        emit packetIndexChange(eid, index);
        tabIndexChanged(eid, index);
    }

    const QVector<ItemsLinkInfo> links = tables.itemLinksFrom(eid);
    bool pushed = false;
    for (const ItemsLinkInfo &link : links) {
        // A text field edited through setText() reports -1 and so follows no link; a link to an
        // item the page does not have is passed over.
        if (index < 0 || link.activeIndex != index || !hasItem(link.eid))
            continue;
        if (!pushed) {
            applying.append(eid);
            pushed = true;
        }
        applyItemsLink(link.eid, link);
    }
    // Taken off before the chip logic runs, so the logic may set this same item again without that
    // counting as a link loop; kMaxCascadeDepth still bounds it.
    if (pushed)
        applying.removeLast();

    chipLogic->itemChanged(*this, eid, text, index);

    if (--cascadeDepth == 0)
        loopReported = false;
}

void SettingsModel::applyItemsLink(int target, const ItemsLinkInfo &link)
{
    // The order matters: the options come before the default, because setText() looks the default
    // up in them, and pattern, label and range are in place before the default's own report runs
    // further rules.
    setEnabled(target, link.enabled != 0);
    if (isListOid(link.oid)) {
        const QVector<OptionInfo> rows = tables.optionRows(link.oid);
        clearItem(target);
        for (const OptionInfo &row : rows)
            addOption(target, row.text);
    }
    const QString pattern = tables.validatorPattern(link.oid);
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

void SettingsModel::initItemsLinks()
{
    QList<int> sources;
    for (const ItemsLinkInfo &link : tables.itemLinks())
        if (!sources.contains(link.activeEid))
            sources << link.activeEid;
    // Sorted, so the result does not hang on the order of the table's rows; a later source may
    // overwrite what an earlier one set.
    std::sort(sources.begin(), sources.end());
    for (int eid : qAsConst(sources)) {
        const SettingItem *s = item(eid);
        if (!s || !s->enabled)
            continue;
        // Reported directly: the controls already hold these values, so setting them again would
        // find no difference and run nothing.
        report(eid, s->text(), s->value().toInt());
    }
}

void SettingsModel::initTabLinks()
{
    QList<int> selectors;
    for (const TabLinkInfo &link : tables.tabLinks())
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
    if (layout.replacePanel(index))
        emit panelReplaced(index);
    const QSet<int> shownGids = layout.showSelected(tables.tabLinksOf(eid), index, tables.tabs());
    emit tabsReset();

    // Settings on the pages just shown re-apply their own rules.
    const QList<int> keys = settings.keys();
    // Works on a copy of the ids and looks each one up anew, since the chip logic may change the
    // settings during the loop.
    for (int key : keys) {
        const SettingItem *s = item(key);
        if (s && shownGids.contains(s->gid()))
            chipLogic->itemChanged(*this, key, s->text(), s->currentIndex());
    }
}

void SettingsModel::setCurrentTab(int position)
{
    if (layout.setCurrentTab(position))
        emit currentTabChanged(position);
}

void SettingsModel::activateTab(int gid)
{
    emit tabIndexActive(gid);
    if (layout.activateTab(gid))
        emit currentTabChanged(layout.currentTab());
}

void SettingsModel::replaceTab(int newGid, int oldGid)
{
    emit tabIndexReplace(newGid, oldGid);
    if (layout.replaceTab(newGid, oldGid, tables.tabs()))
        emit tabsReset();
}

void SettingsModel::setPanelTitle(int which, const QString &title)
{
    if (layout.setPanelTitle(which, title))
        emit panelTitleChanged(which, title);
}

QSet<int> SettingsModel::takingPartGroups() const
{
    // problems() and the convert() without arguments both start from these groups, so a value is
    // checked where it would also be converted.
    return layout.takingPartGroups(tables.groups());
}

RegisterData SettingsModel::convert()
{
    return convert(takingPartGroups());
}

RegisterData SettingsModel::convert(const QSet<int> &groups, Hooks *hooks)
{
    // converting is a member, so each call discards the last result. The chip's name is entered
    // even for a chip with faults, whose result ends there.
    converting.clear();
    converting.appendDescription(QStringLiteral("Chip"), chip().name, QString());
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
    return s ? SettingChecks::allowed(*s) : QString();
}

QString SettingsModel::problem(int eid) const
{
    const SettingItem *s = item(eid);
    return s ? checks.problem(*s) : QString();
}

QVector<SettingsModel::Problem> SettingsModel::problems() const
{
    QVector<Problem> out;
    const QSet<int> groups = takingPartGroups();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const SettingItem &s = it.value();
        // The settings that convert() passes over are left out here as well, so a wrong value in a
        // disabled field is not listed, though problem() can still be asked about it.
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
    const auto it = history.defaults().items.constFind(eid);
    return it == history.defaults().items.cend() ? QString() : it.value().value();
}

QString SettingsModel::defaultText(int eid) const
{
    const auto it = history.defaults().items.constFind(eid);
    return it == history.defaults().items.cend() ? QString() : it.value().text();
}

bool SettingsModel::isDefault(int eid) const
{
    const auto it = history.defaults().items.constFind(eid);
    const SettingItem *s = item(eid);
    // A setting without a stored default counts as default. The text is compared as well as the
    // value, since an editable list can take free text while its index stays.
    return !s || it == history.defaults().items.cend()
        || (s->value() == it.value().value() && s->text() == it.value().text());
}

void SettingsModel::resetToDefault(int eid)
{
    const auto it = history.defaults().items.constFind(eid);
    if (it == history.defaults().items.cend() || !hasItem(eid))
        return;
    // Copied, because the edits below go through the history that owns the original. They use the
    // control operations, so rules run and other settings may change too.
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
    // Puts the whole snapshot back without running rules, as it already holds their results; the
    // bracket makes it one undoable step.
    restore(history.defaults());
    endEdit(outer);
}

SettingsModel::Snapshot SettingsModel::snapshot() const
{
    Snapshot state;
    state.items = settings;
    state.shownTabs = layout.shownTabs();
    state.currentTab = layout.currentTab();
    state.panelIndex = layout.panelIndex();
    state.panelTitles = layout.panelTitles();
    return state;
}

void SettingsModel::restore(const Snapshot &state)
{
    settings = state.items;
    const bool panelChanged = layout.panelIndex() != state.panelIndex;
    layout.restore(state.shownTabs, state.currentTab, state.panelIndex, state.panelTitles);
    if (panelChanged && layout.hasPanel())
        emit panelReplaced(state.panelIndex);
    emit restored();
    updateModified();
}

void SettingsModel::undo()
{
    // Ignored during an edit: restoring would replace the settings under the operation that is
    // still running.
    if (!canUndo() || editDepth > 0)
        return;
    restore(history.undo());
    emit undoStateChanged();
}

void SettingsModel::redo()
{
    if (!canRedo() || editDepth > 0)
        return;
    restore(history.redo());
    emit undoStateChanged();
}

bool SettingsModel::beginEdit()
{
    // The depth rises even when false is returned, so each call needs its endEdit() with the
    // result passed on. When one setText() drives a second through a link, the first gets true and
    // opens the step, the second gets false, and one step is kept. The test of cascadeDepth covers
    // rules that initItemsLinks() starts without an open edit.
    if (editDepth++ > 0 || cascadeDepth > 0)
        return false;
    history.open(snapshot());
    return true;
}

void SettingsModel::endEdit(bool outer)
{
    --editDepth;
    if (!outer)
        return;
    if (history.close(snapshot()))
        emit undoStateChanged();
    updateModified();
}

void SettingsModel::setClean()
{
    history.setClean(snapshot());
    updateModified();
}

void SettingsModel::updateModified()
{
    // Compared with the clean snapshot and not counted by edits, so undoing back to the clean
    // state clears the flag.
    const bool now = history.differsFromClean(snapshot());
    if (now != modified) {
        modified = now;
        emit modifiedChanged(modified);
    }
}
