#pragma once

#include "records.h"
#include "registerdata.h"
#include "settingsmodel.h"

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <QWidget>

class EditItem;
class QGridLayout;
class QMenu;
class QSpacerItem;
class QValidator;

// Where a field sits on its page: its group and its grid cell.
struct FieldPlace
{
    int gid = 0;
    int row = 0;
    int column = 0;
    int eid = 0;
};

// The order Tab takes through fields: group by group as groupOrder lists them,
// within a group row by row, then column by column, then by item id; fields
// of other groups are left out. The result holds positions in places; equal
// places keep their order.
QVector<int> readingOrder(const QVector<FieldPlace> &places, const QVector<int> &groupOrder);

// The configuration page of one chip: a view of the chip's settings model
// (SettingsModel). It builds one EditItem per setting, group box by group
// box, keeps them by item id, shows every change the model makes (link
// rules, interlocks, undo, a file opened) and hands every edit of a control
// to the model, which runs the rules.
//
// The container (ChipsWidget) asks for one box per group, lays the boxes
// out, and then calls initItemsLinks() and initTabLinks(). It asks for the
// tab pages' boxes deferred: their items are built when the page first
// comes to the front, or when one of them is asked for. Model pages
// derive from this class and override the virtual operations; the order of
// the virtual operations is fixed. The conversion sequence runs through the
// virtual operations too, so a page may add its own rules; by default they
// are the chip model's.
class ChipWidget : public QWidget
{
    Q_OBJECT

public:
    // The style of a group box drawn without its frame (tab pages, the
    // compact box's inner boxes, the container's button column).
    static inline const QString kBorderlessBox = QStringLiteral("QGroupBox{border:none}");

    // Loads the chip's settings from the chip database (DbOperator).
    explicit ChipWidget(const ChipInfo &chip, QWidget *parent = nullptr);
    // Shows a model loaded elsewhere (a settings file, the command line's
    // engine); the page becomes its parent.
    explicit ChipWidget(SettingsModel *model, QWidget *parent = nullptr);
    ~ChipWidget() override;

    SettingsModel *model() const { return settings; }
    // Whether the chip's settings could be read; loadError() says why not.
    bool isLoaded() const { return loaded; }
    QString loadError() const { return loadFailure; }

    // Group boxes, without title; each creates and stores the group's items.
    virtual QWidget *createGridGroup(int gid);
    virtual QWidget *createCompactGroup(int gid);
    // The model's panel below the compact group; index is the option index
    // announced by packetIndexChange (0 at first).
    virtual QWidget *createExtraPanel(int index);
    virtual QWidget *createTabGroup(int gid);
    // The box createTabGroup(gid) makes, without its items yet: they are
    // built when the page is first shown (buildTabGroup) or when one of them
    // is asked for (editItem). Until then each item's cell holds the room
    // the item will take, so the box asks for the size the built page has
    // and the window does not move when it is built.
    QWidget *createDeferredTabGroup(int gid);
    // Builds the items of a deferred tab page, once; their controls show the
    // settings as they are now. False when there is nothing left to build.
    bool buildTabGroup(int gid);
    // Builds every deferred tab page.
    void buildAllTabGroups();
    bool isTabGroupBuilt(int gid) const { return !pendingBoxes.contains(gid); }
    // Runs after the link rules of every change; the chip model's interlocks.
    virtual void itemChanged(EditItem *item, const QString &text, int index);
    // The validator pattern an option id names (isPatternOid);
    // other ids give none. A pattern the page refuses (too long, too deeply
    // nested, not compiling) gives none either.
    virtual QRegularExpression validatorPattern(int oid);
    // The model's fixed register image, loaded before the items convert.
    virtual void loadDefaultRegisters();
    // Converts one item into registers and a description line; by default
    // by the chip model's rules (a chip without rules logs that the item
    // cannot be exported). An item of a deferred tab page not built yet
    // converts by the model's rules without a control (convertItem).
    virtual void editItem2RegData(EditItem *item, const ItemInfo &info);
    // The reverse direction: the base page cannot do it and logs so.
    virtual void regData2editItem(const RegisterData &data, EditItem *item);

    EditItem *createEditItem(const ItemInfo &info, int layoutKind);
    void applyItemsLink(EditItem *target, const ItemsLinkInfo &link);
    // Replays the stored values of link sources and tab selectors once, so
    // targets and tab pages follow the initial values.
    void initItemsLinks();
    void initTabLinks();

    // Null / a record of zeros when the page has no such item. Asking for an
    // item of a deferred tab page builds that page.
    EditItem *editItem(int eid);
    ItemInfo itemInfo(int eid) const;
    // Every item of the page by ascending item id; builds the deferred tab
    // pages first.
    const QMap<int, EditItem *> &editItems();
    // The fields of the items of these groups in reading order, for the
    // container to chain for Tab; both fields of an item, as it may change
    // its mode later.
    QVector<QWidget *> tabStops(const QVector<int> &groupOrder) const;
    ChipInfo chipInfo() const { return settings->chip(); }

    // Register data of the page (the model's conversion).
    void clearRegData();
    void appendDescription(const QString &label, const QString &value, const QString &unit);
    void appendItemDescription(EditItem *item);
    // The low eight bits of the stored value; 0 for an address never set.
    quint8 regValue(int address) const;
    void setRegValue(int address, int value);
    RegisterData regData() const;

    // The whole conversion: the chip line, the model's defaults, then every
    // enabled item of the given groups by ascending item id.
    RegisterData convertItems(const QSet<int> &groups);
    // One item's turn in the conversion under way: editItem2RegData when its
    // control is built, the model's rules for an item of a deferred tab page
    // (the conversion never builds a page).
    void convertItem(int eid);

signals:
    // A tab-link selector (eid) now has option index.
    void packetIndexChange(int eid, int index);
    // Bring the tab page of group gid to the front; show the tab page of
    // group newGid in place of the one of oldGid. The page's model carries
    // them out (its own interlocks ask the model directly).
    void tabIndexActive(int gid);
    void tabIndexReplace(int newGid, int oldGid);
    // The items of a deferred tab page now stand (the container chains
    // their fields for Tab).
    void tabGroupBuilt(int gid);

private slots:
    void editItemEditChangedSlot(EditItem *item, const QString &text, int index);

protected:
    // Builds a grid box of the group's items; the three group kinds differ
    // only in layout details.
    QWidget *createGroup(int gid, int layoutKind, bool compact);
    bool showItemId() const;

private:
    // The room of one item on a deferred tab page, in the grid of its box.
    struct Room
    {
        QSpacerItem *spacer = nullptr;
        QGridLayout *grid = nullptr;
    };

    void connectModel();
    // Whether the page has (or will build) a control for the setting.
    bool hasControl(int eid) const;
    // Sizes the rooms of a setting's items on deferred pages to what the
    // items would be now.
    void fitRooms(int eid);
    QSize roomSize(int eid, const QWidget *box) const;
    // Ids with a control on the page or a room on a deferred page, ascending.
    QList<int> pageEids() const;
    // A group's place in the table; -1 for none.
    int groupRank(int gid) const;
    FieldPlace placeOf(const EditItem *item) const;
    void showSetting(int eid, int changes);
    // The marks and the tooltip of a setting's controls: a value the page
    // does not accept, a value that differs from the default, the registers
    // the setting writes.
    void showMarks(int eid);
    // The registers each setting writes, for settings the database
    // describes no fields of: from one conversion after a batch of changes.
    void queueWrittenTexts();
    void refreshWrittenTexts();
    void addItemMenu(EditItem *item, QMenu *menu);
    const QValidator *validatorFor(const QString &pattern);

    SettingsModel *settings = nullptr;
    bool loaded = false;
    QString loadFailure;
    QMap<int, EditItem *> items;
    // Every control built, also those a later row of the same id replaced.
    QMultiHash<int, EditItem *> controls;
    // Every control with its place, in the order built.
    QVector<QPair<EditItem *, FieldPlace>> placed;
    QHash<QString, QValidator *> validators;
    // Deferred tab pages by group, and the rooms of their items by eid.
    QHash<int, QWidget *> pendingBoxes;
    QMultiHash<int, Room> rooms;
    // A deferred page is being built: a control replaces the one of the same
    // id only if its group comes later in the table, as when every page was
    // built in table order.
    bool buildingLate = false;
    QHash<int, QString> writtenTexts; // eid -> "MODE_CFG 0x03[1]"
    bool writtenQueued = false;
    bool showingWritten = false;
};
