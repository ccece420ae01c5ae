#pragma once

#include "registerdata.h"
#include "registertable.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

class ChipsWidget;

// A setting that writes bits of a register in the page's conversion.
struct RegisterDriver
{
    int eid = 0;
    QString name; // the setting's name
    quint32 bits = 0; // the register bits it wrote

    bool operator==(const RegisterDriver &o) const
    {
        return eid == o.eid && name == o.name && bits == o.bits;
    }
};

// The registers a chip page converts to, with the settings behind each one.
struct PageRegisters
{
    bool valid = false; // a page was there to ask
    QMap<int, int> values; // address -> value (the board takes the low byte)
    QMap<int, QVector<RegisterDriver>> drivers; // address -> settings, ascending eid
};

// The page's registers from a conversion and the bits each setting wrote in
// it (eid -> address -> bits); nameOf names a setting by its eid.
PageRegisters pageRegisters(const RegisterData &data, const QMap<int, QMap<int, quint32>> &writes,
    const std::function<QString(int eid)> &nameOf);
// The same for the page a chip container shows now (converts it); invalid
// when there is no container.
PageRegisters pageRegistersOf(ChipsWidget *chips);

// The fields of one register as the settings behind it write them.
QVector<RegisterField> driverFields(const QVector<RegisterDriver> &drivers);
// "Frequency [3], Modulation [1]": the settings and the bits they write.
QString driversText(const QVector<RegisterDriver> &drivers);

// A register the board and the page disagree on.
struct RegisterDifference
{
    int address = 0;
    int board = -1; // the board's value; -1 when it was not read
    int page = 0; // the page's value, low byte
    QVector<RegisterDriver> drivers;

    bool operator==(const RegisterDifference &o) const
    {
        return address == o.address && board == o.board && page == o.page && drivers == o.drivers;
    }
};

// Every register of the page whose low byte the board does not hold
// (registers the board did not answer included), ascending by address.
QVector<RegisterDifference> compareRegisters(const QMap<int, int> &board, const PageRegisters &page);
