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

struct ItemInfo
{
    int cid = 0;
    int gid = 0;
    int eid = 0;
    int oid = 0; // 0 text, 1..0xEFFF list, above 0xEFFF validated text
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

struct RegisterInfo
{
    int cid = 0;
    int id = 0;
    int rid = 0;
    int value = 0;
    QString name;
};
