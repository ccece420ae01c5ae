#include "updater.h"

#include "log.h"
#include "savefile.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// The updater prints nothing: toolkit messages go where the log goes.
void forwardMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logText(QStringLiteral("[qt] %1\n").arg(message));
}

} // namespace

int main(int argc, char *argv[])
{
    reportFileSizeLimitAsError();
    setLogSink([](const QString &) {});
    qInstallMessageHandler(forwardMessage);
    QCoreApplication::setOrganizationName(QStringLiteral("tavro"));
    QCoreApplication::setApplicationName(QStringLiteral("update"));
    QCoreApplication::setApplicationVersion(QLatin1String(kSoftwareVersion));
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Installs the signed update package that TAVRO left in the tempFile folder of its application\n"
        "folder (the folder above this program's), then starts the program again. It prints nothing;\n"
        "tempFile/update.log says what happened."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("program"),
        QStringLiteral("The program to start when the update is done, relative to the application folder."),
        QStringLiteral("[program]"));
    // Help, version and a mistaken command line are the only output the
    // updater ever writes; the program starts it with the program's name alone.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs(qPrintable(QStringLiteral("update %1\n").arg(QLatin1String(kSoftwareVersion))), stdout);
        return 0;
    }
    if (!parsed) {
        std::fputs(qPrintable(QStringLiteral("update: %1\n").arg(parser.errorText())), stderr);
        return 2;
    }

    UpdateRun run;
    // The updater lives in the "update" folder of the application folder.
    run.appDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QStringList programs = parser.positionalArguments();
    if (!programs.isEmpty())
        run.programName = programs.first();
    runUpdate(run);
    return 0;
}
