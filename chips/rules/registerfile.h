#pragma once

#include <QMap>
#include <QPair>
#include <QVector>

// The register image a rule works on. Reads give the low eight bits, as the
// chip holds them; writes store what the rule computed and are kept in the
// order they were made, so a page can replay them onto its own register map
// and a test can check both the result and the sequence.
class RegisterFile
{
public:
    RegisterFile() = default;
    explicit RegisterFile(const QMap<int, int> &image)
        : regs(image)
    {
    }

    // Low eight bits of the stored value; 0 for an address never written.
    quint8 value(int address) const { return static_cast<quint8>(regs.value(address) & 0xFF); }
    // Stores the value as given (one rule stores more than a byte).
    void set(int address, int value);
    // Read-modify-write of one field: (value AND keep) OR bits, low 8 bits.
    void update(int address, quint32 keep, quint32 bits);

    const QMap<int, int> &image() const { return regs; }
    const QVector<QPair<int, int>> &writes() const { return log; }
    // The bits each written register had its field in: all eight for set(),
    // those outside the kept mask and those set for update().
    const QMap<int, quint32> &writtenBits() const { return fields; }

private:
    void store(int address, int value, quint32 field);

    QMap<int, int> regs;
    QVector<QPair<int, int>> log;
    QMap<int, quint32> fields;
};
