/*
 * Judges package paths by string tests alone, without touching the disk. entryNameProblem tests
 * the raw bytes first and splits them into parts last, returning the first reason it finds. The
 * other path helpers take text and check nothing themselves, so a path has to pass
 * entryNameProblem before they are used on it.
 */
#include "entryname.h"

#include <QStringList>
#include <QTextCodec>

namespace {

// Longer names are no package's business and only make trouble on some file
// systems.
constexpr int kMaxNameBytes = 1024;

bool isValidUtf8(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    // With a state passed in, a sequence cut off at the end is counted in remainingChars, so a
    // lone final 0xC3 is refused like a bad byte in the middle.
    QTextCodec::ConverterState state;
    codec->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QString entryNameProblem(const QByteArray &rawName)
{
    if (rawName.isEmpty())
        return QStringLiteral("empty name");
    if (rawName.size() > kMaxNameBytes)
        return QStringLiteral("name too long");
    if (rawName.contains('\0'))
        return QStringLiteral("NUL byte in name");
    if (!isValidUtf8(rawName))
        return QStringLiteral("name is not UTF-8");
    for (const char c : rawName) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return QStringLiteral("control character in name");
    }
    if (rawName.contains('\\'))
        return QStringLiteral("backslash in name");
    // A colon makes "C:x" a drive path and "x:y" a stream name elsewhere.
    if (rawName.contains(':'))
        return QStringLiteral("drive letter or colon in name");
    if (rawName.startsWith('/'))
        return QStringLiteral("absolute path");
    // split() keeps empty parts, so "a//b" and "a/" both end in the empty-part case.
    const QStringList parts = QString::fromUtf8(rawName).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty())
            return QStringLiteral("empty path part");
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("\".\" or \"..\" in path");
    }
    return QString();
}

bool isHiddenPath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            return true;
    }
    return false;
}

QString caseFoldKey(const QString &path)
{
    return path.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString installTarget(const QString &path)
{
    // "tavro/data/x" gives "data/x"; "x" has no slash and gives an empty text.
    const int slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
        && !name.contains(QLatin1Char(':'));
}
