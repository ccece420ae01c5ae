// The shipped chip catalogue: every chip builds into its container without a
// database error, the item definitions agree with what the register rules
// read, and no accepted entry makes a rule store more than a byte.
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "log.h"
#include "shippeddatabase.h"
#include "taskthread.h"

#include <QApplication>
#include <QRegExp>
#include <QtTest>

namespace {

// Filled by the log sink that initTestCase installs and emptied by init before each test function
// and data row, so what a test finds here was logged during its own run.
QStringList logLines;

// Maps each option list id to its entries in the order the rows were read. For a pattern id the
// entries are validator patterns instead of texts, and the tests use the first one.
QMap<int, QStringList> optionLists()
{
    DbOperator db;
    QVector<OptionInfo> rows;
    db.findOptionTable(rows);
    QMap<int, QStringList> lists;
    for (const OptionInfo &row : qAsConst(rows))
        lists[row.oid].append(isPatternOid(row.oid) ? row.pattern : row.text);
    return lists;
}

// Every register value of the data, as the export declares them: bytes.
QString firstWideRegister(const RegisterData &data)
{
    // Values such as -1 and 256 count as wide. The first one met is named, as in "reg 12 = 256",
    // and an empty string means that all of them fit.
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it) {
        if (it.value() < 0 || it.value() > 0xFF)
            return QString("reg %1 = %2").arg(it.key()).arg(it.value());
    }
    return QString();
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { logLines.clear(); }
    void everyChipBuilds();
    void itemDefinitions();
    void ruleListsCoverEveryIndex_data();
    void ruleListsCoverEveryIndex();
    void boundsFitBytes_data();
    void boundsFitBytes();
    void documentsExist();
};

// A failure here keeps the test functions from running. The sink goes in last, so lines logged
// during the setup are not collected.
void TestCatalogue::initTestCase()
{
    const QString error = useShippedDatabase();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The once-a-second board search probes the machine's serial ports and
    // logs, which would land among the lines these tests expect to be empty.
    TaskThread::shared()->stop();
    setLogSink([](const QString &text) { logLines.append(text); });
}

void TestCatalogue::everyChipBuilds()
{
    DbOperator db;
    QVector<ChipInfo> chips;
    QVERIFY(db.findChipsTable(chips));
    QSet<int> kinds;
    QSet<int> ids;
    for (const ChipInfo &chip : qAsConst(chips)) {
        kinds.insert(chip.type);
        ids.insert(chip.cid);
    }
    // The set must match exactly: a chip of a fourth type fails the test just as the loss of one
    // of the three does.
    QCOMPARE(kinds, (QSet<int> { 1, 2, 3 }));
    QVERIFY(ids.contains(10) && ids.contains(11) && ids.contains(1));

    for (const ChipInfo &chip : qAsConst(chips)) {
        // Emptied for each chip, so that a line found below is blamed on the chip that caused it.
        logLines.clear();
        {
            // The inner block destroys the widget before the log is examined, so lines logged by
            // its destruction are judged along with those from building it and collecting its
            // registers.
            ChipsWidget widget(chip);
            const RegisterData data = widget.collectRegData();
            QCoreApplication::processEvents();
            QVERIFY2(data.description.startsWith(" * Chip"), qPrintable(chip.name));
        }
        QCoreApplication::processEvents();
        for (const QString &line : qAsConst(logLines))
            QVERIFY2(!line.contains("DbOperator"), qPrintable(chip.name + ": " + line));
        // The model pages have a rule for every item they show.
        if (chip.cid == 10 || chip.cid == 11)
            QVERIFY2(logLines.isEmpty(), qPrintable(chip.name + ": " + logLines.join(QString())));

        QVector<RegisterInfo> registers;
        QVERIFY(db.findRegTable(registers, chip.cid));
        QVERIFY2(!registers.isEmpty(), qPrintable(chip.name));
        for (const RegisterInfo &reg : qAsConst(registers))
            QVERIFY2(!reg.name.isEmpty() && reg.value >= 0 && reg.value <= 0xFF, qPrintable(reg.name));
    }
}

void TestCatalogue::itemDefinitions()
{
    DbOperator db;
    const QMap<int, QStringList> lists = optionLists();
    QVector<ItemInfo> items;
    QVERIFY(db.findItemsTable(items));
    // Guards against a nearly empty table, on which the loop below would pass without proving
    // much.
    QVERIFY(items.size() > 40);
    for (const ItemInfo &item : qAsConst(items)) {
        const QString where
            = QString("cid %1 item 0x%2 %3").arg(item.cid).arg(item.eid, 0, 16).arg(item.name);
        // The high byte of an item id is its group.
        QVERIFY2(item.eid >> 8 == item.gid, qPrintable(where));
        QVERIFY2(!item.name.isEmpty(), qPrintable(where));
        // Must come before the list is used: a failed check leaves the function, so first() below
        // is never called on an empty list.
        QVERIFY2(lists.contains(item.oid), qPrintable(where + " has no option rows"));
        if (isPatternOid(item.oid)) {
            const QRegExp pattern(lists.value(item.oid).first());
            QVERIFY2(pattern.isValid(), qPrintable(where));
            // exactMatch needs the whole text to fit, so a pattern of two digits rejects "123". An
            // empty default must also be accepted by the pattern.
            QVERIFY2(pattern.exactMatch(item.defValue), qPrintable(where + " rejects " + item.defValue));
            for (const QString &bound : { item.min, item.max })
                QVERIFY2(
                    bound.isEmpty() || pattern.exactMatch(bound), qPrintable(where + " rejects " + bound));
        } else {
            // For a list the default is stored as the entry's text, not its index, and must equal
            // one of the entries to the letter.
            const QStringList options = lists.value(item.oid);
            QVERIFY2(options.contains(item.defValue), qPrintable(where + " default " + item.defValue));
        }
    }

    // Link targets exist on the chip, and link validators accept the bounds.
    QVector<ItemsLinkInfo> links;
    QVERIFY(db.findItemsLinkTable(links));
    for (const ItemsLinkInfo &link : qAsConst(links)) {
        QVector<ItemInfo> target;
        db.findItemsTable(target, link.cid, 0, link.eid);
        // No match means that the link points at an item the chip lacks; more than one means that
        // the id does not single out an item.
        QVERIFY2(target.size() == 1, qPrintable(QString("link %1 of cid %2").arg(link.id).arg(link.cid)));
        if (isPatternOid(link.oid)) {
            // Unlike the items' bounds above, an empty min or max is not excused here: the pattern
            // itself has to accept it.
            const QRegExp pattern(lists.value(link.oid).value(0));
            QVERIFY(pattern.exactMatch(link.min) && pattern.exactMatch(link.max));
        }
    }
}

// Each row names a chip id, an item id and the exact length its option list must have. For
// example, the modulation item 0x102 of chip 10 must offer two entries and each GPIO item sixteen.
void TestCatalogue::ruleListsCoverEveryIndex_data()
{
    QTest::addColumn<int>("cid");
    QTest::addColumn<int>("eid");
    QTest::addColumn<int>("count");

    // How many indexes each rule tells apart (bits of a field, or branches).
    QTest::newRow("modulation") << 10 << 0x102 << 2;
    QTest::newRow("data mode") << 10 << 0x1000 << 2;
    QTest::newRow("FSK bandwidth") << 10 << 0x2001 << 4;
    QTest::newRow("slicer") << 10 << 0x2007 << 4;
    QTest::newRow("OOK bandwidth") << 10 << 0x2101 << 4;
    QTest::newRow("wake-up condition") << 10 << 0x2201 << 4;
    QTest::newRow("preamble (WOR)") << 10 << 0x2203 << 4;
    QTest::newRow("preamble") << 10 << 0x2301 << 4;
    QTest::newRow("CRC") << 10 << 0x2501 << 4;
    QTest::newRow("UART pin") << 10 << 0x2504 << 3;
    QTest::newRow("data pin") << 10 << 0x2701 << 3;
    QTest::newRow("GPIO1") << 10 << 0x2801 << 16;
    QTest::newRow("GPIO2") << 10 << 0x2802 << 16;
    QTest::newRow("GPIO3") << 10 << 0x2803 << 16;
    QTest::newRow("KQ3510A bandwidth") << 11 << 0x2001 << 4;
    QTest::newRow("KQ3510A slicer") << 11 << 0x2007 << 4;
}

void TestCatalogue::ruleListsCoverEveryIndex()
{
    QFETCH(int, cid);
    QFETCH(int, eid);
    QFETCH(int, count);

    DbOperator db;
    QVector<ItemInfo> items;
    QVERIFY(db.findItemsTable(items, cid, 0, eid));
    QCOMPARE(items.size(), 1);
    const QStringList options = optionLists().value(items.first().oid);
    // The comparison is exact, because a shorter list leaves a case of the rule out of reach and a
    // longer one offers an index that the rule does not tell apart.
    QCOMPARE(options.size(), count);
    // Only the GPIO rows, 0x2801 to 0x2803, get here; their lists must hold this very text.
    if (eid >= 0x2801)
        QVERIFY(options.contains("Uart Tx"));
}

void TestCatalogue::boundsFitBytes_data()
{
    QTest::addColumn<int>("cid");
    QTest::addColumn<int>("modulation");

    QTest::newRow("KQ3530A FSK") << 10 << 0;
    QTest::newRow("KQ3530A OOK") << 10 << 1;
    // -1 leaves the modulation as the page opened with it; 0 and 1 above are indexes to select.
    QTest::newRow("KQ3510A") << 11 << -1;
}

// Every validated field at its lower and upper bound, alone and with the
// crystal at either end, in packet mode with the UART on: every register the
// rules write stays a byte.
void TestCatalogue::boundsFitBytes()
{
    QFETCH(int, cid);
    QFETCH(int, modulation);

    DbOperator db;
    QVector<ChipInfo> chips;
    QVERIFY(db.findChipsTable(chips, cid));
    ChipsWidget widget(chips.first());
    ChipWidget *page = widget.chipPage();
    if (modulation >= 0)
        page->editItem(0x102)->setValue(modulation);
    // A page may lack this item, in which case the row runs without it. The items used without
    // such a test must exist on the page.
    if (EditItem *uart = page->editItem(0x2502))
        uart->setValue(1);

    QVector<ItemInfo> items;
    QVERIFY(db.findItemsTable(items, cid));
    // The crystal is the outer loop, so every field with two bounds is tried four times: its min
    // and max at 24, then both again at 28.
    for (const QString &crystal : { QString("24"), QString("28") }) {
        page->editItem(0x101)->setText(crystal);
        for (const ItemInfo &info : qAsConst(items)) {
            // Lists have no bounds to try, and the crystal itself is already set by the outer
            // loop.
            if (!isPatternOid(info.oid) || info.eid == 0x101)
                continue;
            EditItem *item = page->editItem(info.eid);
            for (const QString &bound : { info.min, info.max }) {
                if (bound.isEmpty())
                    continue;
                item->setText(bound);
                // Registers are collected after every single change, so the message can name the
                // field, bound and crystal that gave the wide value.
                const QString wide = firstWideRegister(widget.collectRegData());
                QVERIFY2(wide.isEmpty(),
                    qPrintable(QString("%1 = %2, crystal %3: %4").arg(info.name, bound, crystal, wide)));
            }
            // Puts the default back before the next field, so that no two fields other than the
            // crystal stand at a bound together.
            item->setText(info.defValue);
        }
    }
    // Setting a field to its own bounds must also log nothing; the lines cover this data row
    // alone.
    QVERIFY2(logLines.isEmpty(), qPrintable(logLines.join(QString())));
}

void TestCatalogue::documentsExist()
{
    DbOperator db;
    QVector<ChipInfo> chips;
    QVERIFY(db.findChipsTable(chips));
    // The documents are looked for in the build's output folder, so the build must have put them
    // there before this test runs.
    const QString folder = qEnvironmentVariable("TAVRO_BUILD_DIR") + "/bin/document/";
    for (const ChipInfo &chip : qAsConst(chips)) {
        // Each chip must list exactly two documents, and each of them has to open, begin with the
        // HTML doctype and mention the chip's name.
        QVERIFY2(chip.documents.size() == 2, qPrintable(chip.name));
        for (const QString &file : chip.documents) {
            QFile document(folder + file);
            QVERIFY2(document.open(QIODevice::ReadOnly), qPrintable(document.fileName()));
            const QByteArray html = document.readAll();
            QVERIFY(html.startsWith("<!DOCTYPE html>"));
            QVERIFY(html.contains(chip.name.toUtf8()));
        }
    }
}

// The tests create widgets, so they need the full QApplication that this macro sets up.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
