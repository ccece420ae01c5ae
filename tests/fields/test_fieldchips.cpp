// The shipped chips that convert by their register field rows (KQ3570,
// KQ2110T, KQ2210R), on the shipped database: their rows pass the data
// check, their defaults give their reset image, edits give known registers
// (and the same as the plain conversion function), "Set" reaches the board
// emulator, the exported header compiles, and tooltips and documents name
// the registers.
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "emulatorprocess.h"
#include "exportdialog.h"
#include "fieldsource.h"
#include "log.h"
#include "serialmanager.h"
#include "shippeddatabase.h"
#include "taskthread.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

using RegMap = QMap<int, int>;

QStringList logLines;

ChipInfo findChip(int cid)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, cid);
    return chips.value(0);
}

QPushButton *button(const QWidget *container, const QString &text)
{
    for (QPushButton *b : container->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The page's items as the conversion function takes them.
QVector<FieldItemState> itemStates(ChipWidget *page)
{
    QVector<FieldItemState> states;
    const QMap<int, EditItem *> &items = page->editItems();
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const EditItem *item = it.value();
        states.append(FieldItemState { page->itemInfo(it.key()), item->value(), item->text(), item->unit(),
            !item->testAttribute(Qt::WA_ForceDisabled) });
    }
    return states;
}

// The groups on screen: the boxes, and the tab pages whose selector holds
// the index of their tab link.
QSet<int> shownGroups(ChipWidget *page)
{
    DbOperator db;
    QVector<GroupInfo> groups;
    db.findGroupTable(groups, page->chipInfo().cid, 0);
    QSet<int> shown;
    for (const GroupInfo &group : qAsConst(groups)) {
        if (group.page != 3)
            shown.insert(group.gid);
    }
    QVector<TabLinkInfo> links;
    db.findTabLinkTable(links, page->chipInfo().cid, 0);
    for (const TabLinkInfo &link : qAsConst(links)) {
        if (const EditItem *selector = page->editItem(link.eid);
            selector && selector->value().toInt() == link.index)
            shown.insert(link.gid);
    }
    return shown;
}

// The page's own error lines, apart from what the serial search may log.
QStringList pageErrors(const QString &chipName)
{
    return logLines.filter(chipName + QStringLiteral("::"));
}

// Records every message box that opens while it lives and closes it.
class BoxWatch
{
public:
    BoxWatch()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen << box->windowTitle() + QLatin1Char('|') + box->text();
                box->buttons().value(0)->click();
            }
        });
        timer.start();
    }
    QStringList seen;

private:
    QTimer timer;
};

} // namespace

class TestFieldChips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { setLogSink(nullptr); }
    void init() { logLines.clear(); }
    void shippedRowsAreFit();
    void defaultsGiveResetImage_data();
    void defaultsGiveResetImage();
    void knownAnswers_data();
    void knownAnswers();
    void setWritesEveryRegister_data();
    void setWritesEveryRegister();
    void exportedHeaderCompiles_data();
    void exportedHeaderCompiles();
    void tooltipsAndPanel();
    void documentsNameRegisters();
};

void TestFieldChips::initTestCase()
{
    const QString error = useShippedDatabase();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The board search of the chip pages is not what these tests are about.
    TaskThread::shared()->stop();
    setLogSink([](const QString &text) { logLines.append(text); });
}

void TestFieldChips::shippedRowsAreFit()
{
    DbOperator db;
    QCOMPARE(checkRegisterFields(db), QStringList());
    // The chips with hand-written rules have no rows: their pages convert.
    for (int cid : { 10, 11 })
        QVERIFY(readChipFields(db, cid).rows.isEmpty());
    for (int cid : { 1, 20, 21 })
        QVERIFY(!readChipFields(db, cid).rows.isEmpty());
}

void TestFieldChips::defaultsGiveResetImage_data()
{
    QTest::addColumn<int>("cid");
    QTest::addColumn<int>("lines"); // description lines: the chip and each converted item
    QTest::newRow("KQ3570") << 1 << 1 + 8; // fixed length: no address, no whitening
    QTest::newRow("KQ2110T") << 20 << 1 + 4; // OOK: no deviation
    QTest::newRow("KQ2210R") << 21 << 1 + 4;
}

// The item defaults were chosen to convert to exactly the reset image, which
// ties the field rows, the option lists and the registerTable rows together.
void TestFieldChips::defaultsGiveResetImage()
{
    QFETCH(int, cid);
    QFETCH(int, lines);
    const ChipInfo chip = findChip(cid);
    ChipsWidget container(chip);
    const RegisterData data = container.collectRegData();
    QCoreApplication::processEvents();

    DbOperator db;
    QVector<RegisterInfo> registers;
    db.findRegTable(registers, cid);
    QCOMPARE(data.registers, defaultRegisterImage(registers));
    QCOMPARE(data.description.count(QLatin1Char('\n')), lines);
    QCOMPARE(pageErrors(chip.name), QStringList());
}

void TestFieldChips::knownAnswers_data()
{
    QTest::addColumn<int>("cid");
    QTest::addColumn<QStringList>("edits"); // "eid=text", in this order
    QTest::addColumn<RegMap>("expected"); // registers that must hold these values

    // KQ3570: carrier word f x 2^16 / 26 MHz over three registers.
    QTest::newRow("KQ3570 500 MHz") << 1 << QStringList { "256=500" }
                                    << RegMap { { 0x0D, 0x13 }, { 0x0E, 0x3B }, { 0x0F, 0x14 } };
    QTest::newRow("KQ3570 410 MHz") << 1 << QStringList { "256=410" }
                                    << RegMap { { 0x0D, 0x0F }, { 0x0E, 0xC4 }, { 0x0F, 0xEC } };
    QTest::newRow("KQ3570 100 kbps, +17 dBm, 50 kHz")
        << 1 << QStringList { "257=100 kbps", "258=+17 dBm", "259=50" }
        << RegMap { { 0x10, 0x01 }, { 0x11, 0x04 }, { 0x12, 0x1F }, { 0x13, 0x7E } };
    QTest::newRow("KQ3570 variable + address")
        << 1 << QStringList { "512=Variable + address", "1536=42", "1280=64" }
        << RegMap { { 0x03, 0x06 }, { 0x07, 0x40 }, { 0x08, 0x2A } };
    QTest::newRow("KQ3570 whitened with PN7")
        << 1 << QStringList { "512=Whitened", "1792=PN7" } << RegMap { { 0x03, 0x29 } };
    // Raw hides the sync word tab: its registers keep the reset value.
    QTest::newRow("KQ3570 raw") << 1 << QStringList { "1024=1234", "512=Raw" }
                                << RegMap { { 0x03, 0x00 }, { 0x05, 0xD3 }, { 0x06, 0x91 } };
    // KQ2110T: FSK switches the deviation on.
    QTest::newRow("KQ2110T FSK at 868 MHz")
        << 20 << QStringList { "257=FSK", "260=50", "258=100", "256=868" }
        << RegMap { { 0x00, 0x11 }, { 0x01, 0x21 }, { 0x02, 0x62 }, { 0x03, 0x76 }, { 0x04, 0xFC },
               { 0x05, 0x10 }, { 0x06, 0x7E } };
    QTest::newRow("KQ2110T OOK keeps FDEV") << 20 << QStringList { "260=50", "259=-10 dBm" }
                                            << RegMap { { 0x00, 0x01 }, { 0x06, 0x23 }, { 0x07, 0x01 } };
    // KQ2210R: whole 15.625 kHz channels, rate over ten bits, threshold with
    // an offset.
    QTest::newRow("KQ2210R 315 MHz") << 21 << QStringList { "256=315" }
                                     << RegMap { { 0x01, 0x4E }, { 0x02, 0xC0 } };
    QTest::newRow("KQ2210R 479.9999 MHz rounds down")
        << 21 << QStringList { "256=479.9999" } << RegMap { { 0x01, 0x77 }, { 0x02, 0xFF } };
    QTest::newRow("KQ2210R 39.99 kbps")
        << 21 << QStringList { "257=39.99" } << RegMap { { 0x03, 0x01 }, { 0x04, 0x90 } };
    QTest::newRow("KQ2210R -99 dBm") << 21 << QStringList { "259=-99" } << RegMap { { 0x05, 0x06 } };
    QTest::newRow("KQ2210R squelch off")
        << 21 << QStringList { "258=Off", "259=-80" } << RegMap { { 0x00, 0x00 }, { 0x05, 0x05 } };
}

void TestFieldChips::knownAnswers()
{
    QFETCH(int, cid);
    QFETCH(QStringList, edits);
    QFETCH(RegMap, expected);

    const ChipInfo chip = findChip(cid);
    ChipsWidget container(chip);
    ChipWidget *page = container.chipPage();
    for (const QString &edit : qAsConst(edits)) {
        const int eid = edit.section(QLatin1Char('='), 0, 0).toInt();
        EditItem *item = page->editItem(eid);
        QVERIFY2(item, qPrintable(edit));
        item->setText(edit.section(QLatin1Char('='), 1));
        QCOMPARE(item->text(), edit.section(QLatin1Char('='), 1));
    }
    const RegisterData data = container.collectRegData();
    QCoreApplication::processEvents();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(data.registers.value(it.key(), -1) == it.value(),
            qPrintable(QStringLiteral("register 0x%1 = 0x%2, expected 0x%3")
                           .arg(it.key(), 2, 16, QLatin1Char('0'))
                           .arg(data.registers.value(it.key(), -1), 2, 16, QLatin1Char('0'))
                           .arg(it.value(), 2, 16, QLatin1Char('0'))));
    QCOMPARE(pageErrors(chip.name), QStringList());

    // The page and the plain conversion function agree.
    DbOperator db;
    const FieldConversion plain
        = convertFieldChip(chip.name, readChipFields(db, cid), itemStates(page), shownGroups(page));
    QCOMPARE(plain.errors, QStringList());
    QCOMPARE(plain.data.registers, data.registers);
    QCOMPARE(plain.data.description, data.description);
}

void TestFieldChips::setWritesEveryRegister_data()
{
    QTest::addColumn<int>("cid");
    QTest::newRow("KQ3570") << 1;
    QTest::newRow("KQ2110T") << 20;
    QTest::newRow("KQ2210R") << 21;
}

void TestFieldChips::setWritesEveryRegister()
{
    QFETCH(int, cid);
    EmulatorProcess board;
    QVERIFY(board.start());
    qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
    QVERIFY(SerialManager::instance()->connectPort(board.portPath()));

    ChipsWidget container(findChip(cid));
    // Something other than the defaults, so the board sees the page's values.
    container.chipPage()->editItem(0x100)->setText(QStringLiteral("450"));
    const RegisterData data = container.collectRegData();
    QVERIFY(!data.registers.isEmpty());
    QPushButton *set = button(&container, QStringLiteral("Set"));
    QVERIFY(set && set->isEnabled());

    BoxWatch boxes;
    set->click();
    QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.seen.join(QLatin1Char('\n'))));

    QMap<int, int> expected;
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        expected.insert(it.key() & 0xFF, it.value() & 0xFF);
    QCOMPARE(board.writtenRegisters(), expected);
    // The write frame, then the read-back of every register written.
    const QStringList requests = board.requestLines();
    QVERIFY(requests.size() >= 2);
    const QString write = requests.at(requests.size() - 2);
    QVERIFY2(
        write.endsWith(QStringLiteral("TYPE 2 ITEMS %1 REPLY ok").arg(expected.size())), qPrintable(write));
    QVERIFY2(requests.last().endsWith(QStringLiteral("TYPE 1 ITEMS %1 REPLY ok").arg(expected.size())),
        qPrintable(requests.last()));
    SerialManager::instance()->closePort();
    qunsetenv("TAVRO_EXTRA_PORTS");
}

void TestFieldChips::exportedHeaderCompiles_data()
{
    setWritesEveryRegister_data();
}

void TestFieldChips::exportedHeaderCompiles()
{
    QFETCH(int, cid);
    const QString cc = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (cc.isEmpty())
        QSKIP("no C compiler (cc) on this system");

    ChipsWidget container(findChip(cid));
    const RegisterData data = container.collectRegData();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rfconfig.h"));
    ExportDialog dialog;
    QVERIFY2(dialog.writeHeaderFile(path, data), qPrintable(dialog.errorString()));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString header = QString::fromLocal8Bit(file.readAll());
    QCOMPARE(header.count(QStringLiteral("\n    {0x")), data.registers.size());

    QProcess compiler;
    compiler.start(cc,
        { QStringLiteral("-std=c99"), QStringLiteral("-pedantic"), QStringLiteral("-Werror"),
            QStringLiteral("-fsyntax-only"), path });
    QVERIFY(compiler.waitForFinished(60000));
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
        qPrintable(QString::fromLocal8Bit(compiler.readAllStandardError())));
}

void TestFieldChips::tooltipsAndPanel()
{
    ChipsWidget container(findChip(1));
    ChipWidget *page = container.chipPage();
    QCOMPARE(
        page->editItem(0x100)->toolTip(), QStringLiteral("Writes FREQ_H 0x0D, FREQ_M 0x0E, FREQ_L 0x0F"));
    QCOMPARE(page->editItem(0x200)->toolTip(), QStringLiteral("Writes PKT_CFG 0x03[3:0]"));
    QCOMPARE(page->editItem(0x700)->toolTip(), QStringLiteral("Writes PKT_CFG 0x03[5:4]"));

    // The panel names what goes on air for the chosen packet type, beside
    // its label.
    auto panelTitle = [page]() {
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (auto *box = qobject_cast<QGroupBox *>(label->parentWidget()); box && !box->title().isEmpty())
                return box->title();
        }
        return QString();
    };
    QCOMPARE(panelTitle(), QStringLiteral("Fixed length: preamble, sync word, payload of the set length"));
    page->editItem(0x200)->setValue(3);
    QCOMPARE(panelTitle(),
        QStringLiteral("Variable + address: preamble, sync word, length byte, address byte, payload"));

    // A chip with hand-written rules has no field rows to name: its
    // settings name what they wrote in the page's conversion, once a change
    // has settled, and follow the next change.
    ChipsWidget rules(findChip(10));
    EditItem *lna = rules.chipPage()->editItem(0x105);
    QTRY_COMPARE(lna->toolTip(), QStringLiteral("Writes LNA_GAIN 0x23"));
    // Bits a rule sets while keeping the rest of the register count as written.
    QCOMPARE(rules.chipPage()->editItem(0x100)->toolTip(),
        QStringLiteral("Writes MODE_CFG 0x03[3], FRAC_L 0x04, FRAC_M 0x05, INT_FRAC_H 0x06, IF_CFG 0x29[3]"));
    // A setting its rule left alone has the database's note on its registers
    // (the OOK tab is hidden while the modulation is FSK); choosing OOK shows
    // the tab, and the next conversion names what its setting writes.
    EditItem *ookBandwidth = rules.chipPage()->editItem(0x2101);
    QCOMPARE(ookBandwidth->toolTip(), QStringLiteral("Register notes: reg 41[1:0]"));
    rules.chipPage()->editItem(0x102)->setValue(1);
    QTRY_COMPARE(ookBandwidth->toolTip(), QStringLiteral("Writes IF_CFG 0x29[1:0]"));
    QCOMPARE(rules.chipPage()->editItem(0x2001)->toolTip(), QStringLiteral("Register notes: reg 41[1:0]"));
}

void TestFieldChips::documentsNameRegisters()
{
    const QString folder = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/document/");
    auto read = [&folder](const QString &name) {
        QFile file(folder + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString map = read(findChip(1).documents.value(QStringLiteral("Register Map")));
    QVERIFY(map.contains(QStringLiteral("<td>PKT_CFG</td><td class=\"num\">0x01</td>")));
    QVERIFY(map.contains(QStringLiteral("Packet type [3:0], Whitening [5:4]")));
    QVERIFY(map.contains(QStringLiteral("Frequency (value bits 23:16)")));
    const QString settings = read(findChip(21).documents.value(QStringLiteral("Settings Reference")));
    QVERIFY(settings.contains(QStringLiteral("<td class=\"num\">0x03[1:0], 0x04</td>")));
    QVERIFY(settings.contains(QStringLiteral("decimal \u00d7 0.5 + 55, rounded to nearest")));
    QVERIFY(settings.contains(QStringLiteral("1: On \u2192 0x1")));
    // The chips with hand-written rules still take their registers from the
    // item remarks.
    const QString rules = read(findChip(10).documents.value(QStringLiteral("Settings Reference")));
    QVERIFY(rules.contains(QStringLiteral("<td class=\"num\">0x29[1:0]</td>")));
}

QTEST_MAIN(TestFieldChips)
#include "test_fieldchips.moc"
