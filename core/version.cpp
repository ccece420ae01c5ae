/*
 * Compares dotted version texts part by part as numbers and checks their strict form. Comparison
 * is lenient: it accepts any text, and a part that is not all digits counts as 0, so callers that
 * need a proper version must ask isWellFormedVersion() as well.
 */
#include "version.h"

#include <QRegularExpression>

namespace {

QStringList versionParts(const QString &text)
{
    QString body = text.trimmed();
    if (body.startsWith(QLatin1Char('V')) || body.startsWith(QLatin1Char('v')))
        body.remove(0, 1);
    return body.split(QLatin1Char('.'));
}

// A part as a canonical digit string ("007" -> "7", "x" -> "0"), so parts of
// any length compare without overflow.
QString canonicalNumber(const QString &part)
{
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("0");
    }
    int first = 0;
    // Stops before the last digit, so "000" becomes "0" and not an empty text.
    while (first < part.size() - 1 && part.at(first) == QLatin1Char('0'))
        ++first;
    return part.isEmpty() ? QStringLiteral("0") : part.mid(first);
}

int compareNumbers(const QString &a, const QString &b)
{
    // Without leading zeros the longer number is the larger: "10" beats "9", which plain text
    // order would reverse.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = versionParts(a);
    const QStringList right = versionParts(b);
    const int count = qMax(left.size(), right.size());
    for (int i = 0; i < count; ++i) {
        // A part one side lacks counts as 0, so V1.2 equals V1.2.0.
        const QString l = canonicalNumber(i < left.size() ? left.at(i) : QString());
        const QString r = canonicalNumber(i < right.size() ? right.at(i) : QString());
        const int c = compareNumbers(l, r);
        if (c != 0)
            return c;
    }
    return 0;
}

bool isWellFormedVersion(const QString &version)
{
    static const QRegularExpression pattern(QStringLiteral("^V[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    return pattern.match(version).hasMatch();
}
