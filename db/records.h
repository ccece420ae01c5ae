#pragma once

#include <QMap>
#include <QString>

// Plain value records, one per table of the chip database. Fields follow the
// tables' columns in order; a default record holds 0 and empty texts.

struct ChipInfo
{
    int cid = 0;
    int type = 0; // 1 TRx, 2 Tx, 3 Rx
    QString name;
    QString function;
    QString band;
    QString modulation;
    QString dataRate;
    QString package;
    int buttonMask = 0;
    QString remark;
    QMap<QString, QString> documents; // title -> file name under document/
};

struct GroupInfo
{
    int cid = 0;
    int gid = 0;
    int page = 0; // 1 grid box, 2 box with the model panel, 3 tab page
    QString title;
    QString tabName;
    QString remark;
};

// How groupTable places a group on the page (its `page` column); any other
// value is not shown.
inline constexpr int kGridPlacement = 1; // a box of items in a grid
inline constexpr int kCompactPlacement = 2; // a box with the chip's panel below it
inline constexpr int kTabPlacement = 3; // a tab page

// What an option id (oid of itemsTable and itemsLinkTable) names: 0 a plain
// text field, 1..kLastListOid a drop-down list (the rows of optionTable with
// that oid), anything above a text field checked by the validator pattern of
// that oid's first row. Negative ids name neither.
inline constexpr int kLastListOid = 0xEFFF;
inline constexpr bool isListOid(int oid)
{
    return oid >= 1 && oid <= kLastListOid;
}
inline constexpr bool isPatternOid(int oid)
{
    return oid > kLastListOid;
}

struct ItemInfo
{
    int cid = 0;
    int gid = 0;
    int eid = 0;
    int oid = 0; // a list, a pattern or 0: isListOid, isPatternOid
    int row = 0;
    int column = 0;
    int enabled = 0;
    QString name;
    QString min;
    QString max;
    QString defValue;
    QString unit;
    QString remark;
};

struct OptionInfo
{
    int oid = 0;
    int id = 0;
    QString text;
    QString pattern;
};

struct TabLinkInfo
{
    int cid = 0;
    int id = 0;
    int eid = 0;
    int index = 0;
    int gid = 0;
    QString remark;
};

struct ItemsLinkInfo
{
    int cid = 0;
    int id = 0;
    int activeEid = 0;
    int activeIndex = 0;
    int eid = 0;
    int oid = 0;
    int enabled = 0;
    QString name;
    QString min;
    QString max;
    QString defValue;
    QString unit;
    QString remark;
};

// The highest register address a chip may use. The board names a register by
// the item code 0x1000 + address, and item codes are 16 bits; the link checks
// at compile time that it addresses exactly this range.
inline constexpr int kMaxChipRegisterAddress = 0xFFFF - 0x1000;
inline constexpr bool isChipRegisterAddress(int rid)
{
    return rid >= 0 && rid <= kMaxChipRegisterAddress;
}

struct RegisterInfo
{
    int cid = 0;
    int id = 0;
    int rid = 0;
    int value = 0;
    QString name;
};

// One piece of a register field (registerFieldTable): which bits of which
// register an item's encoded value goes to, and how the value encodes.
struct RegisterFieldInfo
{
    int cid = 0;
    int id = 0;
    int eid = 0;
    int rid = 0; // register address
    int lsb = 0; // lowest bit of the piece in the register
    int width = 0; // bits of the piece
    int valueLsb = 0; // lowest bit of the encoded value the piece carries
    int encoding = 0; // 0 option map, 1 decimal number, 2 hexadecimal number
    QString options; // option index -> field value, "0,3,5,7"; empty: the index itself
    double scale = 0; // numbers: value * scale + offset, then rounded
    double offset = 0;
    int rounding = 0; // 0 nearest (halves away from zero), 1 down, 2 up, 3 toward zero
    QString remark;
};
