/*
 * Builds the two things an updater test needs: a signed package that can be spoiled at chosen
 * points, and a throwaway installation to run the real updater in. A PackageDraft becomes a
 * manifest, a signature over it and a zip, with one hook between signing and zipping and another
 * on the finished file. ScratchApp lays out the folders, a fake program, settings and a version
 * database, runs the updater and reads back the log and the start marker. UpdaterProgramFixture
 * joins them through one key pair, so setUpUpdater must come before makeApp and goodDraft.
 */
#include "updatefixture.h"

#include "manifest.h"
#include "packagebuilder.h"

#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <QtTest>

#include <list>

#include <cerrno>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Sizes and hashes are computed from the draft's data, so a file appended by a test is listed
// correctly unless its fields say otherwise. An unlisted file is left out here but can still go
// into the archive.
QByteArray PackageDraft::manifestBytes() const
{
    Manifest manifest;
    manifest.product = product;
    manifest.version = version;
    for (const DraftFile &file : files) {
        if (!file.listed)
            continue;
        ManifestFile entry;
        entry.path = QString::fromUtf8(file.name);
        entry.size = file.data.size() + file.listedSizeDelta;
        entry.sha256 = QCryptographicHash::hash(file.data, QCryptographicHash::Sha256);
        // 0100 is the owner-execute bit: 0100755 gives true, 0100644 false.
        entry.executable = file.unixMode & 0100;
        manifest.files.append(entry);
    }
    return formatManifest(manifest);
}

bool PackageDraft::write(const QString &path) const
{
    QByteArray manifest = manifestBytes();
    // Signed before the hook runs, so a tampered manifest travels with the signature of the
    // original.
    const QByteArray signature = signDetached(manifest, seed);
    if (tamperManifest)
        tamperManifest(manifest);

    // ZIP_CREATE opens an archive that already exists, and its old entries would then mix with the
    // new ones.
    QFile::remove(path);
    int code = 0;
    zip_t *za
        = zip_open(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), ZIP_CREATE, &code);
    if (!za)
        return false;
    std::list<QByteArray> keep; // buffers must outlive zip_close
    auto add = [&](const QByteArray &name, const QByteArray &data, quint32 mode, bool encrypted) {
        keep.push_back(data);
        // The final 0 tells libzip not to free the buffer; it is not copied either and is read
        // only when the archive is closed.
        zip_source_t *source
            = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        // ZIP_FL_ENC_RAW takes the name's bytes as they are, which lets hostile names through
        // unchanged.
        const zip_int64_t index = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            // libzip owns the source only once the entry has been added; after a failure it is
            // still ours to free.
            zip_source_free(source);
            return false;
        }
        // The upper 16 bits of the attributes hold the Unix mode: 0100644 becomes 0x81A40000.
        // Without the Unix system mark a reader would not take them for type and permission bits.
        if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0
            || zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
            return false;
        return !encrypted || zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_AES_256, "secret") == 0;
    };
    bool ok = add(kManifestName, manifest, 0100644, false);
    if (withSignature)
        ok = ok && add(kSignatureName, signature, 0100644, false);
    for (const DraftFile &file : files) {
        if (file.inArchive)
            ok = ok && add(file.name, file.data, file.unixMode, file.encrypted);
    }
    // A failed zip_close leaves the handle open, so it needs zip_discard just as an archive given
    // up earlier does.
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);
        return false;
    }
    if (!tamperArchive)
        return true;
    // The file is complete only after zip_close, so the hook gets it read back from disk.
    QByteArray zip = readFile(path);
    tamperArchive(zip);
    return writeFile(path, zip);
}

TestKeys TestKeys::make()
{
    KeyPair pair;
    // Failure shows as an empty seed, which setUpUpdater checks.
    if (!generateKeyPair(pair))
        return TestKeys();
    return TestKeys { pair.seed, QString::fromLatin1(pair.publicKey.toHex()) };
}

namespace {

// Small files as they are, so a failed comparison shows what changed; large
// ones (the updater binary in every scratch folder) by their size and a hash
// of the mapped file, as a snapshot is taken twice per case and reading or
// digesting megabytes each time made up most of an updater test's time.
QByteArray contentOf(const QString &path)
{
    constexpr qint64 kWholeUpTo = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    if (file.size() <= kWholeUpTo)
        return file.readAll();
    const uchar *bytes = file.map(0, file.size());
    if (!bytes)
        return QByteArray();
    const size_t size = size_t(file.size());
    // Two seeds make it less likely that a change goes unnoticed. The text is only compared with
    // that of another snapshot in the same process.
    const QByteArray print = "size:" + QByteArray::number(file.size())
        + " hash:" + QByteArray::number(qHashBits(bytes, size, 1), 16)
        + QByteArray::number(qHashBits(bytes, size, 2), 16);
    file.unmap(const_cast<uchar *>(bytes));
    return print;
}

} // namespace

QMap<QString, QByteArray> snapshot(const QString &dir, const QStringList &excluded)
{
    QMap<QString, QByteArray> out;
    const QDir root(dir);
    // System brings in broken links and special files, which would otherwise be missed as
    // leftovers.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = root.relativeFilePath(it.filePath());
        bool skip = false;
        for (const QString &prefix : excluded)
            skip = skip || relative.startsWith(prefix);
        if (skip)
            continue;
        const QFileInfo info = it.fileInfo();
        // Must come before isDir, which follows links and would report a link to a folder as a
        // folder.
        if (info.isSymLink())
            out.insert(relative, "link:" + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            out.insert(relative, "d");
        else
            out.insert(relative,
                QByteArray(info.permissions() & QFileDevice::ExeOwner ? "x:" : "-:")
                    + contentOf(it.filePath()));
    }
    return out;
}

// Creates missing parent folders and sets the mode outright, 0644 or 0755, whatever the umask is.
bool writeFile(const QString &path, const QByteArray &content, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    QFileDevice::Permissions permissions
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return file.setPermissions(permissions);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the number of places changed, so that a test can prove its patch hit. Equal lengths keep
// the offsets stored in a zip valid.
int patchAll(QByteArray &data, const QByteArray &from, const QByteArray &to)
{
    Q_ASSERT(from.size() == to.size());
    int count = 0;
    for (int at = data.indexOf(from); at >= 0; at = data.indexOf(from, at + from.size())) {
        data.replace(at, to.size(), to);
        ++count;
    }
    return count;
}

namespace {

// Put together byte by byte, so host byte order and alignment do not matter: 78 56 34 12 gives
// 0x12345678.
quint32 le32(const QByteArray &data, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &data, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

void put32(QByteArray &data, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

// Finds the entry through the central directory, which also tells where its local header is.
// Checksum, stored size and data stay as they were; false means that no entry has this name.
bool patchEntrySize(QByteArray &zip, const QByteArray &name, quint32 size)
{
    const QByteArray central("PK\x01\x02", 4);
    for (int at = zip.indexOf(central); at >= 0; at = zip.indexOf(central, at + 4)) {
        // The name follows the 46 fixed bytes of a central header, and its length stands at offset
        // 28.
        const int nameLength = le16(zip, at + 28);
        if (zip.mid(at + 46, nameLength) != name)
            continue;
        // Offset 42 holds the position of the local header, where the uncompressed size is at 22
        // and not at 24.
        const int local = int(le32(zip, at + 42));
        put32(zip, at + 24, size);
        put32(zip, local + 22, size);
        return true;
    }
    return false;
}

namespace {

// A hard link where the file system allows one: the updater is several
// megabytes (more with the sanitizer) and every case gets a folder of its
// own. The updater replaces files by renaming, never writes into one, so the
// build's own binary is not at risk.
bool placeUpdater(const QString &binary, const QString &target)
{
    if (::link(QFile::encodeName(binary).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(binary, target);
}

} // namespace

bool ScratchApp::create(const QString &updaterBinary, const QString &publicKeyHex, const QString &version)
{
    // The updater starts the program detached, so it is nobody's child once
    // the updater has ended; as a subreaper this test process takes it over
    // and can wait for it to end (startedTags).
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return false;
    if (!root.isValid())
        return false;
    const QString a = app();
    if (!QDir().mkpath(a + QStringLiteral("/update")) || !QDir().mkpath(temp())
        || !placeUpdater(updaterBinary, a + QStringLiteral("/update/update")))
        return false;
    if (!writeFile(a + QStringLiteral("/tavro"), programScript("old"), true))
        return false;
    // This also creates data/, which the database below needs, as SQLite makes no folders. An
    // empty key leaves "publicKey=" without a value.
    if (!writeFile(a + QStringLiteral("/data/tavro.ini"),
            "[update]\npublicKey=" + publicKeyHex.toLatin1() + "\npublicKey2=\n"))
        return false;
    const QString connection = QStringLiteral("scratch_app_db");
    bool ok = false;
    {
        // The inner block destroys db and query before removeDatabase, which otherwise warns that
        // the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(a + QStringLiteral("/data/tavro.db"));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(
                     QStringLiteral("CREATE TABLE mapTable (key TEXT NOT NULL, value TEXT, groups TEXT)"))
                && query.prepare(QStringLiteral("INSERT INTO mapTable VALUES ('software_ver', ?, '')"));
            query.addBindValue(version);
            ok = ok && query.exec();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// The marker lies outside the application folder, so a start does not alter a snapshot. Appending
// keeps one line per run, which reveals a double start.
QByteArray ScratchApp::programScript(const QByteArray &tag) const
{
    return "#!/bin/sh\necho " + tag + " >> '" + QFile::encodeName(startedMarker()) + "'\n";
}

// False means that the updater did not start, crashed or took over 60 seconds. A non-zero exit
// code still returns true and is left to the caller.
bool ScratchApp::runUpdater(const QStringList &arguments, int *exitCode, QByteArray *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(app() + QStringLiteral("/update/update"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    if (exitCode)
        *exitCode = process.exitCode();
    if (output)
        *output = process.readAll();
    return true;
}

QStringList ScratchApp::startedTags() const
{
    // Every program started so far has been handed to this process (create);
    // once none is left the marker is complete, and no start can still come.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        int status = 0;
        // Takes whichever child has ended without blocking. A positive result loops at once for
        // the next, 0 means that some still run, and ECHILD that none is left.
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended < 0 && errno == ECHILD)
            break;
        if (ended == 0) {
            // After 20 seconds a program that hangs is given up, and the lines written so far are
            // returned.
            if (timer.hasExpired(20000))
                break;
            QThread::msleep(2);
        }
    }
    return QString::fromUtf8(readFile(startedMarker())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray ScratchApp::log() const
{
    return readFile(temp() + QStringLiteral("/update.log"));
}

QString updaterBinary()
{
    const QString path = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/update/update");
    return QFileInfo(path).isExecutable() ? path : QString();
}

QString packageToolBinary()
{
    const QString path = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/tools/tavro-package");
    return QFileInfo(path).isExecutable() ? path : QString();
}

bool UpdaterProgramFixture::setUpUpdater()
{
    binary = updaterBinary();
    keys = TestKeys::make();
    return !binary.isEmpty() && !keys.seed.isEmpty();
}

// A null key stands for the fixture's own; an empty one is passed on and configures none.
bool UpdaterProgramFixture::makeApp(ScratchApp &app, const QString &key)
{
    if (!app.create(binary, key.isNull() ? keys.publicHex : key))
        return false;
    // The good package replaces notes.txt and does not contain keep.txt, so a test can tell
    // replaced files from untouched ones.
    return writeFile(app.app() + QStringLiteral("/data/notes.txt"), "old notes\n")
        && writeFile(app.app() + QStringLiteral("/keep.txt"), "keep me\n");
}

// The default version V2.6 is newer than the installed V2.5. Tests reach the notes as files[1], so
// the order matters.
PackageDraft UpdaterProgramFixture::goodDraft(const ScratchApp &app, const QByteArray &tag) const
{
    PackageDraft draft;
    draft.seed = keys.seed;
    draft.files = {
        { "pkg/tavro", app.programScript(tag), 0100755 },
        { "pkg/data/notes.txt", tag + " notes\n" },
        { "pkg/newdir/sub/readme.txt", "fresh\n" },
    };
    return draft;
}

void UpdaterProgramFixture::runQuietly(const ScratchApp &app, const QStringList &arguments)
{
    // Starts at -1 so that a code never filled in cannot pass for success.
    int exitCode = -1;
    QByteArray output;
    QVERIFY(app.runUpdater(arguments, &exitCode, &output));
    QCOMPARE(exitCode, 0);
    QCOMPARE(output, QByteArray());
}
