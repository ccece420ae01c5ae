// Building the page container of the KQ3530A and of synthetic chips of 38 and
// 400 items, interleaved round by round so that a machine's drift touches all
// three alike; then the conversion into register data and a build with its
// first paint. Runs offscreen by default.
//
//   bench_pages [rounds]
//
// The synthetic chips are copies of the KQ3530A's groups, items and links
// under new chip and item ids, written by the bench into its own copy of the
// shipped database: "SYN38" is one copy (the KQ3530A's size, on the plain
// page class), "SYN400" repeats it to 400 items. Their ratio says whether a
// page's cost grows with its items and no faster.

#include "appfolder.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "log.h"
#include "settingsmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kModelCid = 10;
constexpr int kSmallCid = 9038;
constexpr int kLargeCid = 9400;
constexpr int kLargeItems = 400;
// Offsets of one copy's group and item ids: far above the model's own.
constexpr int kGidStep = 1000;
constexpr int kEidStep = 0x10000;

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void printTimes(const char *what, QVector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-38s rounds %4d   min %8.3f ms   median %8.3f ms   max %8.3f ms\n", what, int(v.size()),
        v.first(), v.at(v.size() / 2), v.last());
}

bool run(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n  %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Writes a chip of `items` items into the database at path: copies of the
// model chip's rows, copy k with group ids + k * kGidStep and item ids
// + k * kEidStep; the last copy takes only as many items as are left, and
// only the groups that hold them.
bool addSyntheticChip(const QString &path, int cid, const QString &name, int items)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("synthetic"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        ok = run(q, QStringLiteral("SELECT count(*) FROM itemsTable WHERE cid=%1").arg(kModelCid))
            && q.next();
        const int perCopy = ok ? q.value(0).toInt() : 0;
        ok = ok && perCopy > 0 && db.transaction();
        ok = ok
            && run(q,
                QStringLiteral("INSERT INTO chipsTable SELECT %1, type, '%2', function, band, modulation, "
                               "dataRate, package, buttonMask, groups, remark FROM chipsTable WHERE cid=%3")
                    .arg(cid)
                    .arg(name)
                    .arg(kModelCid));
        ok = ok
            && run(q,
                QStringLiteral("INSERT INTO registerTable SELECT %1, id, rid, value, name FROM registerTable "
                               "WHERE cid=%2")
                    .arg(cid)
                    .arg(kModelCid));
        for (int k = 0; ok && k * perCopy < items; ++k) {
            const int gidOffset = k * kGidStep;
            const int eidOffset = k * kEidStep;
            const int take = qMin(perCopy, items - k * perCopy);
            ok = run(q,
                     QStringLiteral(
                         "INSERT INTO itemsTable SELECT %1, gid+%2, eid+%3, oid, row, \"column\", enabled, "
                         "name, min, max, defValue, unit, remark FROM itemsTable WHERE cid=%4 "
                         "ORDER BY rowid LIMIT %5")
                         .arg(cid)
                         .arg(gidOffset)
                         .arg(eidOffset)
                         .arg(kModelCid)
                         .arg(take))
                && run(q,
                    QStringLiteral("INSERT INTO groupTable SELECT %1, gid+%2, page, title, tabName, remark "
                                   "FROM groupTable WHERE cid=%3 AND gid+%2 IN "
                                   "(SELECT gid FROM itemsTable WHERE cid=%1) ORDER BY rowid")
                        .arg(cid)
                        .arg(gidOffset)
                        .arg(kModelCid))
                && run(q,
                    QStringLiteral(
                        "INSERT INTO tabLinkTable SELECT %1, id, eid+%2, \"index\", gid+%3, remark "
                        "FROM tabLinkTable WHERE cid=%4 ORDER BY rowid")
                        .arg(cid)
                        .arg(eidOffset)
                        .arg(gidOffset)
                        .arg(kModelCid))
                && run(q,
                    QStringLiteral("INSERT INTO itemsLinkTable SELECT %1, id, activeEid+%2, activeIndex, "
                                   "eid+%2, oid, enabled, name, min, max, defValue, unit, remark "
                                   "FROM itemsLinkTable WHERE cid=%3 ORDER BY rowid")
                        .arg(cid)
                        .arg(eidOffset)
                        .arg(kModelCid));
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("synthetic"));
    return ok;
}

ChipInfo chipByCid(int cid)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, cid);
    return chips.value(0);
}

int itemCount(int cid)
{
    DbOperator db;
    QVector<ItemInfo> items;
    db.findItemsTable(items, cid);
    return items.size();
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

struct Page
{
    ChipInfo chip;
    int items = 0;
    QVector<double> build;
    QVector<double> load;
    // The build and then every tab page, as a user who visits them all.
    QVector<double> full;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    // The synthetic chips have no register rules and say so per item.
    setLogSink([](const QString &) {});

    // The program reads its database beside itself: take a copy of the
    // shipped catalogue and add the synthetic chips to it.
    const QString shipped = QStringLiteral(TAVRO_APP_DIR "/data/tavro.db");
    QDir().mkpath(appFolder() + QStringLiteral("/data"));
    QFile::remove(DbOperator::databasePath());
    if (!QFile::copy(shipped, DbOperator::databasePath())
        || !QFile::setPermissions(DbOperator::databasePath(), QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(shipped));
        return 1;
    }
    if (!addSyntheticChip(
            DbOperator::databasePath(), kSmallCid, QStringLiteral("SYN38"), itemCount(kModelCid))
        || !addSyntheticChip(DbOperator::databasePath(), kLargeCid, QStringLiteral("SYN400"), kLargeItems)) {
        std::fprintf(stderr, "cannot write the synthetic chips\n");
        return 1;
    }

    // Keeps the connection open across the rounds, as a running program does.
    DbOperator keepOpen;

    Page pages[3];
    const int cids[3] = { kModelCid, kSmallCid, kLargeCid };
    for (int i = 0; i < 3; ++i) {
        pages[i].chip = chipByCid(cids[i]);
        pages[i].items = itemCount(cids[i]);
        // A first build outside the measurement loads the widget styles and
        // fonts, which only the first window of a run pays for.
        const size_t before = heapInUse();
        auto container = std::make_unique<ChipsWidget>(pages[i].chip);
        const size_t after = heapInUse();
        const RegisterData data = container->collectRegData();
        // The controls built with the page: those of the tab page in front
        // and of the boxes; the other tab pages are built when first shown.
        const int controls = container->findChildren<EditItem *>().size();
        const int objects = container->findChildren<QObject *>().size() + 1;
        std::printf(
            "chip %-8s (cid %4d): %3d items, %3d controls, %5d objects, heap %7.1f KiB, %3d registers\n",
            qPrintable(pages[i].chip.name), pages[i].chip.cid, pages[i].items, controls, objects,
            (double(after) - double(before)) / 1024.0, int(data.registers.size()));
    }

    for (int r = 0; r < rounds; ++r) {
        for (Page &page : pages) {
            QElapsedTimer timer;
            timer.start();
            {
                DbOperator db;
                SettingsModel model;
                (void)model.load(db, page.chip, false);
            }
            page.load << timer.nsecsElapsed() / 1e6;
            timer.restart();
            {
                ChipsWidget container(page.chip);
                page.build << timer.nsecsElapsed() / 1e6;
            }
            // What the event loop would do between two windows: the posted
            // events of the page just built go before the next one's build.
            app.processEvents();
            timer.restart();
            {
                ChipsWidget container(page.chip);
                container.chipPage()->buildAllTabGroups();
                page.full << timer.nsecsElapsed() / 1e6;
            }
            app.processEvents();
        }
    }
    for (const Page &page : pages) {
        printTimes(qPrintable(QStringLiteral("load %1").arg(page.chip.name)), page.load);
        printTimes(qPrintable(QStringLiteral("build ChipsWidget %1").arg(page.chip.name)), page.build);
        printTimes(qPrintable(QStringLiteral("  and every tab page %1").arg(page.chip.name)), page.full);
    }
    const double model = median(pages[0].build);
    const double small = median(pages[1].build);
    const double large = median(pages[2].build);
    std::printf("ratio SYN400 / KQ3530A   %6.2f  (items %.2f)\n", large / model,
        double(pages[2].items) / pages[0].items);
    std::printf("ratio SYN400 / SYN38     %6.2f  (items %.2f)\n", large / small,
        double(pages[2].items) / pages[1].items);
    std::printf(
        "ratio SYN400 / SYN38, every tab page %6.2f\n", median(pages[2].full) / median(pages[1].full));

    auto container = std::make_unique<ChipsWidget>(pages[0].chip);
    QVector<double> collect;
    for (int i = 0; i < rounds * 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        container->collectRegData();
        collect << timer.nsecsElapsed() / 1e6;
    }
    printTimes("collectRegData KQ3530A", collect);
    container->show();
    app.processEvents();

    QVector<double> painted;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        ChipsWidget c(pages[0].chip);
        c.show();
        c.repaint();
        painted << timer.nsecsElapsed() / 1e6;
    }
    printTimes("build, show and paint KQ3530A", painted);
    return 0;
}
