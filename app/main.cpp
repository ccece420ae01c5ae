#include "appconfig.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "printwidget.h"

#include <QApplication>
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

    const AppConfig config = *AppConfig::instance();

    if (config.mainTest) {
        MainWindow window(QStringLiteral("KQ3530A"));
        window.show();
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() == 2) {
            const QRect screen = screens.at(1)->geometry();
            window.move(screen.x() + (screen.width() - window.width()) / 2,
                        screen.y() + (screen.height() - window.height()) / 2);
            window.show();
        }
        return app.exec();
    }

    ListWidget list;
    list.show();
    return app.exec();
}
