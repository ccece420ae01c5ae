#pragma once

#include "fieldrules.h"
#include "records.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class DbOperator;
class SettingsModel;

// A register map (read from a board, or from an exported header or .sbin
// image) turned back into a chip's settings, on the settings model: the page
// the window would show for it, and the registers it cannot show.

// A register of the map that the settings do not give.
struct UnrepresentedRegister
{
    int address = 0;
    int value = 0; // as the map has it
    QString name; // the chip's name of the register; empty when it has none
    QString reason;
};

// A register of the chip that the map does not hold: a header that lists
// only some registers, a board that did not answer for some. The import goes
// on without it; the page gives it what its settings convert to.
struct AbsentRegister
{
    int address = 0;
    QString name; // the chip's name of the register; empty when it has none
    int value = -1; // what the imported page gives it; -1 when no setting does
};

struct MapImport
{
    // The chip's page with the imported settings, taken as its unmodified
    // state; null when the page could not be built (error says why).
    std::unique_ptr<SettingsModel> model;
    // Ascending address, one entry per register.
    QVector<UnrepresentedRegister> unrepresented;
    // The chip's registers (its register table) the map does not hold,
    // ascending address. None for a .sbin image, which holds every one.
    QVector<AbsentRegister> absent;
    // Settings whose value the page would not accept after the import, one
    // line each (not expected; a sign of a damaged chip database).
    QStringList problems;
    QString error;

    QVector<int> unrepresentedAddresses() const;
};

// Builds a fresh page of the chip (the reverse conversions are meant for a
// page in its catalogue defaults, never for one the user has edited) and sets
// the settings that give the map, in the order the chip's page needs them:
//  - KQ3530A and KQ3510A: their hand-written reverse rules
//    (registerimport.h), applied one by one through setText;
//  - chips whose register fields the database describes: each setting's
//    fields decoded from the map (decodeFieldText), the settings that drive
//    others (tab selectors, link sources) first;
//  - chips with neither: nothing; every register is reported.
// The settings that write no register (the crystal 0x101, the supply voltage
// 0x104 and the sync word's bit order 0x2402 of the KQ3530A; on other chips
// every setting without register fields) keep the values of `current` when it
// is a page of the same chip, else the catalogue's defaults.
//
// Then the page converts once more, and every register of the map that it
// does not give is reported with the reason, also those the reverse rules
// took for given. Registers missing from the map are not compared; for
// decoding they count as the chip's reset value, and they are listed as
// absent with the value the page gives them. showItemId is that of `current`
// when it is given.
[[nodiscard]] MapImport importRegisterMap(DbOperator &db, const ChipInfo &chip,
    const QMap<int, int> &registers, const SettingsModel *current = nullptr, bool showItemId = false);

// The pure pieces of the field decoding.

// The number an item's field rows hold in a register map (registers missing
// from it read as 0).
[[nodiscard]] qint64 fieldNumberOf(const QVector<RegisterFieldInfo> &rows, const QMap<int, int> &registers);

// The text of an item whose field rows encode it to `number`: `current` when
// it does, else an option index whose field value matches (lists of
// optionCount entries), else the roundest decimal or the smallest hexadecimal
// number whose encoding gives exactly that number, by the forward encoding
// itself. accept() is asked before a text is taken (the page's pattern and
// bounds); nullopt when no text it accepts gives the number.
[[nodiscard]] std::optional<QString> decodeFieldText(const QVector<RegisterFieldInfo> &rows, qint64 number,
    const QString &current, int optionCount, const std::function<bool(const QString &)> &accept);
