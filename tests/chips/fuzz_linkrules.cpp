// Random link tables on a small chip: the bytes choose the items (lists, text
// fields, fields with a pattern), the item links (source, index, target, a
// new list, a value), the tab links and a few edits. Whatever the tables say,
// opening the page and editing it must end, without a crash.
#include "fuzzbytes.h"
#include "log.h"
#include "settingsmodel.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

// Some of these fit the tables below and some do not: "On" is an entry of list 90, "a" of list 91,
// "99" matches the two-digit pattern, and "x" fits none of them.
const char *const kTexts[] = { "", "0", "1", "2", "On", "Off", "a", "b", "99", "x" };

QString text(FuzzBytes &b)
{
    return QString::fromLatin1(kTexts[b.next(int(sizeof(kTexts) / sizeof(kTexts[0])))]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Never deleted, since every later input runs under this one application object.
    new QCoreApplication(*argc, *argv);
    setLogSink([](const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The order of the draws gives the input its meaning: adding or moving one makes a kept input
    // build different tables.
    FuzzBytes b(data, size);
    SettingsModel::ChipRecords r;
    r.chip.cid = 1;
    r.chip.name = QStringLiteral("KQ-FUZZ");
    r.groups = { { 1, 1, 1, QStringLiteral("Box"), QString(), QString() },
        { 1, 2, 2, QString(), QString(), QString() },
        { 1, 3, 3, QStringLiteral("A"), QStringLiteral("A"), QString() },
        { 1, 4, 3, QStringLiteral("B"), QStringLiteral("B"), QString() } };
    r.options = { { 90, 0, QStringLiteral("Off"), QString() }, { 90, 1, QStringLiteral("On"), QString() },
        { 91, 0, QStringLiteral("a"), QString() }, { 91, 1, QStringLiteral("b"), QString() },
        { 91, 2, QStringLiteral("c"), QString() }, { 0xF001, 0, QString(), QStringLiteral("[0-9]{1,2}") } };
    // 90 and 91 are the lists above and 0xF001 is the pattern; 0 and 7 have no option rows, so
    // items and links can also name a list that is not there.
    const int oids[] = { 0, 90, 91, 0xF001, 7 };
    const int items = 1 + b.next(12);
    for (int i = 0; i < items; ++i) {
        ItemInfo info;
        info.cid = 1;
        info.gid = 1 + b.next(4);
        // Ids come from the same small range as the links' ends, so items may share an id, and
        // links may meet, form a ring, point at their own source or name an absent item.
        info.eid = 1 + b.next(12);
        info.oid = oids[b.next(5)];
        info.row = b.next(4);
        info.column = b.next(4);
        info.enabled = b.next(4) != 0;
        info.name = QStringLiteral("Item %1").arg(info.eid);
        info.defValue = text(b);
        r.items.append(info);
    }
    const int links = b.next(16);
    for (int i = 0; i < links; ++i) {
        ItemsLinkInfo l;
        l.cid = 1;
        l.id = i;
        l.activeEid = 1 + b.next(12);
        // Index 2 exists in list 91, which has three entries, but lies past the end of list 90,
        // which has two.
        l.activeIndex = b.next(3);
        l.eid = 1 + b.next(12);
        l.oid = oids[b.next(5)];
        l.enabled = b.next(2);
        l.name = b.next(2) ? QStringLiteral("Renamed") : QString();
        l.min = b.next(2) ? QStringLiteral("0") : QString();
        l.max = b.next(2) ? QStringLiteral("9") : QString();
        l.defValue = text(b);
        r.itemLinks.append(l);
    }
    // Each tab link names 3 or 4, the numbers carried by the A and B groups.
    const int tabs = b.next(6);
    for (int i = 0; i < tabs; ++i)
        r.tabLinks.append({ 1, i, 1 + b.next(12), b.next(3), 3 + b.next(2), QString() });

    SettingsModel model;
    // A refusal to load is a valid outcome for random tables, so the input simply ends here.
    if (!model.load(r, b.next(2) != 0))
        return 0;
    model.start();
    while (!b.atEnd()) {
        const int eid = 1 + b.next(12);
        // The index runs from -1 to 2, which takes in values on both sides of a two-entry list.
        if (b.next(2))
            model.setValue(eid, b.next(4) - 1);
        else
            model.setText(eid, text(b));
        if (b.next(4) == 0)
            model.undo();
    }
    (void)model.convert();
    (void)model.problems();
    return 0;
}
