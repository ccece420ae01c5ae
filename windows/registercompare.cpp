/*
 * Turns a page's conversion into register values with the settings behind their bits, and sets
 * these against what the board returned. pageRegistersOf runs the conversion and hands its results
 * to pageRegisters; compareRegisters then joins them with the board's values, while driverFields
 * and driversText describe the settings for display.
 */
#include "registercompare.h"

#include "chiplogic.h"
#include "chipswidget.h"
#include "conversion.h"
#include "settingsmodel.h"

#include <QStringList>

#include <algorithm>

PageRegisters pageRegisters(const RegisterData &data, const QMap<int, QMap<int, quint32>> &writes,
    const std::function<QString(int eid)> &nameOf)
{
    PageRegisters page;
    page.valid = true;
    page.values = data.registers;
    for (auto setting = writes.cbegin(); setting != writes.cend(); ++setting) {
        for (auto reg = setting.value().cbegin(); reg != setting.value().cend(); ++reg) {
            // The board takes the low byte, so a setting that wrote only higher bits, say 0x100,
            // drives nothing here and is left out.
            const quint32 bits = reg.value() & 0xFF;
            if (bits != 0)
                page.drivers[reg.key()].append(
                    { setting.key(), nameOf ? nameOf(setting.key()) : QString(), bits });
        }
    }
    return page;
}

PageRegisters pageRegistersOf(ChipsWidget *chips)
{
    if (!chips)
        return {};
    SettingsModel *settings = chips->model();
    // A chip without register rules converts to nothing, and says so in the
    // log for every setting.
    if (!settings->logic()->hasRules()) {
        // Valid but empty: a page was there, it just has no registers to give.
        PageRegisters none;
        none.valid = true;
        return none;
    }
    // Converts before writes() is asked, so that values and drivers describe the same conversion.
    const RegisterData data = chips->collectRegData();
    return pageRegisters(data, settings->conversion().writes(), [settings](int eid) {
        const SettingItem *item = settings->item(eid);
        return item ? item->info.name : QString();
    });
}

QVector<RegisterField> driverFields(const QVector<RegisterDriver> &drivers)
{
    QVector<RegisterField> fields;
    for (const RegisterDriver &driver : drivers)
        fields += fieldsOfMask(driver.name, driver.bits);
    return fields;
}

QString driversText(const QVector<RegisterDriver> &drivers)
{
    QStringList texts;
    for (const RegisterDriver &driver : drivers) {
        QStringList runs;
        for (const RegisterField &field : fieldsOfMask(QString(), driver.bits)) {
            // A field with lsb 4 and width 3 ends at bit 6 and reads "6:4"; a single bit reads as
            // just its number.
            const int msb = field.lsb + field.width - 1;
            runs << (field.width == 1 ? QString::number(field.lsb)
                                      : QStringLiteral("%1:%2").arg(msb).arg(field.lsb));
        }
        std::reverse(runs.begin(), runs.end()); // highest bits first, as registers are drawn
        texts << QStringLiteral("%1 [%2]").arg(driver.name, runs.join(QLatin1String(", ")));
    }
    return texts.join(QLatin1String("; "));
}

QVector<RegisterDifference> compareRegisters(const QMap<int, int> &board, const PageRegisters &page)
{
    QVector<RegisterDifference> differences;
    for (auto it = page.values.cbegin(); it != page.values.cend(); ++it) {
        const int pageValue = it.value() & 0xFF;
        // -1 lies outside 0 to 255, so a register the board did not return never equals the page's
        // value and counts as a difference.
        const int boardValue = board.contains(it.key()) ? (board.value(it.key()) & 0xFF) : -1;
        if (boardValue == pageValue)
            continue;
        differences.append({ it.key(), boardValue, pageValue, page.drivers.value(it.key()) });
    }
    return differences;
}
