#include "updater.h"

#include "log.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The updater prints nothing: toolkit messages go where the log goes.
void forwardMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logText(QStringLiteral("[qt] %1\n").arg(message));
}

} // namespace

int main(int argc, char *argv[])
{
    setLogSink([](const QString &) {});
    qInstallMessageHandler(forwardMessage);
    QCoreApplication app(argc, argv);

    UpdateRun run;
    // The updater lives in the "update" folder of the application folder.
    run.appDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        run.programName = arguments.at(1);
    runUpdate(run);
    return 0;
}
