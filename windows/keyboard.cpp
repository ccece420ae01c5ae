#include "keyboard.h"

namespace {
// A title bar of the window manager, generously: its height is known only
// once the window is on screen.
constexpr int kTitleBarAllowance = 40;

bool usable(QChar c, const QString &taken)
{
    return c.unicode() < 128 && c.isLetterOrNumber() && !taken.contains(c.toLower());
}

// The position of the mnemonic letter in text, or -1.
int mnemonicPosition(const QString &text, const QString &taken)
{
    for (int i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
        if (wordStart && usable(text.at(i), taken))
            return i;
    }
    for (int i = 0; i < text.size(); ++i) {
        if (usable(text.at(i), taken))
            return i;
    }
    return -1;
}

// The position of an explicit mnemonic ("&S", not "&&" or "& "), or -1.
int explicitMnemonic(const QString &text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1).isLetterOrNumber())
            return i + 1;
        if (text.at(i + 1) == QLatin1Char('&'))
            ++i;
    }
    return -1;
}
} // namespace

QString withMnemonic(const QString &shown, const QString &source, QString *taken)
{
    const int given = explicitMnemonic(shown);
    if (given >= 0) {
        taken->append(shown.at(given).toLower());
        return shown;
    }
    QString text = shown;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    const int own = mnemonicPosition(text, *taken);
    if (own >= 0) {
        taken->append(text.at(own).toLower());
        return text.insert(own, QLatin1Char('&'));
    }
    const int borrowed = mnemonicPosition(source, *taken);
    if (borrowed < 0)
        return text;
    const QChar letter = source.at(borrowed).toUpper();
    taken->append(letter.toLower());
    // Trailing dots stay at the end: "打开设置(&O)..."
    int end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1) == QChar(0x2026)))
        --end;
    return text.insert(end, QStringLiteral("(&%1)").arg(letter));
}

QSize fittedMinimumSize(const QSize &wanted, const QRect &available)
{
    if (available.isEmpty())
        return wanted;
    const QSize room(available.width(), qMax(0, available.height() - kTitleBarAllowance));
    return wanted.boundedTo(room);
}
