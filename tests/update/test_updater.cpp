// Runs the real updater program on scratch application folders; its refusal
// of unsafe packages is in test_updaterrefusals.cpp.

#include "updatefixture.h"

#include "packagecheck.h"
#include "updater.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// Builds a scratch application folder for a case, puts a package in its download folder, runs the
// updater on it and then compares the folder, the log and the tags of the programs that were
// started with what should be there. The program scripts carry a tag such as "old" or "new", which
// shows which copy ran. Some cases call runUpdate() or verifyPackage() in this process instead,
// because they need a callback or the exact reason. Qt Test runs initTestCase() first and pairs a
// slot with the rows of its "_data" slot by name. QObject has to stay the first base class, as moc
// requires.
class UpdaterProgramTest : public QObject, public UpdaterProgramFixture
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
    void undoesInterruptedInstallAtNextStart();
    void installsWhatThePackageToolBuilt();
    void checkReportsProgressAndStops();
    void entryCountBound_data();
    void entryCountBound();
    void logSizeBound_data();
    void logSizeBound();
};

void UpdaterProgramTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs against a
    // half-prepared fixture.
    QVERIFY(setUpUpdater());
}

// Compares whole snapshots rather than single files, so a stray file, a lost one or a changed
// executable bit fails the test too.
void UpdaterProgramTest::installsPackage()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    QVERIFY(goodDraft(app).write(app.temp() + QStringLiteral("/pkg.zip")));
    // Taken after the package is written; the download folder is left out because the run itself
    // changes it.
    const QMap<QString, QByteArray> before = snapshot(app.app(), kOutsideTemp);

    runQuietly(app, { QStringLiteral("tavro") });

    // Inserting under an existing path replaces its value, so the map becomes the old folder with
    // the package laid over it. A value holds "x:" or "-:" (executable or not) and the content; a
    // folder is just "d".
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("tavro"), "x:" + app.programScript("new"));
    expected.insert(QStringLiteral("data/notes.txt"), "-:new notes\n");
    expected.insert(QStringLiteral("newdir"), "d");
    expected.insert(QStringLiteral("newdir/sub"), "d");
    expected.insert(QStringLiteral("newdir/sub/readme.txt"), "-:fresh\n");
    QCOMPARE(snapshot(app.app(), kOutsideTemp), expected);
    // Hidden entries and folders are listed as well, so a work folder left behind would show up.
    // The installed package must be gone, or the next start would find it again.
    QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("update.log") });
    // The tag "new" proves that the program was started after its file had been replaced; starting
    // it earlier would have recorded "old".
    QCOMPARE(app.startedTags(), QStringList { QStringLiteral("new") });
    QVERIFY(app.log().contains("installed V2.6"));
}

void UpdaterProgramTest::choosesFirstArchive_data()
{
    QTest::addColumn<QStringList>("archives");
    QTest::addColumn<QString>("installed"); // the archive whose notes end up in place; empty: none
    QTest::addColumn<QStringList>("left");

    // Plain byte order would put "B.zip" first, since 'B' is 0x42 and 'a' is 0x61.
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

// Each archive is drafted with its own name as the tag, so the notes in place tell which one was
// installed: "a.zip" leaves "a.zip notes". Archives that were not chosen must stay in the download
// folder.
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
    // The log is written by the run and is no archive, so it is taken out before the comparison.
    remaining.removeOne(QStringLiteral("update.log"));
    QCOMPARE(remaining, left);
    // The program is started again either way.
    QCOMPARE(app.startedTags().size(), 1);
}

// Adds a hidden file, a file below a hidden folder and a file outside "pkg/", none of them listed
// in the manifest. They must not make the updater refuse the package, nor reach the application
// folder.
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

    // Shows that the install did take place; without this, a refused package would pass the checks
    // below as well.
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

// With the whole download folder gone, the program is not started either, unlike a run that finds
// the folder but no archive in it.
void UpdaterProgramTest::withoutTempFileDoesNothing()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    QVERIFY(QDir(app.temp()).removeRecursively());
    const QMap<QString, QByteArray> before = snapshot(app.app());

    runQuietly(app, { QStringLiteral("tavro") });

    // This snapshot covers the download folder too, so the updater may not create it again, not
    // even for a log.
    QCOMPARE(snapshot(app.app()), before);
    QCOMPARE(app.startedTags(), QStringList());
}

// Installing does not depend on the argument: the package goes in, and only the start afterwards
// is left out.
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

// The argument must name a program file inside the application folder. Otherwise nothing is
// started, not even the program already installed there, and the log says so.
void UpdaterProgramTest::refusesProgramOutsideAppFolder()
{
    QFETCH(QString, argument);
    ScratchApp app;
    QVERIFY(makeApp(app));
    // absolutePath() of the application folder is its parent, so "../evil.sh", "@/evil.sh" and
    // "update/../../evil.sh" all aim at the same file.
    const QString root = QFileInfo(app.app()).absolutePath();
    // The script exists and is executable, so these rows cannot pass merely because there was
    // nothing to run.
    QVERIFY(writeFile(root + QStringLiteral("/evil.sh"), app.programScript("evil"), true));
    argument.replace(QLatin1Char('@'), root);

    runQuietly(app, { argument });

    QCOMPARE(app.startedTags(), QStringList());
    QVERIFY(app.log().contains("will not start"));
}

// Stops an install at each of its steps in turn and checks that the next start of the updater
// brings back the old folder. The number of steps is measured, not written down, so a step added
// to the install is covered without a change here.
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
        // Returning true lets the install go on, so this run only counts. The loop below relies on
        // the steps being numbered from 0 without gaps.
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
        // The install runs in a child process because it has to end in the middle while the test
        // goes on.
        QVERIFY(child >= 0);
        if (child == 0) {
            UpdateRun run;
            run.appDir = app.app();
            run.stepCheck = [crashAt](int step) {
                // _exit() skips destructors and exit handlers. The folder stays as the step left
                // it, and the child's copy of the scratch object cannot remove the folder that the
                // parent still needs.
                if (step == crashAt)
                    _exit(0);
                return true;
            };
            runUpdate(run);
            // Reached only if the install ended without coming to the step; status 1 tells the
            // parent so.
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the install did not reach the step");

        runQuietly(app, { QStringLiteral("tavro") });

        QCOMPARE(snapshot(app.app(), kOutsideTemp), before);
        QCOMPARE(app.startedTags(), QStringList { QStringLiteral("old") });
        QVERIFY(app.log().contains("undoing an interrupted install"));
        // The package is gone as well, so the next start does not try the same install again.
        QCOMPARE(QDir(app.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("update.log") });
    }
}

// Takes a package from key generation through building and checking to the install, using the real
// tool instead of the fixture's own drafts.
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
    // The secret key file must be readable neither by its group nor by others.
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
    // Version parts compare as numbers: 6 is less than 10, so V2.6 is no update for V2.10,
    // although as text it would sort after it.
    QVERIFY(!verifyPackage(package, { key }, QStringLiteral("tavro"), QStringLiteral("V2.10")).ok);
    // The fixture's key did not sign this package, so on its own it must not verify it.
    QVERIFY(!verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"), QStringLiteral("V2.5")).ok);
    // A rotated key in the second slot still verifies.
    QVERIFY(
        verifyPackage(package, { keys.publicHex, key }, QStringLiteral("tavro"), QStringLiteral("V2.5")).ok);

    runQuietly(app, { QStringLiteral("tavro") });

    QCOMPARE(app.startedTags(), QStringList { QStringLiteral("built") });
    QCOMPARE(readFile(app.app() + QStringLiteral("/document/Manual KQ3530A.txt")), QByteArray("manual\n"));
    QVERIFY(!QFileInfo::exists(app.app() + QStringLiteral("/.git")));
}

// The progress callback also steers the check: returning false stops it. The first check therefore
// succeeds only if each report was in order.
void UpdaterProgramTest::checkReportsProgressAndStops()
{
    ScratchApp app;
    QVERIFY(makeApp(app));
    PackageDraft draft = goodDraft(app);
    draft.files.append({ "pkg/data/big.bin", QByteArray(300 * 1024, 'b') });
    const QString package = app.temp() + QStringLiteral("/pkg.zip");
    QVERIFY(draft.write(package));
    qint64 expectedTotal = 0;
    // The manifest and its signature are not among the draft's files, so their bytes do not count
    // towards the total.
    for (const DraftFile &file : qAsConst(draft.files))
        expectedTotal += file.data.size();

    QVector<qint64> seen;
    const PackageCheck check = verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"),
        QStringLiteral("V2.5"), [&](qint64 done, qint64 total) {
            // The total must be right from the first report on, and the count must grow each time;
            // a repeated value stops the check.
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
    // The first call returns true and the second false. A count of exactly 2 then shows that no
    // report follows the stop.
    const PackageCheck stopped = verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"),
        QStringLiteral("V2.5"), [&](qint64, qint64) { return ++calls < 2; });
    QVERIFY(!stopped.ok);
    QCOMPARE(calls, 2);
    QVERIFY2(stopped.reason.contains(QStringLiteral("stopped")), qPrintable(stopped.reason));
}

void UpdaterProgramTest::entryCountBound_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the most entries") << 65535 << true;
    QTest::newRow("one entry more") << 65536 << false;
}

// Top-level files need no listing, so they fill a good package up to the
// number of entries wanted.
void UpdaterProgramTest::entryCountBound()
{
    QFETCH(int, entries);
    QFETCH(bool, accepted);
    ScratchApp app;
    QVERIFY(makeApp(app));
    PackageDraft draft = goodDraft(app);
    // Starting at the entries already there makes the total come out exactly: a draft of 3 files
    // starts at 5, gains 65530 for a limit of 65535, and 3 + 2 + 65530 = 65535. The index also
    // keeps the names distinct.
    for (int i = draft.files.size() + 2; i < entries; ++i) { // the manifest and its signature
        DraftFile file { "top" + QByteArray::number(i), QByteArray() };
        file.listed = false;
        draft.files.append(file);
    }
    const QString package = app.temp() + QStringLiteral("/pkg.zip");
    QVERIFY(draft.write(package));
    const PackageCheck check
        = verifyPackage(package, { keys.publicHex }, QStringLiteral("tavro"), QStringLiteral("V2.5"));
    // The refusal is compared by its reason, so a package turned down for something else does not
    // pass.
    if (accepted)
        QVERIFY2(check.ok, qPrintable(check.reason));
    else
        QCOMPARE(check.reason, QStringLiteral("the archive has too many entries"));
}

void UpdaterProgramTest::logSizeBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a log of the largest size goes on") << 1024 * 1024 << true;
    QTest::newRow("a log one byte larger begins anew") << 1024 * 1024 + 1 << false;
}

// The log in the download folder is cut once it has grown past its size, so
// that it cannot fill the disk over many updates.
void UpdaterProgramTest::logSizeBound()
{
    QFETCH(int, size);
    QFETCH(bool, kept);
    ScratchApp app;
    QVERIFY(makeApp(app));
    const QByteArray before(size, 'o');
    QVERIFY(writeFile(app.temp() + QStringLiteral("/update.log"), before));

    // No program is named, so nothing is started, but the run still writes to the log.
    runQuietly(app, {});

    const QByteArray log = app.log();
    QCOMPARE(log.startsWith(before), kept);
    // Growth past the old size, or past 0 for a new log, shows that the run wrote something. The
    // old log is nothing but 'o', so another last character means the new text stands at the end.
    QVERIFY2(log.size() > (kept ? size : 0) && !log.endsWith('o'), log.right(200).constData());
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(UpdaterProgramTest)
#include "test_updater.moc"
