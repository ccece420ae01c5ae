/*
 * Judges the value in a setting's control and words what would be accepted instead. Both the check
 * and the wording take the number base from the same classification of the bounds, so a message
 * describes the range that was tested. Lists are checked by their chosen entry, text fields by
 * emptiness, then pattern, then bounds, and the first failure is the one reported.
 */
#include "settingchecks.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The texts keep the settings model's translation context.
struct CheckText
{
    Q_DECLARE_TR_FUNCTIONS(SettingsModel)
};

enum class BoundsKind { None, Decimal, Hex };

bool parsesDecimal(const QString &t)
{
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

bool parsesHex(const QString &t)
{
    bool ok = false;
    t.toULongLong(&ok, 16);
    return ok;
}

// How a setting's bounds read: decimal numbers, or hexadecimal words where
// the field is one (its unit says so, or its pattern takes A-F) or a bound
// is written in hexadecimal digits.
BoundsKind boundsKind(const SettingItem &s)
{
    QStringList bounds;
    if (!s.min.isEmpty())
        bounds << s.min;
    if (!s.max.isEmpty())
        bounds << s.max;
    if (bounds.isEmpty())
        return BoundsKind::None;
    const bool allDecimal = std::all_of(bounds.cbegin(), bounds.cend(), parsesDecimal);
    const bool allHex = std::all_of(bounds.cbegin(), bounds.cend(), parsesHex);
    // Digits such as 10 and 20 read in either base, so the unit or the pattern has to settle it.
    const bool hexField = s.unit.trimmed().compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0
        || s.pattern.contains(QLatin1String("A-F")) || s.pattern.contains(QLatin1String("a-f"));
    // Bounds 10 and FF are hexadecimal even without a hint, because FF is no decimal number.
    // Bounds 0 and 100 are hexadecimal only in a hexadecimal field.
    if (allHex && (hexField || !allDecimal))
        return BoundsKind::Hex;
    if (allDecimal)
        return BoundsKind::Decimal;
    // Bounds that share no base, such as 1.5 and FF, count as none, and the value is then not
    // compared with them.
    return BoundsKind::None;
}

} // namespace

QString SettingChecks::allowed(const SettingItem &s)
{
    if (s.control.listMode)
        return CheckText::tr("one of the options");
    const BoundsKind kind = boundsKind(s);
    const QString hex = kind == BoundsKind::Hex ? CheckText::tr("hexadecimal ") : QString();
    if (kind != BoundsKind::None) {
        if (!s.min.isEmpty() && !s.max.isEmpty())
            return hex + CheckText::tr("%1 to %2").arg(s.min, s.max);
        if (!s.min.isEmpty())
            return hex + CheckText::tr("at least %1").arg(s.min);
        // A kind other than None means at least one bound is present, so with no minimum there
        // must be a maximum.
        return hex + CheckText::tr("at most %1").arg(s.max);
    }
    if (!s.pattern.isEmpty())
        return CheckText::tr("a text the field's pattern accepts");
    return CheckText::tr("any text");
}

QString SettingChecks::problem(const SettingItem &s) const
{
    if (s.control.listMode) {
        if (s.control.index < 0 || s.control.index >= s.control.options.size())
            return CheckText::tr("no option is chosen");
        // An editable list can show a text that differs from its entries while its index is still
        // valid, so the text is checked as well.
        if (s.control.editable && !s.control.options.contains(s.control.editText))
            return CheckText::tr("\"%1\" is not one of the options").arg(s.control.editText);
        return QString();
    }
    const QString &t = s.control.lineText;
    const BoundsKind kind = boundsKind(s);
    // An empty field is fine only when neither usable bounds nor a pattern restrict it.
    if (t.isEmpty() && (kind != BoundsKind::None || !s.pattern.isEmpty()))
        return CheckText::tr("the field is empty");
    if (!s.pattern.isEmpty() && !fullMatch(s.pattern, t))
        return CheckText::tr("\"%1\" is not accepted here").arg(t);
    if (kind == BoundsKind::None)
        return QString();
    bool ok = false;
    double v = 0;
    double lo = 0;
    double hi = 0;
    if (kind == BoundsKind::Decimal) {
        v = t.toDouble(&ok);
        // A missing bound converts to 0 here, so the comparison below must ask whether the bound
        // is empty before using it. With only a maximum of 10, the value -3 passes.
        lo = s.min.toDouble();
        hi = s.max.toDouble();
    } else {
        v = double(t.toULongLong(&ok, 16));
        lo = double(s.min.toULongLong(nullptr, 16));
        hi = double(s.max.toULongLong(nullptr, 16));
    }
    if (!ok)
        return CheckText::tr("\"%1\" is not a number").arg(t);
    if ((!s.min.isEmpty() && v < lo) || (!s.max.isEmpty() && v > hi))
        return CheckText::tr("%1 is outside %2").arg(t, allowed(s));
    return QString();
}

bool SettingChecks::fullMatch(const QString &pattern, const QString &text) const
{
    // Compiled once per pattern: every field of a list shares it, and the
    // marks ask again after every change.
    auto it = matchers.constFind(pattern);
    // The anchors make the pattern cover the whole text: [0-9]+ takes 12 but not 12a. This const
    // method writes to the shared cache, so calls on one object from several threads would need a
    // lock.
    if (it == matchers.cend())
        it = matchers.insert(pattern, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    return it.value().match(text).hasMatch();
}
