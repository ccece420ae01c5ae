// Times building a ChipsWidget for the chip with the most items in the
// shipped catalogue, and collectRegData on it. Runs offscreen by default.
//
//   bench_pages [rounds]

#include "appfolder.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

struct Figures
{
    double minMs = 0;
    double medianMs = 0;
    double maxMs = 0;
};

template <typename F> Figures measure(int rounds, F &&run)
{
    QVector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return { times.first(), times.at(times.size() / 2), times.last() };
}

void print(const char *what, int rounds, const Figures &f)
{
    std::printf("%-34s rounds %4d   min %8.3f ms   median %8.3f ms   max %8.3f ms\n", what, rounds, f.minMs,
        f.medianMs, f.maxMs);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    // The program reads its database beside itself: take a copy of the
    // shipped catalogue.
    const QString shipped = QStringLiteral(TAVRO_APP_DIR "/data/tavro.db");
    QDir().mkpath(appFolder() + QStringLiteral("/data"));
    QFile::remove(DbOperator::databasePath());
    if (!QFile::copy(shipped, DbOperator::databasePath())) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }

    ChipInfo largest;
    int largestItems = -1;
    {
        DbOperator db;
        QVector<ChipInfo> chips;
        db.findChipsTable(chips);
        for (const ChipInfo &chip : qAsConst(chips)) {
            QVector<ItemInfo> items;
            db.findItemsTable(items, chip.cid);
            if (items.size() > largestItems) {
                largestItems = items.size();
                largest = chip;
            }
        }
    }
    if (largestItems <= 0) {
        std::fprintf(stderr, "the catalogue has no chip with items\n");
        return 1;
    }

    // A first build outside the measurement opens the database and loads the
    // widget styles, which only the first window of a run pays for.
    auto container = std::make_unique<ChipsWidget>(largest);
    const int controls = container->chipPage()->editItems().size();
    const RegisterData data = container->collectRegData();
    std::printf(
        "chip %s (cid %d): %d items in the database, %d controls, %d registers, %d description lines\n",
        qPrintable(largest.name), largest.cid, largestItems, controls, int(data.registers.size()),
        int(data.description.count(QLatin1Char('\n'))));
    container.reset();

    print("build ChipsWidget", rounds, measure(rounds, [&] { ChipsWidget c(largest); }));

    container = std::make_unique<ChipsWidget>(largest);
    const int collectRounds = rounds * 10;
    print("collectRegData", collectRounds, measure(collectRounds, [&] { container->collectRegData(); }));

    container->show();
    app.processEvents();
    print("build, show and paint ChipsWidget", rounds, measure(rounds, [&] {
        ChipsWidget c(largest);
        c.show();
        c.repaint();
    }));
    return 0;
}
