#include "answertimeout.h"
#include "appfolder.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "dialoganswerer.h"
#include "edititem.h"
#include "emulatorprocess.h"
#include "exportdialog.h"
#include "fixturedatabase.h"
#include "log.h"
#include "registerprotocol.h"
#include "serialmanager.h"
#include "setoutcome.h"
#include "sitesetting.h"
#include "taskthread.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Chip 7: a box (group 1), a compact box with the tab selector 0x200
// (group 2), three tab pages (3, 4, 5) and a group of an unknown placement.
// Chip 1: the KQ3570 page with its selector. Chip 9: boxes only, every
// button. Chip 10: a KQ3530A page whose rules give registers to write; two
// of its registers have names. Chip 12: item ids on a box and on a tab page
// not in front, the later row once on each.
const char *const kFixture = R"SQL(
INSERT INTO chipsTable VALUES
 (7, 1, 'KQ9000', '', '', '', '', '', 3, '', ''),
 (1, 1, 'KQ3570', '', '', '', '', '', 0, '', ''),
 (9, 1, 'KQ9002', '', '', '', '', '', 31, '', ''),
 (10, 1, 'KQ3530A', '', '', '', '', '', 3, '', ''),
 (12, 1, 'KQ9012', '', '', '', '', '', 3, '', '');
INSERT INTO groupTable VALUES
 (7, 1, 1, 'Basic', '', ''), (7, 2, 2, 'Packet', '', ''), (7, 3, 3, 'Transmit', 'TX', ''),
 (7, 4, 3, 'Receive', 'RX', ''), (7, 5, 3, 'Both', 'BOTH', ''), (7, 6, 9, 'Nowhere', '', ''),
 (1, 1, 2, 'Packet', '', ''), (1, 2, 3, 'Packet 1', 'P1', ''),
 (9, 1, 1, 'Only', '', ''),
 (10, 1, 1, 'RF', '', ''),
 (12, 1, 3, 'First', 'A', ''), (12, 4, 3, 'Early', 'C', ''), (12, 2, 1, 'Box', '', ''),
 (12, 3, 3, 'Last', 'B', '');
INSERT INTO itemsTable VALUES
 (7, 1, 256, 0, 0, 0, 1, 'Frequency', '', '', '433.92', 'MHz', ''),
 (7, 1, 257, 0, 0, 1, 0, 'Disabled', '', '', '', '', ''),
 (7, 2, 512, 7, 0, 0, 1, 'Packet', '', '', '1', '', ''),
 (7, 3, 768, 0, 0, 0, 1, 'Tx power', '', '', '', '', ''),
 (7, 4, 1024, 0, 0, 0, 1, 'Rx gain', '', '', '', '', ''),
 (7, 5, 1280, 0, 0, 0, 1, 'Both', '', '', '', '', ''),
 (7, 6, 1536, 0, 0, 0, 1, 'Nowhere', '', '', '', '', ''),
 (1, 1, 16, 7, 0, 0, 1, 'Packet', '', '', '1', '', ''),
 (1, 2, 32, 0, 0, 0, 1, 'Length', '', '', '', '', ''),
 (9, 1, 1, 0, 0, 0, 1, 'Only', '', '', '', '', ''),
 (10, 1, 258, 5, 0, 0, 1, 'Packet mode', '', '', '0', '', ''),
 (10, 1, 8706, 0, 0, 1, 1, 'Wake interval', '', '', '2330', '', ''),
 (12, 1, 1, 0, 0, 0, 1, 'In front', '', '', '', '', ''),
 (12, 4, 32, 0, 0, 0, 1, 'Twenty', '', '', '', '', ''),
 (12, 2, 16, 0, 0, 0, 1, 'Ten', '', '', '', '', ''),
 (12, 2, 32, 0, 0, 1, 1, 'Twenty', '', '', '', '', ''),
 (12, 3, 16, 0, 0, 0, 1, 'Ten', '', '', '', '', '');
INSERT INTO optionTable VALUES
 (5, 0, 'off', ''), (5, 1, 'on', ''),
 (7, 0, 'None', ''), (7, 1, 'Tx', ''), (7, 2, 'Rx', ''), (7, 3, 'Both', '');
INSERT INTO tabLinkTable VALUES
 (7, 1, 512, 1, 3, ''), (7, 2, 512, 2, 4, ''),
 (7, 3, 512, 3, 3, ''), (7, 4, 512, 3, 4, ''), (7, 5, 512, 3, 5, ''),
 (1, 1, 16, 1, 2, ''), (1, 2, 16, 3, 2, '');
INSERT INTO registerTable VALUES (10, 1, 3, 0, 'MODE_CFG'), (10, 2, 85, 0, 'WOR_CFG');
)SQL";

ChipInfo findChip(int cid)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, cid);
    return chips.value(0);
}

QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

QPushButton *button(const QWidget *container, const QString &text)
{
    for (QPushButton *b : container->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// " * Chip", padded to column 59, "= " and the name: worked out by hand.
QString chipLine(const QString &name)
{
    return QStringLiteral(" * Chip") + QString(52, QLatin1Char(' ')) + QStringLiteral("= ") + name
        + QLatin1Char('\n');
}

// Sends one identification request and waits for its answer. The emulator
// prints its lines in the order the requests arrive, so a request sent before
// this one would already show among the board's lines.
bool exchangeMarker()
{
    VlcpFrame request;
    request.type = kVlcpTypeRead;
    request.addReadItem(kVlcpCodeIdentify);
    VlcpFrame answer;
    return SerialManager::instance()->transfer(request, answer, 3, 1000);
}

} // namespace

class TestChipsWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void placements();
    void boxesOnly();
    void buttonMask_data();
    void buttonMask();
    void tabsFollowSelector();
    void sameItemOnBoxAndLateTab();
    void activeAndReplace();
    void kq3570PanelFollowsSelector();
    void collectRegData();
    void exportWritesHeader();
    void exportWithoutRegistersIsRefused();
    void writeFrame_data();
    void writeFrame();
    void setEnabledFollowsBoard();
    void setWithoutRegistersSendsNothing();
    void setWritesEveryRegister();
    void setFailures_data();
    void setFailures();
    void setWithoutReadBack();
    void answerTimeoutFrom_data();
    void answerTimeoutFrom();
    void answerTimeoutSetting();
    void setShortcuts_data();
    void setShortcuts();

private:
    void connectBoard(EmulatorProcess &board);
    QStringList logLines;
    QTemporaryDir dir;
};

void TestChipsWidget::cleanupTestCase()
{
    // The serial manager and the database log while the application ends,
    // after this object has gone.
    setLogSink(nullptr);
}

void TestChipsWidget::initTestCase()
{
    const QString error = writeAppConfig({});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FixtureDatabase db(dir.filePath(QStringLiteral("chips.db")));
    QVERIFY2(db.build(QString::fromUtf8(kFixture)), qPrintable(db.errorString()));
    DbOperator::setDatabasePath(db.path());
    setLogSink([this](const QString &text) { logLines << text; });
    // The once-a-second board search probes the machine's own ports and logs
    // while it does; only setEnabledFollowsBoard is about it.
    TaskThread::shared()->stop();
}

void TestChipsWidget::connectBoard(EmulatorProcess &board)
{
    QVERIFY(board.start());
    // Listed, so that a search still on its way keeps the port open.
    qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
    // Without identification: it is not what these tests are about, and its
    // single short attempt would be the one thing here that a slow machine fails.
    SerialManager::instance()->closePort();
    QVERIFY(SerialManager::instance()->openPort(board.portPath()));
}

void TestChipsWidget::placements()
{
    ChipsWidget container(findChip(7));
    QCOMPARE(container.chipInfo().name, QStringLiteral("KQ9000"));
    ChipWidget *page = container.chipPage();
    QCOMPARE(page->parentWidget(), &container);

    // Titled boxes of placements 1 and 2, the untitled frame around the
    // compact box and its panel.
    QStringList titles;
    for (QGroupBox *box : page->findChildren<QGroupBox *>())
        titles << box->title();
    QVERIFY(titles.contains(QStringLiteral("Basic")));
    QVERIFY(titles.contains(QStringLiteral("Packet")));
    QVERIFY(titles.contains(QStringLiteral("Transmit")));
    QVERIFY(!titles.contains(QStringLiteral("Nowhere")));
    QVERIFY(!page->editItem(0x600)); // a group of no known placement is not built

    // The selector starts at 1: the replay at build time shows only TX.
    auto *tabs = container.findChild<QTabWidget *>();
    QVERIFY(!tabs->isHidden());
    QCOMPARE(tabTexts(tabs), QStringList { QStringLiteral("TX") });
    QCOMPARE(tabs->widget(0)->styleSheet(), QStringLiteral("QGroupBox{border:none}"));
    QCOMPARE(tabs->styleSheet(), QStringLiteral("QTabBar::tab { height: 32px; }"));
}

void TestChipsWidget::boxesOnly()
{
    ChipsWidget container(findChip(9));
    QVERIFY(container.findChild<QTabWidget *>()->isHidden());
    QVERIFY(container.chipPage()->editItem(1));
}

void TestChipsWidget::buttonMask_data()
{
    QTest::addColumn<int>("cid");
    QTest::addColumn<QStringList>("shown");
    const QStringList all { "Export", "Set", "Start", "Burn", "Download" };
    QTest::newRow("0x03") << 7 << QStringList { "Export", "Set" };
    QTest::newRow("0x1F") << 9 << all;
    QTest::newRow("0") << 1 << QStringList();
}

void TestChipsWidget::buttonMask()
{
    QFETCH(int, cid);
    QFETCH(QStringList, shown);
    ChipsWidget container(findChip(cid));
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    QStringList visible;
    int lastY = -1;
    for (const QString &text : QStringList { "Export", "Set", "Start", "Burn", "Download" }) {
        QPushButton *b = button(&container, text);
        QVERIFY2(b, qPrintable(text));
        QCOMPARE(b->size(), QSize(120, 40));
        QCOMPARE(b->isEnabled(), text == QLatin1String("Export"));
        if (b->isVisible()) {
            visible << text;
            QVERIFY(b->y() > lastY); // in mask order, top to bottom
            lastY = b->y();
        }
    }
    QCOMPARE(visible, shown);
}

void TestChipsWidget::tabsFollowSelector()
{
    ChipsWidget container(findChip(7));
    auto *tabs = container.findChild<QTabWidget *>();
    EditItem *selector = container.chipPage()->editItem(0x200);

    selector->setValue(2);
    QCOMPARE(tabTexts(tabs), QStringList { "RX" });
    selector->setValue(3);
    QCOMPARE(tabTexts(tabs), (QStringList { "TX", "RX", "BOTH" }));
    // No tab link names index 0.
    selector->setValue(0);
    QCOMPARE(tabs->count(), 0);
    // The boxes of hidden pages are kept, not deleted.
    selector->setValue(1);
    QCOMPARE(tabTexts(tabs), QStringList { "TX" });
    QCOMPARE(tabs->widget(0), container.chipPage()->editItem(0x300)->parentWidget());
}

// Built late or not, an id asked for is the control of its later row, as
// when every page was built in table order.
void TestChipsWidget::sameItemOnBoxAndLateTab()
{
    ChipsWidget container(findChip(12));
    ChipWidget *page = container.chipPage();
    auto boxOf
        = [page](int eid) { return qobject_cast<QGroupBox *>(page->editItem(eid)->parentWidget())->title(); };
    QVERIFY(page->isTabGroupBuilt(1));
    QVERIFY(!page->isTabGroupBuilt(3));
    QVERIFY(!page->isTabGroupBuilt(4));

    QCOMPARE(boxOf(0x10), QStringLiteral("Last"));
    QVERIFY(page->isTabGroupBuilt(3));
    QCOMPARE(boxOf(0x20), QStringLiteral("Box"));
    QVERIFY(!page->isTabGroupBuilt(4));
    auto *tabs = container.findChild<QTabWidget *>();
    tabs->setCurrentIndex(tabTexts(tabs).indexOf(QStringLiteral("C")));
    QVERIFY(page->isTabGroupBuilt(4));
    QCOMPARE(boxOf(0x20), QStringLiteral("Box"));
    QCOMPARE(page->itemInfo(0x20).gid, 2);
    // Both controls of an id show its setting.
    container.model()->setText(0x20, QStringLiteral("7"));
    for (EditItem *item : page->findChildren<EditItem *>()) {
        if (item->eid() == 0x20)
            QCOMPARE(item->text(), QStringLiteral("7"));
    }
}

void TestChipsWidget::activeAndReplace()
{
    ChipsWidget container(findChip(7));
    auto *tabs = container.findChild<QTabWidget *>();
    ChipWidget *page = container.chipPage();
    page->editItem(0x200)->setValue(3);
    QCOMPARE(tabs->currentIndex(), 0);

    emit page->tabIndexActive(4);
    QCOMPARE(tabs->currentIndex(), 1);
    emit page->tabIndexActive(77); // not shown: nothing happens
    QCOMPARE(tabs->currentIndex(), 1);

    // RX leaves, and no page of group 99 exists: RX is put back in place.
    emit page->tabIndexReplace(99, 4);
    QCOMPARE(tabTexts(tabs), (QStringList { "TX", "RX", "BOTH" }));
    QCOMPARE(tabs->currentIndex(), 1);

    page->editItem(0x200)->setValue(1);
    emit page->tabIndexReplace(4, 3);
    QCOMPARE(tabTexts(tabs), QStringList { "RX" });
    QCOMPARE(tabs->currentIndex(), 0);
    // Conversion follows the shown pages: RX items now take part, TX not.
    logLines.clear();
    container.collectRegData();
    QCoreApplication::processEvents();
    QVERIFY(logLines.join(QString()).contains(QLatin1String("[Eid:0x0400]")));
    QVERIFY(!logLines.join(QString()).contains(QLatin1String("[Eid:0x0300]")));

    // A page that is already shown moves instead of appearing twice.
    page->editItem(0x200)->setValue(3);
    emit page->tabIndexReplace(5, 3);
    QCOMPARE(tabTexts(tabs), (QStringList { "BOTH", "RX" }));
    QCOMPARE(tabs->currentIndex(), 0);
}

void TestChipsWidget::kq3570PanelFollowsSelector()
{
    ChipsWidget container(findChip(1));
    ChipWidget *page = container.chipPage();
    QCOMPARE(page->metaObject()->className(), "KQ3570");

    auto panelText = [page] {
        QStringList texts;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->text().size() >= 10
                && label->text().count(label->text().at(0)) == label->text().size())
                texts << label->text();
        }
        return texts;
    };
    // The replay at build time already asked for panel 1.
    QCOMPARE(panelText(), QStringList(QString(17, QLatin1Char('1'))));
    QPointer<QLabel> first;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == QString(17, QLatin1Char('1')))
            first = label;
    }
    page->editItem(0x10)->setValue(3);
    QCOMPARE(panelText(), QStringList(QString(32, QLatin1Char('3'))));
    QVERIFY(first.isNull()); // the previous panel is gone
    page->editItem(0x10)->setValue(0);
    QCOMPARE(panelText(), QStringList(QStringLiteral("0000000000")));
}

void TestChipsWidget::collectRegData()
{
    ChipsWidget container(findChip(7));
    EditItem *selector = container.chipPage()->editItem(0x200);

    auto convertedEids = [this, &container](RegisterData *data) {
        logLines.clear();
        *data = container.collectRegData();
        QCoreApplication::processEvents();
        QStringList eids;
        QRegularExpression eid(QStringLiteral("\\[Eid:(0x[0-9A-F]{4})\\]"));
        for (const QString &line : qAsConst(logLines)) {
            const QRegularExpressionMatch m = eid.match(line);
            if (m.hasMatch())
                eids << m.captured(1);
        }
        return eids;
    };

    // Enabled items of the boxes and of the shown TX page, ascending; the
    // disabled 0x101 and the hidden pages' items do not take part.
    RegisterData data;
    QCOMPARE(convertedEids(&data), (QStringList { "0x0100", "0x0200", "0x0300" }));
    QCOMPARE(data.description, chipLine(QStringLiteral("KQ9000")));
    QVERIFY(data.registers.isEmpty());

    // With every tab page hidden the boxes still convert.
    selector->setValue(0);
    QCOMPARE(convertedEids(&data), (QStringList { "0x0100", "0x0200" }));
    selector->setValue(3);
    QCOMPARE(convertedEids(&data), (QStringList { "0x0100", "0x0200", "0x0300", "0x0400", "0x0500" }));
}

void TestChipsWidget::exportWritesHeader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.h"));
    ChipsWidget container(findChip(10));
    if (qstrcmp(container.chipPage()->metaObject()->className(), "KQ3530A") != 0)
        QSKIP("the KQ3530A page is not part of this build");
    // The container asks its holder to export; the main window then runs the
    // export dialog with the page's register data, as done here.
    QSignalSpy asked(&container, &ChipsWidget::exportRequested);
    button(&container, QStringLiteral("Export"))->click();
    QCOMPARE(asked.count(), 1);
    DialogAnswerer dialogs;
    dialogs.chooseFile(path);
    dialogs.answer(QStringLiteral("Cancel"));
    ExportDialog dialog;
    dialog.exportConfig(container.chipInfo(), container.collectRegData());
    QCOMPARE(dialogs.titlesAndTexts(),
        (QStringList { "save|please save data config file", "Exit|Do you want to open settings.h" }));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString header = QString::fromLocal8Bit(file.readAll());
    QVERIFY(header.contains(chipLine(QStringLiteral("KQ3530A"))));
    QVERIFY(header.contains(QLatin1String("rf_config[][2]")));
}

void TestChipsWidget::exportWithoutRegistersIsRefused()
{
    // A page without register rules: no file is asked for, and none written.
    ChipsWidget container(findChip(7));
    DialogAnswerer dialogs;
    ExportDialog dialog;
    dialog.exportConfig(container.chipInfo(), container.collectRegData());
    QCOMPARE(dialogs.titlesAndTexts(),
        QStringList(
            QStringLiteral("Tips|The settings of KQ9000 give no registers; there is nothing to export.")));
}

void TestChipsWidget::writeFrame_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("byte");
    QTest::newRow("byte") << 0x23 << 0x5A << 0x1023 << 0x5A;
    QTest::newRow("wide value") << 0x12 << 0x1234 << 0x1012 << 0x34;
    QTest::newRow("wide address") << 0x155 << 0x00 << 0x1055 << 0x00;
}

void TestChipsWidget::writeFrame()
{
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(int, code);
    QFETCH(int, byte);
    RegisterData data;
    data.registers.insert(address, value);
    data.registers.insert(0x01, 0xFF);
    const VlcpFrame frame = registerWriteRequest(data.registers, RegisterAddressing::LowByte);
    QCOMPARE(frame.type, 2);
    QCOMPARE(frame.items.size(), 2);
    QCOMPARE(frame.items.at(0).code, 0x1001); // ascending addresses
    const VlcpItem &item = frame.items.at(1);
    QCOMPARE(item.code, code);
    QCOMPARE(item.length, 6); // exactly one data byte
    QCOMPARE(int(item.data[0]), byte);
    QCOMPARE(item.status, 0xFF);
}

void TestChipsWidget::setEnabledFollowsBoard()
{
    SerialManager::instance()->closePort();
    ChipsWidget container(findChip(7));
    QPushButton *set = button(&container, QStringLiteral("Set"));
    QVERIFY(!set->isEnabled());
    TaskThread::shared()->start();

    {
        EmulatorProcess board;
        QVERIFY(board.start());
        qputenv("TAVRO_EXTRA_PORTS", board.portPath().toLocal8Bit());
        // Found by the once-a-second search. Its identification has a single
        // short attempt, and a port that failed it waits for "Auto Connect":
        // a busy machine may need that.
        QDeadlineTimer deadline(60000);
        while (!QTest::qWaitFor([set] { return set->isEnabled(); }, 5000) && !deadline.hasExpired())
            SerialManager::instance()->reconnect();
        QVERIFY(set->isEnabled());
        // A second chip window finds the board already connected.
        ChipsWidget second(findChip(9));
        QVERIFY(button(&second, QStringLiteral("Set"))->isEnabled());
    }
    // The board went away: the next search closes the port.
    QTRY_VERIFY_WITH_TIMEOUT(!set->isEnabled(), 30000);
    TaskThread::shared()->stop();
    // Ticks already queued run now, not in the middle of the next test.
    QCoreApplication::sendPostedEvents();
    qunsetenv("TAVRO_EXTRA_PORTS");
}

void TestChipsWidget::setWithoutRegistersSendsNothing()
{
    EmulatorProcess board;
    connectBoard(board);
    ChipsWidget container(findChip(7));
    QPushButton *set = button(&container, QStringLiteral("Set"));
    QVERIFY(set->isEnabled());

    const int requestsBefore = board.requestLines().size();
    DialogAnswerer dialogs;
    set->click();
    QCOMPARE(dialogs.titlesAndTexts(),
        QStringList(QStringLiteral("Tips|The settings of KQ9000 cannot be written to the board yet.")));
    QVERIFY(container.isEnabled());
    // Only the marker exchange reached the board.
    QVERIFY(exchangeMarker());
    const QStringList requests = board.requestLines().mid(requestsBefore);
    QVERIFY(!requests.isEmpty());
    for (const QString &line : requests)
        QVERIFY2(line.contains(QLatin1String("TYPE 1 ITEMS 1 ")), qPrintable(line));
}

void TestChipsWidget::setWritesEveryRegister()
{
    EmulatorProcess board;
    connectBoard(board);
    ChipsWidget container(findChip(10));
    if (qstrcmp(container.chipPage()->metaObject()->className(), "KQ3530A") != 0)
        QSKIP("the KQ3530A page is not part of this build");

    const RegisterData data = container.collectRegData();
    const int count = data.registers.size();
    QVERIFY(count > 1);
    // The wake interval rule stores 2 x 2330 = 0x1234 in register 85 in full.
    QCOMPARE(data.registers.value(85), 0x1234);

    const int requestsBefore = board.requestLines().size();
    logLines.clear();
    QSignalSpy started(&container, &ChipsWidget::setStarted);
    QSignalSpy progress(&container, &ChipsWidget::setProgress);
    QSignalSpy finished(&container, &ChipsWidget::setFinished);
    DialogAnswerer dialogs;
    button(&container, QStringLiteral("Set"))->click();
    QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.titlesAndTexts().join(QLatin1Char('\n'))));
    QVERIFY(container.isEnabled());

    // One write frame carrying every register (a busy machine may need a
    // second attempt of the same frame), then one read frame of them all.
    const QStringList requests = board.requestLines().mid(requestsBefore);
    QVERIFY(requests.size() >= 2 && requests.size() <= 4);
    for (const QString &line : requests.mid(0, requests.size() - 1))
        QVERIFY2(line.contains(QStringLiteral("TYPE 2 ITEMS %1 ").arg(count)), qPrintable(line));
    QVERIFY2(requests.last().endsWith(QStringLiteral("TYPE 1 ITEMS %1 REPLY ok").arg(count)),
        qPrintable(requests.last()));
    const QMap<int, int> written = board.writtenRegisters();
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        QCOMPARE(written.value(it.key(), -1), it.value() & 0xFF);
    // 0x1234 goes out as the single byte 0x34 under code 0x1055.
    QCoreApplication::processEvents();
    const QString sent = logLines.filter(QStringLiteral("Serial write data")).join(QString());
    QVERIFY2(sent.contains(QLatin1String("00061055ff34")), qPrintable(sent));

    // The holder hears of the start, the progress through both frames and
    // the verified outcome.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first(), (QVariantList { count, true }));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), (QVariantList { 2 * count, 2 * count }));
    QCOMPARE(finished.size(), 1);
    const RegisterOutcome outcome = finished.first().first().value<RegisterOutcome>();
    QVERIFY(outcome.success && outcome.verified);
    QVERIFY2(SetOutcomeText::statusLine(outcome).startsWith(
                 QStringLiteral("Set: %1 registers written and verified in ").arg(count)),
        qPrintable(SetOutcomeText::statusLine(outcome)));
}

void TestChipsWidget::setShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
}

void TestChipsWidget::setShortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ChipsWidget unconnected(findChip(10));
    unconnected.show();
    QVERIFY(QTest::qWaitForWindowActive(&unconnected));
    QSignalSpy nothing(&unconnected, &ChipsWidget::setStarted);
    // No board: "Set" is disabled, and so are its keys.
    QTest::keyClick(&unconnected, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(nothing.size(), 0);
    unconnected.close();

    EmulatorProcess board;
    connectBoard(board);
    ChipsWidget container(findChip(10));
    container.show();
    QVERIFY(QTest::qWaitForWindowActive(&container));
    QSignalSpy finished(&container, &ChipsWidget::setFinished);
    DialogAnswerer dialogs;
    // From a field of the page, where the keyboard is while editing.
    QWidget *field = container.chipPage()->findChild<QLineEdit *>();
    QVERIFY(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(finished.size() == 1 || finished.wait());
    QVERIFY(finished.first().first().value<RegisterOutcome>().success);
}

void TestChipsWidget::setFailures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("details"); // the start of what the box says below its text
    // The board's answer time per attempt ([link] answerTimeoutMs), 0 for the
    // default. Short only where no answer is to come in time: every other row
    // needs its answers, broken or not, to arrive within the attempt, also on
    // a loaded machine.
    QTest::addColumn<int>("answerMs");

    QTest::newRow("rejected, by address and name")
        << QStringList { "--fail-register", "3", "--fail-register", "0x20" }
        << "Set failed: the board rejected 2 registers"
        << "The board rejected these registers:\n  0x03 MODE_CFG\n  0x20" << 0;
    QTest::newRow("read back differently")
        << QStringList { "--readback-differ", "0x55=0x12" }
        << "Set failed: register 0x55 read back differently"
        << "These registers read back differently than written:\n  0x55 WOR_CFG: wrote 0x34, read 0x12" << 0;
    QTest::newRow("answer leaves registers out")
        << QStringList { "--drop-last", "1" } << "Set failed: the board's answer did not match the request"
        << "The board's answer left out these registers:\n  0x" << 0;
    QTest::newRow("broken answers") << QStringList { "--corrupt-checksum", "3" }
                                    << "Set failed: no answer from the board after 3 attempts"
                                    << "The board did not answer after 3 attempts. Check that the board is "
                                       "powered and connected, then set again.\n\n3 answers from the board "
                                       "were broken (wrong checksum or frame)."
                                    << 0;
    QTest::newRow("no answer") << QStringList { "--no-answer" }
                               << "Set failed: no answer from the board after 3 attempts"
                               << "The board did not answer after 3 attempts." << 20;
    // The site's answer time, not a fixed one: the board answers well within
    // the default but never within this.
    QTest::newRow("answers later than the site allows")
        << QStringList { "--reply-delay", "600" } << "Set failed: no answer from the board after 3 attempts"
        << "The board did not answer after 3 attempts." << 20;
    QTest::newRow("board gone during the write")
        << QStringList { "--exit-on-request", "1" } << "Set failed: the board was lost during the exchange"
        << "The serial port went away during the exchange" << 0;
}

void TestChipsWidget::setFailures()
{
    QFETCH(QStringList, options);
    QFETCH(QString, status);
    QFETCH(QString, details);
    QFETCH(int, answerMs);
    std::unique_ptr<SiteSetting> answerTime;
    if (answerMs > 0)
        answerTime = std::make_unique<SiteSetting>(QStringLiteral("link/answerTimeoutMs"), answerMs);
    // Opened without identification: a board that never answers would not
    // pass it.
    EmulatorProcess faulty;
    QVERIFY(faulty.start(options));
    SerialManager::instance()->closePort();
    QVERIFY(SerialManager::instance()->openPort(faulty.portPath()));

    ChipsWidget container(findChip(10));
    if (qstrcmp(container.chipPage()->metaObject()->className(), "KQ3530A") != 0)
        QSKIP("the KQ3530A page is not part of this build");

    QSignalSpy finished(&container, &ChipsWidget::setFinished);
    DialogAnswerer dialogs;
    QString shownDetails;
    dialogs.setInspector([&shownDetails](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            shownDetails = box->informativeText();
    });
    QMetaObject::invokeMethod(&container, "setBtnSlot");
    // The fixed warning stays the box's text; what happened is said below it.
    QCOMPARE(
        dialogs.titlesAndTexts(), QStringList(QStringLiteral("Tips|Set is failed,please try again later！")));
    QVERIFY2(shownDetails.startsWith(details), qPrintable(shownDetails));
    QVERIFY(container.isEnabled());
    QCOMPARE(finished.size(), 1);
    const RegisterOutcome outcome = finished.first().first().value<RegisterOutcome>();
    QVERIFY(!outcome.success);
    QCOMPARE(SetOutcomeText::statusLine(outcome), status);
}

void TestChipsWidget::setWithoutReadBack()
{
    // A site whose boards read some registers back differently by design.
    QSettings site(settingsFilePath(), QSettings::IniFormat);
    site.setValue(QStringLiteral("link/verifyAfterSet"), false);
    site.sync();
    QVERIFY(!ChipsWidget::verifyAfterSet());

    EmulatorProcess board;
    QVERIFY(board.start({ "--readback-differ", "0x55=0x12" }));
    SerialManager::instance()->closePort();
    QVERIFY(SerialManager::instance()->openPort(board.portPath()));
    ChipsWidget container(findChip(10));
    if (qstrcmp(container.chipPage()->metaObject()->className(), "KQ3530A") != 0)
        QSKIP("the KQ3530A page is not part of this build");
    const int count = container.collectRegData().registers.size();

    QSignalSpy finished(&container, &ChipsWidget::setFinished);
    DialogAnswerer dialogs;
    button(&container, QStringLiteral("Set"))->click();
    site.remove(QStringLiteral("link/verifyAfterSet"));
    site.sync();
    QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.titlesAndTexts().join(QLatin1Char('\n'))));

    // The write frame only: nothing is read back.
    const QStringList requests = board.requestLines();
    QVERIFY(!requests.isEmpty());
    for (const QString &line : requests)
        QVERIFY2(line.contains(QStringLiteral("TYPE 2 ITEMS %1 ").arg(count)), qPrintable(line));
    QCOMPARE(finished.size(), 1);
    const RegisterOutcome outcome = finished.first().first().value<RegisterOutcome>();
    QVERIFY(outcome.success && !outcome.verified);
    QVERIFY2(SetOutcomeText::statusLine(outcome).endsWith(QLatin1String(" s (not read back)")),
        qPrintable(SetOutcomeText::statusLine(outcome)));
    QVERIFY(ChipsWidget::verifyAfterSet());
}

void TestChipsWidget::answerTimeoutFrom_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("refused");

    QTest::newRow("not set") << QVariant() << 1000 << false;
    QTest::newRow("slow bridge") << QVariant(QStringLiteral("2500")) << 2500 << false;
    QTest::newRow("blanks around") << QVariant(QStringLiteral(" 250 ")) << 250 << false;
    QTest::newRow("smallest") << QVariant(QStringLiteral("10")) << 10 << false;
    QTest::newRow("largest") << QVariant(QStringLiteral("600000")) << 600000 << false;
    QTest::newRow("below the smallest") << QVariant(QStringLiteral("9")) << 1000 << true;
    QTest::newRow("above the largest") << QVariant(QStringLiteral("600001")) << 1000 << true;
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 1000 << true;
    QTest::newRow("negative") << QVariant(QStringLiteral("-500")) << 1000 << true;
    QTest::newRow("beyond int") << QVariant(QStringLiteral("4294967796")) << 1000 << true;
    QTest::newRow("empty") << QVariant(QString()) << 1000 << true;
    QTest::newRow("a word") << QVariant(QStringLiteral("fast")) << 1000 << true;
    QTest::newRow("with a unit") << QVariant(QStringLiteral("500ms")) << 1000 << true;
    QTest::newRow("fraction") << QVariant(QStringLiteral("1.5")) << 1000 << true;
    // An unquoted comma makes the ini value a list.
    QTest::newRow("thousands comma") << QVariant(QStringList { "1", "000" }) << 1000 << true;
}

void TestChipsWidget::answerTimeoutFrom()
{
    QFETCH(QVariant, value);
    QFETCH(int, ms);
    QFETCH(bool, refused);
    const AnswerTimeout timeout = ::answerTimeoutFrom(value);
    QCOMPARE(timeout.ms, ms);
    QCOMPARE(timeout.refused, refused);
}

void TestChipsWidget::answerTimeoutSetting()
{
    const auto refusals = [this] {
        QCoreApplication::processEvents();
        return logLines.filter(QStringLiteral("answerTimeoutMs")).size();
    };
    logLines.clear();
    AnswerTimeoutSetting setting;
    QCOMPARE(setting.read(), 1000);
    {
        const SiteSetting slow(QStringLiteral("link/answerTimeoutMs"), 2500);
        QCOMPARE(setting.read(), 2500);
    }
    QCOMPARE(setting.read(), 1000);
    QCOMPARE(refusals(), 0);

    // Said once, not at every exchange; said again when it comes back.
    {
        const SiteSetting typo(QStringLiteral("link/answerTimeoutMs"), QStringLiteral("1000%1ms"));
        QCOMPARE(setting.read(), 1000);
        QCOMPARE(setting.read(), 1000);
        QCOMPARE(refusals(), 1);
        const QString line = logLines.filter(QStringLiteral("answerTimeoutMs")).first();
        QVERIFY2(line.startsWith(QLatin1String("[error] ")) && line.contains(QLatin1String("\"1000%1ms\""))
                && line.contains(settingsFilePath()),
            qPrintable(line));
    }
    QCOMPARE(setting.read(), 1000);
    {
        const SiteSetting typo(QStringLiteral("link/answerTimeoutMs"), QStringLiteral("1000%1ms"));
        QCOMPARE(setting.read(), 1000);
        QCOMPARE(refusals(), 2);
    }
}

QTEST_MAIN(TestChipsWidget)
#include "test_chipswidget.moc"
