// Times the settings model without widgets: loading the KQ3530A from the
// shipped database and converting it, converting alone, and opening a
// settings file of it (as saved, and with an enabled flag changed by hand,
// which no order of edits reaches); beside them, building the widget page,
// for scale. Exits 1 when opening a settings file misses its 50 ms goal.
//
//   bench_settings [rounds]

#include "chipswidget.h"
#include "dboperator.h"
#include "settingsfile.h"
#include "settingsmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Prints the times of rounds runs; returns the median in ms.
template <typename F> double measure(const char *what, int rounds, F &&run)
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
    return times.at(times.size() / 2);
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
    const double openMs = measure("settings file: open", rounds, [&] {
        QString error;
        const auto opened = openSettingsBytes(db, file, false, &error);
        if (!opened)
            std::fprintf(stderr, "bench_settings: %s\n", qPrintable(error));
    });

    // A file whose enabled flag was changed by hand: no order of edits
    // reaches it, and the search for one is bounded. Both opens must stay
    // within the goal for a file of every setting of the largest page.
    constexpr double kGoalMs = 50;
    QJsonDocument edited = QJsonDocument::fromJson(file);
    QJsonObject root = edited.object();
    QJsonArray entries = root.value(QStringLiteral("settings")).toArray();
    QJsonObject first = entries.at(0).toObject();
    first.insert(QStringLiteral("enabled"), !first.value(QStringLiteral("enabled")).toBool(true));
    entries.replace(0, first);
    root.insert(QStringLiteral("settings"), entries);
    const QByteArray flagged = QJsonDocument(root).toJson();
    const double flaggedMs = measure("settings file: open, a flag changed", rounds, [&] {
        QString error;
        QStringList warnings;
        const auto opened = openSettingsBytes(db, flagged, false, &error, &warnings);
        if (!opened || warnings.isEmpty())
            std::fprintf(stderr, "bench_settings: the changed flag was not said: %s\n", qPrintable(error));
    });

    measure("page with widgets: build (for scale)", rounds, [&] { ChipsWidget page(chip); });

    const double worst = std::max(openMs, flaggedMs);
    std::printf("opening a settings file of every setting: median %.3f ms, %s the %.0f ms goal\n", worst,
        worst <= kGoalMs ? "within" : "OVER", kGoalMs);
    return worst <= kGoalMs ? 0 : 1;
}
