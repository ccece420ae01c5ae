#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>

// A file of a package under construction. Each field can be bent by a test
// to make exactly one thing wrong.
struct DraftFile
{
    QByteArray name; // inside the archive
    QByteArray data;
    quint32 unixMode = 0100644; // type and permission bits of the entry
    bool listed = true; // named in the manifest
    bool inArchive = true;
    qint64 listedSizeDelta = 0; // the manifest claims data.size() plus this
    bool encrypted = false;
};

// A package as the tool would build it, made by hand so that single parts can
// be broken: entries are stored uncompressed so bytes can be found and
// patched in the archive.
struct PackageDraft
{
    QString product = QStringLiteral("tavro");
    QString version = QStringLiteral("V2.6");
    QVector<DraftFile> files;
    QByteArray seed; // signing key
    bool withSignature = true;
    std::function<void(QByteArray &)> tamperManifest; // after signing
    std::function<void(QByteArray &)> tamperArchive; // the finished zip

    QByteArray manifestBytes() const;
    [[nodiscard]] bool write(const QString &path) const;
};

// A test key pair (hex public key, raw seed), made fresh for every run.
struct TestKeys
{
    QByteArray seed;
    QString publicHex;
    static TestKeys make();
};

// Every file and folder below dir: relative path -> "d" for a folder, or the
// file's content (above 64 KiB its size and a hash) prefixed with "x:" or
// "-:" by its owner-execute bit.
// Paths starting with an excluded prefix are left out.
QMap<QString, QByteArray> snapshot(const QString &dir, const QStringList &excluded = {});

bool writeFile(const QString &path, const QByteArray &content, bool executable = false);
QByteArray readFile(const QString &path);

// Replaces the bytes of `from` with `to` (same length) everywhere in data.
int patchAll(QByteArray &data, const QByteArray &from, const QByteArray &to);

// Sets the uncompressed size of the named entry in both of its zip headers.
bool patchEntrySize(QByteArray &zip, const QByteArray &name, quint32 size);

// A scratch installation: <root>/app is the application folder with the
// updater at update/update, a fake program "tavro" that appends a line to
// <root>/started when it runs, data/tavro.ini with the given public key,
// data/tavro.db stamped with version, and an empty tempFile.
class ScratchApp
{
public:
    bool create(const QString &updaterBinary, const QString &publicKeyHex,
        const QString &version = QStringLiteral("V2.5"));
    QString app() const { return root.path() + QStringLiteral("/app"); }
    QString temp() const { return app() + QStringLiteral("/tempFile"); }
    QString startedMarker() const { return root.path() + QStringLiteral("/started"); }
    // The script of a fake program that records its runs with a tag.
    QByteArray programScript(const QByteArray &tag) const;

    // Runs the real updater with the given arguments and waits for it.
    [[nodiscard]] bool runUpdater(
        const QStringList &arguments, int *exitCode = nullptr, QByteArray *output = nullptr) const;
    // The lines the fake program wrote, once every program the updater
    // started has ended. Call it only while the test has no other child
    // process of its own running.
    QStringList startedTags() const;
    QByteArray log() const;

private:
    QTemporaryDir root;
};

// The binaries of the build, or an empty text when they are not built.
QString updaterBinary();
QString packageToolBinary();

// What the tests of the updater program share: the built updater, a key pair
// for the run, and scratch installations with a package that installs well.
class UpdaterProgramFixture
{
protected:
    // The binary and the keys; false when the updater is not built.
    [[nodiscard]] bool setUpUpdater();
    bool makeApp(ScratchApp &app, const QString &key = QString());
    PackageDraft goodDraft(const ScratchApp &app, const QByteArray &tag = "new") const;
    // Every run: exit code 0 and not a byte of output.
    void runQuietly(const ScratchApp &app, const QStringList &arguments);

    QString binary;
    TestKeys keys;
};

// Where an updater run that installs nothing leaves no trace.
inline const QStringList kOutsideTemp { QStringLiteral("tempFile") };
