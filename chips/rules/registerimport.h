#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// The reverse of a page's conversion: from a register map (read from the
// board, or from an exported header or .sbin file) to the settings that make
// the page convert into exactly that map again. Pure functions on values, so
// the page, a settings model or a command-line program can call them.
//
// The settings are meant for a page in its catalogue defaults, as it stands
// right after it has been built: applied there, one after the other, through
// each item's setText(), they leave the page converting into the given
// registers. Their order is part of the result (see the chip's function).
//
// Every text is one the page accepts: an option index, as decimal text, within
// the item's list, or a field text its validator takes in full and within the
// bounds its label states. Where several values give the same registers (the
// rounding of the frequency synthesis, the rate word, the divider search), the
// one with the fewest decimals is chosen; where none does, no value is given
// and the registers are reported instead.
//
// Registers the settings cannot give are reported, never dropped: an address
// outside the chip's register image, a value that is not a byte, bits that no
// item writes, a field no allowed value produces. Registers missing from the
// map are not compared; for solving they count as the chip's reset value. An
// empty map gives no settings and no report.

// One step: give item eid this text through its setText().
struct ImportSetting
{
    int eid = 0;
    QString text;

    bool operator==(const ImportSetting &o) const { return eid == o.eid && text == o.text; }
};

// A register of the map the page cannot represent.
struct RejectedRegister
{
    int address = 0;
    QString reason;
};

struct RegisterImport
{
    QVector<ImportSetting> settings; // in the order to apply
    QVector<RejectedRegister> rejected; // ascending address

    QVector<int> rejectedAddresses() const
    {
        QVector<int> out;
        for (const RejectedRegister &r : rejected)
            out.append(r.address);
        return out;
    }
};

// KQ3530A (the page of cid 10).
//
// unmapped holds the values, as value() gives them, of the items that write no
// register of their own and so cannot be read back: item 0x101 the crystal
// (field text; the frequency, rate, deviation and baud arithmetic divide by
// it), item 0x104 the supply voltage and item 0x2402 the sync word bit order
// (option indexes). They are passed through to the settings. Without a valid
// crystal every register that depends on it is reported; without a bit order,
// Normal (index 0) is taken.
//
// Order of the settings, and why:
//  1. 0x101, 0x104, 0x2402: nothing reacts to them; the arithmetic of what
//     follows reads them.
//  2. 0x102 modulation: it decides the default image, which demodulator tab is
//     shown and the data rate's validator, so it precedes all of these.
//  3. A detour through wake-on-radio when the Rx window (0x2208) or the long
//     Rx window (0x220A) must end up in a state the page reaches only that way:
//     0x2204 to 1 (and 0x2201 to a non-zero condition) while 0x2200 is on, then
//     0x2200 off, which freezes both windows.
//  4. 0x1000 data mode: it decides which tabs are shown and replays the
//     interlocks of their items. When the packet timeout (0x2209) must stay
//     enabled with wake-on-radio off, data mode goes to direct and back to
//     packet after 0x2200 is off: only that enables it.
//  5. 0x2201 wake-up condition, 0x2200 wake-on-radio, then 0x2204 extension:
//     they enable and disable 0x2204, 0x2208, 0x2209 and 0x220A, so they come
//     before the periods.
//  6. Every other item in ascending eid, except that the UART routing 0x2504
//     is set before 0x2502 switches the UART on (which hands "Uart Tx" to the
//     routed pin and locks it), and again afterwards when the routing differs
//     from the locked pin; the pins 0x2801..0x2803 come last, after the lock.
//     A pin locked in direct mode (the lock outlives packet mode) takes the
//     same two steps although their tab is not shown.
// An item may therefore appear more than once; the last entry is its value.
// Other items on tabs that are not shown, and items left disabled, are not
// set: their values give no register.
[[nodiscard]] RegisterImport importKq3530aRegisters(
    const QMap<int, int> &registers, const QMap<int, QString> &unmapped);

// KQ3510A (the page of cid 11). unmapped: item 0x101, the crystal. Order: the
// crystal, then the items in ascending eid; the page has no interlocks.
[[nodiscard]] RegisterImport importKq3510aRegisters(
    const QMap<int, int> &registers, const QMap<int, QString> &unmapped);
