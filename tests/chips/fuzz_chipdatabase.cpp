// A chip database damaged anywhere: the bytes of the shipped database, mutated,
// are written to a file; the data update's check judges it, and every chip of
// its catalogue is loaded into a settings model, started and converted. A
// damaged file must give errors, never a crash.
#include "chipdatabase.h"
#include "dboperator.h"
#include "log.h"
#include "settingsmodel.h"

#include <QCoreApplication>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    setLogSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QStringLiteral("damaged.db");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    (void)checkChipDatabase(path);
    DbOperator db(path, QStringLiteral("fuzz"));
    QVector<ChipInfo> chips;
    if (!db.findChipsTable(chips))
        return 0;
    for (int i = 0; i < chips.size() && i < 8; ++i) {
        SettingsModel::ChipRecords records;
        if (!SettingsModel::readChip(db, chips.at(i), records))
            continue;
        SettingsModel model;
        if (!model.load(records, false))
            continue;
        model.start();
        (void)model.convert();
    }
    return 0;
}
