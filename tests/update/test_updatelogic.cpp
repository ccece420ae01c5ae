// The updater's pure pieces, and its install with every step failing or dying.

#include "updatefixture.h"

#include "entryname.h"
#include "installer.h"
#include "installjournal.h"
#include "manifest.h"
#include "packagebuilder.h"
#include "packagecheck.h"
#include "signature.h"
#include "updater.h"

#include "log.h"

#include <QDir>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. The tables cover the text
// formats and their limits; the install tests work on real folders, each case in a temporary one
// of its own, and compare snapshots taken before and after.
class UpdaterLogicTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void comparesVersions_data();
    void comparesVersions();
    void checksEntryNames_data();
    void checksEntryNames();
    void wellFormedVersions_data();
    void wellFormedVersions();
    void parsesManifest();
    void refusesBadManifest_data();
    void refusesBadManifest();
    void manifestBounds_data();
    void manifestBounds();
    void ed25519KnownAnswers_data();
    void ed25519KnownAnswers();
    void journalRefusesPathsOutsideTheFolder();
    void journalSizeBound_data();
    void journalSizeBound();
    void everyFailingStepLeavesOldVersion();
    void crashAtEveryStepIsUndone();
    void crashDuringUndoIsUndoneLater();
    void refusesFolderInTheWay();
    void waitsForRunningProgram();
    void readsInstalledVersion_data();
    void readsInstalledVersion();

private:
    // An application folder with the old version and the new one staged.
    struct Install
    {
        // Deletes the folder when the Install goes out of scope, and cannot be copied, which is
        // why prepare() fills an Install handed in by reference.
        QTemporaryDir dir;
        InstallPaths paths;
        // Relative paths, the same below the staging folder and below the application folder.
        QStringList targets;
        // Both maps go from a relative path to a kind and content: "x:" before the bytes of an
        // executable file, "-:" before those of another file, and a bare "d" for a folder.
        QMap<QString, QByteArray> oldVersion;
        QMap<QString, QByteArray> newVersion;
    };
    bool prepare(Install &install);
    QMap<QString, QByteArray> appState(const Install &install) const
    {
        // tempFile is left out, so what an install leaves in there does not count as a change to
        // the installed version.
        return snapshot(install.paths.appDir, { QStringLiteral("tempFile") });
    }
};

void UpdaterLogicTest::initTestCase()
{
    // The failure paths log on purpose; keep the test output readable.
    setLogSink([](const QString &) {});
}

void UpdaterLogicTest::comparesVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    // As text "V2.10" sorts before "V2.5", because '1' is less than '5'; as numbers 10 is greater
    // than 5.
    QTest::newRow("part by part, not as text") << "V2.10"
                                               << "V2.5" << 1;
    QTest::newRow("newer minor") << "V2.6"
                                 << "V2.5" << 1;
    QTest::newRow("older major") << "V1.9"
                                 << "V2.0" << -1;
    QTest::newRow("equal") << "V2.5"
                           << "V2.5" << 0;
    QTest::newRow("missing part is 0") << "V2.5"
                                       << "V2.5.0" << 0;
    QTest::newRow("extra part") << "V2.5.1"
                                << "V2.5" << 1;
    QTest::newRow("prefix optional") << "2.6"
                                     << "V2.6" << 0;
    QTest::newRow("lower-case prefix") << "v3"
                                       << "V2.99" << 1;
    QTest::newRow("leading zeros") << "V2.05"
                                   << "V2.5" << 0;
    QTest::newRow("empty is lowest") << ""
                                     << "V2.5" << -1;
    // The first parts do not fit in a 64-bit integer and differ in their last digit alone. The
    // second parts, 1 and 9, point the other way, so a comparison that took the first parts for
    // equal would give -1.
    QTest::newRow("beyond 64 bits") << "V99999999999999999999999.1"
                                    << "V99999999999999999999998.9" << 1;
    QTest::newRow("not a number is 0") << "V2.x"
                                       << "V2.0" << 0;
}

void UpdaterLogicTest::comparesVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(compareVersions(a, b), expected);
    // Swapping the arguments must give the exact negative, so the result has to be -1, 0 or 1 and
    // not just some number of the right sign.
    QCOMPARE(compareVersions(b, a), -expected);
}

void UpdaterLogicTest::checksEntryNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << QByteArray("pkg/data/tavro.db") << true;
    QTest::newRow("spaces and UTF-8") << QByteArray("pkg/document/Ma\xc3\xb1ual 1.pdf") << true;
    QTest::newRow("dots inside a name") << QByteArray("pkg/a..b") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot-dot") << QByteArray("pkg/../x") << false;
    QTest::newRow("trailing dot-dot") << QByteArray("pkg/..") << false;
    QTest::newRow("dot") << QByteArray("pkg/./x") << false;
    QTest::newRow("absolute") << QByteArray("/etc/passwd") << false;
    QTest::newRow("drive letter") << QByteArray("C:/x") << false;
    QTest::newRow("backslash") << QByteArray("pkg\\x") << false;
    // The length is given because the constructor would otherwise stop at the NUL and leave
    // "pkg/a", an acceptable name.
    QTest::newRow("NUL") << QByteArray("pkg/a\0b", 7) << false;
    QTest::newRow("control") << QByteArray("pkg/a\nb") << false;
    QTest::newRow("empty part") << QByteArray("pkg//x") << false;
    // The byte 0xff does not occur in valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("pkg/\xff") << false;
    QTest::newRow("too long") << QByteArray("pkg/") + QByteArray(2000, 'a') << false;
    // The limit counts the whole name in bytes: 4 for "pkg/" and 1020 more make 1024, which is
    // taken. The next row makes 1025 and is refused.
    QTest::newRow("the longest name") << QByteArray("pkg/") + QByteArray(1020, 'a') << true;
    QTest::newRow("one byte longer") << QByteArray("pkg/") + QByteArray(1021, 'a') << false;
    // The control characters end below the blank and come back with DEL.
    QTest::newRow("last control character") << QByteArray("pkg/a\x1f") << false;
    QTest::newRow("delete") << QByteArray("pkg/a\x7f") << false;
}

void UpdaterLogicTest::checksEntryNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, accepted);
    // entryNameProblem() returns a description, empty for a good name. The wording is not
    // compared, so it may change without touching the table.
    QCOMPARE(entryNameProblem(name).isEmpty(), accepted);
}

// Narrower than what compareVersions() can order: a part needs one to nine digits, and there may
// be at most eight parts. compareVersions() copes with far longer numbers, which this check turns
// away.
void UpdaterLogicTest::wellFormedVersions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("nine digits") << "V123456789" << true;
    QTest::newRow("ten digits") << "V1234567890" << false;
    QTest::newRow("nine digits in a later part") << "V2.123456789" << true;
    QTest::newRow("ten digits in a later part") << "V2.1234567890" << false;
    QTest::newRow("eight parts") << "V1.2.3.4.5.6.7.8" << true;
    QTest::newRow("nine parts") << "V1.2.3.4.5.6.7.8.9" << false;
    QTest::newRow("no digits") << "V" << false;
    QTest::newRow("no digits in a later part") << "V2..6" << false;
}

void UpdaterLogicTest::wellFormedVersions()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    QCOMPARE(isWellFormedVersion(version), accepted);
}

void UpdaterLogicTest::parsesManifest()
{
    // Three head lines, then one line per file with mode, size, hash in hex and path. The path
    // comes last and runs to the line break, so "User Manual.pdf" may hold a blank.
    const QByteArray text = "tavro-update-manifest 1\n"
                            "product tavro\n"
                            "version V2.6\n"
                            "file 755 3 "
        + QByteArray(64, 'a')
        + " pkg/tavro\n"
          "file 644 0 "
        + QByteArray(64, 'b') + " pkg/document/User Manual.pdf\n";
    Manifest manifest;
    QString error;
    QVERIFY2(parseManifest(text, manifest, error), qPrintable(error));
    QCOMPARE(manifest.product, QStringLiteral("tavro"));
    QCOMPARE(manifest.version, QStringLiteral("V2.6"));
    QCOMPARE(manifest.files.size(), 2);
    QCOMPARE(manifest.files.at(1).path, QStringLiteral("pkg/document/User Manual.pdf"));
    QCOMPARE(manifest.files.at(0).size, 3);
    QVERIFY(manifest.files.at(0).executable);
    // The hash is kept as raw bytes: 64 digits 'b' decode to 32 bytes of 0xbb.
    QCOMPARE(manifest.files.at(1).sha256, QByteArray(32, char(0xbb)));
    // Writing the parsed manifest out again must reproduce the input byte for byte, so parsing may
    // lose neither the order of the files nor a mode or size.
    QCOMPARE(formatManifest(manifest), text);
}

void UpdaterLogicTest::refusesBadManifest_data()
{
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<QByteArray>("head");

    // The rows break either the file lines or the head and keep the other part well formed, so
    // that one defect accounts for the refusal.
    const QByteArray head = "tavro-update-manifest 1\nproduct tavro\nversion V2.6\n";
    const QByteArray hash = QByteArray(64, 'a');
    // Makes a correct file line around the given path; rows that use it unchanged test the path or
    // the combination of paths.
    auto line = [&hash](const QByteArray &path) { return "file 644 1 " + hash + ' ' + path + '\n'; };

    QTest::newRow("no files") << QByteArray() << head;
    QTest::newRow("unknown format") << line("pkg/a")
                                    << QByteArray("tavro-update-manifest 2\nproduct tavro\nversion V2.6\n");
    QTest::newRow("bad version") << line("pkg/a")
                                 << QByteArray("tavro-update-manifest 1\nproduct tavro\nversion 2.6-beta\n");
    // chopped(1) takes off the line break, as if the text had been cut short at its end.
    QTest::newRow("no final line break") << line("pkg/a").chopped(1) << head;
    QTest::newRow("carriage return") << QByteArray(line("pkg/a")).replace('\n', "\r\n") << head;
    QTest::newRow("mode") << QByteArray("file 777 1 " + hash + " pkg/a\n") << head;
    QTest::newRow("negative size") << QByteArray("file 644 -1 " + hash + " pkg/a\n") << head;
    // This number still fits in 64 bits, so it takes a limit on the size to refuse it, not a
    // failed conversion. The limit itself is pinned in manifestBounds_data().
    QTest::newRow("huge size") << QByteArray("file 644 99999999999999999 " + hash + " pkg/a\n") << head;
    QTest::newRow("upper-case hash") << QByteArray("file 644 1 " + QByteArray(64, 'A') + " pkg/a\n") << head;
    QTest::newRow("short hash") << QByteArray("file 644 1 " + QByteArray(63, 'a') + " pkg/a\n") << head;
    QTest::newRow("top-level file") << line("a") << head;
    QTest::newRow("hidden") << line("pkg/.a") << head;
    QTest::newRow("dot-dot") << line("pkg/../a") << head;
    QTest::newRow("absolute") << line("/pkg/a") << head;
    QTest::newRow("twice") << line("pkg/a") + line("pkg/a") << head;
    // On a file system that ignores case these two would be one file, and the second would
    // overwrite the first.
    QTest::newRow("differ in case") << line("pkg/a") + line("pkg/A") << head;
    // The first folder of a path is not part of the target, so both lines would install to "a"
    // although their paths differ.
    QTest::newRow("same target from two folders") << line("one/a") + line("two/a") << head;
    // The same name would have to be a file and a folder at once.
    QTest::newRow("file is a folder") << line("pkg/a") + line("pkg/a/b") << head;
    // The capital T matters: the folder is spelled tempFile elsewhere, so the row also needs the
    // check to ignore case.
    QTest::newRow("into the download folder") << line("pkg/TempFile/next.zip") << head;
}

void UpdaterLogicTest::refusesBadManifest()
{
    QFETCH(QByteArray, files);
    QFETCH(QByteArray, head);
    Manifest manifest;
    QString error;
    QVERIFY(!parseManifest(head + files, manifest, error));
    QVERIFY(!error.isEmpty());
}

namespace {

const QByteArray kManifestHead = "tavro-update-manifest 1\nproduct tavro\nversion V2.6\n";

// A well-formed manifest of exactly `size` bytes: files in folders of their
// own, with names as long as it takes.
QByteArray manifestOfSize(int size)
{
    const QByteArray hash(64, 'a');
    QByteArray text = kManifestHead;
    // Adds lines until the size is met exactly. A line before the name takes 81 bytes plus the
    // digits of i. The number is a folder of its own, which keeps the paths distinct although the
    // names are all made of 'a'.
    for (int i = 0; text.size() < size; ++i) {
        const QByteArray start = "file 644 1 " + hash + " pkg/" + QByteArray::number(i) + '/';
        // The bytes of the name that fit before the line break.
        const int room = size - text.size() - start.size() - 1;
        // Taking 900 when more than 1000 fit leaves at least 101 bytes for another line. With room
        // 1001 and a next number of one digit, 101 bytes remain: 82 for the start, 1 for the line
        // break and 18 for the name. Using up 1000 instead could leave a rest too short for a
        // line.
        text += start + QByteArray(room > 1000 ? 900 : room, 'a') + '\n';
    }
    return text;
}

} // namespace

// Each bound of a manifest, on both sides: the last value taken and the
// first one refused.
void UpdaterLogicTest::manifestBounds_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("error"); // empty: accepted

    const QByteArray hash(64, 'a');
    const QByteArray head = "tavro-update-manifest 1\nproduct ";
    const QByteArray tail = "\nversion V2.6\nfile 644 1 " + hash + " pkg/a\n";
    QTest::newRow("longest product name") << head + QByteArray(64, 'p') + tail << QString();
    QTest::newRow("product name one longer")
        << head + QByteArray(65, 'p') + tail << QStringLiteral("manifest line 2: bad product name");
    const auto sized = [&hash](const QByteArray &size) {
        return kManifestHead + "file 644 " + size + ' ' + hash + " pkg/a\n";
    };
    // 1099511627776 is 2 to the power of 40; the next row goes one byte past it.
    QTest::newRow("largest file") << sized("1099511627776") << QString();
    QTest::newRow("file one byte larger")
        << sized("1099511627777") << QStringLiteral("manifest line 4: size out of range");
    QTest::newRow("largest manifest") << manifestOfSize(int(kMaxManifestBytes)) << QString();
    QTest::newRow("manifest one byte larger")
        << manifestOfSize(int(kMaxManifestBytes) + 1) << QStringLiteral("manifest line 0: too large");
}

void UpdaterLogicTest::manifestBounds()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, error);
    Manifest parsed;
    QString why;
    QCOMPARE(parseManifest(manifest, parsed, why), error.isEmpty());
    // Compared in full, so a row also fails when the manifest is refused for another reason than
    // the bound it tests. On success the text must still be empty.
    QCOMPARE(why, error);
}

void UpdaterLogicTest::ed25519KnownAnswers_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("signature");

    // RFC 8032, section 7.1, tests 1 to 3.
    QTest::newRow("test 1")
        << QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
        << QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")
        << QByteArray()
        << QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33"
                               "bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    QTest::newRow("test 2")
        << QByteArray::fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")
        << QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")
        << QByteArray::fromHex("72")
        << QByteArray::fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e159"
                               "96e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    QTest::newRow("test 3")
        << QByteArray::fromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7")
        << QByteArray::fromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025")
        << QByteArray::fromHex("af82")
        << QByteArray::fromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f"
                               "290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
}

void UpdaterLogicTest::ed25519KnownAnswers()
{
    QFETCH(QByteArray, seed);
    QFETCH(QByteArray, publicKey);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, signature);

    QCOMPARE(publicKeyFromSeed(seed).toHex(), publicKey.toHex());
    // Ed25519 signatures are deterministic, so the same seed and message must give exactly the
    // published bytes. Hex on both sides keeps a failure readable.
    QCOMPARE(signDetached(message, seed).toHex(), signature.toHex());
    QVERIFY(verifyDetached(message, signature, publicKey));
    // The usable key comes last and in upper case: an empty entry and one that is not hex must be
    // passed over without ending the search.
    QVERIFY(verifyWithAnyKey(message, signature,
        { QString(), QStringLiteral("zz"), QString::fromLatin1(publicKey.toHex().toUpper()) }));

    // Flips one bit at a time: the lowest of the first byte, the highest of byte 31, where the
    // first half of the signature ends, and the highest of byte 63. For 255 the byte is 255 / 8 =
    // 31 and the bit 255 % 8 = 7.
    for (int bit : { 0, 255, 511 }) {
        QByteArray bent = signature;
        bent[bit / 8] = char(bent.at(bit / 8) ^ (1 << (bit % 8)));
        QVERIFY(!verifyDetached(message, bent, publicKey));
    }
    QVERIFY(!verifyDetached(message + 'x', signature, publicKey));
    // A signature has 64 bytes; one short must be refused, not read past its end.
    QVERIFY(!verifyDetached(message, signature.left(63), publicKey));
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int validKeys = -1;
    QVERIFY(!verifyWithAnyKey(message, signature, { QStringLiteral("not hex") }, &validKeys));
    QCOMPARE(validKeys, 0);
}

void UpdaterLogicTest::journalRefusesPathsOutsideTheFolder()
{
    InstallJournal journal;
    QString error;
    // "folder" lines go to createdFolders, "replace" and "add" lines to files in their order, told
    // apart by the replaces flag. The undo works from these entries, so their paths must stay
    // below the application folder.
    QVERIFY(parseJournal(
        "tavro-install-journal 1\nfolder data/new\nreplace tavro\nadd data/new/x\n", journal, error));
    QCOMPARE(journal.createdFolders, QVector<QString> { QStringLiteral("data/new") });
    QCOMPARE(journal.files.size(), 2);
    QVERIFY(journal.files.at(0).replaces);
    QVERIFY(!journal.files.at(1).replaces);
    QCOMPARE(formatJournal(journal),
        QByteArray("tavro-install-journal 1\nfolder data/new\nreplace tavro\nadd data/new/x\n"));

    // A path that climbs out, an absolute one, an empty one and an unknown keyword; each follows a
    // valid first line.
    for (const QByteArray &bad : { QByteArray("add ../../home/x\n"), QByteArray("replace /etc/passwd\n"),
             QByteArray("folder \n"), QByteArray("move x\n") })
        QVERIFY2(!parseJournal("tavro-install-journal 1\n" + bad, journal, error), bad.constData());
    // Without its line break the last path may be only the beginning of a longer one, so it cannot
    // be acted on.
    QVERIFY(!parseJournal("tavro-install-journal 1\nadd x", journal, error)); // torn
}

void UpdaterLogicTest::journalSizeBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("error"); // empty: read

    QTest::newRow("the largest journal") << 16 * 1024 * 1024 << QString();
    QTest::newRow("one byte larger") << 16 * 1024 * 1024 + 1 << QStringLiteral("install journal too large");
}

// A journal of exactly `size` bytes: files of folders of their own, with
// names as long as it takes.
void UpdaterLogicTest::journalSizeBound()
{
    QFETCH(int, size);
    QFETCH(QString, error);
    QByteArray text = "tavro-install-journal 1\n";
    int files = 0;
    // Fills up like manifestOfSize(): a line that is not the last leaves at least 101 bytes,
    // enough for the short "add" start of the next one. The files are counted to check the result
    // below.
    for (; text.size() < size; ++files) {
        const QByteArray start = "add " + QByteArray::number(files) + '/';
        const int room = size - text.size() - start.size() - 1;
        text += start + QByteArray(room > 1000 ? 900 : room, 'a') + '\n';
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal"));
    QVERIFY(writeFile(path, text));

    InstallJournal journal;
    QString why;
    QCOMPARE(readJournal(path, journal, why), error.isEmpty());
    QCOMPARE(why, error);
    // A journal that is refused must leave no files behind in the result, not the part read so
    // far.
    QCOMPARE(journal.files.size(), error.isEmpty() ? files : 0);
}

// Sets up the kinds of target an install meets: a program and a data file to replace, a file whose
// two folders do not exist yet, and a symbolic link that gives way to a plain file. keep.txt and
// link-target.txt are not targets and must come through unchanged.
bool UpdaterLogicTest::prepare(Install &install)
{
    if (!install.dir.isValid())
        return false;
    install.paths = InstallPaths::forAppFolder(install.dir.path());
    const QString app = install.paths.appDir;
    const QString staging = install.paths.stagingDir;
    // The && chain stops at the first write that fails. The maps are still filled after that, so
    // callers must check the returned value before relying on them.
    bool ok = writeFile(app + QStringLiteral("/tavro"), "old program\n", true)
        && writeFile(app + QStringLiteral("/data/notes.txt"), "old notes\n")
        && writeFile(app + QStringLiteral("/keep.txt"), "keep\n")
        && writeFile(app + QStringLiteral("/link-target.txt"), "target\n")
        && QFile::link(QStringLiteral("link-target.txt"), app + QStringLiteral("/shortcut"))
        && writeFile(staging + QStringLiteral("/tavro"), "new program\n", true)
        && writeFile(staging + QStringLiteral("/data/notes.txt"), "new notes\n")
        && writeFile(staging + QStringLiteral("/newdir/sub/readme.txt"), "fresh\n")
        && writeFile(staging + QStringLiteral("/shortcut"), "now a file\n");
    install.targets = QStringList { QStringLiteral("tavro"), QStringLiteral("data/notes.txt"),
        QStringLiteral("newdir/sub/readme.txt"), QStringLiteral("shortcut") };
    install.oldVersion = appState(install);
    // Starts from the old state and changes just the targets by hand, so a comparison with it also
    // catches an install that alters or loses something else.
    install.newVersion = install.oldVersion;
    install.newVersion.insert(QStringLiteral("tavro"), "x:new program\n");
    install.newVersion.insert(QStringLiteral("data/notes.txt"), "-:new notes\n");
    install.newVersion.insert(QStringLiteral("newdir"), "d");
    install.newVersion.insert(QStringLiteral("newdir/sub"), "d");
    install.newVersion.insert(QStringLiteral("newdir/sub/readme.txt"), "-:fresh\n");
    // The link itself becomes a file. link-target.txt keeps its old entry, so writing through the
    // link would show up as a difference.
    install.newVersion.insert(QStringLiteral("shortcut"), "-:now a file\n");
    return ok;
}

void UpdaterLogicTest::everyFailingStepLeavesOldVersion()
{
    int steps = 0;
    {
        Install install;
        QVERIFY(prepare(install));
        // The callback gets the number of the step, counted from 0, and lets it go ahead by
        // returning true. This first run counts the steps, which the loop below then fails one by
        // one.
        QVERIFY(installStaged(install.paths, install.targets, [&steps](int) {
            ++steps;
            return true;
        }));
        QCOMPARE(appState(install), install.newVersion);
        QVERIFY(!QFileInfo::exists(install.paths.journalPath));
        QVERIFY(!QFileInfo::exists(install.paths.backupDir));
        QVERIFY(!QFileInfo::exists(install.paths.stagingDir));
    }
    // Two new folders, three replaced files (two moves each), one new file.
    QCOMPARE(steps, 9);

    for (int failAt = 0; failAt < steps; ++failAt) {
        Install install;
        QVERIFY(prepare(install));
        // Returning false makes that step fail. installStaged() has to undo the earlier steps
        // itself, since rollBackInstall() is not called here.
        QVERIFY(
            !installStaged(install.paths, install.targets, [failAt](int step) { return step != failAt; }));
        QCOMPARE(appState(install), install.oldVersion);
        QVERIFY(!QFileInfo::exists(install.paths.journalPath));
    }
}

void UpdaterLogicTest::crashAtEveryStepIsUndone()
{
    // Steps 0 to 8 are the nine counted in everyFailingStepLeavesOldVersion(), and 9 matches none
    // of them, so that run completes. A change in the number of steps has to be made in both
    // tests.
    for (int crashAt = 0; crashAt <= 9; ++crashAt) {
        Install install;
        QVERIFY(prepare(install));
        // The child has its own copy of the memory but works on the same folder on disk, so the
        // parent finds what a process that died there left behind.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const bool done = installStaged(install.paths, install.targets, [crashAt](int step) {
                if (step == crashAt)
                    _exit(3);
                return true;
            });
            _exit(done ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (crashAt == 9) {
            // Past the last step: the install completed before anything died.
            QCOMPARE(WEXITSTATUS(status), 0);
            QCOMPARE(appState(install), install.newVersion);
            QVERIFY(!hasUnfinishedInstall(install.paths));
            continue;
        }
        QCOMPARE(WEXITSTATUS(status), 3);
        // Holds for a crash at step 0 too, so the journal must be on disk before the first step is
        // taken.
        QVERIFY(hasUnfinishedInstall(install.paths));
        QVERIFY(rollBackInstall(install.paths));
        QCOMPARE(appState(install), install.oldVersion);
        QVERIFY(!hasUnfinishedInstall(install.paths));
    }
}

void UpdaterLogicTest::crashDuringUndoIsUndoneLater()
{
    // Die half-way through the install, then half-way through each undo.
    for (int undoCrashAt = 0; undoCrashAt < 6; ++undoCrashAt) {
        Install install;
        QVERIFY(prepare(install));
        // Phase 0 dies in the install at step 7, the eighth of nine, so there is much to undo.
        // Phase 1 dies in the roll-back. The parent then finishes that roll-back, which has to
        // cope with steps that were already undone.
        for (int phase = 0; phase < 2; ++phase) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                if (phase == 0)
                    (void)installStaged(install.paths, install.targets, [](int step) {
                        if (step == 7)
                            _exit(3);
                        return true;
                    });
                else
                    (void)rollBackInstall(install.paths, [undoCrashAt](int step) {
                        if (step == undoCrashAt)
                            _exit(3);
                        return true;
                    });
                _exit(0);
            }
            int status = 0;
            // Just waits for the child. Its exit code is not checked, since the roll-back may
            // finish before it reaches undoCrashAt.
            QCOMPARE(waitpid(child, &status, 0), child);
        }
        // A roll-back that got through before its crash point is complete.
        if (hasUnfinishedInstall(install.paths))
            QVERIFY(rollBackInstall(install.paths));
        QCOMPARE(appState(install), install.oldVersion);
    }
}

void UpdaterLogicTest::refusesFolderInTheWay()
{
    Install install;
    QVERIFY(prepare(install));
    // Makes tavro.d a folder with content in the application, while the staged tavro.d is a file.
    QVERIFY(writeFile(install.paths.appDir + QStringLiteral("/tavro.d/x"), "x\n"));
    QVERIFY(writeFile(install.paths.stagingDir + QStringLiteral("/tavro.d"), "a file now\n"));
    // Taken after the extra files are written; oldVersion from prepare() does not know tavro.d and
    // would not match.
    const QMap<QString, QByteArray> before = appState(install);
    // The clash is in the last target. The four before it could be installed, so the unchanged
    // snapshot shows that none of them was left replaced.
    QVERIFY(!installStaged(install.paths, install.targets + QStringList { QStringLiteral("tavro.d") }));
    QCOMPARE(appState(install), before);
    QVERIFY(!hasUnfinishedInstall(install.paths));
}

void UpdaterLogicTest::waitsForRunningProgram()
{
    ScratchApp app;
    QVERIFY(app.create(QCoreApplication::applicationFilePath(), TestKeys::make().publicHex));
    QVERIFY(writeFile(app.temp() + QStringLiteral("/pkg.zip"), "whatever\n"));
    const QMap<QString, QByteArray> before = snapshot(app.app());

    // The test itself plays the running program by holding its lock; tryLock(0) takes it at once
    // or fails without waiting.
    QLockFile running(programLockPath(app.app()));
    QVERIFY(running.tryLock(0));
    UpdateRun run;
    run.appDir = app.app();
    run.programName = QStringLiteral("tavro");
    // The lock is not released while runUpdate() runs, so the whole wait passes; 200 ms keeps the
    // test short.
    run.lockWaitMs = 200;
    runUpdate(run);
    running.unlock();

    QMap<QString, QByteArray> after = snapshot(app.app());
    // The log is the one file the updater may write here, so it is taken out before the
    // comparison.
    after.remove(QStringLiteral("tempFile/update.log"));
    QCOMPARE(after, before);
    QVERIFY(app.log().contains("still running"));
    // A second program would only meet the first one.
    QCOMPARE(app.startedTags(), QStringList());
}

void UpdaterLogicTest::readsInstalledVersion_data()
{
    QTest::addColumn<QString>("stamped");
    QTest::addColumn<QString>("expected");

    QTest::newRow("stamped newer") << "V2.7"
                                   << "V2.7";
    QTest::newRow("stamped as built") << "V2.5"
                                      << "V2.5";
    // The result is the higher of the version in the database and the updater's own, V2.5 here: a
    // stamp of V2.4 gives V2.5, while V2.7 stands.
    QTest::newRow("never below the updater's own version") << "V2.4"
                                                           << "V2.5";
    // The null string, as opposed to an empty one, tells the test to remove the database.
    QTest::newRow("no database") << QString() << "V2.5";
}

void UpdaterLogicTest::readsInstalledVersion()
{
    QFETCH(QString, stamped);
    QFETCH(QString, expected);
    ScratchApp app;
    QVERIFY(app.create(QCoreApplication::applicationFilePath(), QString(), stamped));
    const QString db = app.app() + QStringLiteral("/data/tavro.db");
    if (stamped.isNull())
        QVERIFY(QFile::remove(db));
    const QByteArray bytes = readFile(db);
    QCOMPARE(installedVersion(app.app()), expected);
    QCOMPARE(readFile(db), bytes); // opened read-only
    // SQLite by default creates a missing file when it opens one for writing, so a database that
    // was removed must still be absent after the version was read.
    QCOMPARE(QFileInfo::exists(db), !stamped.isNull());
}

// Creates a QCoreApplication, which applicationFilePath() above needs, but no GUI, so the tests
// run without a display.
QTEST_GUILESS_MAIN(UpdaterLogicTest)
#include "test_updatelogic.moc"
