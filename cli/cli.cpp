/*
 * Implements the command line: parses the arguments, runs one of six commands and returns its exit
 * status. runCli parses twice, first for the options before the command and the command's name,
 * then for everything the command declares in the table of commands(). It hands a Context with the
 * streams and the parser to the command's function. The commands check their arguments first, then
 * build the page's settings model from the database, and only then talk to a board or write a
 * product. Products go to standard output or to -o, while errors and warnings go to the error
 * stream.
 */
#include "cli.h"

#include "answertimeout.h"
#include "appfolder.h"
#include "boardjob.h"
#include "chipdatabase.h"
#include "clioutput.h"
#include "clisettings.h"
#include "dboperator.h"
#include "exportformat.h"
#include "filekind.h"
#include "hextext.h"
#include "log.h"
#include "registerprotocol.h"
#include "savefile.h"
#include "serialmanager.h"
#include "settingsfile.h"
#include "settingsmodel.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>

#include <functional>

namespace {

const char *const kProgram = "tavro-cli";

// Register addresses a read without a chip covers: every address a one-byte
// register address names.
constexpr int kPlainReadAddresses = 256;
// The header's file name line when the header goes to standard output.
const char *const kDefaultHeaderName = "rfconfig.h";
// Bounds of the options that tune the link.
constexpr int kMaxAttempts = 100;
// The same limits hold for the time-out of the register frames and for that of the identification.
constexpr int kMinTimeoutMs = AnswerTimeout::kMinMs;
constexpr int kMaxTimeoutMs = AnswerTimeout::kMaxMs;

// Handed to each helper and command. fail() needs just the error stream, so it works from the
// first line of runCli; value() and isSet() need the parser and may be called only once that is
// set.
struct Context
{
    CliIo io;
    // Not owned: it points to a local parser of runCli, which outlives the command's run.
    QCommandLineParser *parser = nullptr;
    bool json = false;
    QString command;
};

// The options, by name; each command declares those it takes.
const QCommandLineOption &option(const QString &name)
{
    // Static, so the references handed out stay valid. No option declares a default value to the
    // parser, which means that value() gives an empty text for an option not given. The value name
    // of an entry also selects the wording in wantedValue().
    static const QVector<QCommandLineOption> all {
        { QStringLiteral("db"),
            QStringLiteral("The chip database to use (default: data/tavro.db of the program's "
                           "folder)."),
            QStringLiteral("file") },
        { QStringLiteral("json"), QStringLiteral("Prints JSON for scripts instead of text.") },
        { QStringLiteral("verbose"),
            QStringLiteral("Prints the log of the serial link and the database on standard error.") },
        { QStringLiteral("type"), QStringLiteral("Lists only chips of this kind: trx, tx or rx."),
            QStringLiteral("kind") },
        { QStringLiteral("settings"),
            QStringLiteral("Starts from this settings file (as the window saves it; - reads standard input) "
                           "instead of the catalogue's defaults."),
            QStringLiteral("file") },
        { QStringLiteral("import"),
            QStringLiteral(
                "Imports the registers of this exported header or .sbin image into the page. With "
                "--settings too, that file gives the settings that write no register (the crystal)."),
            QStringLiteral("file") },
        { QStringLiteral("set"),
            QStringLiteral(
                "Sets a setting as a user would, after the others, in the order given. NAME is its "
                "name or item id (decimal or 0x hex). Repeatable."),
            QStringLiteral("name=value") },
        { QStringLiteral("format"), QStringLiteral("header, sbin, json or settings."),
            QStringLiteral("format") },
        { { QStringLiteral("o"), QStringLiteral("output") },
            QStringLiteral("Writes to this file (replaced only once complete; a device or a pipe is written "
                           "into; - is standard output) instead of standard output."),
            QStringLiteral("file") },
        { QStringLiteral("date"),
            QStringLiteral(
                "The date written into a header, as yyyy-MM-dd hh:mm:ss[.zzz] or ISO 8601 (default: "
                "SOURCE_DATE_EPOCH in UTC when set, else now)."),
            QStringLiteral("date") },
        { QStringLiteral("port"), QStringLiteral("A serial port with a board (write: repeatable)."),
            QStringLiteral("port") },
        { QStringLiteral("chip"),
            QStringLiteral("The chip on the board: reads its registers and imports them."),
            QStringLiteral("chip") },
        { QStringLiteral("no-verify"), QStringLiteral("Does not read the written registers back.") },
        { QStringLiteral("attempts"), QStringLiteral("Attempts per frame (default 3)."),
            QStringLiteral("n") },
        { QStringLiteral("timeout-ms"),
            QStringLiteral(
                "Time-out of one attempt in milliseconds, the identification's too (default 1000)."),
            QStringLiteral("ms") },
        { QStringLiteral("identify-ms"),
            QStringLiteral("Time-out of the identification in milliseconds (default: as --timeout-ms; more "
                           "for a board that is still starting)."),
            QStringLiteral("ms") },
    };
    for (const QCommandLineOption &o : all)
        if (o.names().constLast() == name)
            return o;
    // Reached only through a misspelt name in the code itself. A debug build stops here; with
    // assertions compiled out, the first option is returned.
    Q_ASSERT_X(false, "option", "unknown option name");
    return all.first();
}

// What an option's value is, for the message that refuses an empty one.
QString wantedValue(const QCommandLineOption &o)
{
    // The kind of value decides the wording, except that the options taking a file are told apart
    // by name, because "-" means standard output for one and standard input for another.
    const QString kind = o.valueName();
    if (kind == QLatin1String("file")) {
        if (o.names().contains(QLatin1String("output")))
            return QStringLiteral("a file name (- for standard output)");
        if (o.names().contains(QLatin1String("settings")))
            return QStringLiteral("a file name (- for standard input)");
        return QStringLiteral("a file name");
    }
    if (kind == QLatin1String("port"))
        return QStringLiteral("a port name");
    if (kind == QLatin1String("chip"))
        return QStringLiteral("a part number");
    if (kind == QLatin1String("n") || kind == QLatin1String("ms"))
        return QStringLiteral("a whole number");
    if (kind == QLatin1String("name=value"))
        return QStringLiteral("NAME=VALUE");
    // The remaining kinds read well as they are: --date gives "a date", --format "a format".
    return QStringLiteral("a ") + kind;
}

// An option given an empty value (a variable that was not set, "" in a
// script) would otherwise be taken for an option not given, and the command
// would go on with its defaults.
bool noEmptyValues(const QCommandLineParser &parser, const QStringList &names, QString &error)
{
    for (const QString &name : names) {
        const QCommandLineOption &o = option(name);
        // Flags take no value and are skipped. values() holds every occurrence, so one empty
        // --port among several is found; "--set name=" passes, as its value is the text "name=".
        if (o.valueName().isEmpty() || !parser.values(o).contains(QString()))
            continue;
        // The first name is the short one where there is one, so the message says -o with a single
        // dash and --db with two.
        const QString shown = o.names().constFirst();
        error
            = QStringLiteral("%1%2 needs %3, not an empty text")
                  .arg(shown.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), shown, wantedValue(o));
        return false;
    }
    return true;
}

QString value(const Context &c, const QString &name)
{
    // For an option given several times this is the last value; the commands that accept
    // repetition read values() from the parser instead.
    return c.parser->value(option(name));
}

bool isSet(const Context &c, const QString &name)
{
    return c.parser->isSet(option(name));
}

void write(QIODevice *device, const QString &text)
{
    // A missing device is accepted here, so the error stream may be null. printJson() and
    // deliver() write to the output stream directly and need it to be there.
    if (device)
        device->write(text.toLocal8Bit());
}

void printError(const CliIo &io, const QString &text)
{
    write(io.err, QLatin1String(kProgram) + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

int fail(const Context &c, int status, const QString &text)
{
    // Returns the status it was given, so that a command can report and leave in one statement.
    printError(c.io, text);
    return status;
}

void warn(const Context &c, const QStringList &warnings)
{
    // Warnings leave the exit status alone, and an empty list prints nothing, so callers pass
    // their lists unchecked.
    for (const QString &w : warnings)
        printError(c.io, QStringLiteral("warning: ") + w);
}

void printJson(const Context &c, const QJsonObject &object)
{
    c.io.out->write(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A whole number option within bounds, or its default when not given.
bool numberOption(
    const Context &c, const QString &name, int fallback, int lo, int hi, int &out, QString &error)
{
    // The fallback is returned as it is, without a check against the bounds. When the function
    // returns false, out may hold the refused number and must not be used.
    out = fallback;
    if (!isSet(c, name))
        return true;
    bool ok = false;
    out = value(c, name).toInt(&ok);
    if (!ok || out < lo || out > hi) {
        error = QStringLiteral("--%1 takes a whole number from %2 to %3").arg(name).arg(lo).arg(hi);
        return false;
    }
    return true;
}

bool linkOptions(const Context &c, BoardJob::Options &options, QString &error)
{
    // A board slow to answer is slow to its identification too.
    options.identifyOption = isSet(c, QStringLiteral("identify-ms")) ? QStringLiteral("--identify-ms")
                                                                     : QStringLiteral("--timeout-ms");
    // The order of the three calls matters: the identification falls back on
    // options.action.timeoutMs, which the call before it has just filled in. So --timeout-ms alone
    // sets both waits, while --identify-ms alone leaves the register frames at their default.
    return numberOption(c, QStringLiteral("attempts"), 3, 1, kMaxAttempts, options.action.attempts, error)
        && numberOption(c, QStringLiteral("timeout-ms"), AnswerTimeout::kDefaultMs, kMinTimeoutMs,
            kMaxTimeoutMs, options.action.timeoutMs, error)
        && numberOption(c, QStringLiteral("identify-ms"), options.action.timeoutMs, kMinTimeoutMs,
            kMaxTimeoutMs, options.identifyTimeoutMs, error);
}

// The date of a header: --date, else SOURCE_DATE_EPOCH (seconds, UTC) for
// reproducible builds, else now in local time as the window writes it.
bool headerDate(const Context &c, QDateTime &when, QString &error)
{
    // An explicit --date wins, and the environment is then not looked at.
    if (isSet(c, QStringLiteral("date"))) {
        const QString text = value(c, QStringLiteral("date")).trimmed();
        for (const QString &format :
            { QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd hh:mm:ss") }) {
            // The text has to match a format completely, so a text with milliseconds fits only the
            // first and one without them only the second. Both are read as local time.
            when = QDateTime::fromString(text, format);
            if (when.isValid())
                return true;
        }
        when = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (when.isValid())
            return true;
        error = QStringLiteral("--date %1: expected yyyy-MM-dd hh:mm:ss[.zzz] or an ISO 8601 date and time")
                    .arg(text);
        return false;
    }
    // Empty counts as not set, as reproducible-build tools expect.
    if (!qEnvironmentVariable("SOURCE_DATE_EPOCH").trimmed().isEmpty()) {
        bool ok = false;
        const qint64 seconds = qEnvironmentVariable("SOURCE_DATE_EPOCH").trimmed().toLongLong(&ok);
        // A malformed value is an error and does not fall through to the current time, which would
        // quietly make the output differ from run to run. 0 is accepted and means 1970-01-01
        // 00:00:00 UTC.
        if (!ok || seconds < 0) {
            error = QStringLiteral("SOURCE_DATE_EPOCH is not a number of seconds");
            return false;
        }
        when = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        return true;
    }
    when = QDateTime::currentDateTime();
    return true;
}

// The version the window writes into a header: the database's row as the
// window's start leaves it. A writable application folder gets the
// program's version stamped at every start of the window; an installed one
// carries the stamp of its installation.
QString headerVersion(DbOperator &db)
{
    if (!isInstalledReadOnly())
        return QLatin1String(kSoftwareVersion);
    const QString stored = storedSoftwareVersion(db);
    // A database that holds no version still gives the header one, that of the program.
    return stored.isEmpty() ? QLatin1String(kSoftwareVersion) : stored;
}

// No -o, or -o - as scripts write it.
bool toStandardOutput(const Context &c)
{
    // The one test for where the product goes. deliver(), writableOutput(), outputName() and the
    // report of runExport all use it, so they agree about "-".
    return !isSet(c, QStringLiteral("output")) || value(c, QStringLiteral("output")) == QLatin1String("-");
}

// Writes a command's product: to -o (saveFile's rules: a file replaced only
// once complete, a device or pipe written into), else to standard output.
bool deliver(const Context &c, const QByteArray &bytes, QString &error)
{
    if (toStandardOutput(c)) {
        // A short write counts as a failure too, so a truncated product does not end with exit
        // status 0.
        if (c.io.out->write(bytes) == bytes.size())
            return true;
        error = QStringLiteral("standard output cannot be written: %1").arg(c.io.out->errorString());
        return false;
    }
    const QString path = value(c, QStringLiteral("output"));
    QString reason;
    if (saveFile(path, bytes, &reason))
        return true;
    error = QStringLiteral("%1 cannot be written: %2").arg(path, reason);
    return false;
}

// -o naming what can never be written (a folder, a socket, a block device)
// is the command line's mistake, said before the work: before a board is
// read.
bool writableOutput(const Context &c, QString &error)
{
    if (toStandardOutput(c))
        return true;
    const QString path = value(c, QStringLiteral("output"));
    const FileKind kind = fileKind(path);
    // A missing file is fine, since it is about to be created. Only the kind is tested here; other
    // obstacles, such as a folder without write permission, show up later in deliver().
    if (kind == FileKind::Missing || kind == FileKind::Regular || kind == FileKind::CharacterDevice
        || kind == FileKind::Fifo)
        return true;
    error = QStringLiteral("-o %1 is %2; only a file, a character device or a pipe is written")
                .arg(path, fileKindText(kind));
    return false;
}

QString outputName(const Context &c)
{
    // Only the last part of the path goes into the header: -o out/radio.h gives radio.h.
    return toStandardOutput(c) ? QLatin1String(kDefaultHeaderName)
                               : QFileInfo(value(c, QStringLiteral("output"))).fileName();
}

QStringList problemLines(const SettingsModel &model)
{
    // An empty list means that the page accepts every value it holds; runExport and runWrite go on
    // only in that case.
    QStringList lines;
    for (const SettingsModel::Problem &p : model.problems())
        lines << QStringLiteral("%1 (%2): \"%3\" is not allowed; allowed: %4")
                     .arg(p.label, hexNumber(p.eid, 4), p.text, p.allowed);
    return lines;
}

QStringList unrepresentedLines(const QVector<UnrepresentedRegister> &registers)
{
    QStringList lines;
    for (const UnrepresentedRegister &r : registers)
        lines << QStringLiteral("register %1%2 = %3 is not represented: %4")
                     .arg(hexNumber(r.address, 2),
                         r.name.isEmpty() ? QString() : QStringLiteral(" ") + r.name, hexNumber(r.value, 2),
                         r.reason);
    return lines;
}

SettingsRequest settingsRequest(const Context &c, const QString &chip)
{
    SettingsRequest request;
    request.chip = chip;
    // Empty file names stand for options not given. That is unambiguous because noEmptyValues()
    // has already refused empty values, and --set keeps the order of the command line.
    request.settingsFile = value(c, QStringLiteral("settings"));
    request.importFile = value(c, QStringLiteral("import"));
    request.sets = c.parser->values(option(QStringLiteral("set")));
    return request;
}

// The one positional argument a command takes.
bool oneArgument(const Context &c, const QString &what, QString &argument, QString &error)
{
    const QStringList arguments = c.parser->positionalArguments();
    // argument is written only on success. A name with a space that was not quoted arrives as
    // several arguments, and the message shows them joined.
    if (arguments.size() == 1) {
        argument = arguments.first();
        return true;
    }
    error = arguments.isEmpty()
        ? QStringLiteral("%1 needs a %2; see %3 %1 --help").arg(c.command, what, QLatin1String(kProgram))
        : QStringLiteral("%1 takes one %2, not \"%3\"")
              .arg(c.command, what, arguments.join(QLatin1Char(' ')));
    return false;
}

bool noArguments(const Context &c, QString &error)
{
    if (c.parser->positionalArguments().isEmpty())
        return true;
    error = QStringLiteral("%1 takes no arguments, not \"%2\"")
                .arg(c.command, c.parser->positionalArguments().join(QLatin1Char(' ')));
    return false;
}

// The commands.

int runChips(Context &c)
{
    QString error;
    if (!noArguments(c, error))
        return fail(c, kExitUsage, error);
    // 0 stands for no filter. It also marks a kind that the loop below did not recognise, and the
    // check after the loop refuses that before the database is opened.
    int type = 0;
    if (isSet(c, QStringLiteral("type"))) {
        const QString kind = value(c, QStringLiteral("type")).toLower();
        // Finds the number by comparing the text of each kind, so chipKind() stays the one place
        // that names them. The user's text is in lower case by now, so TRX works as well.
        for (int t = 1; t <= 3; ++t)
            if (chipKind(t) == kind)
                type = t;
        if (type == 0)
            return fail(c, kExitUsage, QStringLiteral("--type takes trx, tx or rx, not \"%1\"").arg(kind));
    }
    DbOperator db;
    QVector<ChipInfo> chips;
    // Exit status 1 and not 2: the command line was right, but the catalogue could not be read.
    if (!db.findChipsTable(chips))
        return fail(
            c, kExitFailure, QStringLiteral("the chip catalogue cannot be read: %1").arg(db.lastError()));
    QVector<ChipInfo> shown;
    for (const ChipInfo &chip : qAsConst(chips))
        if (type == 0 || chip.type == type)
            shown << chip;
    if (c.json)
        printJson(c, chipsJson(shown));
    else
        write(c.io.out, chipsText(shown));
    return kExitSuccess;
}

int runShow(Context &c)
{
    QString chip;
    QString error;
    if (!oneArgument(c, QStringLiteral("chip"), chip, error))
        return fail(c, kExitUsage, error);
    DbOperator db;
    PreparedSettings prepared = prepareSettings(db, settingsRequest(c, chip), c.io.in);
    // A missing model means that the settings were refused; the status and the message come with
    // the result, because the cause may be the command line or the content of a file.
    if (!prepared.model)
        return fail(c, prepared.exitCode, prepared.error);
    warn(c, prepared.warnings);
    PageReport page;
    // Borrowed: the model belongs to prepared, which has to outlive the report.
    page.model = prepared.model.get();
    page.data = prepared.model->convert();
    page.unrepresented = prepared.unrepresented;
    page.absent = prepared.absent;
    page.imported = isSet(c, QStringLiteral("import"));
    if (c.json)
        printJson(c, pageJson(page));
    else
        write(c.io.out, pageText(page));
    return kExitSuccess;
}

int runExport(Context &c)
{
    QString chipName;
    QString error;
    if (!oneArgument(c, QStringLiteral("chip"), chipName, error))
        return fail(c, kExitUsage, error);
    QString format = value(c, QStringLiteral("format")).toLower();
    // An empty format is not an error. It is settled further down, once the chip is known.
    if (!format.isEmpty() && !QStringList { "header", "sbin", "json", "settings" }.contains(format))
        return fail(c, kExitUsage,
            QStringLiteral("--format takes header, sbin, json or settings, not \"%1\"").arg(format));
    QDateTime when;
    // Both checks come before the database is opened and the settings are read, so a mistyped date
    // or an unusable output name is reported first.
    if (!headerDate(c, when, error) || !writableOutput(c, error))
        return fail(c, kExitUsage, error);

    DbOperator db;
    PreparedSettings prepared = prepareSettings(db, settingsRequest(c, chipName), c.io.in);
    if (!prepared.model)
        return fail(c, prepared.exitCode, prepared.error);
    SettingsModel &model = *prepared.model;
    warn(c, prepared.warnings);
    // Export goes on although some imported registers cannot be represented, and only names them.
    // runWrite refuses in the same situation.
    warn(c, unrepresentedLines(prepared.unrepresented));
    warn(c, absentLines(prepared.absent, value(c, QStringLiteral("import"))));
    const QStringList problems = problemLines(model);
    if (!problems.isEmpty())
        return fail(c, kExitFailure,
            QStringLiteral("the page holds values it would not accept; nothing was written:\n  ")
                + problems.join(QStringLiteral("\n  ")));

    // What the window's "Export" writes for this chip, unless asked otherwise.
    if (format.isEmpty())
        format = model.chip().cid == kSbinChipCid ? QStringLiteral("sbin") : QStringLiteral("header");
    const RegisterData data = model.convert();
    QByteArray bytes;
    // Only these two formats insist on registers; JSON and settings are still written when the
    // page gives none.
    if (format == QLatin1String("header") || format == QLatin1String("sbin")) {
        // An empty rf_config[][2] does not compile, an empty image sets nothing.
        if (data.registers.isEmpty())
            return fail(c, kExitFailure,
                QStringLiteral("the settings of %1 give no registers; there is nothing to export")
                    .arg(model.chip().name));
        // An image is built from the registers alone, whereas a header also carries the file name,
        // the version and the date.
        bytes = format == QLatin1String("sbin")
            ? sbinBytes(data)
            : rfConfigHeaderBytes(outputName(c), headerVersion(db), when, data);
    } else if (format == QLatin1String("settings")) {
        bytes = settingsJson(model);
    } else {
        // Only "json" is left here, as the format was checked above. The description becomes a
        // list of its lines, without the empty ones.
        bytes = QJsonDocument(QJsonObject {
                                  { QStringLiteral("chip"),
                                      QJsonObject { { QStringLiteral("cid"), model.chip().cid },
                                          { QStringLiteral("name"), model.chip().name } } },
                                  { QStringLiteral("registers"), registersJson(data.registers, &model) },
                                  { QStringLiteral("description"),
                                      QJsonArray::fromStringList(
                                          data.description.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) },
                              })
                    .toJson(QJsonDocument::Indented);
    }
    if (!deliver(c, bytes, error))
        return fail(c, kExitFailure, error);
    // The report is printed only when the product went elsewhere. On standard output it would
    // follow the product and spoil it for a script.
    if (c.json && !toStandardOutput(c))
        printJson(c,
            QJsonObject { { QStringLiteral("file"), value(c, QStringLiteral("output")) },
                { QStringLiteral("format"), format }, { QStringLiteral("bytes"), bytes.size() },
                { QStringLiteral("registers"), data.registers.size() },
                { QStringLiteral("unrepresented"), unrepresentedJson(prepared.unrepresented) },
                { QStringLiteral("absent"), absentJson(prepared.absent) } });
    return kExitSuccess;
}

int runPorts(Context &c)
{
    QString error;
    if (!noArguments(c, error))
        return fail(c, kExitUsage, error);
    BoardJob::Options options;
    // This command does not take --identify-ms, so the advice given for a silent board has to name
    // the option that it does take.
    options.identifyOption = QStringLiteral("--timeout-ms");
    if (!numberOption(c, QStringLiteral("timeout-ms"), AnswerTimeout::kDefaultMs, kMinTimeoutMs,
            kMaxTimeoutMs, options.identifyTimeoutMs, error))
        return fail(c, kExitUsage, error);
    // A temporary manager, used only to list the names; the job creates its own link for each
    // port.
    const QStringList names = SerialManager().availablePortNames();
    QVector<BoardResult> ports;
    if (!names.isEmpty()) {
        // Created without a parent, so it is deleted here. run() returns copies of the results,
        // which stay valid afterwards.
        BoardJob *job = BoardJob::identify(names, options);
        ports = job->run();
        delete job;
    }
    // JSON is printed even when there are no ports, so a script gets a document in every case. For
    // a reader the hint goes to the error stream, and the exit status is still 0.
    if (c.json)
        printJson(c, portsJson(ports));
    else if (ports.isEmpty())
        printError(c.io,
            QStringLiteral("no serial ports (the system lists none, and neither [serial] extraPorts of "
                           "%1 nor TAVRO_EXTRA_PORTS names one that exists)")
                .arg(settingsFilePath()));
    else
        write(c.io.out, portLines(ports));
    return kExitSuccess;
}

int runWrite(Context &c)
{
    QString chipName;
    QString error;
    if (!oneArgument(c, QStringLiteral("chip"), chipName, error))
        return fail(c, kExitUsage, error);
    const QStringList ports = c.parser->values(option(QStringLiteral("port")));
    if (ports.isEmpty())
        return fail(c, kExitUsage, QStringLiteral("write needs at least one --port"));
    // Each entry gets a link of its own, and two links would compete for one port. The names are
    // compared as text.
    for (const QString &port : ports)
        if (ports.count(port) > 1)
            return fail(c, kExitUsage, QStringLiteral("--port %1 is given twice").arg(port));
    BoardJob::Options options;
    // As "Set": item codes name the address's low byte, the firmware in the
    // field expects exactly that frame.
    options.action.addressing = RegisterAddressing::LowByte;
    options.action.verify = !isSet(c, QStringLiteral("no-verify"));
    // All options are checked before the database is opened, and the page is checked before the
    // job starts, so an early return leaves the boards untouched.
    if (!linkOptions(c, options, error))
        return fail(c, kExitUsage, error);

    DbOperator db;
    PreparedSettings prepared = prepareSettings(db, settingsRequest(c, chipName), c.io.in);
    if (!prepared.model)
        return fail(c, prepared.exitCode, prepared.error);
    SettingsModel &model = *prepared.model;
    warn(c, prepared.warnings);
    // Registers absent from the import only cause a warning, while those that the page cannot
    // represent stop the command below.
    warn(c, absentLines(prepared.absent, value(c, QStringLiteral("import"))));
    // A board must get what the file says or nothing.
    if (!prepared.unrepresented.isEmpty())
        return fail(c, kExitFailure,
            QStringLiteral("the settings cannot represent every register of %1; nothing was written:\n  %2")
                .arg(value(c, QStringLiteral("import")),
                    unrepresentedLines(prepared.unrepresented).join(QStringLiteral("\n  "))));
    const QStringList problems = problemLines(model);
    if (!problems.isEmpty())
        return fail(c, kExitFailure,
            QStringLiteral("the page holds values it would not accept; nothing was written:\n  ")
                + problems.join(QStringLiteral("\n  ")));
    const RegisterData data = model.convert();
    // With an empty map the boards would be identified and the write would have nothing to do, so
    // this is reported as a failure instead.
    if (data.registers.isEmpty())
        return fail(c, kExitFailure,
            QStringLiteral("the settings of %1 give no registers; nothing was written")
                .arg(model.chip().name));

    BoardJob *job = BoardJob::write(ports, data.registers, options);
    // Blocks until every board has ended or the job's time is up. A board that fails does not stop
    // the others, so some may hold the new registers while others do not.
    const QVector<BoardResult> boards = job->run();
    delete job;

    const int requested = data.registers.size();
    QStringList failed;
    for (const BoardResult &b : boards)
        if (!b.ok())
            failed << QStringLiteral("%1 (%2)").arg(b.port, b.failure());
    if (c.json) {
        QJsonArray list;
        // Each board is reported with the number of registers requested, and with whether
        // read-back was on.
        for (const BoardResult &b : boards)
            list.append(boardJson(b, requested, options.action.verify));
        printJson(c,
            QJsonObject { { QStringLiteral("chip"), model.chip().name },
                { QStringLiteral("registers"), requested }, { QStringLiteral("ok"), failed.isEmpty() },
                { QStringLiteral("boards"), list } });
    } else {
        write(c.io.out, boardLines(boards, requested, options.action.verify));
    }
    // The results of all boards are printed before this point, failed ones included; the error
    // line and status 1 come on top of them.
    if (failed.isEmpty())
        return kExitSuccess;
    // The numbers are filled in first and the joined text last, so a percent sign in a port name
    // is not taken for a placeholder.
    return fail(c, kExitFailure,
        QStringLiteral("%1 of %2 boards failed: %3")
            .arg(failed.size())
            .arg(boards.size())
            .arg(failed.join(QStringLiteral("; "))));
}

int runRead(Context &c)
{
    QString error;
    if (!noArguments(c, error))
        return fail(c, kExitUsage, error);
    const QStringList ports = c.parser->values(option(QStringLiteral("port")));
    if (ports.size() != 1)
        return fail(c, kExitUsage, QStringLiteral("read takes exactly one --port"));
    const QString format = value(c, QStringLiteral("format")).toLower();
    // There is no sbin here. An empty format means readable text, or JSON when --json is given.
    if (!format.isEmpty() && !QStringList { "json", "header", "settings" }.contains(format))
        return fail(
            c, kExitUsage, QStringLiteral("--format takes json, header or settings, not \"%1\"").arg(format));
    // Settings come out of importing the registers into a chip's page, so without a chip there is
    // nothing to save.
    if (format == QLatin1String("settings") && !isSet(c, QStringLiteral("chip")))
        return fail(c, kExitUsage, QStringLiteral("--format settings needs --chip"));
    QDateTime when;
    BoardJob::Options options;
    if (!linkOptions(c, options, error) || !headerDate(c, when, error) || !writableOutput(c, error))
        return fail(c, kExitUsage, error);

    DbOperator db;
    ChipInfo chip;
    const bool withChip = isSet(c, QStringLiteral("chip"));
    QList<int> addresses;
    if (withChip) {
        // A status other than 0 is the exit code to return; 0 means that chip has been filled in.
        if (const int status = findCatalogueChip(db, value(c, QStringLiteral("chip")), chip, error))
            return fail(c, status, error);
        addresses = chipRegisterAddresses(db, chip.cid).toList();
        if (addresses.isEmpty())
            return fail(c, kExitFailure, QStringLiteral("%1 has no registers to read").arg(chip.name));
    } else {
        for (int a = 0; a < kPlainReadAddresses; ++a)
            addresses << a;
    }

    BoardJob *job = BoardJob::read(ports.first(), addresses, options);
    // value(0) gives a default result should the list be empty. That counts as not identified, so
    // the check below catches it.
    const BoardResult board = job->run().value(0);
    delete job;
    // A board without a register at some address of the range rejects it:
    // that is an answer, and the read goes on without it. Only a link that
    // failed fails the read.
    const RegisterOutcome &outcome = board.outcome;
    // ok() would be too strict here, since it turns false for a rejected address as well. The
    // conditions name the failures of the link, and an answer without a single value also counts
    // as a failure.
    if (!board.identified() || board.timedOut || !board.acted || outcome.unanswered > 0 || outcome.portLost
        || outcome.notConnected || outcome.values.isEmpty())
        return fail(c, kExitFailure, QStringLiteral("%1: %2").arg(board.port, board.failure()));
    QStringList unread;
    // Rejected addresses and those left out of the answer are gathered into a single warning that
    // gives the reason for each.
    for (int address : outcome.rejected)
        unread << QStringLiteral("%1 (rejected)").arg(hexNumber(address, 2));
    for (int address : outcome.missing)
        unread << QStringLiteral("%1 (left out of the answer)").arg(hexNumber(address, 2));
    if (!unread.isEmpty())
        warn(c,
            { QStringLiteral("%1 registers were not read: %2")
                    .arg(unread.size())
                    .arg(unread.join(QStringLiteral(", "))) });
    const QMap<int, int> values = outcome.values;

    MapImport imported;
    if (withChip) {
        imported = importRegisterMap(db, chip, values);
        if (!imported.model)
            return fail(c, kExitFailure, imported.error);
    }
    // Stays null without --chip. From here on this pointer decides whether names, page and
    // description are available.
    const SettingsModel *model = imported.model.get();
    PageReport page;
    if (model) {
        page.model = model;
        page.data = imported.model->convert();
        page.unrepresented = imported.unrepresented;
        page.absent = imported.absent;
        page.imported = true;
    }

    QByteArray bytes;
    if (format == QLatin1String("header")) {
        RegisterData data;
        data.description = model ? page.data.description : QString();
        // The header gets the values exactly as the board gave them, not those converted back from
        // the page, so registers that the page cannot represent are kept. Only the description
        // comes from the page.
        data.registers = values;
        bytes = rfConfigHeaderBytes(outputName(c), headerVersion(db), when, data);
    } else if (format == QLatin1String("settings")) {
        // Unlike the header, a settings file cannot carry registers outside the page, so these are
        // named in warnings.
        warn(c, unrepresentedLines(imported.unrepresented));
        warn(c, absentLines(imported.absent, QStringLiteral("the board's answer")));
        // The model exists here: this format was refused without --chip, and a failed import has
        // already returned.
        bytes = settingsJson(*imported.model);
    } else if (format == QLatin1String("json") || c.json) {
        const auto numbers = [](const QList<int> &list) {
            QJsonArray out;
            for (int n : list)
                out.append(n);
            return out;
        };
        QJsonObject object { { QStringLiteral("port"), board.port },
            { QStringLiteral("boardId"), board.boardId },
            { QStringLiteral("registers"), registersJson(values, model) },
            { QStringLiteral("rejected"), numbers(outcome.rejected) },
            { QStringLiteral("missing"), numbers(outcome.missing) } };
        // Always present, as null without --chip, so a script can test it; "page" is added only
        // when there is a model.
        object.insert(QStringLiteral("chip"),
            model ? QJsonValue(
                QJsonObject { { QStringLiteral("cid"), chip.cid }, { QStringLiteral("name"), chip.name } })
                  : QJsonValue());
        if (model)
            object.insert(QStringLiteral("page"), pageJson(page));
        bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    } else {
        QString text
            = QStringLiteral("Board %1 on %2\n\nRegisters read\n").arg(board.boardId).arg(board.port);
        text += registersText(values, model);
        if (model)
            text += QStringLiteral("\nImported into the page of ") + pageText(page);
        // Uses the same local encoding as write(), because deliver() takes finished bytes.
        bytes = text.toLocal8Bit();
    }
    if (!deliver(c, bytes, error))
        return fail(c, kExitFailure, error);
    return kExitSuccess;
}

// One row of the command table. The help texts, the search for a command and the set of options it
// accepts all come from here, so a new command needs a row and a function.
struct Command
{
    QString name;
    QString synopsis;
    QString summary;
    // Looked up by option(), so each has to be the last name of an entry there. The common options
    // are added by runCli and are not repeated here.
    QStringList options;
    // Returns the exit status of the program.
    std::function<int(Context &)> run;
};

const QVector<Command> &commands()
{
    static const QVector<Command> list {
        { QStringLiteral("chips"), QStringLiteral("[--type trx|tx|rx]"),
            QStringLiteral("Lists the chip catalogue."), { QStringLiteral("type") }, runChips },
        { QStringLiteral("show"),
            QStringLiteral("CHIP [--settings FILE] [--import FILE] [--set NAME=VALUE]..."),
            QStringLiteral(
                "Shows every setting of a chip's page, the groups on show, the registers they convert to "
                "and their description."),
            { QStringLiteral("settings"), QStringLiteral("import"), QStringLiteral("set") }, runShow },
        { QStringLiteral("export"),
            QStringLiteral("CHIP [--settings FILE] [--import FILE] [--set NAME=VALUE]... [--format "
                           "header|sbin|json|settings] [-o FILE]"),
            QStringLiteral(
                "Writes what the window's \"Export\" writes (default: a .sbin image for KQ3510A, a C "
                "header for the others), the registers as JSON, or a settings file."),
            { QStringLiteral("settings"), QStringLiteral("import"), QStringLiteral("set"),
                QStringLiteral("format"), QStringLiteral("output"), QStringLiteral("date") },
            runExport },
        { QStringLiteral("ports"), QString(),
            QStringLiteral("Lists the serial ports the window searches and the board found on each."),
            { QStringLiteral("timeout-ms") }, runPorts },
        { QStringLiteral("write"),
            QStringLiteral(
                "CHIP --port P [--port P]... [--settings FILE] [--import FILE] [--set NAME=VALUE]... "
                "[--no-verify]"),
            QStringLiteral(
                "Writes the page's registers to every board named, all at once, reads them back, and "
                "prints one line per board."),
            { QStringLiteral("port"), QStringLiteral("settings"), QStringLiteral("import"),
                QStringLiteral("set"), QStringLiteral("no-verify"), QStringLiteral("attempts"),
                QStringLiteral("timeout-ms"), QStringLiteral("identify-ms") },
            runWrite },
        { QStringLiteral("read"),
            QStringLiteral("--port P [--chip CHIP] [--format json|header|settings] [-o FILE]"),
            QStringLiteral(
                "Reads every register of the board (of the chip's register table; without --chip the "
                "addresses 0x00 to 0xFF) and, with --chip, the settings they import to."),
            { QStringLiteral("port"), QStringLiteral("chip"), QStringLiteral("format"),
                QStringLiteral("output"), QStringLiteral("date"), QStringLiteral("attempts"),
                QStringLiteral("timeout-ms"), QStringLiteral("identify-ms") },
            runRead },
    };
    return list;
}

// Both parsers of runCli declare these, so they are accepted before the command as well as after
// it.
const QStringList kCommonOptions { QStringLiteral("db"), QStringLiteral("json"), QStringLiteral("verbose") };

const char *const kExitText
    = "Exit status: 0 success; 1 the operation failed (a board, a file's content, the "
      "output); 2 the command line asks for something that is not there or not allowed "
      "(nothing was sent or written).";

// Words of a text in lines of at most width characters, each after indent.
QString wrapped(const QString &text, int indent, int width)
{
    QString out;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. With width 5 and indent 2, "aa bb cc" becomes "aa
        // bb" and, on the next line, "  cc". A word longer than the width stays whole on a line of
        // its own.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            out += line + QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The first line gets no indent, as the caller has already put something in front of it.
    return out + line;
}

QString programHelp(QCommandLineParser &parser)
{
    QString text = parser.helpText();
    text += QStringLiteral("\nCommands:\n");
    // Two spaces, the name padded to 7 and two more spaces make the indent of 11; with 68
    // characters of text the lines end at column 79.
    for (const Command &command : commands())
        text += QStringLiteral("  %1  %2\n")
                    .arg(command.name.leftJustified(7), wrapped(command.summary, 11, 68));
    text += QStringLiteral("\nSee %1 COMMAND --help for a command's options.\n").arg(QLatin1String(kProgram));
    return text + wrapped(QLatin1String(kExitText), 0, 79) + QLatin1Char('\n');
}

} // namespace

int runCli(const QStringList &arguments, const CliIo &io)
{
    Context c;
    c.io = io;

    QCommandLineParser global;
    global.setApplicationDescription(QStringLiteral(
        "The engine of TAVRO without windows: the chip catalogue, chip pages, export, and writing and "
        "reading the registers of evaluation boards."));
    // Parsing stops at the command's name and leaves the rest as plain arguments. Otherwise this
    // parser would refuse options such as --port, which only the second one knows.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = global.addHelpOption();
    const QCommandLineOption version = global.addVersionOption();
    for (const QString &name : kCommonOptions)
        global.addOption(option(name));
    global.addPositionalArgument(QStringLiteral("command"),
        QStringLiteral("chips, show, export, ports, write or read."), QStringLiteral("COMMAND [options]"));
    // parse() only reports, whereas process() would print and end the program by itself. That
    // would bypass the streams in io and the returned status.
    if (!global.parse(arguments))
        return fail(c, kExitUsage,
            global.errorText() + QStringLiteral("; see %1 --help").arg(QLatin1String(kProgram)));
    // Comes before the look at the command, so --version also works alone or in front of any
    // command.
    if (global.isSet(version)) {
        write(
            io.out, QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QLatin1String(kSoftwareVersion)));
        return kExitSuccess;
    }
    const QStringList positional = global.positionalArguments();
    if (positional.isEmpty()) {
        // Help without a command describes the program. With a command, the request is remembered
        // and answered below with that command's help.
        if (global.isSet(help)) {
            write(io.out, programHelp(global));
            return kExitSuccess;
        }
        return fail(
            c, kExitUsage, QStringLiteral("no command given; see %1 --help").arg(QLatin1String(kProgram)));
    }
    c.command = positional.first();
    const Command *command = nullptr;
    // The name has to match exactly, including its case.
    for (const Command &candidate : commands())
        if (candidate.name == c.command)
            command = &candidate;
    if (!command)
        return fail(c, kExitUsage,
            QStringLiteral("unknown command \"%1\"; see %2 --help").arg(c.command, QLatin1String(kProgram)));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        wrapped(
            QStringLiteral("%1 %2 %3").arg(QLatin1String(kProgram), command->name, command->synopsis), 4, 75)
        + QStringLiteral("\n\n") + wrapped(command->summary, 0, 79));
    const QCommandLineOption commandHelp = parser.addHelpOption();
    // Only the command's own options are declared, so one that belongs to another command is
    // refused as unknown.
    for (const QString &name : kCommonOptions + command->options)
        parser.addOption(option(name));
    c.parser = &parser;
    // The options before the command count as the command's own.
    QStringList commandArguments { arguments.value(0) + QLatin1Char(' ') + c.command };
    commandArguments += arguments.mid(1, arguments.indexOf(c.command, 1) - 1);
    commandArguments += positional.mid(1);
    if (!parser.parse(commandArguments))
        return fail(c, kExitUsage,
            parser.errorText()
                + QStringLiteral("; see %1 %2 --help").arg(QLatin1String(kProgram), c.command));
    // Answered before the arguments are checked, so help is also given when the chip or the port
    // is still missing.
    if (parser.isSet(commandHelp) || global.isSet(help)) {
        write(io.out,
            parser.helpText() + QLatin1Char('\n') + wrapped(QLatin1String(kExitText), 0, 79)
                + QLatin1Char('\n'));
        return kExitSuccess;
    }
    c.json = parser.isSet(option(QStringLiteral("json")));
    QString error;
    // Comes before any value is used, because from here on an empty text is read as "not given".
    if (!noEmptyValues(parser, kCommonOptions + command->options, error))
        return fail(c, kExitUsage, error);

    const bool verbose = parser.isSet(option(QStringLiteral("verbose")));
    // Installed with or without --verbose; without it the text is dropped. The sink copies the
    // pointer to the error stream, so that device has to exist for as long as messages may arrive.
    setLogSink([verbose, err = io.err](const QString &text) {
        if (verbose)
            write(err, text);
    });
    // Has to happen before the command runs, since the commands create their own DbOperator and
    // rely on the path set here.
    if (parser.isSet(option(QStringLiteral("db")))) {
        const QString path = parser.value(option(QStringLiteral("db")));
        const FileKind kind = fileKind(path);
        if (kind == FileKind::Missing)
            return fail(c, kExitUsage, QStringLiteral("the chip database %1 does not exist").arg(path));
        if (kind != FileKind::Regular)
            return fail(
                c, kExitUsage, QStringLiteral("%1 is %2, not a chip database").arg(path, fileKindText(kind)));
        // Made absolute, so the path no longer depends on the working directory.
        DbOperator::setDatabasePath(QFileInfo(path).absoluteFilePath());
    }
    return command->run(c);
}
