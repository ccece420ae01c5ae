/*
 * Reads one chip's rows from the database, checks their number and answers lookups on them. read()
 * fills a ChipRecords for the caller; take() then adopts such a set, builds the indexes by option
 * list and by link source, and lays the items out by group. The lookups work on what take() left.
 * take() and clear() replace the rows and everything derived from them together, so no index or
 * pattern verdict outlives the rows it came from.
 */
#include "chiptables.h"

#include "contentcheck.h"
#include "dboperator.h"
#include "fieldrules.h"
#include "hextext.h"
#include "log.h"

#include <QCoreApplication>

namespace {

// Lends tr() the context SettingsModel, under which the translations of these messages are looked
// up; another class name here would lose them.
struct ChipTablesText
{
    Q_DECLARE_TR_FUNCTIONS(SettingsModel)
};

// The rows of one of the chip's tables, by the table's name.
qint64 rowsIn(const ChipRecords &r, const char *table)
{
    // Wrapped in a QByteArray so that == compares the characters; two const char pointers would
    // compare by address.
    const QByteArray name(table);
    if (name == "groupTable")
        return r.groups.size();
    if (name == "itemsTable")
        return r.items.size();
    if (name == "optionTable")
        return r.options.size();
    if (name == "itemsLinkTable")
        return r.itemLinks.size();
    if (name == "tabLinkTable")
        return r.tabLinks.size();
    if (name == "registerTable")
        return r.registers.size();
    // A table named in kChipTableLimits needs a branch here, otherwise its rows count as 0.
    return name == "registerFieldTable" ? r.fields.size() : 0;
}

bool insideGrid(const ItemInfo &info)
{
    return info.row >= 0 && info.row <= ChipTables::kMaxGridCell && info.column >= 0
        && info.column <= ChipTables::kMaxGridCell;
}

} // namespace

bool ChipTables::read(DbOperator &db, const ChipInfo &chip, ChipRecords &out, QString *error)
{
    out = ChipRecords();
    out.chip = chip;
    // Every table filters by cid; cid 0 would read every chip's rows.
    if (chip.cid == 0) {
        if (error)
            *error = ChipTablesText::tr("the chip %1 is not in the catalogue").arg(chip.name);
        return false;
    }
    // The size first: a damaged or hostile database could hold millions of
    // rows for one chip, and reading them is what would take the time.
    QStringList tooLarge;
    // A false result means the check itself could not run; a chip that is too big comes back as
    // true with its faults in tooLarge.
    if (!checkChipSize(db, chip, tooLarge)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (!tooLarge.isEmpty()) {
        if (error)
            *error = tooLarge.join(QLatin1Char('\n'));
        return false;
    }
    // The first query that fails ends the chain, so out can hold some tables and lack others; it
    // is complete only when read() returns true. Options are read for all chips (-1), since items
    // refer to them by oid.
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

bool ChipTables::take(const ChipRecords &taken, QString *error)
{
    QStringList faults;
    for (const ChipTableLimit &limit : kChipTableLimits)
        faults << chipTableFault(taken.chip.name, limit.table, rowsIn(taken, limit.table));
    // Tables within their limit leave empty texts, which must go before the join or they would
    // count as a fault.
    faults.removeAll(QString());
    const QString tooLarge = faults.join(QLatin1Char('\n'));
    if (!tooLarge.isEmpty()) {
        if (error)
            *error = tooLarge;
        // A refused set also drops the previous chip's rows, so the lookups answer with nothing
        // instead of with another chip's data.
        clear(taken.chip);
        return false;
    }
    records = taken;
    // The verdicts are kept by oid and hold only for the rows they were made on; kept longer, they
    // would pass a new pattern under an old oid unchecked.
    refusedPatterns.clear();
    safePatterns.clear();
    // Appending keeps the table order within each oid, which listOptions() shows and
    // validatorPattern() needs for its first row.
    optionsById.clear();
    for (const OptionInfo &o : qAsConst(records.options))
        optionsById[o.oid].append(o);
    linksFrom.clear();
    for (const ItemsLinkInfo &l : qAsConst(records.itemLinks))
        linksFrom[l.activeEid].append(l);
    linksOf.clear();
    for (const TabLinkInfo &l : qAsConst(records.tabLinks))
        linksOf[l.eid].append(l);
    placeItems();
    if (error)
        error->clear();
    return true;
}

void ChipTables::clear(const ChipInfo &chip)
{
    records = ChipRecords();
    records.chip = chip;
    placed.clear();
    placedByGroup.clear();
    tabPages.clear();
    panelPresent = false;
    optionsById.clear();
    linksFrom.clear();
    linksOf.clear();
    refusedPatterns.clear();
    safePatterns.clear();
}

// Rebuilds the layout from records, so take() calls it only after adopting the new rows. Items
// whose group is missing or not placed on the page stay in records.items but get no place.
void ChipTables::placeItems()
{
    placed.clear();
    placedByGroup.clear();
    tabPages.clear();
    panelPresent = false;
    QHash<int, QVector<ItemInfo>> byGroup;
    for (const ItemInfo &info : qAsConst(records.items))
        byGroup[info.gid].append(info);

    // The page builds the groups in table order, each group's items in
    // table order; only placed groups get controls.
    for (const GroupInfo &group : qAsConst(records.groups)) {
        if (group.page != kGridPlacement && group.page != kCompactPlacement && group.page != kTabPlacement)
            continue;
        // A copy: the corrected positions go into the placed lists, while records.items keeps the
        // positions of the database.
        QVector<ItemInfo> rows = byGroup.value(group.gid);
        // Strays go below the last valid row. With items at rows 0, 3 and -1, lastRow is 3 and the
        // stray moves to row 4, column 0; a second one moves to row 5. In a group of strays alone,
        // -1 makes the first land on row 0.
        int lastRow = -1;
        for (const ItemInfo &info : qAsConst(rows))
            if (insideGrid(info))
                lastRow = qMax(lastRow, info.row);
        for (ItemInfo &info : rows) {
            if (insideGrid(info))
                continue;
            logText(QStringLiteral("[error] SettingsModel::load() %1 item %2 (%3) sits at row %4, column %5, "
                                   "outside the page's grid of 0..%6; it goes to the end of its group\n")
                        .arg(records.chip.name, hexNumber(info.eid, 4), info.name)
                        .arg(info.row)
                        .arg(info.column)
                        .arg(kMaxGridCell));
            // The cap keeps the row inside the grid, so once the last row is reached, further
            // strays share its first cell.
            info.row = qMin(++lastRow, kMaxGridCell);
            info.column = 0;
        }
        placedByGroup[group.gid] = rows;
        placed += rows;
        if (group.page == kTabPlacement)
            tabPages.append({ group.gid, group.tabName });
        else if (group.page == kCompactPlacement)
            panelPresent = true;
    }
}

GroupInfo ChipTables::group(int gid) const
{
    for (const GroupInfo &g : records.groups)
        if (g.gid == gid)
            return g;
    return GroupInfo();
}

// Knows only groups placed as tab pages; another gid gives an empty text even if its group row has
// a tab name.
QString ChipTables::tabName(int gid) const
{
    for (const TabPage &tab : tabPages)
        if (tab.gid == gid)
            return tab.name;
    return QString();
}

QString ChipTables::registerName(int address) const
{
    for (const RegisterInfo &r : records.registers)
        if (r.rid == address)
            return r.name;
    return QString();
}

ChipFieldData ChipTables::fieldData() const
{
    ChipFieldData fields;
    fields.rows = records.fields;
    // Without field rows createChipLogic() never builds the field rules, so the other tables are
    // not copied. Options go over as counts per list: three rows under one oid give 3.
    if (!fields.rows.isEmpty()) {
        fields.registers = records.registers;
        fields.items = records.items;
        for (const OptionInfo &option : records.options)
            ++fields.optionCounts[option.oid];
    }
    return fields;
}

QStringList ChipTables::listOptions(int oid) const
{
    QStringList texts;
    // A negative id reads every row of the table; the list keeps the rows
    // that are list entries.
    const QVector<OptionInfo> rows = oid < 0 ? records.options : optionsById.value(oid);
    // The filter also applies to a single oid, so asking for one that is no list gives an empty
    // result.
    for (const OptionInfo &o : rows)
        if (isListOid(o.oid))
            texts << o.text;
    return texts;
}

// An empty result means that no pattern applies: the oid is no pattern id, it has no rows, or its
// pattern was refused. Only the first row of the list counts.
QString ChipTables::validatorPattern(int oid) const
{
    if (!isPatternOid(oid))
        return QString();
    const auto rows = optionsById.constFind(oid);
    if (rows == optionsById.cend() || rows->isEmpty())
        return QString();
    const QString &pattern = rows->first().pattern;
    // Checked once per list: every setting of the list asks again.
    if (safePatterns.contains(oid))
        return pattern;
    QString why;
    if (!isSafePattern(pattern, &why)) {
        // A refused pattern is checked again on each request, but logged once per list until
        // take() or clear() resets the set.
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
    return pattern;
}

// Collects the settings whose change can set off an item link or a tab link; as a set, a setting
// with several links appears once.
QSet<int> ChipTables::drivingItems() const
{
    QSet<int> eids;
    for (const ItemsLinkInfo &link : records.itemLinks)
        eids.insert(link.activeEid);
    for (const TabLinkInfo &link : records.tabLinks)
        eids.insert(link.eid);
    return eids;
}
