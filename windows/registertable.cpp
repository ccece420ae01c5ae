#include "registertable.h"

namespace {
constexpr int kCellWidth = 105;
constexpr int kNamesPerLine = 5;
} // namespace

QString registerCellText(int address, int value, bool wideNames)
{
    return QString::asprintf(
        wideNames ? "Reg%04X = 0x%02X" : "Reg%02X = 0x%02X", unsigned(address), unsigned(value & 0xFF));
}

int registerAddressOf(const QString &text)
{
    QString hex = text;
    const int reg = text.indexOf(QLatin1String("Reg"));
    if (reg >= 0) {
        const int equals = text.indexOf(QLatin1Char('='), reg);
        hex = text.mid(reg + 3, equals < 0 ? -1 : equals - reg - 3);
    }
    bool ok = false;
    const int address = hex.trimmed().toInt(&ok, 16);
    return ok ? address : -1;
}

int parseHexValue(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? int(value & 0xFF) : 0;
}

int gridColumns(int gridWidth, int registerCount)
{
    int columns = gridWidth / kCellWidth;
    if (columns == 0)
        columns = 1;
    if (registerCount < columns)
        columns = registerCount;
    return columns;
}

QString failedRegistersText(const QList<int> &addresses)
{
    QString text;
    for (int i = 0; i < addresses.size(); ++i) {
        text += QString::asprintf("Reg%02x, ", unsigned(addresses.at(i)));
        if ((i + 1) % kNamesPerLine == 0)
            text += QLatin1Char('\n');
    }
    return text;
}
