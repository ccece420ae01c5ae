#pragma once

#include "vlcp.h"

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

    // Carries out a request and builds its answer. `writes` receives one
    // "WRITE 0xAAAA 0xVV" line per register written.
    VlcpFrame answer(const VlcpFrame &request, QStringList &writes);

private:
    QVector<int> registers;
    QSet<int> failing;
    int identification = 5;
};
