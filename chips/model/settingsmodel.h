#pragma once

#include "chiptables.h"
#include "conversion.h"
#include "edithistory.h"
#include "pagelayout.h"
#include "records.h"
#include "settingchecks.h"
#include "settingitem.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <memory>

class ChipLogic;
class DbOperator;

// The settings of one chip page, without widgets: every setting with its
// control state, label, bounds, pattern and enabled flag; the tab pages on
// show and the panel below the compact group; the item-link and tab-link
// rules of the database and the chip model's interlocks, applied as changes
// to that data; and the conversion into register data.
//
// The settings behave exactly as the page's item controls do, because the
// page's link rules were written against them: a change made by code reports
// itself like a user's change, a list that is cleared reports index -1, the
// first entry added to an empty list selects itself and reports index 0, a
// text that names no entry turns the list editable. Every such report runs
// the rules at once (tab links, then item links, then the interlocks), so
// changes cascade depth first. A cascade that comes back to a setting whose
// item links are still being applied stops there: the database's links may
// form a loop, and the page must still open.
//
// Views (the page's widgets) show the state and report the user's edits
// through viewEdited(); the command line and the tests use the same model
// through setText()/setValue().
class SettingsModel : public QObject
{
    Q_OBJECT

public:
    // What the model keeps of an edit for undo, and of a page for its
    // defaults and the modified mark.
    using Snapshot = PageSnapshot;

    // Flags of itemChanged: which part of a setting changed.
    enum Change { ControlChange = 1, EnabledChange = 2, LabelChange = 4, PatternChange = 8, AllChanges = 15 };

    // A tab page: a group of placement 3 and its tab text.
    using Tab = TabPage;

    // A setting whose value the page would not accept.
    struct Problem
    {
        int eid = 0;
        QString label; // as shown
        QString text; // the value
        QString allowed; // what the setting accepts
    };

    // Groups by their placement (groupTable page).
    static constexpr int kGridPlacement = ::kGridPlacement;
    static constexpr int kCompactPlacement = ::kCompactPlacement;
    static constexpr int kTabPlacement = ::kTabPlacement;
    // Grid cells beyond this are a damaged database, not a layout.
    static constexpr int kMaxGridCell = ChipTables::kMaxGridCell;

    // Everything the model reads of one chip: the rows of its tables.
    using ChipRecords = ::ChipRecords;

    explicit SettingsModel(QObject *parent = nullptr);
    ~SettingsModel() override;

    // Reads a chip's rows in a few queries. False with the database's reason.
    static bool readChip(DbOperator &db, const ChipInfo &chip, ChipRecords &out, QString *error = nullptr);

    // Reads the chip's groups, items, options, links and registers in a few
    // queries and builds every setting of the groups that are placed on the
    // page, as the page builds its controls: the database's default set into
    // the control, no rule run yet. showItemId adds the id to the labels.
    // False (with a reason) when the database cannot be read or the chip has
    // no settings; the model is then empty.
    bool load(DbOperator &db, const ChipInfo &chip, bool showItemId, QString *error = nullptr);
    // As load, with the configuration's choice of item ids in labels.
    bool load(DbOperator &db, const ChipInfo &chip, QString *error = nullptr);
    // As load, from rows read before (or made up: nothing in them is
    // trusted).
    bool load(const ChipRecords &records, bool showItemId, QString *error = nullptr);
    // Runs the link rules once for the initial values (item links, then tab
    // links), as the page does when it opens, then markStarted().
    void start();
    // Takes the settings as they are as the page's defaults and its
    // unmodified state, and forgets the undo history.
    void markStarted();

    const ChipInfo &chip() const { return tables.chip(); }
    // What the chip database says that this program cannot use for the
    // chip's registers ("KQ3570: registerFieldTable row 1 (item 0x0100,
    // register 0x0D): ..."), one text per row. A chip with any converts to no
    // registers at all: nothing may be written or exported from it.
    const QStringList &dataFaults() const { return faults; }
    ChipLogic *logic() const { return chipLogic.get(); }
    bool showItemId() const { return withIds; }

    // Groups of the chip in table order, and the rows of the settings built
    // for one group (a later row of the same eid replaces an earlier one in
    // the model; both stay in their group's rows).
    const QVector<GroupInfo> &groups() const { return tables.groups(); }
    GroupInfo group(int gid) const { return tables.group(gid); }
    QVector<ItemInfo> groupItems(int gid) const { return tables.groupItems(gid); }
    // The chip's registers (registerTable).
    const QVector<RegisterInfo> &registers() const { return tables.registers(); }
    QString registerName(int address) const { return tables.registerName(address); }

    // Settings by eid.
    bool hasItem(int eid) const { return settings.contains(eid); }
    const SettingItem *item(int eid) const;
    QList<int> eids() const { return settings.keys(); }
    // The stored record; zeros and empty texts when absent.
    ItemInfo itemInfo(int eid) const;
    // Shorthands the rules use; an absent setting reads as empty text.
    QString value(int eid) const;
    QString text(int eid) const;
    bool isEnabled(int eid) const;

    // Builds a setting from a record, as the page builds a control for it,
    // replacing one of the same eid. load() does this for every item.
    void addItem(const ItemInfo &info);

    // The operations of a setting's control. Each change that the control
    // would report runs the rules.
    void setText(int eid, const QString &text);
    void setValue(int eid, int value);
    void setIndex(int eid, int index);
    void clearItem(int eid);
    void addOption(int eid, const QString &text);
    void setEnabled(int eid, bool on);
    void setLabel(int eid, const QString &label);

    // A view's control of setting eid changed and reported (text, index):
    // the model takes the control's state as it is and runs the rules. One
    // call is one edit for undo.
    void viewEdited(int eid, const ControlState &control, const QString &text, int index);
    // A view switched a setting on or off directly.
    void viewEnabled(int eid, bool on);
    // Runs the rules for a change report of setting eid, as its control's
    // report does.
    void edited(int eid, const QString &text, int index);
    // Applies one item link to its target, as a change of its source does.
    void applyItemsLink(int target, const ItemsLinkInfo &link);
    // The validator pattern of an option list id (above 0xEFFF), or an empty
    // text: for list ids, lists without rows, and refused patterns.
    QString validatorPattern(int oid) const { return tables.validatorPattern(oid); }

    // Settings whose changes drive others: tab selectors and item link
    // sources.
    QSet<int> drivingItems() const { return tables.drivingItems(); }
    // The chip's item links, in table order.
    const QVector<ItemsLinkInfo> &itemLinkRows() const { return tables.itemLinks(); }

    // The link rules for the initial values (each also runs by start()).
    void initItemsLinks();
    void initTabLinks();

    // Tab pages: every one of the chip, those on show in tab order, the
    // current one (an index into shownTabs, -1 for none).
    const QVector<Tab> &tabs() const { return tables.tabs(); }
    const QVector<int> &shownTabs() const { return layout.shownTabs(); }
    int currentTab() const { return layout.currentTab(); }
    QString tabName(int gid) const { return tables.tabName(gid); }
    void setCurrentTab(int position);
    // Brings the shown tab page of group gid to the front.
    void activateTab(int gid);
    // Shows the tab page of group newGid where oldGid is.
    void replaceTab(int newGid, int oldGid);

    // The panel below the compact group: whether the chip has one, and the
    // option index it was last made for.
    bool hasPanel() const { return layout.hasPanel(); }
    int panelIndex() const { return layout.panelIndex(); }
    // Titles the chip logic writes on the panel: 0..2 the packet boxes, 3
    // the arrow; a new panel starts without titles.
    static constexpr int kPanelTitles = PageLayout::kPanelTitles;
    QString panelTitle(int which) const { return layout.panelTitle(which); }
    void setPanelTitle(int which, const QString &title);

    // The groups whose settings convert: the tab pages on show and every
    // group not placed as a tab page.
    QSet<int> takingPartGroups() const;

    // The conversion of the settings into register data: the chip line, the
    // model's defaults, then every enabled setting of the groups in
    // ascending eid. Hooks let a page run its own overrides in that sequence.
    class Hooks
    {
    public:
        virtual ~Hooks() = default;
        virtual void loadDefaultRegisters() = 0;
        virtual void convertItem(int eid) = 0;
    };
    RegisterData convert();
    RegisterData convert(const QSet<int> &groups, Hooks *hooks = nullptr);
    // The conversion under way or last run; the rules read and write it.
    Conversion &conversion() { return converting; }
    // The registers and bits each setting wrote in the last conversion.
    QMap<int, quint32> writtenBy(int eid) const { return converting.writes().value(eid); }

    // Settings whose value the page would not accept: enabled settings of
    // the groups taking part whose text its pattern does not fully match,
    // whose number lies outside the bounds its label states, or a list with
    // nothing (or a text of no entry) chosen.
    QVector<Problem> problems() const;
    // The problem of one setting, or an empty text when it is acceptable
    // (also for settings that do not take part).
    QString problem(int eid) const;
    // What a setting accepts, in words ("127 to 1020", "hexadecimal 0 to
    // FFFF", "one of the options").
    QString allowed(int eid) const;

    // The value a setting has on a freshly opened page.
    QString defaultValue(int eid) const;
    QString defaultText(int eid) const;
    bool isDefault(int eid) const;
    // Gives a setting its default back, as one edit (its rules run).
    void resetToDefault(int eid);
    // Gives the whole page its defaults back, as one edit.
    void resetAll();

    // Undo and redo of edits: an edit with everything its rules changed.
    Snapshot snapshot() const;
    void restore(const Snapshot &state);
    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }
    void undo();
    void redo();
    // Runs work as one edit for undo (import of registers, reset of one
    // setting).
    template <typename Work> void asOneEdit(Work work)
    {
        const bool outer = beginEdit();
        work();
        endEdit(outer);
    }

    // Modified since load, the last save or the last setClean().
    bool isModified() const { return modified; }
    void setClean();

signals:
    // A setting changed: which parts (Change flags).
    void itemChanged(int eid, int changes);
    // A setting's control reported a change, as the page's control would.
    void itemEdited(int eid, const QString &text, int index);
    // A tab-link selector now has option index.
    void packetIndexChange(int eid, int index);
    // A tab page is asked to come to the front, or to replace another
    // (emitted before the model applies it).
    void tabIndexActive(int gid);
    void tabIndexReplace(int newGid, int oldGid);
    // The shown tab pages were set anew (shownTabs()), or the one at a
    // position was replaced, or another one came to the front.
    void tabsReset();
    void tabReplaced(int position);
    void currentTabChanged(int position);
    // The panel is made anew for an option index; its titles are empty.
    void panelReplaced(int index);
    void panelTitleChanged(int which, const QString &title);
    void modifiedChanged(bool modified);
    // markStarted() took the settings as the page's defaults.
    void defaultsTaken();
    void undoStateChanged();
    // Everything changed at once (undo, redo, restore).
    void restored();

private:
    SettingItem *find(int eid);
    void clearChip(const ChipInfo &chip);
    void report(int eid, const QString &text, int index);
    void changed(int eid, int changes);
    void tabIndexChanged(int eid, int index);
    bool beginEdit();
    void endEdit(bool outer);
    void updateModified();

    // The chip's rows (ChipTables), what they show (PageLayout), the
    // settings with their controls, the chip's rules, the edits
    // (EditHistory) and the checks of values (SettingChecks): the model
    // runs the rules between them and tells the views.
    ChipTables tables;
    PageLayout layout;
    QMap<int, SettingItem> settings;
    std::unique_ptr<ChipLogic> chipLogic;
    bool withIds = false;
    QStringList faults;
    SettingChecks checks;
    Conversion converting;

    // Settings whose item links are being applied, innermost last.
    QVector<int> applying;
    bool loopReported = false;
    int cascadeDepth = 0;

    EditHistory history;
    bool modified = false;
    int editDepth = 0;
};
