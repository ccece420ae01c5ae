// Times the settings model without widgets: loading the KQ3530A from the
// shipped database and converting it, converting alone, and opening a
// settings file of it; beside them, building the widget page, for scale.
//
//   bench_settings [rounds]

#include "chipswidget.h"
#include "dboperator.h"
#include "settingsfile.h"
#include "settingsmodel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

template <typename F> void measure(const char *what, int rounds, F &&run)
{
    QVector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-40s rounds %4d   min %8.3f ms   median %8.3f ms   max %8.3f ms\n", what, rounds,
        times.first(), times.at(times.size() / 2), times.last());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    DbOperator::setDatabasePath(QStringLiteral(TAVRO_APP_DIR "/data/tavro.db"));

    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, 0, QStringLiteral("KQ3530A"));
    if (chips.isEmpty()) {
        std::fprintf(stderr, "bench_settings: no KQ3530A in %s\n", TAVRO_APP_DIR "/data/tavro.db");
        return 1;
    }
    const ChipInfo chip = chips.first();

    measure("model: load, start and convert", rounds, [&] {
        SettingsModel model;
        model.load(db, chip, false);
        model.start();
        (void)model.convert();
    });

    SettingsModel model;
    model.load(db, chip, false);
    model.start();
    measure("model: convert", rounds, [&] { (void)model.convert(); });

    model.setText(0x100, QStringLiteral("868.3"));
    model.setValue(0x102, 1);
    const QByteArray file = settingsJson(model);
    measure("settings file: open", rounds, [&] {
        QString error;
        const auto opened = openSettingsBytes(db, file, false, &error);
        if (!opened)
            std::fprintf(stderr, "bench_settings: %s\n", qPrintable(error));
    });

    measure("page with widgets: build (for scale)", rounds, [&] { ChipsWidget page(chip); });
    return 0;
}
