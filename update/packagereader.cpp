/*
 * Checks an update package and, when given a staging folder, unpacks it there in the same pass.
 * Every entry's name and kind is checked first, then the manifest's signature, then product and
 * version, then the match between manifest and archive, and last the content of each listed file.
 * Only the manifest and its signature are read before the signature has been verified. Both public
 * functions run this one path, so a check in advance and a real unpacking follow the same rules.
 * The first failure ends the run, and a staging folder it created is removed again.
 */
#include "packagereader.h"

#include "entryname.h"
#include "fileops.h"
#include "sha256.h"
#include "signature.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <functional>
#include <vector>

namespace {

// Room kept free on top of the package's files while staging.
constexpr qint64 kFreeSpaceMargin = 16 * 1024 * 1024;
// The largest value of the 16-bit entry count in a classic ZIP archive. It bounds the tables that
// checkEntry fills.
constexpr zip_int64_t kMaxEntries = 65535;

// File type bits of a Unix mode, in octal: 0100755 masked with 0170000 leaves 0100000, a plain
// file.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeFile = 0100000;
constexpr quint32 kTypeFolder = 0040000;
constexpr quint32 kTypeLink = 0120000;

// A file entry that passed checkEntry. Its size is what the archive declares, which need not be
// what reading it yields.
struct Entry
{
    zip_uint64_t index = 0;
    QString name;
    qint64 size = 0;
};

// Owns the archive handle, so that each early return in checkAndStage closes it. zip_discard
// closes without writing anything back.
class Archive
{
public:
    explicit Archive(const QString &path)
    {
        int code = 0;
        // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse to
        // open it when they disagree.
        za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!za) {
            // There is no handle to ask after a failed open, so the text is made from the error
            // code alone.
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            openError = QString::fromLocal8Bit(zip_error_strerror(&error));
            zip_error_fini(&error);
        }
    }
    ~Archive()
    {
        if (za)
            zip_discard(za);
    }
    // A copy would discard the same handle a second time.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    zip_t *za = nullptr;
    QString openError;
};

using ChunkSink = std::function<bool(const char *data, qint64 size)>;

// Reads an entry to its end, so that the library checks its CRC, and refuses
// an entry that yields more than limit bytes.
bool readEntry(
    zip_t *za, zip_uint64_t index, qint64 limit, const ChunkSink &sink, qint64 &total, QString &error)
{
    zip_file_t *file = zip_fopen_index(za, index, 0);
    if (!file) {
        error = QString::fromLocal8Bit(zip_strerror(za));
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            error = QString::fromLocal8Bit(zip_file_strerror(file));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        // Tested before the chunk is handed on, so the sink gets at most limit bytes however far
        // the entry expands. With a limit of 100, a first chunk of 150 bytes is refused and none
        // of it reaches the sink.
        if (total > limit) {
            error = QStringLiteral("entry holds more bytes than its size");
            ok = false;
            break;
        }
        // The text fits a failed write; stageFile replaces it when its caller stopped the check.
        if (!sink(buffer.data(), n)) {
            error = QStringLiteral("cannot write the staged file");
            ok = false;
            break;
        }
    }
    // The entry is closed on every path, but a close error counts only if reading went well, so
    // the first error is the one reported.
    const int closed = zip_fclose(file);
    if (ok && closed != 0) {
        zip_error_t closeError;
        zip_error_init_with_code(&closeError, closed);
        error = QString::fromLocal8Bit(zip_error_strerror(&closeError));
        zip_error_fini(&closeError);
        ok = false;
    }
    return ok;
}

// Reads an entry into memory. The declared size is tested first, which refuses a large entry
// without unpacking it; readEntry then holds the real data to limit, and the last test catches
// data shorter than declared. The limit is only an upper bound: a 10-byte signature gets through
// here.
bool readSmallEntry(zip_t *za, const Entry &entry, qint64 limit, QByteArray &out, QString &error)
{
    out.clear();
    if (entry.size > limit) {
        error = QStringLiteral("%1 is too large").arg(entry.name);
        return false;
    }
    qint64 total = 0;
    const bool ok = readEntry(
        za, entry.index, limit,
        [&out](const char *data, qint64 size) {
            // The cast cannot lose anything, as readEntry passes at most 64 KiB at a time.
            out.append(data, int(size));
            return true;
        },
        total, error);
    if (ok && total != entry.size) {
        error = QStringLiteral("%1 is shorter than its size").arg(entry.name);
        return false;
    }
    return ok;
}

// The version is passed only for refusals after the manifest has been verified and parsed, so a
// version taken from unsigned data is not reported.
PackageCheck refuse(const QString &reason, const QString &version = QString())
{
    PackageCheck check;
    check.ok = false;
    check.reason = reason;
    check.version = version;
    return check;
}

// Why an entry of the archive is refused, or an empty text. Folder entries
// are accepted but never written; file entries land in files.
QString checkEntry(zip_t *za, zip_uint64_t index, QHash<QString, QString> &seen, QHash<QString, Entry> &files)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // ZIP_FL_ENC_RAW gives the name's bytes as stored, without libzip converting them, so the name
    // check sees what is really in the archive.
    if (zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) != 0)
        return QStringLiteral("entry %1 cannot be read").arg(index);
    // libzip flags which fields it could fill in; a field without its flag must not be used.
    const zip_uint64_t needed
        = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & needed) != needed || !st.name)
        return QStringLiteral("entry %1 lacks its name or size").arg(index);

    QByteArray raw(st.name);
    // A trailing slash marks a folder in a ZIP archive. It is cut off so that folder "a/" and file
    // "a" get the same key below and count as a duplicate.
    const bool folder = raw.endsWith('/');
    if (folder)
        raw.chop(1);
    // Hostile names go to the log only in a harmless spelling.
    const QString shown = QString::fromLatin1(raw.toPercentEncoding("/ "));
    const QString problem = entryNameProblem(raw);
    if (!problem.isEmpty())
        return QStringLiteral("entry \"%1\": %2").arg(shown, problem);
    const QString name = QString::fromUtf8(raw);

    // Two names that differ only in case would land on one file where the file system ignores
    // case. The first spelling is kept as the value, to tell a true duplicate from a case clash
    // and to name both in the message.
    const QString key = caseFoldKey(name);
    if (seen.contains(key)) {
        return seen.value(key) == name
            ? QStringLiteral("entry \"%1\" appears twice").arg(shown)
            : QStringLiteral("entries \"%1\" and \"%2\" differ only in case").arg(seen.value(key), shown);
    }
    seen.insert(key, name);

    if (st.encryption_method != ZIP_EM_NONE)
        return QStringLiteral("entry \"%1\" is encrypted").arg(shown);
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
        return QStringLiteral("entry \"%1\" uses an unsupported compression").arg(shown);

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return QStringLiteral("entry \"%1\" has unreadable attributes").arg(shown);
    // The upper half of the attributes is a Unix mode only if the entry says it was made on Unix;
    // for other systems these tests do not apply.
    if (opsys == ZIP_OPSYS_UNIX) {
        const quint32 type = (attributes >> 16) & kTypeMask;
        if (type == kTypeLink)
            return QStringLiteral("entry \"%1\" is a symbolic link").arg(shown);
        if (type != 0 && type != kTypeFile && type != kTypeFolder)
            return QStringLiteral("entry \"%1\" is a device or special file").arg(shown);
        // Type 0 means that no type was recorded and is accepted. Otherwise the type must agree
        // with the slash: "data/" with mode 0100644 is refused.
        if ((type == kTypeFolder) != folder && type != 0)
            return QStringLiteral("entry \"%1\" is a folder and a file at once").arg(shown);
    }

    if (folder) {
        if (st.size != 0)
            return QStringLiteral("folder entry \"%1\" holds data").arg(shown);
        return QString();
    }
    // Compared while still unsigned. After the cast to qint64 a huge size could turn negative and
    // pass the test.
    if (st.size > zip_uint64_t(kMaxPackageFileBytes))
        return QStringLiteral("entry \"%1\" is too large").arg(shown);
    Entry entry;
    entry.index = index;
    entry.name = name;
    entry.size = qint64(st.size);
    // Cannot replace an earlier entry, since duplicates were refused above.
    files.insert(name, entry);
    return QString();
}

// advance is told how many more bytes were read and says whether to go on.
bool stageFile(zip_t *za, const Entry &entry, const ManifestFile &listed, const QString &targetPath,
    const std::function<bool(qint64)> &advance, QString &error)
{
    // An empty targetPath means check only: the entry is read and hashed in the same way, but out
    // is never opened.
    QFile out;
    if (!targetPath.isEmpty()) {
        if (!QDir().mkpath(QFileInfo(targetPath).absolutePath())) {
            error = QStringLiteral("cannot create the staging folder for %1").arg(listed.path);
            return false;
        }
        out.setFileName(targetPath);
        // NewOnly: never write through anything that is already there.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error = QStringLiteral("cannot create %1: %2").arg(targetPath, out.errorString());
            return false;
        }
    }
    Sha256 hash;
    qint64 total = 0;
    bool stopped = false;
    const bool read = readEntry(
        za, entry.index, listed.size,
        [&](const char *data, qint64 size) {
            // The bytes hashed are the very bytes written, in one pass, so the file need not be
            // read again to be checked.
            hash.addData(data, size);
            if (!advance(size)) {
                stopped = true;
                return false;
            }
            return targetPath.isEmpty() || out.write(data, size) == size;
        },
        total, error);
    // Must come before the test of read: a stop also makes readEntry fail, and its message would
    // speak of a write error.
    if (stopped) {
        error = QStringLiteral("the check was stopped");
        return false;
    }
    if (!read) {
        error = QStringLiteral("%1: %2").arg(listed.path, error);
        return false;
    }
    // readEntry refuses only too many bytes; too few are caught here.
    if (total != listed.size) {
        error = QStringLiteral("%1 is shorter than listed").arg(listed.path);
        return false;
    }
    if (hash.result() != listed.sha256) {
        error = QStringLiteral("%1 does not match its SHA-256").arg(listed.path);
        return false;
    }
    // Done once the content has matched. The mode comes from the signed manifest, 644 or 755, and
    // not from the archive's attributes, which the signature does not cover.
    if (!targetPath.isEmpty()) {
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (listed.executable)
            permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // QFile buffers its writes, so a write may only fail at the flush. The flush hands the
        // data to the system; checkAndStage syncs it to disk for all files together.
        if (!out.setPermissions(permissions) || !out.flush()) {
            error = QStringLiteral("cannot finish %1: %2").arg(targetPath, out.errorString());
            return false;
        }
        out.close();
    }
    return true;
}

PackageCheck checkAndStage(
    const QString &zipPath, const PackageRules &rules, const QString &stagingDir, Manifest *manifestOut)
{
    if (!cryptoReady())
        return refuse(QStringLiteral("the signature library cannot be used"));
    Archive archive(zipPath);
    if (!archive.za)
        return refuse(QStringLiteral("cannot open the archive: %1").arg(archive.openError));
    // The count is negative only for a missing archive, which was ruled out above; the test also
    // keeps the cast in the loop valid.
    const zip_int64_t count = zip_get_num_entries(archive.za, 0);
    if (count < 0 || count > kMaxEntries)
        return refuse(QStringLiteral("the archive has too many entries"));

    QHash<QString, QString> seen;
    QHash<QString, Entry> files;
    // All entries are checked before the content of any is read, so one bad name refuses the
    // package even if the manifest does not list it.
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString problem = checkEntry(archive.za, zip_uint64_t(i), seen, files);
        if (!problem.isEmpty())
            return refuse(problem);
    }

    const QString manifestName = QString::fromLatin1(kManifestName);
    const QString signatureName = QString::fromLatin1(kSignatureName);
    if (!files.contains(manifestName) || !files.contains(signatureName))
        return refuse(QStringLiteral("the package has no signed manifest"));
    QByteArray manifestBytes;
    QByteArray signature;
    QString error;
    if (!readSmallEntry(archive.za, files.value(manifestName), kMaxManifestBytes, manifestBytes, error)
        || !readSmallEntry(archive.za, files.value(signatureName), kSignatureBytes, signature, error))
        return refuse(error);

    // The number of usable keys separates a missing configuration from a bad signature. It has to
    // be tested first, since without a key signedByKey is false as well.
    int validKeys = 0;
    const bool signedByKey = verifyWithAnyKey(manifestBytes, signature, rules.publicKeysHex, &validKeys);
    if (validKeys == 0)
        return refuse(QStringLiteral("no update key is configured"));
    if (!signedByKey)
        return refuse(QStringLiteral("the manifest's signature does not verify with a configured key"));

    Manifest manifest;
    if (!parseManifest(manifestBytes, manifest, error))
        return refuse(error);
    if (manifest.product != rules.product)
        return refuse(
            QStringLiteral("the package is for \"%1\", not \"%2\"").arg(manifest.product, rules.product),
            manifest.version);
    // An equal version is refused too: a V2.6 package does not install over V2.6, nor over
    // anything later.
    if (compareVersions(manifest.version, rules.installedVersion) <= 0)
        return refuse(QStringLiteral("version %1 is not newer than the installed %2")
                          .arg(manifest.version, rules.installedVersion),
            manifest.version);

    // Manifest and archive are compared both ways: here each listed file must exist with its
    // listed size, and the loop after this one looks for files that are not listed.
    QHash<QString, int> listed;
    qint64 totalBytes = 0;
    for (int i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile &file = manifest.files.at(i);
        if (!files.contains(file.path))
            return refuse(QStringLiteral("listed file %1 is missing").arg(file.path), manifest.version);
        if (files.value(file.path).size != file.size)
            return refuse(QStringLiteral("%1 has another size than listed").arg(file.path), manifest.version);
        listed.insert(file.path, i);
        // Each size equals that of an entry, which checkEntry limits to 2^40 bytes. Even 65535
        // such files add up to about 7.2e16, well below the qint64 limit of about 9.2e18.
        totalBytes += file.size;
    }
    // The manifest and its signature pass this loop as top-level files.
    for (const Entry &entry : qAsConst(files)) {
        // Top-level files and hidden files are never installed, so they need
        // not be listed; they are not unpacked either.
        if (listed.contains(entry.name) || installTarget(entry.name).isEmpty() || isHiddenPath(entry.name))
            continue;
        return refuse(QStringLiteral("%1 is not listed in the manifest").arg(entry.name), manifest.version);
    }

    if (!stagingDir.isEmpty()) {
        // exists() follows links and reports a dangling one as absent, so links are tested
        // separately. The folder must be new, because a later failure deletes all of it.
        if (QFileInfo::exists(stagingDir) || QFileInfo(stagingDir).isSymLink())
            return refuse(QStringLiteral("the staging folder already exists"), manifest.version);
        // The staging folder does not exist yet, so the free space is asked of its parent.
        const QString parent = QFileInfo(stagingDir).absolutePath();
        const qint64 available = QStorageInfo(parent).bytesAvailable();
        // Files of 100 MiB in all need 116 MiB free. Refusing here avoids filling the disk halfway
        // through.
        if (available < totalBytes + kFreeSpaceMargin)
            return refuse(QStringLiteral("not enough free space: %1 bytes needed, %2 available")
                              .arg(totalBytes + kFreeSpaceMargin)
                              .arg(available),
                manifest.version);
        if (!QDir().mkpath(stagingDir))
            return refuse(QStringLiteral("cannot create the staging folder"), manifest.version);
    }
    qint64 doneBytes = 0;
    // Counts across all files. With files of 100 and 50 bytes, progress hears 100 of 150 and then
    // 150 of 150. Without a callback the check just goes on.
    const auto advance = [&](qint64 bytes) {
        doneBytes += bytes;
        return !rules.progress || rules.progress(doneBytes, totalBytes);
    };
    for (const ManifestFile &file : qAsConst(manifest.files)) {
        // The top-level folder is dropped, so the staging folder is laid out like the application
        // folder.
        const QString target
            = stagingDir.isEmpty() ? QString() : stagingDir + QLatin1Char('/') + installTarget(file.path);
        // One bad file discards everything staged so far. The result of the removal is ignored, so
        // that the caller gets the reason for the refusal.
        if (!stageFile(archive.za, files.value(file.path), file, target, advance, error)) {
            if (!stagingDir.isEmpty())
                (void)removePath(stagingDir);
            return refuse(error, manifest.version);
        }
    }
    // The staged files must be on disk before the journal makes them count.
    if (!stagingDir.isEmpty() && !syncFileSystem(stagingDir)) {
        (void)removePath(stagingDir);
        return refuse(QStringLiteral("cannot flush the staged files to disk"), manifest.version);
    }
    // Set only after every check has passed; on a refusal the caller's manifest stays as it was.
    if (manifestOut)
        *manifestOut = manifest;
    PackageCheck check;
    check.ok = true;
    check.version = manifest.version;
    return check;
}

} // namespace

// On success with a staging folder, the folder is left for the caller to use and remove. An empty
// stagingDir only checks.
PackageCheck readPackage(
    const QString &zipPath, const PackageRules &rules, const QString &stagingDir, Manifest *manifest)
{
    return checkAndStage(zipPath, rules, stagingDir, manifest);
}

// Passing no staging folder skips the free space, folder creation and flush steps and gives
// stageFile an empty target, so the listed files are hashed but not written.
PackageCheck verifyPackage(const QString &zipPath, const QStringList &publicKeysHex, const QString &product,
    const QString &installedVersion, const PackageCheckProgress &progress)
{
    PackageRules rules;
    rules.publicKeysHex = publicKeysHex;
    rules.product = product;
    rules.installedVersion = installedVersion;
    rules.progress = progress;
    return checkAndStage(zipPath, rules, QString(), nullptr);
}
