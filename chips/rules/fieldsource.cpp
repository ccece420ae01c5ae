/*
 * Gathers what the database holds about a chip's register fields and checks the field rows of all
 * listed chips, by passing what readChipFields returns for each chip to checkFieldRows and
 * collecting the errors under the chip's name.
 */
#include "fieldsource.h"

#include "dboperator.h"

#include <QSet>

ChipFieldData readChipFields(DbOperator &db, int cid)
{
    ChipFieldData data;
    db.findRegisterFieldTable(data.rows, cid, 0);
    // Without field rows the other tables are not read, so registers, items and optionCounts stay
    // empty too.
    if (data.rows.isEmpty())
        return data;
    db.findRegTable(data.registers, cid, 0);
    db.findItemsTable(data.items, cid, 0, 0);
    QVector<OptionInfo> options;
    db.findOptionTable(options, -1);
    for (const OptionInfo &option : qAsConst(options))
        ++data.optionCounts[option.oid];
    return data;
}

QStringList checkRegisterFields(DbOperator &db)
{
    QStringList errors;
    QVector<RegisterFieldInfo> rows;
    if (!db.findRegisterFieldTable(rows, 0, 0))
        return { QStringLiteral("registerFieldTable cannot be read") };
    QVector<ChipInfo> chips;
    if (!db.findChipsTable(chips, 0, QString()))
        return { QStringLiteral("chipsTable cannot be read") };

    QSet<int> known;
    for (const ChipInfo &chip : qAsConst(chips))
        known.insert(chip.cid);
    // The loop over the chips below does not reach a row whose chip is not listed, so such rows
    // are reported here.
    for (const RegisterFieldInfo &row : qAsConst(rows)) {
        if (!known.contains(row.cid))
            errors.append(QStringLiteral("registerFieldTable row %1: chip %2 is not in chipsTable")
                              .arg(row.id)
                              .arg(row.cid));
    }
    for (const ChipInfo &chip : qAsConst(chips)) {
        const ChipFieldData data = readChipFields(db, chip.cid);
        if (data.rows.isEmpty())
            continue;
        for (const QString &error : checkFieldRows(data).errors)
            errors.append(chip.name + QStringLiteral(": registerFieldTable ") + error);
    }
    return errors;
}
