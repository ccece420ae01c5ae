// tavro-cli as scripts and test racks run it: the real binary (QProcess) on a
// copy of the shipped database, against board emulators on pseudo-terminals.
// What it exports is compared byte for byte with what the window's export
// writes for the same settings file.
#include "dboperator.h"
#include "emulatorprocess.h"
#include "exportdialog.h"
#include "exportread.h"
#include "fixturedatabase.h"
#include "settingsfile.h"
#include "settinglookup.h"
#include "settingsmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run of a program left behind. The defaults also serve as the result of a run that did
// not end by itself: cli returns them when the program cannot be started, finished when it had to
// be killed.
struct Run
{
    // Stays -1 without a normal exit. The tests expect 0, 1 or 2, so a crash or a hang can never
    // pass for one of the documented exit statuses.
    int code = -1;
    // Kept as raw bytes, because exports, .sbin images among them, are compared byte for byte; the
    // error text is decoded, since it is searched for messages.
    QByteArray out;
    QString err;
};

// With TAVRO_BUILD_DIR unset the result is "/bin/tavro-cli", as an unset variable reads as empty.
// initTestCase checks that the path is an executable before a test uses it.
QString cliPath()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/tavro-cli");
}

// The caller's own environment, less the two variables that would change the results: one sets the
// date of a header, the other adds ports to the search. The removal comes before the inserts, so a
// test can still set either of them on purpose.
QProcessEnvironment cliEnvironment(const QMap<QString, QString> &environment = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
    env.remove(QStringLiteral("TAVRO_EXTRA_PORTS"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// The outcome of a started program, once it has ended.
Run finished(QProcess &process)
{
    // Collects the result of a process that the caller has started. A process that has already
    // ended skips the wait, because waitForFinished would return false for it and the run would be
    // taken for a hang.
    Run run;
    // Generous: the commands bound their own waits, this only keeps a hung
    // program from hanging the test.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(60000)) {
        // After the kill, the second wait lets the process really end before its QProcess is
        // destroyed by the caller. The output is dropped and the code stays -1.
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() means nothing after a crash, so a program ended by a signal is reported as -1
    // rather than by whatever number is left there.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Runs the program once to its end and returns what it left. The input goes to its standard input;
// by default that is empty, so a command that reads it meets the end of file at once.
Run cli(const QStringList &arguments, const QMap<QString, QString> &environment = {},
    const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(environment));
    process.start(cliPath(), arguments);
    if (!process.waitForStarted(10000))
        return Run();
    // Closing the channel sends the end of file once the written bytes are through. Without it, a
    // program reading standard input to its end would wait until finished kills it after 60
    // seconds.
    process.write(input);
    process.closeWriteChannel();
    return finished(process);
}

// A file that cannot be opened gives an empty array, the same as a file without content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing empties an existing file first, so a test may write the same name again for
// each of its data rows.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Puts a fixed text in place of the date, so two headers written at different moments can be
// compared. " * @date    \t: 2026-01-02 03:04:05.006" becomes " * @date    \t: <date>"; the start
// of the line is captured and put back, so its spacing still counts in the comparison.
QByteArray maskDate(QByteArray header)
{
    static const QRegularExpression dateLine(QStringLiteral(R"(( \* @date    \t: )[^\n]*\n)"));
    QString text = QString::fromLocal8Bit(header);
    text.replace(dateLine, QStringLiteral("\\1<date>\n"));
    return text.toLocal8Bit();
}

// Looks the chip up in the database that initTestCase has set for this process. value(0) gives a
// default ChipInfo when nothing is found, where at(0) would assert.
ChipInfo findChip(const QString &name)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, 0, name);
    return chips.value(0);
}

// A chip's page with the edits of "EID=TEXT EID=TEXT", as a user makes them.
std::unique_ptr<SettingsModel> editedPage(const QString &chip, const QString &edits)
{
    // Null when the chip does not load or an edit is refused, so a caller checks the pointer
    // before using the page. Edits are applied one after the other, and a later one may depend on
    // an earlier one.
    DbOperator db;
    auto model = std::make_unique<SettingsModel>();
    if (!model->load(db, findChip(chip), false))
        return nullptr;
    model->start();
    // The edits are separated by spaces, so a value here cannot hold one: a text such as "200 kHz"
    // would fall apart into two edits.
    for (const QString &edit : edits.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString error;
        // The part before the first "=" names the setting, by name or by item id; all that follows
        // is the value. "Frequency=915" gives "Frequency" and "915". An id of 0 means that no
        // setting was found.
        const int eid = findSetting(*model, edit.section(QLatin1Char('='), 0, 0), &error);
        if (eid == 0 || !setSetting(*model, eid, edit.section(QLatin1Char('='), 1), &error)) {
            // The caller sees just a null pointer, so the reason is put into the test log here.
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
    }
    return model;
}

// Output that is not a JSON object gives an empty object. Its missing keys then read as 0, false
// or an empty list, so a check for one of those values needs a second check beside it.
QJsonObject jsonOf(const Run &run)
{
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

// Qt Test calls initTestCase first and then the tests in the order they are declared; a slot
// ending in _data fills the rows for the test of the same name. All tests share one folder and one
// database copy, so a file left by one test is seen by the later ones.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the database copy, set by initTestCase. The program gets it through --db and this
    // process through setDatabasePath, so both sides of a comparison read the same catalogue.
    QString db;

    // The list is taken by value, so the append changes a copy and the caller's list can be used
    // again. --db lands behind the command and its options.
    QStringList withDb(QStringList arguments) const { return arguments << QStringLiteral("--db") << db; }
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // When a check fails here, Qt Test runs none of the tests, so a missing program is reported
    // once, with its path, and not as a failure of each test.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(cliPath()).isExecutable(), qPrintable(cliPath()));
        // The window stamps its version into the database at every start;
        // the copy carries the stamp it would find.
        FixtureDatabase fixture(path(QStringLiteral("tavro.db")));
        QVERIFY2(fixture.copyShipped(
                     QStringLiteral("UPDATE mapTable SET value = 'V2.5' WHERE key = 'software_ver';")),
            qPrintable(fixture.errorString()));
        db = fixture.path();
        // The DbOperator objects made in this process are given no path of their own; this call
        // must come before the first of them is used.
        DbOperator::setDatabasePath(db);
    }

    // The list of commands is written out here, so a command that disappears from the general
    // help, or has no help of its own, fails the test.
    void helpAndVersion()
    {
        Run run = cli({ QStringLiteral("--version") });
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QByteArray("tavro-cli V2.5\n"));
        run = cli({ QStringLiteral("--help") });
        QCOMPARE(run.code, 0);
        for (const char *command : { "chips", "show", "export", "ports", "write", "read" }) {
            // The line break and the two spaces tie the name to the start of an indented line; a
            // command merely mentioned in a sentence does not count.
            QVERIFY(run.out.contains(QByteArray("\n  ") + command));
            const Run help = cli({ QString::fromLatin1(command), QStringLiteral("--help") });
            QCOMPARE(help.code, 0);
            QVERIFY2(help.out.contains(QByteArray("tavro-cli ") + command), help.out.constData());
            QVERIFY(help.out.contains("Exit status"));
        }
    }

    // Qt Core alone: no Gui or Widgets library, also not through another
    // library, and no display needed.
    void runsWithoutAWindowSystem()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { cliPath() });
        QVERIFY(ldd.waitForFinished(10000));
        const QByteArray libraries = ldd.readAllStandardOutput();
        // Shows first that ldd produced a real listing. On empty output the two checks for absent
        // libraries below would hold without proving anything.
        QVERIFY(libraries.contains("libQt5Core"));
        QVERIFY2(
            !libraries.contains("libQt5Gui") && !libraries.contains("libQt5Widgets"), libraries.constData());

        // The empty DISPLAY and a platform plugin name that does not exist would stop a program
        // that sets up a Qt GUI application. That the command still lists its chips shows that it
        // sets up none.
        const Run run
            = cli(withDb({ QStringLiteral("chips"), QStringLiteral("--type"), QStringLiteral("rx") }),
                { { QStringLiteral("DISPLAY"), QString() },
                    { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none") } });
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out.count('\n'), 3); // header, KQ3510A, KQ2210R
        QVERIFY(run.out.contains("KQ3510A") && run.out.contains("KQ2210R"));
    }

    // Each row is a chip and the edits for its page, in the form editedPage takes. The settings
    // are named by item id in some edits and by name in others.
    void exportIsTheWindowsExport_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("edits");
        QTest::newRow("KQ3530A") << "KQ3530A"
                                 << "0x100=868.3 0x102=1 0x2101=2 0x1000=0";
        QTest::newRow("KQ3510A") << "KQ3510A"
                                 << "Frequency=915 0x103=38.4";
        QTest::newRow("KQ3570") << "KQ3570"
                                << "0x200=4 0x700=2";
    }

    // For the same settings file, the header (date aside) and the .sbin image
    // are the bytes the window's export writes.
    void exportIsTheWindowsExport()
    {
        QFETCH(QString, chip);
        QFETCH(QString, edits);
        auto page = editedPage(chip, edits);
        QVERIFY(page);
        const QString settings = path(chip + QStringLiteral(".tavro"));
        // This file is the single input of both exports; the edited page itself is not used any
        // further.
        QVERIFY(writeFile(settings, settingsJson(*page)));

        DbOperator database;
        QString error;
        // The window's side opens the file again instead of converting the edited page. Both
        // exports then start from what the file holds, and a difference between them can come from
        // the export alone.
        auto opened = openSettingsFile(database, settings, false, &error);
        QVERIFY2(opened, qPrintable(error));
        // Two folders, so that both exports can use the same file names. The header carries an
        // @file line, and different names could show up as a difference there.
        QDir().mkpath(path(QStringLiteral("window")));
        QDir().mkpath(path(QStringLiteral("cli")));
        // The dialog is not shown: its two writers are called directly, with the registers that
        // the opened page converts to.
        ExportDialog window;
        QVERIFY(window.writeHeaderFile(path(QStringLiteral("window/rfconfig.h")), opened->convert()));
        QVERIFY(window.writeSbinFile(path(QStringLiteral("window/rfconfig.sbin")), opened->convert()));

        for (const QString &format : { QStringLiteral("header"), QStringLiteral("sbin") }) {
            const QString out = path(format == QLatin1String("header") ? QStringLiteral("cli/rfconfig.h")
                                                                       : QStringLiteral("cli/rfconfig.sbin"));
            const Run run = cli(withDb({ QStringLiteral("export"), chip, QStringLiteral("--settings"),
                settings, QStringLiteral("--format"), format, QStringLiteral("-o"), out }));
            QVERIFY2(run.code == 0, qPrintable(run.err));
            // With -o and without --json, the program prints nothing to standard output.
            QVERIFY(run.out.isEmpty());
        }
        const QByteArray header = readFile(path(QStringLiteral("cli/rfconfig.h")));
        // Finding the register table first makes sure that the comparison below is between two
        // real headers, as readFile returns an empty array for a file it cannot open.
        QVERIFY(header.contains("rf_config[][2]"));
        QCOMPARE(maskDate(header), maskDate(readFile(path(QStringLiteral("window/rfconfig.h")))));
        QCOMPARE(readFile(path(QStringLiteral("cli/rfconfig.sbin"))),
            readFile(path(QStringLiteral("window/rfconfig.sbin"))));
    }

    // An empty epoch stands for a variable that is not set. The expected lines show the one form
    // that all inputs are brought to: a space between date and time, and milliseconds, written as
    // .000 when the input has none.
    void headerDate_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("epoch");
        QTest::addColumn<QString>("line");
        QTest::newRow("--date") << QStringList { "--date", "2026-01-02 03:04:05.006" } << QString()
                                << " * @date    \t: 2026-01-02 03:04:05.006\n";
        QTest::newRow("--date ISO") << QStringList { "--date", "2026-01-02T03:04:05" } << QString()
                                    << " * @date    \t: 2026-01-02 03:04:05.000\n";
        // 86400 seconds are exactly one day after 1970-01-01 00:00:00 UTC, which gives midnight of
        // 1970-01-02. Converted to local time, the line would differ on a machine in another time
        // zone.
        QTest::newRow("SOURCE_DATE_EPOCH, UTC") << QStringList() << "86400"
                                                << " * @date    \t: 1970-01-02 00:00:00.000\n";
        // Both sources are given with different dates, so the line tells which one was taken: 2026
        // from the option, 1970 from the variable.
        QTest::newRow("--date wins") << QStringList { "--date", "2026-01-02 03:04:05" } << "86400"
                                     << " * @date    \t: 2026-01-02 03:04:05.000\n";
    }

    // Reproducible headers: the date is given, or taken from the build.
    void headerDate()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, epoch);
        QFETCH(QString, line);
        // Left empty, the map still means that the variable is not set, because cliEnvironment
        // removes one inherited from the calling shell.
        QMap<QString, QString> env;
        if (!epoch.isEmpty())
            env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), epoch);
        // There is no -o here, so the header comes on standard output and can be searched without
        // reading a file.
        const Run run
            = cli(withDb(QStringList { QStringLiteral("export"), QStringLiteral("KQ3570") } + options), env);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(line.toLatin1()), run.out.left(600).constData());
        QVERIFY(run.out.contains(" * @file     \t: rfconfig.h\n"));
    }

    // --set edits go through the page's rules in the order given: OOK first
    // shows the OOK demodulator, whose bandwidth can then be set; the other
    // way round, the bandwidth lies on a tab page not on show.
    void setFollowsTheRulesInOrder()
    {
        // Each --set is followed by its own NAME=VALUE argument, so the space in "200 kHz" needs
        // no quoting here: no shell splits the arguments.
        const QStringList set { QStringLiteral("--set"), QStringLiteral("Modulation=OOK"),
            QStringLiteral("--set"), QStringLiteral("0x2101=200 kHz") };
        // The part number is given in lower case on purpose; the JSON below must still carry the
        // catalogue's spelling, KQ3530A.
        Run run = cli(
            withDb(QStringList { QStringLiteral("show"), QStringLiteral("kq3530a"), QStringLiteral("--json") }
                + set));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QJsonObject page = jsonOf(run);
        QCOMPARE(page.value("chip").toObject().value("name").toString(), QStringLiteral("KQ3530A"));
        // Set inside the loop and checked after it. Without it, a page that does not list 0x2101
        // at all would pass, because none of the checks in the loop would have run.
        bool seen = false;
        for (const QJsonValue &s : page.value("settings").toArray()) {
            const QJsonObject setting = s.toObject();
            if (setting.value("eid").toInt() == 0x2101) {
                QCOMPARE(setting.value("text").toString(), QStringLiteral("200 kHz"));
                QCOMPARE(setting.value("index").toInt(), 2);
                QVERIFY(setting.value("takesPart").toBool());
                seen = true;
            }
        }
        QVERIFY(seen);
        QVERIFY(!page.value("registers").toArray().isEmpty());

        // The same two edits the other way round. The first one is refused, the command ends with
        // status 2, and no page is printed for the second.
        run = cli(withDb({ QStringLiteral("show"), QStringLiteral("KQ3530A"), QStringLiteral("--set"),
            QStringLiteral("0x2101=200 kHz"), QStringLiteral("--set"), QStringLiteral("Modulation=OOK") }));
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("tab page \"OOK\"")), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // Status 2 is for a command that cannot be carried out as given, status 1 for one that fails
    // on what it meets: file contents it cannot use, or a port that does not open. The messages
    // are parts of the expected text, so paths and lists around them may vary.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        // A placeholder for a file in the test's folder. badInput puts the real path in its place,
        // and does the same for FOLDER and for the names ending in .tavro and .sbin.
        const QString out = QStringLiteral("OUT");
        const QStringList exportTo { "export", "KQ3530A", "-o", out };
        QTest::newRow("unknown chip") << QStringList { "export", "KQ9999", "-o",
            out } << 2 << "there is no chip \"KQ9999\" in the catalogue; known chips: KQ3530A, KQ3510A";
        QTest::newRow("unknown setting") << exportTo + QStringList { "--set", "Colour=red" } << 2
                                         << "KQ3530A has no setting named \"Colour\"";
        QTest::newRow("unknown item id")
            << exportTo + QStringList { "--set", "0x9999=1" } << 2 << "KQ3530A has no setting 0x9999";
        // Two settings of the chip carry this name. The command must not pick one of them by
        // itself; the message lists both item ids, so that the user can choose.
        QTest::newRow("name two settings share")
            << exportTo + QStringList { "--set", "Preamble length=2 Bytes" } << 2
            << "\"Preamble length\" names 2 settings (0x2203, 0x2301); give the item id instead";
        // The expected text ends right before the explanation of the refusal, so this row does not
        // depend on how the allowed range is worded.
        QTest::newRow("out of range") << exportTo + QStringList { "--set", "Frequency=1200" } << 2
                                      << "--set Frequency=1200: Frequency (0x0100): ";
        QTest::newRow("not an option")
            << exportTo + QStringList { "--set", "Modulation=AM" } << 2 << "allowed: FSK, OOK";
        QTest::newRow("not NAME=VALUE")
            << exportTo + QStringList { "--set", "Frequency" } << 2 << "--set Frequency: expected NAME=VALUE";
        QTest::newRow("switched off")
            << exportTo + QStringList { "--set", "0x220A=5" } << 2 << "Long Rx (0x220A) is switched off";
        QTest::newRow("settings file missing") << exportTo + QStringList { "--settings", "missing.tavro" }
                                               << 2 << "missing.tavro does not exist";
        QTest::newRow("settings file a pipe")
            << exportTo + QStringList { "--settings", "pipe.tavro" } << 2
            << "pipe.tavro is a pipe (FIFO), not a file; - reads standard input";
        QTest::newRow("settings file unreadable") << exportTo + QStringList { "--settings", "garbage.tavro" }
                                                  << 1 << "garbage.tavro: the file is not readable JSON";
        QTest::newRow("settings file of another chip")
            << exportTo + QStringList { "--settings", "KQ3570.tavro" } << 2
            << "the settings file is one of KQ3570, not of KQ3530A";
        QTest::newRow("import not a header") << exportTo + QStringList { "--import", "garbage.tavro" } << 1
                                             << "garbage.tavro: the file is not an rf_config header";
        QTest::newRow("import of another chip's image") << exportTo + QStringList { "--import", "short.sbin" }
                                                        << 1 << "short.sbin: the image holds 1 registers";
        QTest::newRow("bad format") << exportTo + QStringList { "--format", "hex" } << 2
                                    << "--format takes header, sbin, json or settings, not \"hex\"";
        QTest::newRow("output a folder") << QStringList { "export", "KQ3530A", "-o",
            "FOLDER" } << 2 << "is a folder; only a file, a character device or a pipe is written";
        // The port does not exist either, and opening it would give status 1 as in the row "read
        // of a missing port". Status 2 therefore shows that the output is checked before the port
        // is touched.
        QTest::newRow("output of a read a folder") << QStringList { "read", "--port", "/dev/tavro-none", "-o",
            "FOLDER" } << 2 << "is a folder; only a file, a character device or a pipe is written";
        QTest::newRow("bad date") << exportTo + QStringList { "--date", "yesterday" } << 2
                                  << "--date yesterday";
        QTest::newRow("unknown option")
            << exportTo + QStringList { "--colour" } << 2 << "Unknown option 'colour'";
        QTest::newRow("unknown command")
            << QStringList { "flash", "KQ3530A" } << 2 << "unknown command \"flash\"";
        // badInput still adds --db to the empty list, so the program does get an option, but no
        // command.
        QTest::newRow("no command") << QStringList() << 2 << "no command given";
        QTest::newRow("two chips") << QStringList { "export", "KQ3530A", "KQ3570", "-o", out } << 2
                                   << "export takes one chip, not \"KQ3530A KQ3570\"";
        QTest::newRow("no port") << QStringList { "write", "KQ3530A" } << 2
                                 << "write needs at least one --port";
        QTest::newRow("port twice") << QStringList { "write", "KQ3530A", "--port", "/dev/null", "--port",
            "/dev/null" } << 2 << "--port /dev/null is given twice";
        QTest::newRow("missing port")
            << QStringList { "write", "KQ3530A", "--port", "/dev/tavro-none" } << 1
            << "1 of 1 boards failed: /dev/tavro-none (cannot open the port: No such file or directory)";
        QTest::newRow("read of a missing port") << QStringList { "read", "--port",
            "/dev/tavro-none" } << 1 << "/dev/tavro-none: cannot open the port: No such file or directory";
        // This row and the two after it name a port that does not exist. Status 2 instead of 1
        // shows that the options are checked before a port is opened.
        QTest::newRow("settings of a read need a chip") << QStringList { "read", "--port", "/dev/tavro-none",
            "--format", "settings" } << 2 << "--format settings needs --chip";
        QTest::newRow("identification time-out out of range") << QStringList { "read", "--port",
            "/dev/tavro-none", "--identify-ms", "0" } << 2 << "--identify-ms takes a whole number from";
        QTest::newRow("attempts out of range")
            << QStringList { "write", "KQ3530A", "--port", "/dev/tavro-none", "--attempts", "0" } << 2
            << "--attempts takes a whole number from 1 to 100";
    }

    // A clear message, the documented exit status, and nothing written.
    void badInput()
    {
        // Runs once for each row: makes the input files, replaces the placeholders, runs the
        // command, then checks status, message and that no output file has appeared.
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The plain files are simply written again for each row. The pipe below is made just once,
        // because mkfifo fails on a name that already exists.
        QVERIFY(writeFile(path(QStringLiteral("garbage.tavro")), "not a settings file\n"));
        // Two bytes, which the program counts as one register; the row that imports this file
        // expects "holds 1 registers" in the message.
        QVERIFY(writeFile(path(QStringLiteral("short.sbin")), QByteArray::fromHex("5500")));
        // Nobody writes it: a reader that opened it would wait for ever.
        if (!QFileInfo::exists(path(QStringLiteral("pipe.tavro"))))
            QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.tavro"))).constData(), 0600), 0);
        // An earlier test may have left a settings file of this chip under the same name. Either
        // file will do, because the row that uses it depends on nothing but the chip it belongs
        // to.
        if (!QFileInfo::exists(path(QStringLiteral("KQ3570.tavro")))) {
            auto page = editedPage(QStringLiteral("KQ3570"), QString());
            QVERIFY(writeFile(path(QStringLiteral("KQ3570.tavro")), settingsJson(*page)));
        }
        const QString out = path(QStringLiteral("out.h"));
        // A file left from an earlier row would make the last check fail for the wrong reason, so
        // the output is removed before the run.
        QFile::remove(out);
        // arguments is this run's own copy of the row, so it can be changed in place. The
        // placeholders must match a whole argument, while the names of input files are recognized
        // by their ending.
        for (QString &a : arguments) {
            if (a == QLatin1String("OUT"))
                a = out;
            else if (a == QLatin1String("FOLDER"))
                a = dir.path();
            else if (a.endsWith(QLatin1String(".tavro")) || a.endsWith(QLatin1String(".sbin")))
                a = path(a);
        }
        const Run run = cli(withDb(arguments));
        QCOMPARE(run.code, code);
        // The program puts its own name in front, so that in the log of a script the message can
        // be traced to it.
        QVERIFY2(run.err.startsWith(QStringLiteral("tavro-cli: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A usage error stops before any work; a failed write still says
        // per board what happened.
        if (code == 2)
            QVERIFY(run.out.isEmpty());
        QVERIFY(!QFileInfo::exists(out));
    }

    void missingDatabaseIsAUsageError()
    {
        // Called without withDb, which would add a second --db that names a database that does
        // exist.
        const Run run
            = cli({ QStringLiteral("chips"), QStringLiteral("--db"), path(QStringLiteral("none.db")) });
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("none.db does not exist")), qPrintable(run.err));
    }

    // The rows cover the ways an empty value can reach the program: as an argument of its own,
    // behind the "=" of --format=, and ahead of the command. Where a single "-" has a meaning for
    // the option, the message is expected to mention it.
    void emptyValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("emptyEpoch"); // SOURCE_DATE_EPOCH set to ""
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        const QStringList exportPage { "export", "KQ3530A" };
        QTest::newRow("--settings") << exportPage
                + QStringList {
                      "--settings", ""
                  } << false << 2 << "--settings needs a file name (- for standard input), not an empty text";
        QTest::newRow("--import") << exportPage + QStringList { "--import", "" } << false << 2
                                  << "--import needs a file name, not an empty text";
        QTest::newRow("--format") << exportPage + QStringList { "--format=" } << false << 2
                                  << "--format needs a format, not an empty text";
        QTest::newRow("-o") << exportPage + QStringList { "-o", "" } << false << 2
                            << "-o needs a file name (- for standard output), not an empty text";
        QTest::newRow("--port") << QStringList { "write", "KQ3530A", "--port", "" } << false << 2
                                << "--port needs a port name, not an empty text";
        QTest::newRow("--chip of a read") << QStringList { "read", "--port", "/dev/tavro-none", "--chip", "" }
                                          << false << 2 << "--chip needs a part number, not an empty text";
        QTest::newRow("--db, before the command") << QStringList { "--db", "", "chips" } << false << 2
                                                  << "--db needs a file name, not an empty text";
        QTest::newRow("--db naming a folder")
            << QStringList { "chips", "--db", "FOLDER" } << false << 2 << "is a folder, not a chip database";
        // The one row that succeeds. Its message column holds today's date instead of an error
        // text: an empty variable must lead to the current time, whereas one read as 0 would give
        // 1970-01-01. The time of day cannot be known beforehand, so the day is all that is
        // compared.
        QTest::newRow("SOURCE_DATE_EPOCH empty is not set") << QStringList { "export",
            "KQ3570" } << true << 0 << QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    }

    // An empty value is a mistake in the script, not an option left out: the
    // command must not go on with its defaults. An empty SOURCE_DATE_EPOCH
    // is the exception reproducible-build tools agree on: not set.
    void emptyValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, emptyEpoch);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The anchors limit the replacement to an argument that is exactly FOLDER; the temporary
        // folder's path is not known to the row.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^FOLDER$")), dir.path());
        // Most rows need the database copy added. A row that tests --db itself brings its own, and
        // a second one would hide the value under test.
        if (!arguments.contains(QStringLiteral("--db")))
            arguments = withDb(arguments);
        // An empty value inserted here is handed to the program as a variable that exists but has
        // no text. That differs from the variable being absent, which is what cliEnvironment
        // arranges when the map is empty.
        QMap<QString, QString> env;
        if (emptyEpoch)
            env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString());
        const Run run = cli(arguments, env);
        QVERIFY2(run.code == code, qPrintable(run.err));
        if (code == 0) {
            QVERIFY(run.out.contains(" * @date    \t: " + message.toLatin1()));
            return;
        }
        QVERIFY2(run.err.startsWith(QStringLiteral("tavro-cli: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // -o - is standard output, as scripts write it: the same bytes as no -o,
    // no file named "-", and no summary of a file mixed into them.
    void outputToStandardOutput()
    {
        // The date is fixed because the program runs twice. With the current time, the @date lines
        // would differ by at least some milliseconds and the two outputs could not be equal.
        const QStringList exportPage = withDb({ QStringLiteral("export"), QStringLiteral("KQ3570"),
            QStringLiteral("--date"), QStringLiteral("2026-01-02 03:04:05") });
        const Run plain = cli(exportPage);
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        QVERIFY(plain.out.contains(" * @file     \t: rfconfig.h\n"));
        // --json asks for a summary on standard output, where the header goes as well when -o is
        // "-". The comparison shows that the header has that stream to itself.
        const Run dash = cli(
            exportPage + QStringList { QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--json") });
        QVERIFY2(dash.code == 0, qPrintable(dash.err));
        QCOMPARE(dash.out, plain.out);
        // The relative name is looked up in the test's working directory, which the program
        // inherits; a file literally called "-" would have been created there.
        QVERIFY(!QFileInfo::exists(QStringLiteral("-")));
    }

    // A settings file piped in arrives in as many pieces as its writer
    // writes; the page is built from all of them. The pipe is the program's
    // standard input, and the test sees when the program has taken the first
    // half before it writes the second.
    void settingsFromAPipeInPieces()
    {
        auto page = editedPage(QStringLiteral("KQ3530A"), QStringLiteral("0x100=868.3"));
        QVERIFY(page);
        const QByteArray settings = settingsJson(*page);
        const QByteArray fifo = QFile::encodeName(path(QStringLiteral("input.fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Read and write: this end never waits for the other, and the
        // program's end finds a writer when it opens.
        const int writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
        // O_CLOEXEC matters here: without it the started program would inherit this descriptor,
        // hold a writing end of its own input, and so never see the end of file.
        QVERIFY(writer >= 0);
        // Number of bytes in the pipe that nobody has read yet. A failed call gives -1 and not 0,
        // so an error cannot be mistaken for a pipe that has been read empty.
        const auto pending = [writer] {
            int bytes = -1;
            return ::ioctl(writer, FIONREAD, &bytes) == 0 ? bytes : -1;
        };
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        // The program reads the pipe directly, without the test's QProcess passing the data on.
        // The count of unread bytes therefore shows what the program itself has taken.
        process.setStandardInputFile(QFile::decodeName(fifo));
        process.start(cliPath(),
            withDb({ QStringLiteral("show"), QStringLiteral("KQ3530A"), QStringLiteral("--settings"),
                QStringLiteral("-"), QStringLiteral("--json") }));
        QVERIFY(process.waitForStarted(10000));
        const int half = settings.size() / 2;
        QCOMPARE(::write(writer, settings.constData(), size_t(half)), ssize_t(half));
        // Waits until the first half has been read. The second condition ends the wait early when
        // the program has already stopped, so that the failure is reported with its own message
        // instead of after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(pending() == 0 || process.state() != QProcess::Running, 30000);
        // The result is stored and checked after the descriptor is closed. Closing it ends the
        // input, which the program needs before it can finish, and it must also happen when the
        // check fails and leaves the function.
        const ssize_t rest = ::write(writer, settings.constData() + half, size_t(settings.size() - half));
        ::close(writer);
        QCOMPARE(rest, ssize_t(settings.size() - half));

        const Run run = finished(process);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Texts by item id, so the setting can be looked up wherever it stands in the list. 868.3
        // is the value edited into the page before it was written as settings.
        QMap<int, QString> texts;
        for (const QJsonValue &s : jsonOf(run).value("settings").toArray())
            texts.insert(s.toObject().value("eid").toInt(), s.toObject().value("text").toString());
        QCOMPARE(texts.value(0x100), QStringLiteral("868.3"));
    }

    // A file size limit (ulimit -f) makes the write fail like a full disk:
    // said, exit status 1, the old file kept, instead of a silent end.
    void fileSizeLimitIsAFailedWrite()
    {
        // The output has a folder of its own, so that the listing at the end shows exactly what
        // this run left there.
        const QString out = path(QStringLiteral("limited/rfconfig.h"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("limited"))));
        QVERIFY(writeFile(out, "old\n"));
        // The limit is set by a shell, which then replaces itself with the program through exec:
        // the program inherits the limit, and the exit status seen here is its own. In the shell
        // command, $0 is the program's path and "$@" are its arguments.
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        // 1 block: 512 bytes in a POSIX shell, far less than the header.
        process.start(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("ulimit -f 1 && exec \"$0\" \"$@\""), cliPath(),
                QStringLiteral("export"), QStringLiteral("KQ3570"), QStringLiteral("-o"), out,
                QStringLiteral("--db"), db });
        QVERIFY(process.waitForStarted(10000));
        const Run run = finished(process);
        // By default, going over the limit raises SIGXFSZ, which ends a program without a word.
        // finished would report that as -1, so status 1 shows that the program met the limit as an
        // ordinary write error.
        QVERIFY2(run.code == 1, qPrintable(QStringLiteral("exit %1: %2").arg(run.code).arg(run.err)));
        QVERIFY2(run.err.contains(QStringLiteral("%1 cannot be written: File too large").arg(out)),
            qPrintable(run.err));
        // The old content must survive, which would not be so if the output file were emptied
        // before the new header is written.
        QCOMPARE(readFile(out), QByteArray("old\n"));
        // Hidden files are included, so a temporary file left behind by the failed write would
        // show up, also under a name that starts with a dot.
        QCOMPARE(QDir(path(QStringLiteral("limited"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("rfconfig.h") });
    }

    // A header the window exported imports back into the page it came from,
    // and a .sbin image into the same image.
    void importOfTheWindowsExport()
    {
        // Three edits: two of them are carried by the registers, the third, 0x2402, is the one
        // that the header cannot carry.
        auto page = editedPage(QStringLiteral("KQ3530A"), QStringLiteral("0x100=915.2 0x103=38.4 0x2402=1"));
        QVERIFY(page);
        const RegisterData data = page->convert();
        ExportDialog window;
        QVERIFY(window.writeHeaderFile(path(QStringLiteral("window.h")), data));
        // The sync word's bit order writes no register: it comes from the
        // settings file given beside the import.
        QVERIFY(writeFile(path(QStringLiteral("bitorder.tavro")),
            settingsJson(*editedPage(QStringLiteral("KQ3530A"), QStringLiteral("0x2402=1")))));

        const Run run = cli(withDb({ QStringLiteral("show"), QStringLiteral("KQ3530A"),
            QStringLiteral("--import"), path(QStringLiteral("window.h")), QStringLiteral("--settings"),
            path(QStringLiteral("bitorder.tavro")), QStringLiteral("--json") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QJsonObject shown = jsonOf(run);
        QCOMPARE(shown.value("unrepresented").toArray().size(), 0);
        // A missing key would also read as a list of size 0, so the key is first shown to hold a
        // list. The list is then expected to be empty, as the header holds all registers of the
        // chip.
        QVERIFY(shown.value("absent").isArray());
        QCOMPARE(shown.value("absent").toArray().size(), 0);
        QMap<int, int> registers;
        for (const QJsonValue &r : shown.value("registers").toArray())
            registers.insert(r.toObject().value("address").toInt(), r.toObject().value("value").toInt());
        // Comparing whole maps finds a wrong value as well as a register that is missing or one
        // too many, and does not depend on the order in the JSON.
        QCOMPARE(registers, data.registers);
        QMap<int, QString> texts;
        for (const QJsonValue &s : shown.value("settings").toArray())
            texts.insert(s.toObject().value("eid").toInt(), s.toObject().value("text").toString());
        // The two values arrive by different ways. The settings file was made without an edit of
        // 0x100, so 915.2 comes from the imported registers, while 0x2402 comes from the settings
        // file.
        for (int eid : { 0x100, 0x2402 })
            QCOMPARE(texts.value(eid), page->text(eid));

        auto receiver = editedPage(QStringLiteral("KQ3510A"), QStringLiteral("0x100=868.95"));
        QVERIFY(window.writeSbinFile(path(QStringLiteral("window.sbin")), receiver->convert()));
        // No --format is given, and for this chip the result is still the image, while the tests
        // with the KQ3570 get a header that way. The image goes to standard output and must arrive
        // there unchanged.
        const Run image = cli(withDb({ QStringLiteral("export"), QStringLiteral("KQ3510A"),
            QStringLiteral("--import"), path(QStringLiteral("window.sbin")) }));
        QVERIFY2(image.code == 0, qPrintable(image.err));
        QCOMPARE(image.out, readFile(path(QStringLiteral("window.sbin"))));
    }

    // A header of some registers (saved with CR line ends) imports what it
    // holds; the chip's other registers are listed with the page's values,
    // in the text, the JSON and the warning of an export.
    void importOfAPartialHeader()
    {
        auto page = editedPage(QStringLiteral("KQ3570"), QStringLiteral("0x100=480"));
        QVERIFY(page);
        // The values come from a page edited to 480, so the three lines of the header below agree
        // with each other and with that frequency.
        const QMap<int, int> registers = page->convert().registers;
        QByteArray header = "const unsigned char rf_config[][2] = {\r";
        for (int address : { 0x0D, 0x0E, 0x0F })
            header += QStringLiteral("  {0x%1, 0x%2},\r")
                          .arg(address, 2, 16, QLatin1Char('0'))
                          .arg(registers.value(address), 2, 16, QLatin1Char('0'))
                          .toLatin1();
        header += "};\r";
        const QString file = path(QStringLiteral("frequency.h"));
        QVERIFY(writeFile(file, header));
        // All registers of the page except the three in the header.
        const int absent = registers.size() - 3;

        Run run = cli(withDb({ QStringLiteral("show"), QStringLiteral("KQ3570"), QStringLiteral("--import"),
            file, QStringLiteral("--json") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QJsonObject shown = jsonOf(run);
        QCOMPARE(shown.value("unrepresented").toArray().size(), 0);
        const QJsonArray list = shown.value("absent").toArray();
        QCOMPARE(list.size(), absent);
        // The first entry is the lowest address, and its "default" is the value the page holds for
        // it. Frequency edits do not reach register 0x00, so the value from the edited page serves
        // as the expected one.
        QCOMPARE(list.at(0).toObject(),
            (QJsonObject {
                { "address", 0x00 }, { "name", "CHIP_ID" }, { "default", registers.value(0x00) } }));
        for (const QJsonValue &r : list)
            QVERIFY(!QList<int>({ 0x0D, 0x0E, 0x0F }).contains(r.toObject().value("address").toInt()));
        for (const QJsonValue &s : shown.value("settings").toArray())
            if (s.toObject().value("eid").toInt() == 0x100)
                QCOMPARE(s.toObject().value("text").toString(), QStringLiteral("480"));

        // The same import once more without --json, to check the text form of the lists. The lines
        // are compared with their column spacing, since a user reads them as a table.
        run = cli(
            withDb({ QStringLiteral("show"), QStringLiteral("KQ3570"), QStringLiteral("--import"), file }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString text = QString::fromLocal8Bit(run.out);
        QVERIFY2(text.contains(
                     QStringLiteral("\nNot represented\nnone\n\nAbsent from the import (the page's "
                                    "values kept)\nADDRESS  NAME          DEFAULT\n0x00     CHIP_ID       "
                                    "0x70\n")),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\n0x05     SYNC_H        0xD3\n")), qPrintable(text));

        // Three outputs are kept apart here: the header goes to the file, the JSON summary to
        // standard output and the warning to standard error. The summary must hold the same list
        // that show gave.
        run = cli(withDb({ QStringLiteral("export"), QStringLiteral("KQ3570"), QStringLiteral("--import"),
            file, QStringLiteral("-o"), path(QStringLiteral("frequency-out.h")), QStringLiteral("--json") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(jsonOf(run).value("absent").toArray(), list);
        QVERIFY2(
            run.err.contains(QStringLiteral("warning: %1 holds no value for %2 registers of the chip; they "
                                            "keep the page's values: 0x00 CHIP_ID (0x70), 0x01 SYS_CTRL")
                                 .arg(file)
                                 .arg(absent)),
            qPrintable(run.err));
    }

    // One board: every register of the page arrives as "Set" sends it, read
    // back and said on one line.
    void writeOneBoard()
    {
        // The emulator stands in for the board and records what it receives. The test compares
        // that record with the registers of a page built here, not with what the program says
        // about itself.
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--db"), db, QStringLiteral("--cid"), QStringLiteral("10") }));
        const Run run
            = cli(withDb({ QStringLiteral("write"), QStringLiteral("KQ3530A"), QStringLiteral("--port"),
                board.portPath(), QStringLiteral("--set"), QStringLiteral("Frequency=868") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The program was given the setting by name, this page gets it by item id. Both mean the
        // same setting, so the registers must be equal.
        auto page = editedPage(QStringLiteral("KQ3530A"), QStringLiteral("0x100=868"));
        const QMap<int, int> registers = page->convert().registers;
        QCOMPARE(board.writtenRegisters(), registers);
        // simplified() turns the padding between the columns into single spaces and drops the line
        // break, so that the words can be counted.
        const QString line = QString::fromLocal8Bit(run.out).simplified();
        // The first six words, for example "PORT board 5 written N/N verified", where N is the
        // number of registers of the page. The duration that follows differs from run to run, so
        // just the end of the line is checked after it.
        QCOMPARE(line.section(QLatin1Char(' '), 0, 5),
            QStringLiteral("%1 board 5 written %2/%2 verified").arg(board.portPath()).arg(registers.size()));
        QVERIFY2(line.endsWith(QStringLiteral(" ms ok")), qPrintable(line));
        QVERIFY(run.err.isEmpty());
    }

    // Four boards at once: two take everything, one rejects a register, one
    // stays silent. The right ones succeed and the right ones fail.
    void writeFourBoards()
    {
        EmulatorProcess good1;
        EmulatorProcess good2;
        EmulatorProcess rejecting;
        EmulatorProcess silent;
        QVERIFY(good1.start());
        QVERIFY(good2.start());
        QVERIFY(rejecting.start({ QStringLiteral("--fail-register"), QStringLiteral("0x07") }));
        QVERIFY(silent.start({ QStringLiteral("--no-answer") }));
        // The two failing boards are placed between the two good ones. A program that stopped at
        // the first failure would leave good2 unwritten, and results in another order than the
        // ports were given would be noticed.
        const Run run = cli(withDb({ QStringLiteral("write"), QStringLiteral("KQ3530A"),
            QStringLiteral("--json"), QStringLiteral("--attempts"), QStringLiteral("2"),
            QStringLiteral("--port"), good1.portPath(), QStringLiteral("--port"), rejecting.portPath(),
            QStringLiteral("--port"), silent.portPath(), QStringLiteral("--port"), good2.portPath() }));
        // One failed board is enough for status 1, although two others were written and verified.
        QCOMPARE(run.code, 1);
        // No time-out option is given, so the message shows the default of 1000 ms and the option
        // that would change it.
        QVERIFY2(
            run.err.contains(QStringLiteral("2 of 4 boards failed: %1 (rejected: 0x07); %2 (no answer to the "
                                            "identification within 1000 ms (--timeout-ms))")
                                 .arg(rejecting.portPath(), silent.portPath())),
            qPrintable(run.err));

        const QJsonObject result = jsonOf(run);
        QCOMPARE(result.value("ok").toBool(), false);
        // Number of registers the page holds; the counts of the boards are measured against it.
        const int requested = result.value("registers").toInt();
        const QJsonArray boards = result.value("boards").toArray();
        QCOMPARE(boards.size(), 4);
        const QStringList ports { good1.portPath(), rejecting.portPath(), silent.portPath(),
            good2.portPath() };
        // In the order of the ports above. The board that rejects one register counts as not
        // verified, even though it took all the others.
        const QVector<bool> ok { true, false, false, true };
        for (int i = 0; i < 4; ++i) {
            const QJsonObject b = boards.at(i).toObject();
            QCOMPARE(b.value("port").toString(), ports.at(i));
            QCOMPARE(b.value("ok").toBool(), ok.at(i));
            QCOMPARE(b.value("verified").toBool(), ok.at(i));
        }
        QCOMPARE(boards.at(0).toObject().value("written").toInt(), requested);
        // One less than requested: the rejected register is left out, but the remaining ones are
        // still written. The 7 in the next check is 0x07 as a JSON number.
        QCOMPARE(boards.at(1).toObject().value("written").toInt(), requested - 1);
        QCOMPARE(boards.at(1).toObject().value("rejected").toArray(), QJsonArray { 7 });
        QCOMPARE(boards.at(2).toObject().value("identification").toString(), QStringLiteral("no answer"));
        // A board that did not answer has no id. Null says so, where a number such as 0 could be
        // taken for an id that was read.
        QVERIFY(boards.at(2).toObject().value("boardId").isNull());
        QCOMPARE(boards.at(2).toObject().value("written").toInt(), 0);
        QCOMPARE(good1.writtenRegisters().size(), requested);
        QCOMPARE(good2.writtenRegisters(), good1.writtenRegisters());
        // Nothing but the identification reached the silent board.
        QCOMPARE(silent.requestLines().size(), 1);
    }

    // A board with the settings it imports to, as a settings file and as a
    // header that read back to the registers read.
    void readBoard()
    {
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--db"), db, QStringLiteral("--cid"), QStringLiteral("10") }));
        // The board is written first, so that it holds registers with a known meaning before it is
        // read back.
        const Run written
            = cli(withDb({ QStringLiteral("write"), QStringLiteral("KQ3530A"), QStringLiteral("--port"),
                board.portPath(), QStringLiteral("--set"), QStringLiteral("0x100=470.5") }));
        QVERIFY2(written.code == 0, qPrintable(written.err));

        const QString settings = path(QStringLiteral("board.tavro"));
        // With --chip the registers read are turned back into settings of that chip, and these are
        // saved as a settings file.
        Run run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--chip"), QStringLiteral("KQ3530A"), QStringLiteral("--format"),
            QStringLiteral("settings"), QStringLiteral("-o"), settings }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        DbOperator database;
        QString error;
        auto opened = openSettingsFile(database, settings, false, &error);
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(opened->text(0x100), QStringLiteral("470.5"));
        // Closes the circle: the settings file made from the read converts to the same registers
        // that the board was given.
        QCOMPARE(opened->convert().registers, board.writtenRegisters());

        // Without --chip there is no page to choose registers by, so the whole address range is
        // read: 256 registers, the number one byte can address.
        run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--format"), QStringLiteral("header") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const ExportedRegisters read = parseRfConfigHeader(run.out);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers.size(), 256);
        // Of the 256 registers just those written before have known values, so the comparison runs
        // over these.
        const QMap<int, int> image = board.writtenRegisters();
        for (auto it = image.cbegin(); it != image.cend(); ++it)
            QCOMPARE(read.registers.value(it.key()), it.value());
    }

    // A register the board rejects is an answer: the read goes on without it
    // and says so.
    void readPastRejectedRegisters()
    {
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--fail-register"), QStringLiteral("0x07") }));
        const Run run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--json") }));
        // A rejected register leaves the status of a read at 0 and gives a warning, while the same
        // rejection makes a write fail with status 1.
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("warning: 1 registers were not read: 0x07 (rejected)")),
            qPrintable(run.err));
        const QJsonObject read = jsonOf(run);
        // 256 addresses less the one rejected. The register is left out of the list, not given
        // with an invented value.
        QCOMPARE(read.value("registers").toArray().size(), 255);
        QCOMPARE(read.value("rejected").toArray(), QJsonArray { 7 });
        QVERIFY(read.value("chip").isNull());
    }

    // A register the board leaves out of a read with --chip is listed with
    // the page's value where the import is shown.
    void readBoardLeavingARegisterOut()
    {
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--db"), db, QStringLiteral("--cid"), QStringLiteral("10"),
            QStringLiteral("--fail-register"), QStringLiteral("0x07") }));
        Run run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--chip"), QStringLiteral("KQ3530A"), QStringLiteral("--json") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QJsonObject read = jsonOf(run);
        QCOMPARE(read.value("rejected").toArray(), QJsonArray { 7 });
        // With --chip the read also carries the page that the registers import to. The rejected
        // register is absent from that import, so the page keeps its own value for it.
        const QJsonArray absent = read.value("page").toObject().value("absent").toArray();
        QCOMPARE(absent.size(), 1);
        QCOMPARE(absent.at(0).toObject().value("address").toInt(), 7);
        QCOMPARE(absent.at(0).toObject().value("name").toString(), QStringLiteral("PLL_CFG0"));
        // toInt() would give 0 for a missing value as well, so the check asks whether a number is
        // there at all; its size depends on the page.
        QVERIFY(absent.at(0).toObject().value("default").isDouble());

        run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--chip"), QStringLiteral("KQ3530A") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Column widths and the value may vary, so the pattern allows any number of spaces and any
        // two upper-case hexadecimal digits.
        QVERIFY2(QString::fromLocal8Bit(run.out).contains(QRegularExpression(
                     QStringLiteral("\nAbsent from the import \\(the page's values kept\\)\n"
                                    "ADDRESS +NAME +DEFAULT\n0x07 +PLL_CFG0 +0x[0-9A-F]{2}\n"))),
            qPrintable(QString::fromLocal8Bit(run.out)));
    }


    // A board slow to answer is given as long for its identification as for
    // any answer; one that never answers is named with the time it was given
    // and the option that sets it.
    void identificationWaitsAsLongAsAnswers_data()
    {
        // The slow board's 400 ms lie within the default of 1000 ms, so its row succeeds without
        // an option. The silent rows each use a different option and a different time, so the
        // message must name the one really in effect.
        QTest::addColumn<QStringList>("board");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        const QStringList slow { QStringLiteral("--reply-delay"), QStringLiteral("400") };
        const QStringList silent { QStringLiteral("--no-answer") };
        QTest::newRow("answer after 400 ms")
            << slow << QStringList { QStringLiteral("read") } << 0 << QString();
        QTest::newRow("silent, --timeout-ms")
            << silent
            << QStringList { QStringLiteral("read"), QStringLiteral("--timeout-ms"), QStringLiteral("50") }
            << 1 << "no answer to the identification within 50 ms (--timeout-ms)";
        QTest::newRow("silent, --identify-ms")
            << silent
            << QStringList { QStringLiteral("write"), QStringLiteral("KQ3530A"),
                   QStringLiteral("--identify-ms"), QStringLiteral("60") }
            << 1 << "no answer to the identification within 60 ms (--identify-ms)";
    }

    void identificationWaitsAsLongAsAnswers()
    {
        QFETCH(QStringList, board);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, said);
        EmulatorProcess emulator;
        QVERIFY(emulator.start(board));
        // The port is added last, behind the command and options of the row; withDb then adds the
        // database.
        const Run run = cli(withDb(arguments << QStringLiteral("--port") << emulator.portPath()));
        QVERIFY2(run.code == code, qPrintable(run.err));
        if (!said.isEmpty())
            QVERIFY2(run.err.contains(emulator.portPath()) && run.err.contains(said), qPrintable(run.err));
    }

    // The ports the window searches, with the board found on each; a board
    // slow to answer is found too.
    void ports()
    {
        EmulatorProcess board;
        EmulatorProcess stranger;
        QVERIFY(board.start({ QStringLiteral("--reply-delay"), QStringLiteral("400") }));
        // This emulator answers with id 7 where the tests of a real board expect 5. It must be
        // listed as a wrong answer together with the id it gave, not left out.
        QVERIFY(stranger.start({ QStringLiteral("--id-value"), QStringLiteral("7") }));
        // The emulators are on pseudo-terminals, so they are named in this comma-separated
        // variable to be searched as well. The third name exists nowhere.
        const Run run = cli(withDb({ QStringLiteral("ports"), QStringLiteral("--json") }),
            { { QStringLiteral("TAVRO_EXTRA_PORTS"),
                board.portPath() + QLatin1Char(',') + stranger.portPath()
                    + QStringLiteral(",/dev/tavro-none") } });
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Looked up by name, because the machine running the test may have ports of its own in the
        // list, and the order does not matter here.
        QMap<QString, QJsonObject> byPort;
        for (const QJsonValue &p : jsonOf(run).value("ports").toArray())
            byPort.insert(p.toObject().value("port").toString(), p.toObject());
        QCOMPARE(byPort.value(board.portPath()).value("result").toString(), QStringLiteral("found"));
        QCOMPARE(byPort.value(board.portPath()).value("boardId").toInt(), 5);
        QCOMPARE(
            byPort.value(stranger.portPath()).value("result").toString(), QStringLiteral("wrong answer"));
        QCOMPARE(byPort.value(stranger.portPath()).value("boardId").toInt(), 7);
        // A name that exists nowhere is not listed, like an unplugged adapter.
        QVERIFY(!byPort.contains(QStringLiteral("/dev/tavro-none")));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so what moc
// generates for it has to be included below; the program would not link without it.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
