// Renders the chip list, the main window with its log console, the register
// table and the about box into PNG files, for the README. Run it from a copy
// of the application folder (it reads data/ beside itself), with a display:
//
//   cmake --build build --target tavro-screenshots
//   cp -r build/bin /tmp/app && cp build/tests/tavro-screenshots/tavro-screenshots /tmp/app/
//   (set <widget name="show">true</widget> and <test name="show">true</test> in /tmp/app/data/config.xml)
//   TAVRO_EXTRA_PORTS=<emulator port> /tmp/app/tavro-screenshots <output folder>

#include "aboutdialog.h"
#include "appconfig.h"
#include "chipswidget.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "printwidget.h"
#include "registerdialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget *w, const QString &path)
{
    const bool ok = w->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    PrintWidget::installAsLogSink();
    AppConfig::instance();

    bool ok = true;
    {
        ListWidget list;
        list.show();
        settle(500);
        ok &= save(&list, out + QStringLiteral("/chiplist.png"));
    }

    MainWindow window(QStringLiteral("KQ3530A"));
    window.resize(1280, 960);
    window.show();
    settle(3000); // the automatic search finds the board; the console logs it
    ok &= save(&window, out + QStringLiteral("/mainwindow.png"));

    {
        RegisterDialog registers(window.findChild<ChipsWidget *>()->chipInfo());
        registers.show();
        settle(1500);
        ok &= save(&registers, out + QStringLiteral("/registers.png"));
    }
    {
        AboutDialog about(&window);
        about.show();
        settle(300);
        ok &= save(&about, out + QStringLiteral("/about.png"));
    }
    return ok ? 0 : 1;
}
