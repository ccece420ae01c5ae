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
#include "settingsmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Run
{
    int code = -1;
    QByteArray out;
    QString err;
};

QString cliPath()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/tavro-cli");
}

Run cli(const QStringList &arguments, const QMap<QString, QString> &environment = {},
    const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
    env.remove(QStringLiteral("TAVRO_EXTRA_PORTS"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(cliPath(), arguments);
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    // Generous: the commands bound their own waits, this only keeps a hung
    // program from hanging the test.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray maskDate(QByteArray header)
{
    static const QRegularExpression dateLine(QStringLiteral(R"(( \* @date    \t: )[^\n]*\n)"));
    QString text = QString::fromLocal8Bit(header);
    text.replace(dateLine, QStringLiteral("\\1<date>\n"));
    return text.toLocal8Bit();
}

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
    DbOperator db;
    auto model = std::make_unique<SettingsModel>();
    if (!model->load(db, findChip(chip), false))
        return nullptr;
    model->start();
    for (const QString &edit : edits.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString error;
        const int eid = findSetting(*model, edit.section(QLatin1Char('='), 0, 0), &error);
        if (eid == 0 || !setSetting(*model, eid, edit.section(QLatin1Char('='), 1), &error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
    }
    return model;
}

QJsonObject jsonOf(const Run &run)
{
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString db;

    QStringList withDb(QStringList arguments) const { return arguments << QStringLiteral("--db") << db; }
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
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
        DbOperator::setDatabasePath(db);
    }

    void helpAndVersion()
    {
        Run run = cli({ QStringLiteral("--version") });
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QByteArray("tavro-cli V2.5\n"));
        run = cli({ QStringLiteral("--help") });
        QCOMPARE(run.code, 0);
        for (const char *command : { "chips", "show", "export", "ports", "write", "read" }) {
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
        QVERIFY(libraries.contains("libQt5Core"));
        QVERIFY2(
            !libraries.contains("libQt5Gui") && !libraries.contains("libQt5Widgets"), libraries.constData());

        const Run run
            = cli(withDb({ QStringLiteral("chips"), QStringLiteral("--type"), QStringLiteral("rx") }),
                { { QStringLiteral("DISPLAY"), QString() },
                    { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none") } });
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out.count('\n'), 3); // header, KQ3510A, KQ2210R
        QVERIFY(run.out.contains("KQ3510A") && run.out.contains("KQ2210R"));
    }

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
        QVERIFY(writeFile(settings, settingsJson(*page)));

        DbOperator database;
        QString error;
        auto opened = openSettingsFile(database, settings, false, &error);
        QVERIFY2(opened, qPrintable(error));
        QDir().mkpath(path(QStringLiteral("window")));
        QDir().mkpath(path(QStringLiteral("cli")));
        ExportDialog window;
        QVERIFY(window.writeHeaderFile(path(QStringLiteral("window/rfconfig.h")), opened->convert()));
        QVERIFY(window.writeSbinFile(path(QStringLiteral("window/rfconfig.sbin")), opened->convert()));

        for (const QString &format : { QStringLiteral("header"), QStringLiteral("sbin") }) {
            const QString out = path(format == QLatin1String("header") ? QStringLiteral("cli/rfconfig.h")
                                                                       : QStringLiteral("cli/rfconfig.sbin"));
            const Run run = cli(withDb({ QStringLiteral("export"), chip, QStringLiteral("--settings"),
                settings, QStringLiteral("--format"), format, QStringLiteral("-o"), out }));
            QVERIFY2(run.code == 0, qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
        const QByteArray header = readFile(path(QStringLiteral("cli/rfconfig.h")));
        QVERIFY(header.contains("rf_config[][2]"));
        QCOMPARE(maskDate(header), maskDate(readFile(path(QStringLiteral("window/rfconfig.h")))));
        QCOMPARE(readFile(path(QStringLiteral("cli/rfconfig.sbin"))),
            readFile(path(QStringLiteral("window/rfconfig.sbin"))));
    }

    void headerDate_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("epoch");
        QTest::addColumn<QString>("line");
        QTest::newRow("--date") << QStringList { "--date", "2026-01-02 03:04:05.006" } << QString()
                                << " * @date    \t: 2026-01-02 03:04:05.006\n";
        QTest::newRow("--date ISO") << QStringList { "--date", "2026-01-02T03:04:05" } << QString()
                                    << " * @date    \t: 2026-01-02 03:04:05.000\n";
        QTest::newRow("SOURCE_DATE_EPOCH, UTC") << QStringList() << "86400"
                                                << " * @date    \t: 1970-01-02 00:00:00.000\n";
        QTest::newRow("--date wins") << QStringList { "--date", "2026-01-02 03:04:05" } << "86400"
                                     << " * @date    \t: 2026-01-02 03:04:05.000\n";
    }

    // Reproducible headers: the date is given, or taken from the build.
    void headerDate()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, epoch);
        QFETCH(QString, line);
        QMap<QString, QString> env;
        if (!epoch.isEmpty())
            env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), epoch);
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
        const QStringList set { QStringLiteral("--set"), QStringLiteral("Modulation=OOK"),
            QStringLiteral("--set"), QStringLiteral("0x2101=200 kHz") };
        Run run = cli(
            withDb(QStringList { QStringLiteral("show"), QStringLiteral("kq3530a"), QStringLiteral("--json") }
                + set));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QJsonObject page = jsonOf(run);
        QCOMPARE(page.value("chip").toObject().value("name").toString(), QStringLiteral("KQ3530A"));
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

        run = cli(withDb({ QStringLiteral("show"), QStringLiteral("KQ3530A"), QStringLiteral("--set"),
            QStringLiteral("0x2101=200 kHz"), QStringLiteral("--set"), QStringLiteral("Modulation=OOK") }));
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("tab page \"OOK\"")), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        const QString out = QStringLiteral("OUT");
        const QStringList exportTo { "export", "KQ3530A", "-o", out };
        QTest::newRow("unknown chip") << QStringList { "export", "KQ9999", "-o",
            out } << 2 << "there is no chip \"KQ9999\" in the catalogue; known chips: KQ3530A, KQ3510A";
        QTest::newRow("unknown setting") << exportTo + QStringList { "--set", "Colour=red" } << 2
                                         << "KQ3530A has no setting named \"Colour\"";
        QTest::newRow("unknown item id")
            << exportTo + QStringList { "--set", "0x9999=1" } << 2 << "KQ3530A has no setting 0x9999";
        QTest::newRow("name two settings share")
            << exportTo + QStringList { "--set", "Preamble length=2 Bytes" } << 2
            << "\"Preamble length\" names 2 settings (0x2203, 0x2301); give the item id instead";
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
        QTest::newRow("bad date") << exportTo + QStringList { "--date", "yesterday" } << 2
                                  << "--date yesterday";
        QTest::newRow("unknown option")
            << exportTo + QStringList { "--colour" } << 2 << "Unknown option 'colour'";
        QTest::newRow("unknown command")
            << QStringList { "flash", "KQ3530A" } << 2 << "unknown command \"flash\"";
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
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        QVERIFY(writeFile(path(QStringLiteral("garbage.tavro")), "not a settings file\n"));
        QVERIFY(writeFile(path(QStringLiteral("short.sbin")), QByteArray::fromHex("5500")));
        if (!QFileInfo::exists(path(QStringLiteral("KQ3570.tavro")))) {
            auto page = editedPage(QStringLiteral("KQ3570"), QString());
            QVERIFY(writeFile(path(QStringLiteral("KQ3570.tavro")), settingsJson(*page)));
        }
        const QString out = path(QStringLiteral("out.h"));
        QFile::remove(out);
        for (QString &a : arguments) {
            if (a == QLatin1String("OUT"))
                a = out;
            else if (a.endsWith(QLatin1String(".tavro")) || a.endsWith(QLatin1String(".sbin")))
                a = path(a);
        }
        const Run run = cli(withDb(arguments));
        QCOMPARE(run.code, code);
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
        const Run run
            = cli({ QStringLiteral("chips"), QStringLiteral("--db"), path(QStringLiteral("none.db")) });
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("none.db does not exist")), qPrintable(run.err));
    }

    // A header the window exported imports back into the page it came from,
    // and a .sbin image into the same image.
    void importOfTheWindowsExport()
    {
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
        QMap<int, int> registers;
        for (const QJsonValue &r : shown.value("registers").toArray())
            registers.insert(r.toObject().value("address").toInt(), r.toObject().value("value").toInt());
        QCOMPARE(registers, data.registers);
        QMap<int, QString> texts;
        for (const QJsonValue &s : shown.value("settings").toArray())
            texts.insert(s.toObject().value("eid").toInt(), s.toObject().value("text").toString());
        for (int eid : { 0x100, 0x2402 })
            QCOMPARE(texts.value(eid), page->text(eid));

        auto receiver = editedPage(QStringLiteral("KQ3510A"), QStringLiteral("0x100=868.95"));
        QVERIFY(window.writeSbinFile(path(QStringLiteral("window.sbin")), receiver->convert()));
        const Run image = cli(withDb({ QStringLiteral("export"), QStringLiteral("KQ3510A"),
            QStringLiteral("--import"), path(QStringLiteral("window.sbin")) }));
        QVERIFY2(image.code == 0, qPrintable(image.err));
        QCOMPARE(image.out, readFile(path(QStringLiteral("window.sbin"))));
    }

    // One board: every register of the page arrives as "Set" sends it, read
    // back and said on one line.
    void writeOneBoard()
    {
        EmulatorProcess board;
        QVERIFY(board.start({ QStringLiteral("--db"), db, QStringLiteral("--cid"), QStringLiteral("10") }));
        const Run run
            = cli(withDb({ QStringLiteral("write"), QStringLiteral("KQ3530A"), QStringLiteral("--port"),
                board.portPath(), QStringLiteral("--set"), QStringLiteral("Frequency=868") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        auto page = editedPage(QStringLiteral("KQ3530A"), QStringLiteral("0x100=868"));
        const QMap<int, int> registers = page->convert().registers;
        QCOMPARE(board.writtenRegisters(), registers);
        const QString line = QString::fromLocal8Bit(run.out).simplified();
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
        const Run run = cli(withDb({ QStringLiteral("write"), QStringLiteral("KQ3530A"),
            QStringLiteral("--json"), QStringLiteral("--attempts"), QStringLiteral("2"),
            QStringLiteral("--port"), good1.portPath(), QStringLiteral("--port"), rejecting.portPath(),
            QStringLiteral("--port"), silent.portPath(), QStringLiteral("--port"), good2.portPath() }));
        QCOMPARE(run.code, 1);
        QVERIFY2(
            run.err.contains(QStringLiteral("2 of 4 boards failed: %1 (rejected: 0x07); %2 (no answer to the "
                                            "identification within 1000 ms (--timeout-ms))")
                                 .arg(rejecting.portPath(), silent.portPath())),
            qPrintable(run.err));

        const QJsonObject result = jsonOf(run);
        QCOMPARE(result.value("ok").toBool(), false);
        const int requested = result.value("registers").toInt();
        const QJsonArray boards = result.value("boards").toArray();
        QCOMPARE(boards.size(), 4);
        const QStringList ports { good1.portPath(), rejecting.portPath(), silent.portPath(),
            good2.portPath() };
        const QVector<bool> ok { true, false, false, true };
        for (int i = 0; i < 4; ++i) {
            const QJsonObject b = boards.at(i).toObject();
            QCOMPARE(b.value("port").toString(), ports.at(i));
            QCOMPARE(b.value("ok").toBool(), ok.at(i));
            QCOMPARE(b.value("verified").toBool(), ok.at(i));
        }
        QCOMPARE(boards.at(0).toObject().value("written").toInt(), requested);
        QCOMPARE(boards.at(1).toObject().value("written").toInt(), requested - 1);
        QCOMPARE(boards.at(1).toObject().value("rejected").toArray(), QJsonArray { 7 });
        QCOMPARE(boards.at(2).toObject().value("identification").toString(), QStringLiteral("no answer"));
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
        const Run written
            = cli(withDb({ QStringLiteral("write"), QStringLiteral("KQ3530A"), QStringLiteral("--port"),
                board.portPath(), QStringLiteral("--set"), QStringLiteral("0x100=470.5") }));
        QVERIFY2(written.code == 0, qPrintable(written.err));

        const QString settings = path(QStringLiteral("board.tavro"));
        Run run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--chip"), QStringLiteral("KQ3530A"), QStringLiteral("--format"),
            QStringLiteral("settings"), QStringLiteral("-o"), settings }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        DbOperator database;
        QString error;
        auto opened = openSettingsFile(database, settings, false, &error);
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(opened->text(0x100), QStringLiteral("470.5"));
        QCOMPARE(opened->convert().registers, board.writtenRegisters());

        run = cli(withDb({ QStringLiteral("read"), QStringLiteral("--port"), board.portPath(),
            QStringLiteral("--format"), QStringLiteral("header") }));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const ExportedRegisters read = parseRfConfigHeader(run.out);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.registers.size(), 256);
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
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("warning: 1 registers were not read: 0x07 (rejected)")),
            qPrintable(run.err));
        const QJsonObject read = jsonOf(run);
        QCOMPARE(read.value("registers").toArray().size(), 255);
        QCOMPARE(read.value("rejected").toArray(), QJsonArray { 7 });
        QVERIFY(read.value("chip").isNull());
    }

    // A board slow to answer is given as long for its identification as for
    // any answer; one that never answers is named with the time it was given
    // and the option that sets it.
    void identificationWaitsAsLongAsAnswers_data()
    {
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
        QVERIFY(stranger.start({ QStringLiteral("--id-value"), QStringLiteral("7") }));
        const Run run = cli(withDb({ QStringLiteral("ports"), QStringLiteral("--json") }),
            { { QStringLiteral("TAVRO_EXTRA_PORTS"),
                board.portPath() + QLatin1Char(',') + stranger.portPath()
                    + QStringLiteral(",/dev/tavro-none") } });
        QVERIFY2(run.code == 0, qPrintable(run.err));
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

QTEST_MAIN(TestCli)
#include "test_cli.moc"
