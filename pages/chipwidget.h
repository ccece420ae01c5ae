#pragma once

#include "dboperator.h"
#include "records.h"
#include "registerdata.h"

#include <QMap>
#include <QRegExp>
#include <QSet>
#include <QWidget>

class EditItem;

// The configuration page of one chip, built entirely from the chip database:
// one EditItem per item, kept by item id, and the link rules that let one
// item's choice change other items and the shown tab pages.
//
// The container (ChipsWidget) asks for one box per group, lays the boxes out,
// connects the three signals and then calls initItemsLinks() and
// initTabLinks(). Model pages derive from this class and override the
// virtual operations; the order of the virtual operations is fixed.
//
// The page also holds the register data its settings convert into.
class ChipWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChipWidget(const ChipInfo &chip, QWidget *parent = nullptr);
    ~ChipWidget() override;

    // Group boxes, without title; each creates and stores the group's items.
    virtual QWidget *createGridGroup(int gid);
    virtual QWidget *createCompactGroup(int gid);
    // The model's panel below the compact group; index is the option index
    // announced by packetIndexChange (0 at first).
    virtual QWidget *createExtraPanel(int index);
    virtual QWidget *createTabGroup(int gid);
    // Runs after the link rules of every change; models add their interlocks.
    virtual void itemChanged(EditItem *item, const QString &text, int index);
    // Option ids above 0xEFFF name a validator pattern; others give none.
    virtual QRegExp validatorPattern(int oid);
    // The model's fixed register image, loaded before the items convert.
    virtual void loadDefaultRegisters();
    // Converts one item into registers and a description line. The base page
    // has no rules: it logs that the item cannot be exported.
    virtual void editItem2RegData(EditItem *item, const ItemInfo &info);
    // The reverse direction, which no page implements yet.
    virtual void regData2editItem(const RegisterData &data, EditItem *item);

    EditItem *createEditItem(const ItemInfo &info, int layoutKind);
    void applyItemsLink(EditItem *target, const ItemsLinkInfo &link);
    // Replays the stored values of link sources and tab selectors once, so
    // targets and tab pages follow the initial values.
    void initItemsLinks();
    void initTabLinks();

    // Null / a record of zeros when the page has no such item.
    EditItem *editItem(int eid) const;
    ItemInfo itemInfo(int eid) const;
    // Every item of the page by ascending item id.
    const QMap<int, EditItem *> &editItems() const { return items; }
    ChipInfo chipInfo() const { return chip; }

    // Register data of the page.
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

signals:
    // A tab-link selector (eid) now has option index.
    void packetIndexChange(int eid, int index);
    // Bring the tab page of group gid to the front.
    void tabIndexActive(int gid);
    // Show the tab page of group newGid in place of the one of oldGid.
    void tabIndexReplace(int newGid, int oldGid);

private slots:
    void editItemEditChangedSlot(EditItem *item, const QString &text, int index);

protected:
    // Builds a grid box of the group's items; the three group kinds differ
    // only in layout details.
    QWidget *createGroup(int gid, int layoutKind, bool compact);
    bool showItemId() const;

    ChipInfo chip;
    QMap<int, EditItem *> items;
    QMap<int, ItemInfo> itemInfos;
    QString description;
    QMap<int, int> registers;
    DbOperator db;

private:
    // Register fields from the chip database: whether the chip has field
    // rows, and the usable ones, read by loadDefaultRegisters for the items
    // of the same conversion.
    bool fieldDescribed = false;
    QVector<RegisterFieldInfo> fieldRows;
};
