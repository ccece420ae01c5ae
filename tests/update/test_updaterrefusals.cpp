// The real updater program refuses unsafe packages: nothing of them is
// installed or left behind, and the program it was asked to start still
// starts. Apart from test_updater so that the two run side by side.

#include "updatefixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Runs one data-driven case per way of spoiling a package. A row pairs a mutation word with a
// piece of the expected log text; the test slot makes a scratch installation and a draft that
// would install, bends it as the word says, writes it into tempFile and runs the updater. It then
// compares the application folder with a snapshot taken before the run, looks for leftovers, and
// checks which program was started and what was logged. The binary and keys come from
// initTestCase, so the cases depend on it having passed.
class UpdaterRefusalsTest : public QObject, public UpdaterProgramFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesUnsafePackage_data();
    void refusesUnsafePackage();
};

void UpdaterRefusalsTest::initTestCase()
{
    // A failure here makes Qt Test skip the cases, so an updater that is not built shows as a
    // failed run and not as a pass.
    QVERIFY(setUpUpdater());
}

void UpdaterRefusalsTest::refusesUnsafePackage_data()
{
    // The word selects a branch in refusesUnsafePackage, so a new row needs a branch there too,
    // unless it uses the "name:" form.
    QTest::addColumn<QString>("mutation");
    QTest::addColumn<QString>("reason"); // a part of the logged reason

    QTest::newRow("flipped data byte") << "flipped data byte"
                                       << "CRC error";
    QTest::newRow("flipped manifest byte") << "flipped manifest byte"
                                           << "signature does not verify";
    QTest::newRow("signed with another key") << "another key"
                                             << "signature does not verify";
    QTest::newRow("unsigned") << "unsigned"
                              << "no signed manifest";
    QTest::newRow("no key configured") << "no key"
                                       << "no update key";
    QTest::newRow("older version") << "older version"
                                   << "not newer";
    // The scratch installation is stamped V2.5 and this package says V2.5.0: different text, yet
    // expected to count as the same version.
    QTest::newRow("same version") << "same version"
                                  << "not newer";
    QTest::newRow("other product") << "other product"
                                   << "is for \"other\"";
    QTest::newRow("extra entry") << "extra entry"
                                 << "not listed";
    QTest::newRow("missing entry") << "missing entry"
                                   << "is missing";
    QTest::newRow("duplicate entry") << "duplicate entry"
                                     << "cannot open the archive";
    QTest::newRow("names differ only in case") << "case twin"
                                               << "differ only in case";
    QTest::newRow("file that is also a folder") << "file as folder"
                                                << "also a folder";
    QTest::newRow("hidden path listed") << "hidden listed"
                                        << "hidden path";
    QTest::newRow("listed size lies") << "listed size"
                                      << "another size";
    QTest::newRow("header size lies") << "header size"
                                      << "another size";
    QTest::newRow("symlink") << "symlink"
                             << "symbolic link";
    QTest::newRow("device file") << "device"
                                 << "device";
    QTest::newRow("encrypted entry") << "encrypted"
                                     << "encrypted";
    QTest::newRow("not an archive") << "garbage"
                                    << "cannot open the archive";
    // What follows "name:" is used as the entry name, byte for byte.
    QTest::newRow("name ..") << "name:../evil.txt"
                             << "\"..\"";
    QTest::newRow("name with .. inside") << "name:pkg/../../evil.txt"
                                         << "\"..\"";
    QTest::newRow("absolute name") << "name:/tmp/evil.txt"
                                   << "absolute";
    QTest::newRow("drive letter") << "name:C:evil.txt"
                                  << "drive letter";
    QTest::newRow("drive letter in path") << "name:pkg/C:/evil.txt"
                                          << "drive letter";
    QTest::newRow("backslashes") << "name:pkg\\..\\..\\evil.txt"
                                 << "backslash";
    QTest::newRow("empty path part") << "name:pkg//evil.txt"
                                     << "empty path part";
    QTest::newRow("control character") << "name:pkg/evil\x01.txt"
                                       << "control character";
    // libzip reads a NUL in a name as a space, so the entry is no listed file.
    QTest::newRow("NUL byte") << "NUL name"
                              << "evil";
}

void UpdaterRefusalsTest::refusesUnsafePackage()
{
    QFETCH(QString, mutation);
    QFETCH(QString, reason);

    ScratchApp app;
    // An empty but non-null key is written to the settings as it is, while a null one makes
    // makeApp use the run's own public key.
    QVERIFY(makeApp(app, mutation == QLatin1String("no key") ? QStringLiteral("") : QString()));
    PackageDraft draft = goodDraft(app);
    // The reference is into the vector and may dangle once files.append reallocates, so a branch
    // may use notes or append, not both.
    DraftFile &notes = draft.files[1];
    if (mutation == QLatin1String("flipped data byte")) {
        // The entry is stored uncompressed, so its text can be found in the zip. The checksum in
        // the headers remains that of the old bytes.
        draft.tamperArchive = [](QByteArray &zip) { QCOMPARE(patchAll(zip, "fresh\n", "frEsh\n"), 1); };
    } else if (mutation == QLatin1String("flipped manifest byte")) {
        // The hook runs after signing but before zipping: the entry's checksum fits the changed
        // manifest, and only the signature does not.
        draft.tamperManifest = [](QByteArray &manifest) { manifest.replace("V2.6", "V2.7"); };
    } else if (mutation == QLatin1String("another key")) {
        draft.seed = TestKeys::make().seed;
    } else if (mutation == QLatin1String("unsigned")) {
        draft.withSignature = false;
    } else if (mutation == QLatin1String("older version")) {
        draft.version = QStringLiteral("V2.4");
    } else if (mutation == QLatin1String("same version")) {
        draft.version = QStringLiteral("V2.5.0");
    } else if (mutation == QLatin1String("other product")) {
        draft.product = QStringLiteral("other");
    } else if (mutation == QLatin1String("extra entry")) {
        draft.files.append({ "pkg/extra.txt", "extra\n", 0100644, false });
    } else if (mutation == QLatin1String("missing entry")) {
        notes.inArchive = false;
    } else if (mutation == QLatin1String("duplicate entry")) {
        // libzip will not add a second entry of the same name, so this one goes in under a name of
        // equal length and is renamed in the finished zip. Two hits are expected: the local header
        // and the central directory.
        draft.files.append({ "pkg/xavro", "#!/bin/sh\nrm -rf /\n", 0100755, false });
        draft.tamperArchive = [](QByteArray &zip) { QCOMPARE(patchAll(zip, "pkg/xavro", "pkg/tavro"), 2); };
    } else if (mutation == QLatin1String("case twin")) {
        draft.files.append({ "pkg/Tavro", "twin\n", 0100755 });
    } else if (mutation == QLatin1String("file as folder")) {
        draft.files.append(DraftFile { "pkg/data", "not a folder\n" });
    } else if (mutation == QLatin1String("hidden listed")) {
        draft.files.append(DraftFile { "pkg/.profile", "hidden\n" });
    } else if (mutation == QLatin1String("listed size")) {
        // The hash in the manifest still fits the data; only the size is one too high.
        notes.listedSizeDelta = 1;
    } else if (mutation == QLatin1String("header size")) {
        // The data is "new notes\n", 10 bytes, so both headers will claim 110 while the manifest
        // still says 10.
        const quint32 size = quint32(notes.data.size());
        draft.tamperArchive
            = [size](QByteArray &zip) { QVERIFY(patchEntrySize(zip, "pkg/data/notes.txt", size + 100)); };
    } else if (mutation == QLatin1String("symlink")) {
        // The type bits 0120000 mark a symbolic link, whose data is its target; 0020000 in the
        // next branch marks a character device.
        draft.files.append({ "pkg/link", "/etc/passwd", 0120777 });
    } else if (mutation == QLatin1String("device")) {
        draft.files.append({ "pkg/dev", "", 0020644 });
    } else if (mutation == QLatin1String("encrypted")) {
        notes.encrypted = true;
    } else if (mutation == QLatin1String("NUL name")) {
        // A NUL would end the name when it is passed to libzip as a C string, so an X holds its
        // place until the zip is written.
        draft.files.append({ "pkg/evilXtxt", "evil\n", 0100644, false });
        draft.tamperArchive
            = [](QByteArray &zip) { QCOMPARE(patchAll(zip, "evilX", QByteArray("evil\0", 5)), 2); };
    } else if (mutation.startsWith(QLatin1String("name:"))) {
        // Signed and listed: a hostile name is refused even from the maker.
        draft.files.append(DraftFile { mutation.mid(5).toUtf8(), "evil\n" });
    } else if (mutation != QLatin1String("no key") && mutation != QLatin1String("garbage")) {
        // Without this a misspelt row would test a good package under a wrong title.
        QFAIL("unknown mutation");
    }
    // The package lies in tempFile, so the listing below also proves that the updater removed it.
    const QString package = app.temp() + QStringLiteral("/pkg.zip");
    if (mutation == QLatin1String("garbage"))
        QVERIFY(writeFile(package, QByteArray(4096, 'Z')));
    else
        QVERIFY(draft.write(package));
    // Taken after all the preparation, so that a difference can only come from the run.
    const QMap<QString, QByteArray> before = snapshot(app.app(), kOutsideTemp);

    // A failed check inside runQuietly returns from that function only; the failure is recorded
    // and the checks below still run.
    runQuietly(app, { QStringLiteral("tavro") });

    QCOMPARE(snapshot(app.app(), kOutsideTemp), before);
    // Hidden entries are listed too, so an unpacking folder with a leading dot would show.
    QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("update.log") });
    // Seen from the application folder, "../evil.txt" lands in its parent, which the snapshot does
    // not cover.
    QVERIFY(!QFileInfo::exists(QFileInfo(app.app()).absolutePath() + QStringLiteral("/evil.txt")));
    // A single "old" means one start, and of the program that was there before; "new" would be the
    // script from the package.
    QCOMPARE(app.startedTags(), QStringList { QStringLiteral("old") });
    const QByteArray log = app.log();
    // Both texts are needed: the reason alone could stand in a line that refuses nothing. On
    // failure the whole log is printed.
    QVERIFY2(log.contains("package refused") && log.contains(reason.toUtf8()), log.constData());
}

QTEST_GUILESS_MAIN(UpdaterRefusalsTest)
#include "test_updaterrefusals.moc"
