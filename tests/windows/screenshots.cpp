// Renders the chip list, the main window with its log console and status
// bar, the main window with another tab page in front, the register table with its comparison, a failed "Set"
// and the about box into PNG files, for the README. Run it from a copy of the application folder (it reads
// data/ beside itself), with a display:
//
//   cmake --build build --target tavro-screenshots
//   cp -r build/bin /tmp/app && cp build/tests/tavro-screenshots/tavro-screenshots /tmp/app/
//   (set <widget name="show">true</widget> and <test name="show">true</test> in /tmp/app/data/config.xml)
//   TAVRO_EXTRA_PORTS=<emulator port> TAVRO_FAULTY_PORT=<second emulator port>
//       /tmp/app/tavro-screenshots <output folder>
//
// The second emulator, when given, is the board of the failed "Set" (start it
// with e.g. --fail-register 0x05 --fail-register 0x20 --readback-differ 0x23=0x00).
//
// With a chip database whose KQ3530A rows cannot all be used (a register
// listed twice, say), it renders the page with its banner as datafaults.png
// after the chip list, and stops there.
//
// TAVRO_SHOTS_DARK=1 renders everything under a dark Fusion palette;
// TAVRO_SHOTS_WINDOW=1 leaves the main window at the size it takes by itself
// (QT_SCALE_FACTOR and QT_FONT_DPI give other screens).

#include "aboutdialog.h"
#include "appconfig.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "edititem.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "printwidget.h"
#include "registerdialog.h"
#include "serialmanager.h"
#include "taskthread.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPalette>
#include <QStatusBar>
#include <QTabWidget>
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

// A dark palette as a dark desktop theme gives one.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(70, 70, 74));
    p.setColor(QPalette::Midlight, QColor(60, 60, 64));
    p.setColor(QPalette::Mid, QColor(90, 90, 94));
    p.setColor(QPalette::Dark, QColor(20, 20, 22));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    return p;
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TAVRO_SHOTS_DARK")) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
    }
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
    if (!qEnvironmentVariableIsSet("TAVRO_SHOTS_WINDOW"))
        window.resize(1280, 960);
    window.show();
    std::fprintf(stderr, "PROBE min %d %d hint %d %d central %d %d\n", window.minimumSizeHint().width(),
        window.minimumSizeHint().height(), window.sizeHint().width(), window.sizeHint().height(),
        window.centralWidget()->minimumSizeHint().width(),
        window.centralWidget()->minimumSizeHint().height());
    // The automatic search finds the board (after the system's own ports);
    // the console logs it.
    for (int waited = 0;
         waited < 30000 && SerialManager::instance()->status().state != LinkStatus::State::Connected;
         waited += 200)
        settle(200);
    settle(500);

    auto *chips = window.findChild<ChipsWidget *>();
    // A chip database whose rows the rules cannot all use: the page with its
    // banner is the picture; nothing of it would convert.
    if (!chips->canConvert())
        return save(&window, out + QStringLiteral("/datafaults.png")) && ok ? 0 : 1;
    // "Set" and its status line; the page differs from the chip's defaults,
    // so the register table has tinted cells.
    QMetaObject::invokeMethod(chips, "setBtnSlot", Qt::QueuedConnection);
    settle(1500);
    ok &= save(&window, out + QStringLiteral("/mainwindow.png"));
    ok &= save(window.statusBar(), out + QStringLiteral("/statusbar.png"));
    // A tab page first built when it comes to the front.
    if (auto *tabs = chips->findChild<QTabWidget *>()) {
        const int front = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("WOR"))
                tabs->setCurrentIndex(i);
        settle(300);
        ok &= save(&window, out + QStringLiteral("/tabpage.png"));
        tabs->setCurrentIndex(front);
    }

    {
        RegisterDialog registers(chips->chipInfo());
        registers.setPageSource([chips] { return pageRegistersOf(chips); });
        registers.show();
        settle(1500);
        ok &= save(&registers, out + QStringLiteral("/registers.png"));
        // The page edited after "Set": the board no longer holds it.
        chips->chipPage()->editItem(0x100)->setText(QStringLiteral("868"));
        QMetaObject::invokeMethod(&registers, "compareBtnClickSlot", Qt::QueuedConnection);
        settle(1500);
        if (auto *compare = registers.findChild<QDialog *>())
            ok &= save(compare, out + QStringLiteral("/compare.png"));
    }

    const QString faulty = qEnvironmentVariable("TAVRO_FAULTY_PORT");
    if (!faulty.isEmpty()) {
        // The faulty board is not listed: the search must not close it.
        TaskThread::shared()->stop();
        if (SerialManager::instance()->connectPort(faulty)) {
            QTimer grabBox;
            QObject::connect(&grabBox, &QTimer::timeout, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    grabBox.stop();
                    settle(300);
                    ok &= save(box, out + QStringLiteral("/setfailed-box.png"));
                    ok &= save(window.statusBar(), out + QStringLiteral("/statusbar-failed.png"));
                    box->accept();
                }
            });
            grabBox.start(100);
            QMetaObject::invokeMethod(chips, "setBtnSlot", Qt::QueuedConnection);
            settle(4000);
        }
    }
    {
        AboutDialog about(&window);
        about.show();
        settle(300);
        ok &= save(&about, out + QStringLiteral("/about.png"));
    }
    return ok ? 0 : 1;
}
