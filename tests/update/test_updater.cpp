// Runs the real updater program on scratch application folders.

#include "updatefixture.h"

#include "packagecheck.h"
#include "updater.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QStringList kOutsideTemp { QStringLiteral("tempFile") };

} // namespace

class UpdaterProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsPackage();
    void choosesFirstArchive_data();
    void choosesFirstArchive();
    void leavesHiddenAndTopLevelFiles();
    void withoutTempFileDoesNothing();
    void withoutArgumentStartsNothing();
    void refusesProgramOutsideAppFolder_data();
    void refusesProgramOutsideAppFolder();
    void refusesUnsafePackage_data();
    void refusesUnsafePackage();
    void undoesInterruptedInstallAtNextStart();
    void installsWhatThePackageToolBuilt();
    void checkReportsProgressAndStops();

private:
    bool makeApp(ScratchApp &app, const QString &key = QString());
    PackageDraft goodDraft(const ScratchApp &app, const QByteArray &tag = "new") const;
    void runQuietly(const ScratchApp &app, const QStringList &arguments);

    QString binary;
    TestKeys keys;
};

void UpdaterProgramTest::initTestCase()
{
    binary = updaterBinary();
    QVERIFY2(!binary.isEmpty(), "the updater is not built");
    keys = TestKeys::make();
    QVERIFY(!keys.seed.isEmpty());
}

bool UpdaterProgramTest::makeApp(ScratchApp &app, const QString &key)
{
    if (!app.create(binary, key.isNull() ? keys.publicHex : key))
        return false;
    return writeFile(app.app() + QStringLiteral("/data/notes.txt"), "old notes\n")
        && writeFile(app.app() + QStringLiteral("/keep.txt"), "keep me\n");
}

PackageDraft UpdaterProgramTest::goodDraft(const ScratchApp &app, const QByteArray &tag) const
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

// Every run: exit code 0 and not a byte of output.
void UpdaterProgramTest::runQuietly(const ScratchApp &app, const QStringList &arguments)
{
    int exitCode = -1;
    QByteArray output;
    QVERIFY(app.runUpdater(arguments, &exitCode, &output));
    QCOMPARE(exitCode, 0);
    QCOMPARE(output, QByteArray());
}

void UpdaterProgramTest::installsPackage()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    QVERIFY(goodDraft(app).write(app.temp() + QStringLiteral("/pkg.zip")));
    const QMap<QString, QByteArray> before = snapshot(app.app(), kOutsideTemp);

    runQuietly(app, { QStringLiteral("tavro") });

    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("tavro"), "x:" + app.programScript("new"));
    expected.insert(QStringLiteral("data/notes.txt"), "-:new notes\n");
    expected.insert(QStringLiteral("newdir"), "d");
    expected.insert(QStringLiteral("newdir/sub"), "d");
    expected.insert(QStringLiteral("newdir/sub/readme.txt"), "-:fresh\n");
    QCOMPARE(snapshot(app.app(), kOutsideTemp), expected);
    QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("update.log") });
    QCOMPARE(app.startedTags(), QStringList { QStringLiteral("new") });
    QVERIFY(app.log().contains("installed V2.6"));
}

void UpdaterProgramTest::choosesFirstArchive_data()
{
    QTest::addColumn<QStringList>("archives");
    QTest::addColumn<QString>("installed"); // the archive whose notes end up in place; empty: none
    QTest::addColumn<QStringList>("left");

    QTest::newRow("name order ignores case")
        << QStringList { "B.zip", "a.zip" } << "a.zip" << QStringList { "B.zip" };
    QTest::newRow("upper-case extension is no archive")
        << QStringList { "PKG.ZIP" } << QString() << QStringList { "PKG.ZIP" };
    QTest::newRow("upper-case one skipped")
        << QStringList { "PKG.ZIP", "z.zip" } << "z.zip" << QStringList { "PKG.ZIP" };
    QTest::newRow("hidden archive ignored")
        << QStringList { ".a.zip" } << QString() << QStringList { ".a.zip" };
    QTest::newRow("a name without a dot is its own extension")
        << QStringList { "zip" } << "zip" << QStringList {};
}

void UpdaterProgramTest::choosesFirstArchive()
{
    QFETCH(QStringList, archives);
    QFETCH(QString, installed);
    QFETCH(QStringList, left);

    ScratchApp app;
    QVERIFY(makeApp(app));
    for (const QString &name : archives)
        QVERIFY(goodDraft(app, name.toUtf8()).write(app.temp() + QLatin1Char('/') + name));

    runQuietly(app, { QStringLiteral("tavro") });

    const QByteArray notes = readFile(app.app() + QStringLiteral("/data/notes.txt"));
    QCOMPARE(notes, installed.isEmpty() ? QByteArray("old notes\n") : installed.toUtf8() + " notes\n");
    QStringList remaining = QDir(app.temp()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    remaining.removeOne(QStringLiteral("update.log"));
    QCOMPARE(remaining, left);
    // The program is started again either way.
    QCOMPARE(app.startedTags().size(), 1);
}

void UpdaterProgramTest::leavesHiddenAndTopLevelFiles()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    PackageDraft draft = goodDraft(app);
    draft.files.append({ "pkg/.hidden", "secret\n", 0100644, false });
    draft.files.append({ "pkg/data/.cache/x", "cached\n", 0100644, false });
    draft.files.append({ "readme.txt", "top level\n", 0100644, false });
    QVERIFY(draft.write(app.temp() + QStringLiteral("/pkg.zip")));

    runQuietly(app, { QStringLiteral("tavro") });

    QCOMPARE(readFile(app.app() + QStringLiteral("/data/notes.txt")), QByteArray("new notes\n"));
    const QMap<QString, QByteArray> after = snapshot(app.app(), kOutsideTemp);
    for (const QString &path : after.keys())
        QVERIFY2(!path.contains(QLatin1String(".hidden")) && !path.contains(QLatin1String(".cache"))
                && path != QLatin1String("readme.txt"),
            qPrintable(path));
    // Neither installed nor unpacked: only signed files are ever written.
    QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("update.log") });
}

void UpdaterProgramTest::withoutTempFileDoesNothing()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    QVERIFY(QDir(app.temp()).removeRecursively());
    const QMap<QString, QByteArray> before = snapshot(app.app());

    runQuietly(app, { QStringLiteral("tavro") });

    QCOMPARE(snapshot(app.app()), before);
    QCOMPARE(app.startedTags(), QStringList());
}

void UpdaterProgramTest::withoutArgumentStartsNothing()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    QVERIFY(goodDraft(app).write(app.temp() + QStringLiteral("/pkg.zip")));

    runQuietly(app, {});

    QCOMPARE(readFile(app.app() + QStringLiteral("/data/notes.txt")), QByteArray("new notes\n"));
    QCOMPARE(app.startedTags(), QStringList());
}

void UpdaterProgramTest::refusesProgramOutsideAppFolder_data()
{
    QTest::addColumn<QString>("argument"); // "@" stands for the scratch root

    QTest::newRow("parent folder") << "../evil.sh";
    QTest::newRow("absolute path") << "@/evil.sh";
    QTest::newRow("sub-folder path") << "update/../../evil.sh";
    QTest::newRow("a folder") << "data";
    QTest::newRow("missing program") << "nothing-here";
    QTest::newRow("dot-dot") << "..";
}

void UpdaterProgramTest::refusesProgramOutsideAppFolder()
{
    QFETCH(QString, argument);
    ScratchApp app;
    QVERIFY(makeApp(app));
    const QString root = QFileInfo(app.app()).absolutePath();
    QVERIFY(writeFile(root + QStringLiteral("/evil.sh"), app.programScript("evil"), true));
    argument.replace(QLatin1Char('@'), root);

    runQuietly(app, { argument });

    QCOMPARE(app.startedTags(), QStringList());
    QVERIFY(app.log().contains("will not start"));
}

void UpdaterProgramTest::refusesUnsafePackage_data()
{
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

void UpdaterProgramTest::refusesUnsafePackage()
{
    QFETCH(QString, mutation);
    QFETCH(QString, reason);

    ScratchApp app;
    QVERIFY(makeApp(app, mutation == QLatin1String("no key") ? QStringLiteral("") : QString()));
    PackageDraft draft = goodDraft(app);
    DraftFile &notes = draft.files[1];
    if (mutation == QLatin1String("flipped data byte")) {
        draft.tamperArchive = [](QByteArray &zip) { QCOMPARE(patchAll(zip, "fresh\n", "frEsh\n"), 1); };
    } else if (mutation == QLatin1String("flipped manifest byte")) {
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
        draft.files.append({ "pkg/xavro", "#!/bin/sh\nrm -rf /\n", 0100755, false });
        draft.tamperArchive = [](QByteArray &zip) { QCOMPARE(patchAll(zip, "pkg/xavro", "pkg/tavro"), 2); };
    } else if (mutation == QLatin1String("case twin")) {
        draft.files.append({ "pkg/Tavro", "twin\n", 0100755 });
    } else if (mutation == QLatin1String("file as folder")) {
        draft.files.append(DraftFile { "pkg/data", "not a folder\n" });
    } else if (mutation == QLatin1String("hidden listed")) {
        draft.files.append(DraftFile { "pkg/.profile", "hidden\n" });
    } else if (mutation == QLatin1String("listed size")) {
        notes.listedSizeDelta = 1;
    } else if (mutation == QLatin1String("header size")) {
        const quint32 size = quint32(notes.data.size());
        draft.tamperArchive
            = [size](QByteArray &zip) { QVERIFY(patchEntrySize(zip, "pkg/data/notes.txt", size + 100)); };
    } else if (mutation == QLatin1String("symlink")) {
        draft.files.append({ "pkg/link", "/etc/passwd", 0120777 });
    } else if (mutation == QLatin1String("device")) {
        draft.files.append({ "pkg/dev", "", 0020644 });
    } else if (mutation == QLatin1String("encrypted")) {
        notes.encrypted = true;
    } else if (mutation == QLatin1String("NUL name")) {
        draft.files.append({ "pkg/evilXtxt", "evil\n", 0100644, false });
        draft.tamperArchive
            = [](QByteArray &zip) { QCOMPARE(patchAll(zip, "evilX", QByteArray("evil\0", 5)), 2); };
    } else if (mutation.startsWith(QLatin1String("name:"))) {
        // Signed and listed: a hostile name is refused even from the maker.
        draft.files.append(DraftFile { mutation.mid(5).toUtf8(), "evil\n" });
    } else if (mutation != QLatin1String("no key") && mutation != QLatin1String("garbage")) {
        QFAIL("unknown mutation");
    }
    const QString package = app.temp() + QStringLiteral("/pkg.zip");
    if (mutation == QLatin1String("garbage"))
        QVERIFY(writeFile(package, QByteArray(4096, 'Z')));
    else
        QVERIFY(draft.write(package));
    const QMap<QString, QByteArray> before = snapshot(app.app(), kOutsideTemp);

    runQuietly(app, { QStringLiteral("tavro") });

    QCOMPARE(snapshot(app.app(), kOutsideTemp), before);
    QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("update.log") });
    QVERIFY(!QFileInfo::exists(QFileInfo(app.app()).absolutePath() + QStringLiteral("/evil.txt")));
    QCOMPARE(app.startedTags(), QStringList { QStringLiteral("old") });
    const QByteArray log = app.log();
    QVERIFY2(log.contains("package refused") && log.contains(reason.toUtf8()), log.constData());
}

void UpdaterProgramTest::undoesInterruptedInstallAtNextStart()
{
    // Count the steps of this install first.
    int steps = 0;
    {
        ScratchApp app;
        QVERIFY(makeApp(app));
        QVERIFY(goodDraft(app).write(app.temp() + QStringLiteral("/pkg.zip")));
        UpdateRun run;
        run.appDir = app.app();
        run.stepCheck = [&steps](int) {
            ++steps;
            return true;
        };
        runUpdate(run);
        QCOMPARE(readFile(app.app() + QStringLiteral("/data/notes.txt")), QByteArray("new notes\n"));
    }
    QVERIFY(steps >= 5);

    for (int crashAt = 0; crashAt < steps; ++crashAt) {
        ScratchApp app;
        QVERIFY(makeApp(app));
        QVERIFY(goodDraft(app).write(app.temp() + QStringLiteral("/pkg.zip")));
        const QMap<QString, QByteArray> before = snapshot(app.app(), kOutsideTemp);

        // The install dies at one step, as in a power cut: no clean-up runs.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            UpdateRun run;
            run.appDir = app.app();
            run.stepCheck = [crashAt](int step) {
                if (step == crashAt)
                    _exit(0);
                return true;
            };
            runUpdate(run);
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the install did not reach the step");

        runQuietly(app, { QStringLiteral("tavro") });

        QCOMPARE(snapshot(app.app(), kOutsideTemp), before);
        QCOMPARE(app.startedTags(), QStringList { QStringLiteral("old") });
        QVERIFY(app.log().contains("undoing an interrupted install"));
        QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("update.log") });
    }
}

void UpdaterProgramTest::installsWhatThePackageToolBuilt()
{
    const QString tool = packageToolBinary();
    if (tool.isEmpty())
        QSKIP("the package tool is not built");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString secret = work.filePath(QStringLiteral("secret.hex"));
    const QString publicKey = work.filePath(QStringLiteral("public.hex"));
    QCOMPARE(QProcess::execute(tool,
                 { QStringLiteral("keygen"), QStringLiteral("--out-secret"), secret,
                     QStringLiteral("--out-public"), publicKey }),
        0);
    QCOMPARE(QFileInfo(secret).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
    const QString key = QString::fromLatin1(readFile(publicKey).trimmed());

    ScratchApp app;
    QVERIFY(makeApp(app, key));
    const QString from = work.filePath(QStringLiteral("release"));
    QVERIFY(writeFile(from + QStringLiteral("/tavro"), app.programScript("built"), true));
    QVERIFY(writeFile(from + QStringLiteral("/data/notes.txt"), "built notes\n"));
    QVERIFY(writeFile(from + QStringLiteral("/document/Manual KQ3530A.txt"), "manual\n"));
    QVERIFY(writeFile(from + QStringLiteral("/.git/config"), "never packed\n"));
    const QString package = app.temp() + QStringLiteral("/tavro-V2.6.zip");
    QCOMPARE(QProcess::execute(tool,
                 { QStringLiteral("build"), QStringLiteral("--key"), secret, QStringLiteral("--product"),
                     QStringLiteral("tavro"), QStringLiteral("--version"), QStringLiteral("V2.6"),
                     QStringLiteral("--from"), from, QStringLiteral("--out"), package }),
        0);

    const PackageCheck check
        = verifyPackage(package, { key }, QStringLiteral("tavro"), QStringLiteral("V2.5"));
    QVERIFY2(check.ok, qPrintable(check.reason));
    QCOMPARE(check.version, QStringLiteral("V2.6"));
    QVERIFY(!verifyPackage(package, { key }, QStringLiteral("tavro"), QStringLiteral("V2.10")).ok);
    QVERIFY(!verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"), QStringLiteral("V2.5")).ok);
    // A rotated key in the second slot still verifies.
    QVERIFY(
        verifyPackage(package, { keys.publicHex, key }, QStringLiteral("tavro"), QStringLiteral("V2.5")).ok);

    runQuietly(app, { QStringLiteral("tavro") });

    QCOMPARE(app.startedTags(), QStringList { QStringLiteral("built") });
    QCOMPARE(readFile(app.app() + QStringLiteral("/document/Manual KQ3530A.txt")), QByteArray("manual\n"));
    QVERIFY(!QFileInfo::exists(app.app() + QStringLiteral("/.git")));
}

void UpdaterProgramTest::checkReportsProgressAndStops()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    PackageDraft draft = goodDraft(app);
    draft.files.append({ "pkg/data/big.bin", QByteArray(300 * 1024, 'b') });
    const QString package = app.temp() + QStringLiteral("/pkg.zip");
    QVERIFY(draft.write(package));
    qint64 expectedTotal = 0;
    for (const DraftFile &file : qAsConst(draft.files))
        expectedTotal += file.data.size();

    QVector<qint64> seen;
    const PackageCheck check = verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"),
        QStringLiteral("V2.5"), [&](qint64 done, qint64 total) {
            if (total != expectedTotal || (!seen.isEmpty() && done <= seen.last()))
                return false;
            seen.append(done);
            return true;
        });
    QVERIFY2(check.ok, qPrintable(check.reason));
    QVERIFY(seen.size() >= 4); // the big file comes in several pieces
    QCOMPARE(seen.last(), expectedTotal);

    // Stopping from the progress ends the check as a failure.
    int calls = 0;
    const PackageCheck stopped = verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"),
        QStringLiteral("V2.5"), [&](qint64, qint64) { return ++calls < 2; });
    QVERIFY(!stopped.ok);
    QCOMPARE(calls, 2);
    QVERIFY2(stopped.reason.contains(QStringLiteral("stopped")), qPrintable(stopped.reason));
}

QTEST_GUILESS_MAIN(UpdaterProgramTest)
#include "test_updater.moc"
