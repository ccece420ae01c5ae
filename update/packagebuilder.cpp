/*
 * Makes a signed update package from a folder and handles the Ed25519 keys this needs. The folder
 * is walked into a sorted manifest, the manifest's text is signed, and an archive is written that
 * holds the text, the signature and the listed files. The finished archive then goes through the
 * same check the updater uses. The secret seed is the one lasting secret: the public key and the
 * full secret key are derived from it whenever they are needed. Failures come back as false with a
 * reason in error, or as an empty byte array from the key functions.
 */
#include "packagebuilder.h"

#include "entryname.h"
#include "packagecheck.h"
#include "sha256.h"
#include "signature.h"

#include <sodium.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <list>

namespace {

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Hashes in 64 KiB chunks, so a large file is not held in memory whole. The outputs are set only
// on success.
bool hashFile(const QString &path, QByteArray &sha256, qint64 &size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Sha256 hash;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(chunk.constData(), n);
    }
    sha256 = hash.result();
    size = file.size();
    return true;
}

// Product "tavro" and version "V2.6" give "tavro-V2.6" when the recipe names no folder.
QString topFolderOf(const PackageRecipe &recipe)
{
    return recipe.topFolder.isEmpty() ? recipe.product + QLatin1Char('-') + recipe.version : recipe.topFolder;
}

QString zipError(zip_t *za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

} // namespace

bool generateKeyPair(KeyPair &pair)
{
    if (!cryptoReady())
        return false;
    // The seed is the random part; the public key follows from it, so storing the seed is enough
    // to get both back.
    pair.seed.resize(crypto_sign_SEEDBYTES);
    randombytes_buf(pair.seed.data(), size_t(pair.seed.size()));
    pair.publicKey = publicKeyFromSeed(pair.seed);
    return !pair.publicKey.isEmpty();
}

QByteArray publicKeyFromSeed(const QByteArray &seed)
{
    if (!cryptoReady() || seed.size() != crypto_sign_SEEDBYTES)
        return QByteArray();
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
        reinterpret_cast<unsigned char *>(secret.data()), bytes(seed));
    // The expanded secret key is wiped before its buffer is freed. sodium_memzero is used because
    // a plain memset here could be optimised away. The caller's seed is not touched.
    sodium_memzero(secret.data(), size_t(secret.size()));
    return publicKey;
}

QByteArray signDetached(const QByteArray &message, const QByteArray &seed)
{
    if (!cryptoReady() || seed.size() != crypto_sign_SEEDBYTES)
        return QByteArray();
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
        reinterpret_cast<unsigned char *>(secret.data()), bytes(seed));
    QByteArray signature(crypto_sign_BYTES, '\0');
    // No length is asked for, since an Ed25519 signature has a fixed size of crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(message),
        static_cast<unsigned long long>(message.size()), bytes(secret));
    sodium_memzero(secret.data(), size_t(secret.size()));
    return signature;
}

bool manifestForFolder(const PackageRecipe &recipe, Manifest &manifest, QString &error)
{
    manifest = Manifest();
    manifest.product = recipe.product;
    manifest.version = recipe.version;
    // Checked before the folder name is made, because the default name contains the version.
    if (!isWellFormedVersion(recipe.version)) {
        error = QStringLiteral("version \"%1\" is not of the form V2.6").arg(recipe.version);
        return false;
    }
    const QString top = topFolderOf(recipe);
    // The name must be a single visible path component. It is put in front of every path, so a
    // fault here would spoil every line of the manifest.
    if (!entryNameProblem(top.toUtf8()).isEmpty() || top.contains(QLatin1Char('/')) || isHiddenPath(top)) {
        error = QStringLiteral("\"%1\" cannot be the package's folder").arg(top);
        return false;
    }
    const QDir root(QFileInfo(recipe.fromDir).absoluteFilePath());
    if (!QFileInfo(recipe.fromDir).isDir()) {
        error = QStringLiteral("%1 is not a folder").arg(recipe.fromDir);
        return false;
    }
    // Hidden entries are not listed, so the iterator never descends into them.
    QDirIterator it(
        root.path(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = root.relativeFilePath(info.filePath());
        // Must come before the folder and file tests: QFileInfo follows links there, so a link to
        // a folder would be skipped as a folder and a link to a file packed as its target.
        if (info.isSymLink()) {
            error = QStringLiteral("%1 is a link; packages hold plain files only").arg(relative);
            return false;
        }
        // Folders get no manifest line, so an empty one leaves no trace in the package.
        if (info.isDir())
            continue;
        if (!info.isFile()) {
            error = QStringLiteral("%1 is not a plain file").arg(relative);
            return false;
        }
        ManifestFile file;
        file.path = top + QLatin1Char('/') + relative;
        const QString problem = entryNameProblem(file.path.toUtf8());
        if (!problem.isEmpty()) {
            error = QStringLiteral("%1: %2").arg(relative, problem);
            return false;
        }
        if (!hashFile(info.filePath(), file.sha256, file.size)) {
            error = QStringLiteral("cannot read %1").arg(relative);
            return false;
        }
        // The owner's execute bit alone decides between 755 and 644; other permission bits are not
        // kept.
        file.executable = info.permissions() & QFileDevice::ExeOwner;
        manifest.files.append(file);
    }
    if (manifest.files.isEmpty()) {
        error = QStringLiteral("%1 holds no files").arg(recipe.fromDir);
        return false;
    }
    // The order in which a folder is listed depends on the file system. Sorting makes the same
    // files give the same manifest bytes, and so the same signature.
    std::sort(manifest.files.begin(), manifest.files.end(),
        [](const ManifestFile &a, const ManifestFile &b) { return a.path < b.path; });
    // Round trip, so a package the updater would refuse is never built.
    Manifest parsed;
    return parseManifest(formatManifest(manifest), parsed, error);
}

bool buildPackage(const PackageRecipe &recipe, const QByteArray &seed, const QString &outZip, QString &error)
{
    Manifest manifest;
    if (!manifestForFolder(recipe, manifest, error))
        return false;
    // These exact bytes are both signed and stored. Formatting the manifest a second time for the
    // archive would risk a mismatch.
    const QByteArray manifestBytes = formatManifest(manifest);
    const QByteArray signature = signDetached(manifestBytes, seed);
    if (signature.isEmpty()) {
        error = QStringLiteral("the secret key is not usable");
        return false;
    }

    int code = 0;
    // libzip resolves relative names late; give it absolute ones.
    zip_t *za = zip_open(QFile::encodeName(QFileInfo(outZip).absoluteFilePath()).constData(),
        ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        error = QStringLiteral("cannot create %1").arg(outZip);
        return false;
    }
    // Buffers handed to the archive must live until it is closed.
    std::list<QByteArray> buffers { manifestBytes, signature };
    // Takes charge of source: once zip_file_add succeeds the archive owns it, and on failure it
    // must be freed here. A null source means that creating it failed.
    auto add = [&](const QString &name, zip_source_t *source, bool executable) {
        if (!source)
            return false;
        const zip_int64_t index = zip_file_add(za, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        // The upper 16 bits of the attributes hold the Unix mode with its file type: 0100755 is
        // 0x81ED and is stored as 0x81ED0000. checkEntry shifts it back to tell files from links.
        const zip_uint32_t mode = executable ? 0100755 : 0100644;
        return zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
    };
    bool ok = add(QString::fromLatin1(kManifestName),
                  zip_source_buffer(za, buffers.front().constData(), zip_uint64_t(buffers.front().size()), 0),
                  false)
        && add(QString::fromLatin1(kSignatureName),
            zip_source_buffer(za, buffers.back().constData(), zip_uint64_t(buffers.back().size()), 0), false);
    const QDir root(QFileInfo(recipe.fromDir).absoluteFilePath());
    for (int i = 0; ok && i < manifest.files.size(); ++i) {
        const ManifestFile &file = manifest.files.at(i);
        // Undoes the prefix added by manifestForFolder: "tavro-V2.6/data/tavro.db" is read from
        // "data/tavro.db" below fromDir.
        const QString source = root.filePath(installTarget(file.path));
        ok = add(
            file.path, zip_source_file(za, QFile::encodeName(source).constData(), 0, -1), file.executable);
    }
    // The error text belongs to the archive handle, so it is fetched before zip_discard frees it.
    if (!ok) {
        error = QStringLiteral("cannot add to the archive: %1").arg(zipError(za));
        zip_discard(za);
        return false;
    }
    // The files are read and the archive is written here, so a full disk or a vanished source
    // shows up now. A failed close leaves the handle open, hence the discard.
    if (zip_close(za) != 0) {
        error = QStringLiteral("cannot write %1: %2").arg(outZip, zipError(za));
        zip_discard(za);
        return false;
    }

    // The files may have changed while they were packed: check the result.
    const QString publicKey = QString::fromLatin1(publicKeyFromSeed(seed).toHex());
    // Only the key that belongs to seed is accepted, so this also proves that the signature fits
    // it.
    const PackageCheck check = verifyPackage(outZip, { publicKey }, recipe.product, QString());
    if (!check.ok) {
        error = QStringLiteral("the built package does not verify: %1").arg(check.reason);
        // A package that fails its check must not stay behind where it could be shipped.
        QFile::remove(outZip);
        return false;
    }
    return true;
}
