#include "appconfig.h"
#include "appfolder.h"
#include "chipdatabase.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "printwidget.h"

#include <QApplication>
#include <QLockFile>
#include <QPointer>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
#if defined(Q_OS_LINUX)
    // Without a display the toolkit would abort with a terse message.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("tavro: there is no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "Run it on a desktop session, or under a virtual X server: xvfb-run -a tavro\n",
            stderr);
        return 1;
    }
#endif
    QApplication app(argc, argv);
    PrintWidget::installAsLogSink();

    // Held while the program runs: the updater waits for it before it
    // replaces any file of the installation.
    QLockFile running(programLockPath(appFolder()));
    running.setStaleLockTime(0);
    (void)running.tryLock(0);

    const AppConfig config = *AppConfig::instance();
    // Right after the configuration, before any window reads the database.
    stampSoftwareVersion();

    // The first window may delete itself when it is closed (switching between
    // the chip list and the main window does so); whatever is left when the
    // event loop ends is destroyed here.
    QPointer<QWidget> first;
    if (config.mainTest) {
        auto *window = new MainWindow(QStringLiteral("KQ3530A"));
        first = window;
        window->show();
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() == 2) {
            const QRect screen = screens.at(1)->geometry();
            window->move(screen.x() + (screen.width() - window->width()) / 2,
                screen.y() + (screen.height() - window->height()) / 2);
            window->show();
        }
    } else {
        first = new ListWidget;
        first->show();
    }
    const int rc = app.exec();
    delete first.data();
    return rc;
}
