#pragma once

#include "records.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class DbOperator;
struct ChipFieldData;

// Every row the chip database holds for one chip: what a page is built from.
struct ChipRecords
{
    ChipInfo chip;
    QVector<GroupInfo> groups;
    QVector<ItemInfo> items;
    QVector<OptionInfo> options; // every row of the shared table
    QVector<ItemsLinkInfo> itemLinks;
    QVector<TabLinkInfo> tabLinks;
    QVector<RegisterInfo> registers;
    QVector<RegisterFieldInfo> fields;
};

// A tab page: a group placed as a tab, and its tab text.
struct TabPage
{
    int gid = 0;
    QString name;
};

// One chip's rows, taken once and indexed for the page: the groups in table
// order with the items each places, the option lists and validator patterns
// by id, the item links by their source, the tab links by their selector,
// the registers and field rows. Nothing in the rows is trusted: a table
// larger than any page is refused, an item whose grid cell lies outside the
// page goes to the end of its group (logged), a validator pattern is checked
// before it is handed out (a refused one is logged once and gives none).
class ChipTables
{
public:
    // Grid cells beyond this are a damaged database, not a layout.
    static constexpr int kMaxGridCell = 255;

    // Reads a chip's rows in a few queries, after checking that no table
    // holds more of them than a page reads. False with the reason.
    static bool read(DbOperator &db, const ChipInfo &chip, ChipRecords &out, QString *error = nullptr);

    // Takes rows read before (or made up). False, and nothing taken, when a
    // table holds more rows than a page reads.
    bool take(const ChipRecords &records, QString *error = nullptr);
    // Forgets every row; the chip stays named.
    void clear(const ChipInfo &chip);

    const ChipInfo &chip() const { return records.chip; }
    const ChipRecords &rows() const { return records; }

    // Groups in table order; the items a placed group shows, in table order,
    // with their cells inside the grid; every placed item in the order the
    // page builds them (group by group).
    const QVector<GroupInfo> &groups() const { return records.groups; }
    GroupInfo group(int gid) const;
    QVector<ItemInfo> groupItems(int gid) const { return placedByGroup.value(gid); }
    const QVector<ItemInfo> &placedItems() const { return placed; }
    // Tab pages in table order, and whether a compact group carries a panel.
    const QVector<TabPage> &tabs() const { return tabPages; }
    QString tabName(int gid) const;
    bool hasPanel() const { return panelPresent; }

    const QVector<RegisterInfo> &registers() const { return records.registers; }
    QString registerName(int address) const;
    // What the register field rules need of the chip.
    ChipFieldData fieldData() const;

    // The entries of a list (a negative id: of every list), and a list's rows.
    QStringList listOptions(int oid) const;
    QVector<OptionInfo> optionRows(int oid) const { return optionsById.value(oid); }
    // The validator pattern of an option id above the lists, or an empty
    // text: for list ids, ids without rows, and refused patterns.
    QString validatorPattern(int oid) const;

    const QVector<ItemsLinkInfo> &itemLinks() const { return records.itemLinks; }
    QVector<ItemsLinkInfo> itemLinksFrom(int source) const { return linksFrom.value(source); }
    const QVector<TabLinkInfo> &tabLinks() const { return records.tabLinks; }
    QVector<TabLinkInfo> tabLinksOf(int selector) const { return linksOf.value(selector); }
    bool isTabSelector(int eid) const { return linksOf.contains(eid); }
    // Settings whose changes drive others: tab selectors and link sources.
    QSet<int> drivingItems() const;

private:
    void placeItems();

    ChipRecords records;
    QVector<ItemInfo> placed;
    QHash<int, QVector<ItemInfo>> placedByGroup;
    QVector<TabPage> tabPages;
    bool panelPresent = false;
    QHash<int, QVector<OptionInfo>> optionsById; // in table order
    QHash<int, QVector<ItemsLinkInfo>> linksFrom; // in table order
    QHash<int, QVector<TabLinkInfo>> linksOf; // in table order
    mutable QSet<int> refusedPatterns; // logged once each
    mutable QSet<int> safePatterns;
};
