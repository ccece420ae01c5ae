#include "registerdata.h"

namespace {
// 0-based position of the "= ": the "=" lands in column 60.
constexpr int kEqualsColumn = 59;
} // namespace

QString descriptionLine(const QString &label, const QString &value, const QString &unit)
{
    QString line = QStringLiteral(" * ") + label;
    if (line.size() < kEqualsColumn)
        line = line.leftJustified(kEqualsColumn, QLatin1Char(' '));
    line.insert(kEqualsColumn, QStringLiteral("= "));
    return line + value + unit + QLatin1Char('\n');
}
