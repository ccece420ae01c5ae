#include "cli.h"
#include "savefile.h"
#include "version.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    reportFileSizeLimitAsError();
    // Before the application object: QSettings and QStandardPaths take their
    // folders from these.
    QCoreApplication::setOrganizationName(QStringLiteral("tavro"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavro.org"));
    QCoreApplication::setApplicationName(QStringLiteral("tavro-cli"));
    QCoreApplication::setApplicationVersion(QLatin1String(kSoftwareVersion));
    QCoreApplication app(argc, argv);

    QFile in;
    QFile out;
    QFile err;
    // Unbuffered: what goes to standard output and error keeps its order.
    (void)in.open(stdin, QIODevice::ReadOnly);
    (void)out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    (void)err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return runCli(QCoreApplication::arguments(), { &in, &out, &err });
}
