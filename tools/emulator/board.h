#pragma once

#include "vlcp.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

// The evaluation board's side of VLCP: a register file of 8-bit registers
// addressed by item code - 0x1000, and the identification item.
//
// Answer items echo the request item codes. Status 0 means done; 1 means the
// board refused the item (an unknown code, a register chosen to fail, a write
// without data).
class Board
{
public:
    Board();

    void setRegister(int address, int value);
    int registerValue(int address) const;
    void setIdentification(int value) { identification = value; }
    void addFailingRegister(int address) { failing.insert(address); }
    // Reads of this register answer value, whatever was written: a register
    // that does not keep what it is given.
    void setReadBack(int address, int value) { readBack.insert(address & 0xFFFF, value & 0xFF); }
    // The answer item for this register carries another code: the request's
    // code + 0x8000.
    void addWrongCodeRegister(int address) { wrongCode.insert(address); }

    // Carries out a request and builds its answer. `writes` receives one
    // "WRITE 0xAAAA 0xVV" line per register written.
    VlcpFrame answer(const VlcpFrame &request, QStringList &writes);

private:
    QVector<int> registers;
    QSet<int> failing;
    QSet<int> wrongCode;
    QHash<int, int> readBack;
    int identification = 5;
};
