#include "registerfile.h"

void RegisterFile::set(int address, int value)
{
    store(address, value, 0xFF);
}

void RegisterFile::update(int address, quint32 keep, quint32 bits)
{
    // Rules also set single bits while keeping the whole register
    // (keep 0xFF, bits 0x08): those bits are written as much as the cleared ones.
    store(address, static_cast<int>(((value(address) & keep) | bits) & 0xFFu), (~keep | bits) & 0xFFu);
}

void RegisterFile::store(int address, int value, quint32 field)
{
    regs.insert(address, value);
    log.append(qMakePair(address, value));
    fields[address] |= field;
}
