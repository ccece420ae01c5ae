// Start-up probe: builds one window the way the program starts it, waits for
// the first paint of that top-level window, prints the time from the start of
// main() to the end of that frame and the process's peak resident memory,
// and quits. run_startup.py runs it interleaved for the three windows.
//
//   tavro-startup-probe main [PART]   the main window (default KQ3530A)
//   tavro-startup-probe list          the chip list
//   tavro-startup-minimal             the yardstick: a minimal widgets window
//                                     of the main window's size, in a program
//                                     that links Qt Widgets only
//
// Output, one line: "<window> first-paint-ms <ms> cpu-ms <ms> peak-rss-kib
// <KiB>"; the processor time (user and system, the loading of the program
// included) reads steadier than the wall time on a busy machine.

#ifndef TAVRO_MINIMAL_PROBE
#include "appconfig.h"
#include "dboperator.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "printwidget.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the process right after the first frame of the watched window has
// been painted: the paint of the top-level comes first and its children
// follow in the same pass, so the frame is complete once the event loop
// takes its next turn.
class FirstPaint : public QObject
{
public:
    FirstPaint(const char *what, const QElapsedTimer &clock)
        : what(what)
        , clock(clock)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        const double ms = clock.nsecsElapsed() / 1e6;
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        std::printf(
            "%s first-paint-ms %.3f cpu-ms %.3f peak-rss-kib %ld\n", what, ms, cpuMs, usage.ru_maxrss);
        std::fflush(stdout);
        // No teardown: the main window would ask before closing, and the
        // figures are taken.
        std::_Exit(0);
    }

    const char *what;
    const QElapsedTimer &clock;
    bool seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
#ifdef TAVRO_MINIMAL_PROBE
    const char *kind = "minimal";
#else
    const char *kind = argc > 1 ? argv[1] : "main";
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    FirstPaint probe(kind, clock);
    QWidget *window = nullptr;
#ifdef TAVRO_MINIMAL_PROBE
    window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(QStringLiteral("TAVRO")));
    window->setMinimumSize(1024, 768);
#else
    if (std::strcmp(kind, "main") == 0 || std::strcmp(kind, "list") == 0) {
        // As the program starts: the log console as the sink, the
        // configuration, then the first window; the shipped database is read
        // where the build lays it out.
        PrintWidget::installAsLogSink();
        DbOperator::setDatabasePath(QStringLiteral(TAVRO_APP_DIR "/data/tavro.db"));
        (void)AppConfig::instance();
        if (std::strcmp(kind, "main") == 0)
            window = new MainWindow(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("KQ3530A"));
        else
            window = new ListWidget;
    } else {
        std::fprintf(stderr, "usage: %s main [PART] | list\n", argv[0]);
        return 2;
    }
#endif
    window->installEventFilter(&probe);
    window->show();
    return app.exec();
}
