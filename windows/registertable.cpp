/*
 * Converts between register numbers and the texts of the register grid, and works out its column
 * count, bit fields and tint. These are plain functions that share no state. registerAddressOf
 * reads back what registerCellText writes, so the cell format has to change in both together.
 * fieldsOfMask splits a mask into the fields that registerFieldText prints and fieldOfBit
 * searches.
 */
#include "registertable.h"

#include "hextext.h"

#include <QPalette>

#include <cmath>

namespace {
constexpr int kCellWidth = 105;
constexpr int kNamesPerLine = 5;
constexpr int kRegisterBits = 8;

QColor mix(const QColor &base, const QColor &accent, double share)
{
    // A share of 0 gives the base and 1 the accent: 255 and 55 mixed with 0.45 give 165.
    auto blend = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(blend(base.red(), accent.red()), blend(base.green(), accent.green()),
        blend(base.blue(), accent.blue()));
}
} // namespace

QString registerCellText(int address, int value, bool wideNames)
{
    return QStringLiteral("Reg%1 = %2")
        .arg(hexDigits(unsigned(address), wideNames ? 4 : 2), hexNumber(value & 0xFF, 2));
}

int registerAddressOf(const QString &text)
{
    QString hex = text;
    const int reg = text.indexOf(QLatin1String("Reg"));
    if (reg >= 0) {
        const int equals = text.indexOf(QLatin1Char('='), reg);
        // In "Reg1A = 0x3F" the equals sign is at 6, so three characters, "1A ", are taken and
        // trimmed below. Without an equals sign, -1 takes the rest of the text.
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
    // Larger numbers keep their low byte: "1FF" gives 0xFF. Text beyond 32 bits fails to parse and
    // gives 0.
    return ok ? int(value & 0xFF) : 0;
}

int gridColumns(int gridWidth, int registerCount)
{
    int columns = gridWidth / kCellWidth;
    if (columns == 0)
        columns = 1;
    // This cap comes after the minimum of one, so a count of 0 gives 0 columns.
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

QVector<RegisterField> fieldsOfMask(const QString &name, quint32 mask)
{
    QVector<RegisterField> fields;
    int bit = 0;
    // Mask 0xB3 gives three fields, as lsb and width: 0 and 2, 4 and 2, 7 and 1. Bits above 7 are
    // ignored.
    while (bit < kRegisterBits) {
        if (!(mask & (1u << bit))) {
            ++bit;
            continue;
        }
        const int lsb = bit;
        while (bit < kRegisterBits && (mask & (1u << bit)))
            ++bit;
        fields.append({ name, lsb, bit - lsb });
    }
    return fields;
}

QString registerFieldText(const RegisterField &field)
{
    const int msb = field.lsb + field.width - 1;
    const QString bits = field.width == 1 ? QStringLiteral("[%1]").arg(field.lsb)
                                          : QStringLiteral("[%1:%2]").arg(msb).arg(field.lsb);
    return bits + QLatin1Char(' ') + field.name;
}

const RegisterField *fieldOfBit(const QVector<RegisterField> &fields, int bit)
{
    // The result points into the caller's vector and is valid only while that stays unchanged.
    // Where fields overlap, the first in the list wins.
    for (const RegisterField &field : fields) {
        if (bit >= field.lsb && bit < field.lsb + field.width)
            return &field;
    }
    return nullptr;
}

QColor changedCellColour(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor accent = palette.color(QPalette::Highlight);
    // From a strong tint down to a faint one: the first that keeps the text
    // readable. A palette whose text barely reads on its own base gets the
    // faintest tint, which changes the least.
    constexpr double kStrongest = 0.45;
    constexpr double kFaintest = 0.15;
    constexpr double kStep = 0.05;
    for (double share = kStrongest; share > kFaintest; share -= kStep) {
        const QColor tint = mix(base, accent, share);
        if (contrastRatio(tint, text) >= kTextContrast)
            return tint;
    }
    return mix(base, accent, kFaintest);
}
