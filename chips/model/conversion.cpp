/*
 * Collects register values and description text for a conversion; writes made between beginItem()
 * and endItem() are also credited to the setting named there.
 */
#include "conversion.h"

void Conversion::clear()
{
    result.description.clear();
    result.registers.clear();
    touched.clear();
    current = 0;
}

void Conversion::appendDescription(const QString &label, const QString &value, const QString &unit)
{
    result.description += descriptionLine(label, value, unit);
}

quint8 Conversion::regValue(int address) const
{
    return static_cast<quint8>(result.registers.value(address, 0) & 0xFF);
}

void Conversion::setRegValue(int address, int value)
{
    result.registers.insert(address, value);
    noteWrite(address, 0xFF);
}

void Conversion::noteWrite(int address, quint32 bits)
{
    // A current of 0 means no setting is converting; repeated writes to an address add up their
    // bits.
    if (current != 0 && bits != 0)
        touched[current][address] |= bits;
}
