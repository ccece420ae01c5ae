#pragma once

#include "registerdata.h"

#include <QMap>
#include <QString>

// The register data a page's settings are being converted into, with the
// operations the rules use: read-modify-write of registers and description
// lines. While a setting converts, the conversion notes which register bits
// it touched, so a setting can name the registers it writes.
class Conversion
{
public:
    void clear();
    void appendDescription(const QString &label, const QString &value, const QString &unit);
    // Low eight bits of the stored value; 0 for an address never set.
    quint8 regValue(int address) const;
    void setRegValue(int address, int value);
    // Marks bits of a register as written by the setting now converting
    // (setRegValue marks all eight).
    void noteWrite(int address, quint32 bits);

    const RegisterData &data() const { return result; }
    RegisterData &data() { return result; }

    // Which settings wrote which register bits in the last conversion:
    // eid -> address -> bit mask.
    void beginItem(int eid) { current = eid; }
    void endItem() { current = 0; }
    const QMap<int, QMap<int, quint32>> &writes() const { return touched; }

private:
    RegisterData result;
    QMap<int, QMap<int, quint32>> touched;
    int current = 0;
};
