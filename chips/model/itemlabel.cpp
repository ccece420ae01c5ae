/*
 * Builds label text from a name, whichever bounds are given, and an optional id.
 */
#include "itemlabel.h"

#include "hextext.h"

QString rangeSuffix(const QString &min, const QString &max)
{
    // Bounds are tested as text, so "0" counts as given: min "0" with an empty max yields "(>0)".
    if (!min.isEmpty() && !max.isEmpty())
        return QStringLiteral("(%1~%2)").arg(min, max);
    if (!min.isEmpty())
        return QStringLiteral("(>%1)").arg(min);
    if (!max.isEmpty())
        return QStringLiteral("(<%1)").arg(max);
    return QString();
}

QString idSuffix(int eid)
{
    return QStringLiteral("(%1)").arg(hexNumber(eid, 4));
}

QString itemLabel(const QString &name, const QString &min, const QString &max, int eid, bool showId)
{
    QString label = name + rangeSuffix(min, max);
    if (showId)
        label += idSuffix(eid);
    return label;
}
