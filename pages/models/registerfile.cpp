/*
 * Each write goes both into the register values and onto an ordered log.
 */
#include "registerfile.h"

void RegisterFile::set(int address, int value)
{
    regs.insert(address, value);
    log.append(qMakePair(address, value));
}

// A stored 0xA5 with keep 0xF0 and bits 0x03 becomes 0xA3.
void RegisterFile::update(int address, quint32 keep, quint32 bits)
{
    set(address, static_cast<int>(((value(address) & keep) | bits) & 0xFFu));
}
