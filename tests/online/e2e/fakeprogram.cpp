// A stand-in for the program in the end-to-end update test. It does what the
// main window does online, without the chip pages: holds the program lock,
// probes the servers 50 ms after start, asks for a newer version, and when one
// is offered presses "Update" in the dialog, which downloads, checks and hands
// over to the updater. Every step is recorded in started.log of its folder.
#include "appfolder.h"
#include "checknetworkthread.h"
#include "updatedialog.h"
#include "updater.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>

namespace {

void record(const QString &line)
{
    QFile log(appFolder() + QStringLiteral("/started.log"));
    if (log.open(QIODevice::Append))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLockFile lock(programLockPath(appFolder()));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(10000)) {
        record(QStringLiteral("lock busy"));
        return 5;
    }
    record(QStringLiteral("start %1").arg(installedSoftwareVersion()));

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &app, [] {
        record(QStringLiteral("gave up"));
        QCoreApplication::exit(4);
    });
    watchdog.start(60000);

    QTimer::singleShot(50, &app, [&app] {
        auto *probe = new CheckNetworkThread;
        QObject::connect(probe, &QThread::finished, probe, &QObject::deleteLater);
        QObject::connect(probe, &CheckNetworkThread::statusChange, &app, [](bool flag) {
            record(QStringLiteral("probe %1").arg(flag ? "ok" : "failed"));
            if (!flag) {
                QCoreApplication::exit(3);
                return;
            }
            auto *dialog = new UpdateDialog;
            if (!dialog->checkNewVersion()) {
                record(QStringLiteral("no newer version"));
                dialog->deleteLater();
                QCoreApplication::exit(0);
                return;
            }
            dialog->open();
            auto *poll = new QTimer(dialog);
            QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll] {
                auto *update = dialog->findChild<QPushButton *>(QStringLiteral("updateButton"));
                if (!update || !update->isEnabled())
                    return;
                poll->stop();
                record(QStringLiteral("offered %1")
                           .arg(dialog->findChild<QLabel *>(QStringLiteral("newestVersionLabel"))->text()));
                update->click();
                // The download is over; the package is checked in the
                // background before the dialog says how it went.
                auto *outcome = new QTimer(dialog);
                QObject::connect(outcome, &QTimer::timeout, dialog, [dialog, outcome] {
                    const QString status = dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
                    if (status == QLatin1String("Checking the package..."))
                        return;
                    outcome->stop();
                    record(QStringLiteral("status %1").arg(status));
                });
                outcome->start(20);
            });
            poll->start(50);
        });
        probe->start();
    });

    const int code = app.exec();
    record(QStringLiteral("exit %1").arg(code));
    return code;
}
