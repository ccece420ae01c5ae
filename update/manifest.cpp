/*
 * Reads and writes the text that lists a package's files with mode, size, hash and path.
 * parseManifest tests the text as a whole, then the three head lines, has parseFileLine take the
 * remaining lines apart, and last compares the files with one another. It stops at the first
 * problem. formatManifest writes the same layout but checks nothing, so its values must already
 * meet the parser's rules to be read back.
 */
#include "manifest.h"

#include "entryname.h"
#include "packagecheck.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

bool fail(QString &error, int lineNumber, const QString &why)
{
    error = QStringLiteral("manifest line %1: %2").arg(lineNumber).arg(why);
    return false;
}

bool parseFileLine(const QByteArray &line, ManifestFile &file, QString &why)
{
    // "file " mode " " size " " hash " " path; the path may hold spaces.
    const QList<QByteArray> head = line.split(' ');
    // Five is the minimum, not the exact count: a space in the path adds another piece.
    if (head.size() < 5 || head.at(0) != "file") {
        why = QStringLiteral("not a file line");
        return false;
    }
    const QByteArray &mode = head.at(1);
    if (mode != "644" && mode != "755") {
        why = QStringLiteral("permission must be 644 or 755");
        return false;
    }
    const QByteArray &size = head.at(2);
    // Allows one spelling per size, with no sign and no leading zero. Sixteen digits at most
    // always fit a qint64, so toLongLong() cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]{0,15})$"));
    if (!digits.match(QString::fromLatin1(size)).hasMatch()) {
        why = QStringLiteral("bad size");
        return false;
    }
    bool ok = false;
    file.size = size.toLongLong(&ok);
    if (!ok || file.size > kMaxPackageFileBytes) {
        why = QStringLiteral("size out of range");
        return false;
    }
    const QByteArray &hash = head.at(3);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(QString::fromLatin1(hash)).hasMatch()) {
        why = QStringLiteral("bad SHA-256");
        return false;
    }
    file.sha256 = QByteArray::fromHex(hash);
    // The 8 is "file" plus the four spaces between the fields. With mode 644, size 1200 and a
    // 64-digit hash the path starts at 3 + 4 + 64 + 8 = 79. Cutting it from line keeps the spaces
    // inside it.
    const int pathStart = mode.size() + size.size() + hash.size() + 8;
    const QByteArray rawPath = line.mid(pathStart);
    const QString problem = entryNameProblem(rawPath);
    if (!problem.isEmpty()) {
        why = problem;
        return false;
    }
    file.path = QString::fromUtf8(rawPath);
    file.executable = mode == "755";
    if (isHiddenPath(file.path)) {
        why = QStringLiteral("hidden path, which is never installed");
        return false;
    }
    // The top-level folder is dropped on install, so a path without one has no target.
    if (installTarget(file.path).isEmpty()) {
        why = QStringLiteral("file outside a top-level folder");
        return false;
    }
    // The download folder belongs to the updater while it runs.
    if (installTarget(file.path)
            .section(QLatin1Char('/'), 0, 0)
            .compare(QLatin1String("tempFile"), Qt::CaseInsensitive)
        == 0) {
        why = QStringLiteral("file inside the download folder");
        return false;
    }
    return true;
}

} // namespace

bool parseManifest(const QByteArray &bytes, Manifest &manifest, QString &error)
{
    // After a failure manifest may hold the part read so far, so use it only when true is
    // returned.
    manifest = Manifest();
    if (bytes.size() > kMaxManifestBytes)
        return fail(error, 0, QStringLiteral("too large"));
    if (!bytes.endsWith('\n'))
        return fail(error, 0, QStringLiteral("does not end with a line break"));
    if (bytes.contains('\r') || bytes.contains('\0'))
        return fail(error, 0, QStringLiteral("carriage return or NUL byte"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the final line break
    if (lines.size() < 4)
        return fail(error, lines.size() + 1, QStringLiteral("too few lines"));
    if (lines.at(0) != kManifestHeader)
        return fail(error, 1, QStringLiteral("unknown format"));
    if (!lines.at(1).startsWith("product "))
        return fail(error, 2, QStringLiteral("product expected"));
    // "product " and "version " are both 8 characters long.
    manifest.product = QString::fromUtf8(lines.at(1).mid(8));
    static const QRegularExpression productPattern(QStringLiteral("^[a-z0-9_-]{1,64}$"));
    if (!productPattern.match(manifest.product).hasMatch())
        return fail(error, 2, QStringLiteral("bad product name"));
    if (!lines.at(2).startsWith("version "))
        return fail(error, 3, QStringLiteral("version expected"));
    manifest.version = QString::fromUtf8(lines.at(2).mid(8));
    if (!isWellFormedVersion(manifest.version))
        return fail(error, 3, QStringLiteral("bad version"));
    if (lines.size() - 3 > kMaxManifestFiles)
        return fail(error, 0, QStringLiteral("too many files"));

    QHash<QString, int> paths; // case-folded path -> line
    QHash<QString, int> targets; // case-folded install target -> line
    for (int i = 3; i < lines.size(); ++i) {
        ManifestFile file;
        QString why;
        if (!parseFileLine(lines.at(i), file, why))
            return fail(error, i + 1, why);
        const QString pathKey = caseFoldKey(file.path);
        if (paths.contains(pathKey))
            return fail(error, i + 1, QStringLiteral("path listed twice (case ignored)"));
        paths.insert(pathKey, i + 1);
        // Different paths can share a target: "a/x" and "b/x" both install as "x".
        const QString targetKey = caseFoldKey(installTarget(file.path));
        if (targets.contains(targetKey))
            return fail(error, i + 1, QStringLiteral("two files go to the same place"));
        targets.insert(targetKey, i + 1);
        manifest.files.append(file);
    }
    // A file may not also be the folder of another file, in the archive or in
    // the application folder.
    for (const ManifestFile &file : qAsConst(manifest.files)) {
        // This needs a second pass because the clashing file may come on a later line. For the
        // target "data/new/x" the loop looks up "data" and "data/new"; as the keys are
        // case-folded, a file "Data" is found too.
        const QString target = caseFoldKey(installTarget(file.path));
        for (int slash = target.indexOf(QLatin1Char('/')); slash > 0;
             slash = target.indexOf(QLatin1Char('/'), slash + 1)) {
            // The line reported is that of the file standing where a folder is needed, not of the
            // file being looked at.
            if (targets.contains(target.left(slash)))
                return fail(error, targets.value(target.left(slash)),
                    QStringLiteral("a file is also a folder of another file"));
        }
        const QString path = caseFoldKey(file.path);
        for (int slash = path.indexOf(QLatin1Char('/')); slash > 0;
             slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
            if (paths.contains(path.left(slash)))
                return fail(error, paths.value(path.left(slash)),
                    QStringLiteral("a file is also a folder of another file"));
        }
    }
    error.clear();
    return true;
}

QByteArray formatManifest(const Manifest &manifest)
{
    QByteArray out;
    out += kManifestHeader;
    out += '\n';
    out += "product " + manifest.product.toUtf8() + '\n';
    out += "version " + manifest.version.toUtf8() + '\n';
    for (const ManifestFile &file : manifest.files) {
        out += "file ";
        out += file.executable ? "755 " : "644 ";
        out += QByteArray::number(file.size) + ' ';
        // toHex() writes lower case, the only form parseFileLine accepts.
        out += file.sha256.toHex() + ' ';
        out += file.path.toUtf8() + '\n';
    }
    return out;
}
