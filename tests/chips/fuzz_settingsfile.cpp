// Feeds arbitrary bytes to the settings file reader, and what it takes onto
// a fresh model of the file's chip from the database named by
// TAVRO_FUZZ_DB (the shipped one): the reader must refuse or accept without
// crashing, and a file it accepts must save to a file it accepts again.
#include "dboperator.h"
#include "log.h"
#include "settingsfile.h"
#include "settingsmodel.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QCoreApplication *application = nullptr;
bool haveDatabase = false;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    application = new QCoreApplication(*argc, *argv);
    setLogSink([](const QString &) {});
    const QString db = qEnvironmentVariable("TAVRO_FUZZ_DB");
    if (!db.isEmpty()) {
        DbOperator::setDatabasePath(db);
        haveDatabase = true;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    SettingsDocument doc;
    QString error;
    if (!parseSettingsJson(bytes, doc, &error)) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    if (!haveDatabase)
        return 0;
    DbOperator db;
    auto model = openSettingsBytes(db, bytes, false, &error);
    if (!model)
        return 0;
    // What opened saves to a file that opens alike.
    auto again = openSettingsBytes(db, settingsJson(*model), false, &error);
    if (!again)
        abort();
    return 0;
}
