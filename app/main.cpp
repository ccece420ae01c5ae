#include "appconfig.h"
#include "appfolder.h"
#include "chipdatabase.h"
#include "databaseproblem.h"
#include "dboperator.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "printwidget.h"
#include "savefile.h"
#include "startoptions.h"
#include "translation.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QPointer>
#include <QScreen>
#include <QSettings>

#include <cstdio>

namespace {

// Usage errors or an unknown chip: the program does not start.
constexpr int kUsageError = 2;

void printOut(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void printError(const QString &text)
{
    std::fputs((QStringLiteral("tavro: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// The arguments as the toolkit will see them, for the answers that need no
// application object of the window system.
QStringList argumentList(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

bool hasDisplay()
{
#if defined(Q_OS_LINUX)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

// The texts of the parser are made when its options are declared, so the
// language (which the command line may choose) is settled by a first parse
// and its translators installed before the parser is set up for real.
bool parseCommandLine(QCommandLineParser &parser, StartOptions &options, QString &error)
{
    const QStringList arguments = QCoreApplication::arguments();
    {
        QCommandLineParser probe;
        addStartOptions(probe);
        (void)readStartOptions(probe, arguments, options, error);
    }
    const QString setting = QSettings().value(QLatin1String(kLanguageSettingKey)).toString();
    installTranslators(
        chooseLanguage(options.language, setting, QLocale::system().uiLanguages()), translationsFolder());
    addStartOptions(parser);
    return readStartOptions(parser, arguments, options, error);
}

// Help and version, answered without a window and without a display.
int answerOnConsole(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    StartOptions options;
    QString error;
    (void)parseCommandLine(parser, options, error);
    if (options.help)
        printOut(parser.helpText());
    else
        printOut(QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    return 0;
}

// The catalogue's part number for the command line's --chip, or an empty
// text with error set.
QString chipFromCatalogue(const QString &wanted, QString &error)
{
    QVector<ChipInfo> chips;
    DbOperator db;
    if (!db.findChipsTable(chips)) {
        error = QCoreApplication::translate("main", "The chip catalogue cannot be read: %1")
                    .arg(db.lastError());
        return QString();
    }
    QStringList names;
    for (const ChipInfo &chip : chips)
        names.append(chip.name);
    const QString found = findPartNumber(wanted, names);
    if (found.isEmpty())
        error
            = QCoreApplication::translate("main", "There is no chip \"%1\" in the catalogue. Known chips: %2")
                  .arg(wanted, names.join(QStringLiteral(", ")));
    return found;
}

void centreOnSecondScreen(QWidget *window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() == 2) {
        const QRect screen = screens.at(1)->geometry();
        window->move(screen.x() + (screen.width() - window->width()) / 2,
            screen.y() + (screen.height() - window->height()) / 2);
        window->show();
    }
}

// The first window without a settings file: the main window for the chip
// the command line names, or for the default chip when the configuration
// asks for it, else the chip list. Null with error set for a chip the
// catalogue does not have.
QWidget *windowWithoutFile(const StartOptions &options, const AppConfig &config, QString &error)
{
    QString chip;
    if (!options.chip.isEmpty()) {
        chip = chipFromCatalogue(options.chip, error);
        if (chip.isEmpty())
            return nullptr;
    } else if (config.mainTest) {
        chip = QStringLiteral("KQ3530A");
    }
    if (chip.isEmpty())
        return new ListWidget;
    return new MainWindow(chip);
}

// Opens the first window: the main window of a settings file the command
// line names (its chip's), else as without a file. A file that cannot be
// used is said in a box over the window the start shows without it (and on
// standard error), as are the differences a file opened with: a file
// manager that starts the program shows no standard error.
QWidget *openAtStart(const StartOptions &options, const AppConfig &config, QString &error)
{
    QWidget *window = nullptr;
    if (options.settingsFile.isEmpty()) {
        window = windowWithoutFile(options, config, error);
    } else {
        QString fileError;
        QStringList warnings;
        window = MainWindow::openAtStart(
            options.settingsFile, [&] { return windowWithoutFile(options, config, error); }, &fileError,
            &warnings);
        if (!fileError.isEmpty())
            printError(fileError);
        for (const QString &warning : qAsConst(warnings))
            printError(QStringLiteral("%1: %2").arg(options.settingsFile, warning));
    }
    if (!window)
        return nullptr;
    window->show();
    if (qobject_cast<MainWindow *>(window))
        centreOnSecondScreen(window);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    reportFileSizeLimitAsError();
    // Before any application object: QSettings and QStandardPaths take their
    // folders from these, and --version prints them.
    QCoreApplication::setOrganizationName(QStringLiteral("tavro"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavro.org"));
    QCoreApplication::setApplicationName(QStringLiteral("tavro"));
    QCoreApplication::setApplicationVersion(QLatin1String(kSoftwareVersion));

    {
        QCommandLineParser parser;
        addStartOptions(parser);
        StartOptions options;
        QString error;
        (void)readStartOptions(parser, argumentList(argc, argv), options, error);
        if (options.help || options.version)
            return answerOnConsole(argc, argv);
    }
    if (!hasDisplay()) {
        // Without a display the toolkit would abort with a terse message.
        std::fputs("tavro: there is no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "Run it on a desktop session, or under a virtual X server: xvfb-run -a tavro\n",
            stderr);
        return 1;
    }
    // Before the application object, as the toolkit requires: windows scale
    // with the screen (a 144-dpi screen by 1.5, not rounded down to 1), and
    // the icons are drawn for the screen's pixels.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tavro.tavro"));
    PrintWidget::installAsLogSink();

    // The toolkit's own options (-platform, -style, ...) are gone by now.
    QCommandLineParser parser;
    StartOptions options;
    QString error;
    if (!parseCommandLine(parser, options, error)) {
        printError(error + QLatin1Char('\n') + QCoreApplication::translate("main", "See tavro --help."));
        return kUsageError;
    }

    const bool readOnly = isInstalledReadOnly();
    // Held while the program runs: the updater waits for it before it
    // replaces any file of the installation.
    const QString lockPath = programLockPath();
    if (readOnly)
        QDir().mkpath(QFileInfo(lockPath).absolutePath());
    QLockFile running(lockPath);
    running.setStaleLockTime(0);
    (void)running.tryLock(0);

    const AppConfig config = *AppConfig::instance();
    // Right after the configuration, before any window reads the database. An
    // installed database carries the version from its installation and is
    // not the user's to write.
    if (!readOnly)
        stampSoftwareVersion();

    // The first window may delete itself when it is closed (switching between
    // the chip list and the main window does so); whatever is left when the
    // event loop ends is destroyed here.
    const QPointer<QWidget> first = openAtStart(options, config, error);
    if (!first) {
        printError(error);
        return kUsageError;
    }
    // A database that is missing, damaged or held by another program is said
    // at once, naming the file; the window behind stays usable.
    const DatabaseCheck database = checkChipDatabase(DbOperator::databasePath());
    if (!database.ok)
        showDatabaseProblem(first, database.reason);
    const int rc = app.exec();
    delete first.data();
    return rc;
}
