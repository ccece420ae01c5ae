// The KQ3530A and KQ3510A pages on the shipped catalogue: the default page
// converts into the model's default image plus what the rules make of the
// default items; the KQ3530A interlocks, panels and titles follow the items.
#include "arrowwidget.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "kq3530arules.h"
#include "log.h"
#include "shippeddatabase.h"
#include "taskthread.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

QStringList logLines;

std::unique_ptr<ChipsWidget> openChip(const QString &name)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, 0, name);
    if (chips.isEmpty())
        return nullptr;
    return std::make_unique<ChipsWidget>(chips.first());
}

QStringList tabTexts(const ChipsWidget &widget)
{
    QStringList texts;
    const auto *tabs = widget.findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

QStringList boxTitles(const ChipsWidget &widget)
{
    QStringList titles;
    for (const QGroupBox *box : widget.findChildren<QGroupBox *>())
        if (!box->title().isEmpty())
            titles.append(box->title());
    return titles;
}

// Registers where the data differs from the image, as "reg=value" in hex.
QStringList changes(const QMap<int, int> &image, const QMap<int, int> &registers)
{
    QStringList out;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it)
        if (image.value(it.key(), -1) != it.value())
            out.append(QString("%1=%2").arg(it.key()).arg(it.value(), 2, 16, QChar('0')).toUpper());
    return out;
}

} // namespace

class TestModelPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { logLines.clear(); }
    void defaultConversion_data();
    void defaultConversion();
    void ookImageAndTabs();
    void syncWordTitle();
    void payloadTitle();
    void directModePanel();
    void uartTxAssignment();
    void wakeOnRadioInterlocks();
    void zeroDivisor_data();
    void zeroDivisor();
    void arrowPainting();
    void arrowOnPalettes();
};

void TestModelPages::initTestCase()
{
    const QString error = useShippedDatabase();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The once-a-second board search probes the machine's serial ports and
    // logs, which would land among the lines these tests expect to be empty.
    TaskThread::shared()->stop();
    setLogSink([](const QString &text) { logLines.append(text); });
}

void TestModelPages::defaultConversion_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<int>("lines");

    // From image B, by hand (crystal 26 MHz, 433.92 MHz, FSK 4.8 kbps):
    //  reg 28 = (26000 // 128) / 4.8 = 42 = 2A; reg 35 = 3F (LNA high);
    //  divider: K = 203 * (20*8/4.8) / 256 = 26.4 -> i 7, P 3: reg 23 = D7, 37 = 23.
    // KQ3530A also (packet mode, WOR on): periods 1000/10/20 ms fit prescaler
    //  1 -> reg 14 = 40 and counts 31999 = 7CFF, 319 = 013F, 639 = 027F.
    QTest::newRow("KQ3530A") << "KQ3530A"
                             << QStringList { "10=FF", "11=7C", "12=3F", "13=01", "14=40", "23=D7", "28=2A",
                                    "35=3F", "37=23", "87=7F", "88=02" }
                             << 20;
    QTest::newRow("KQ3510A") << "KQ3510A" << QStringList { "23=D7", "28=2A", "35=3F", "37=23" } << 9;
}

void TestModelPages::defaultConversion()
{
    QFETCH(QString, chip);
    QFETCH(QStringList, changed);
    QFETCH(int, lines);

    auto widget = openChip(chip);
    QVERIFY(widget);
    const RegisterData data = widget->collectRegData();
    QCOMPARE(data.registers.keys(), kq3510aDefaultImage().keys());
    QCOMPARE(changes(kq3510aDefaultImage(), data.registers), changed);
    QCOMPARE(data.description.count('\n'), lines);
    QVERIFY(data.description.contains(QString(" * Frequency").leftJustified(59, ' ') + "= 433.92MHz\n"));
    QVERIFY2(logLines.isEmpty(), qPrintable(logLines.join(QString())));
    // A second conversion starts from scratch.
    QCOMPARE(widget->collectRegData().description, data.description);
}

void TestModelPages::ookImageAndTabs()
{
    auto widget = openChip("KQ3530A");
    ChipWidget *page = widget->chipPage();
    QCOMPARE(tabTexts(*widget), (QStringList { "FSK", "Preamble", "Sync Word", "Payload", "WOR", "GPIO" }));

    page->editItem(0x102)->setValue(1);
    QCOMPARE(tabTexts(*widget), (QStringList { "OOK", "Preamble", "Sync Word", "Payload", "WOR", "GPIO" }));
    // The data mode selector rebuilds the tabs and keeps the OOK tab.
    page->editItem(0x1000)->setValue(0);
    QCOMPARE(tabTexts(*widget), (QStringList { "OOK", "Direct", "WOR", "GPIO" }));
    page->editItem(0x1000)->setValue(1);

    // OOK at 4.8 kbps: image A, narrow offset, the six-band rate table
    // (reg 28 = (26000 // 64) / 4.8 = 84 = 54) and the OOK bandwidth written
    // with the label as shown. The OOK tab's defaults keep image A's fields:
    // bandwidth bits 00 in reg 41 (64, bit 3 already clear) and the peak
    // detector bit 7 of reg 14 (D2; the periods then set the low nibble to 0).
    const RegisterData data = widget->collectRegData();
    QCOMPARE(data.registers.value(3) & 0x02, 0x02);
    QCOMPARE(data.registers.value(4), 0xA6);
    QCOMPARE(data.registers.value(5), 0xC9);
    QCOMPARE(data.registers.value(41), 0x64);
    QCOMPARE(data.registers.value(14), 0xD0);
    QCOMPARE(data.registers.value(28), 0x54);
    QCOMPARE(data.registers.value(16), 0xC8);
    QVERIFY(data.description.contains(QString(" * IF bandwidth").leftJustified(59, ' ') + "= 100 kHz\n"));
    QVERIFY(data.description.contains(QString(" * WOR").leftJustified(59, ' ') + "= On\n"));
    QVERIFY2(logLines.isEmpty(), qPrintable(logLines.join(QString())));
}

void TestModelPages::syncWordTitle()
{
    auto widget = openChip("KQ3530A");
    ChipWidget *page = widget->chipPage();
    QVERIFY(boxTitles(*widget).contains("0x2DD42DD4"));

    page->editItem(0x2401)->setValue(0); // 16 bits: the field keeps four digits
    QCOMPARE(page->editItem(0x2403)->text(), QString("2DD4"));
    QVERIFY(boxTitles(*widget).contains("0x2DD4"));
    page->editItem(0x2403)->setText("12345");
    QCOMPARE(page->editItem(0x2403)->text(), QString("2345"));
    QVERIFY(boxTitles(*widget).contains("0x2345"));

    page->editItem(0x2401)->setValue(1);
    page->editItem(0x2403)->setText("ABC");
    QVERIFY(boxTitles(*widget).contains("0x00000ABC"));

    // Reversed 16-bit word 0001 -> 8000, low byte first.
    page->editItem(0x2401)->setValue(0);
    page->editItem(0x2402)->setValue(1);
    page->editItem(0x2403)->setText("1");
    const RegisterData data = widget->collectRegData();
    QCOMPARE(data.registers.value(24), 0x00);
    QCOMPARE(data.registers.value(25), 0x80);

    // The Syncword button brings the sync word tab to the front.
    QPushButton *button = nullptr;
    for (QPushButton *b : widget->findChildren<QPushButton *>())
        if (b->text() == "Syncword")
            button = b;
    QVERIFY(button);
    button->click();
    const auto *tabs = widget->findChild<QTabWidget *>();
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Sync Word"));
}

void TestModelPages::payloadTitle()
{
    auto widget = openChip("KQ3530A");
    ChipWidget *page = widget->chipPage();
    QVERIFY(boxTitles(*widget).contains("No CRC"));
    page->editItem(0x2501)->setValue(1);
    QVERIFY(boxTitles(*widget).contains("CRC"));
    page->editItem(0x2505)->setValue(1);
    QVERIFY(boxTitles(*widget).contains("32 Bytes/CRC"));
    page->editItem(0x2501)->setValue(3);
    QVERIFY(boxTitles(*widget).contains("32 Bytes/Checksum"));
    page->editItem(0x2301)->setValue(2);
    QVERIFY(boxTitles(*widget).contains("6 Bytes"));
    QCOMPARE(page->editItem(0x2203)->currentIndex(), 2);
}

void TestModelPages::directModePanel()
{
    auto widget = openChip("KQ3530A");
    ChipWidget *page = widget->chipPage();
    page->editItem(0x1000)->setValue(0);
    auto *arrow = widget->findChild<ArrowWidget *>();
    QVERIFY(arrow);
    page->editItem(0x2701)->setValue(1);
    QCOMPARE(arrow->text(), QString("GPIO2"));

    QPushButton *model = nullptr;
    for (QPushButton *b : widget->findChildren<QPushButton *>())
        if (b->text() == "KQ3530A")
            model = b;
    QVERIFY(model);
    model->click();
    const auto *tabs = widget->findChild<QTabWidget *>();
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Direct"));

    // Back to packet mode: the old panel is gone, titles go to the boxes.
    page->editItem(0x1000)->setValue(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!widget->findChild<ArrowWidget *>());
    page->editItem(0x2701)->setValue(2); // not shown in packet mode, must not crash
}

void TestModelPages::uartTxAssignment()
{
    auto widget = openChip("KQ3530A");
    ChipWidget *page = widget->chipPage();
    EditItem *uart = page->editItem(0x2502);
    EditItem *pin = page->editItem(0x2504);
    EditItem *gpio[3] = { page->editItem(0x2801), page->editItem(0x2802), page->editItem(0x2803) };

    QVERIFY(!pin->isEnabledTo(nullptr)); // UART off
    pin->setValue(1);
    uart->setValue(1); // the link enables the pin item, then the assignment runs
    QCOMPARE(gpio[1]->text(), QString("Uart Tx"));
    QVERIFY(!gpio[1]->isEnabledTo(nullptr));
    QVERIFY(gpio[0]->isEnabledTo(nullptr) && gpio[2]->isEnabledTo(nullptr));

    // Choosing another pin alone does not move it.
    pin->setValue(2);
    QCOMPARE(gpio[1]->text(), QString("Uart Tx"));
    QCOMPARE(gpio[2]->text(), QString("Disabled"));

    // The next change of the UART item moves it; GPIO2 is released but keeps
    // showing it.
    emit uart->editChanged(uart, uart->text(), 1);
    QCOMPARE(gpio[2]->text(), QString("Uart Tx"));
    QVERIFY(!gpio[2]->isEnabledTo(nullptr));
    QVERIFY(gpio[1]->isEnabledTo(nullptr));
    QCOMPARE(gpio[1]->text(), QString("Uart Tx"));

    // The UART routing writes the code; the locked pin writes nothing.
    RegisterData data = widget->collectRegData();
    QCOMPARE(data.registers.value(48) & 0xF0, 0x80);
    QCOMPARE(data.registers.value(3) & 0x01, 0x01);
    QCOMPARE(data.registers.value(83), 229);

    // UART off: every pin showing "Uart Tx" goes back to its first option.
    uart->setValue(0);
    QVERIFY(!pin->isEnabledTo(nullptr));
    for (EditItem *g : gpio) {
        QVERIFY(g->isEnabledTo(nullptr));
        QVERIFY(g->text() != "Uart Tx");
    }
    QCOMPARE(gpio[1]->currentIndex(), 0);
    QCOMPARE(gpio[2]->currentIndex(), 0);
}

void TestModelPages::wakeOnRadioInterlocks()
{
    auto widget = openChip("KQ3530A");
    ChipWidget *page = widget->chipPage();
    auto enabled = [page](int eid) { return page->editItem(eid)->isEnabledTo(nullptr); };

    // Timer wake-up without extension: Rx window on, extended window off.
    QVERIFY(enabled(0x2204) && enabled(0x2208) && !enabled(0x220A) && enabled(0x2209));
    page->editItem(0x2204)->setValue(1);
    QVERIFY(!enabled(0x2208) && enabled(0x220A));
    page->editItem(0x2201)->setValue(2);
    QVERIFY(enabled(0x2208));

    // The packet timeout belongs to packet mode.
    page->editItem(0x1000)->setValue(0);
    QVERIFY(!enabled(0x2209) && !enabled(0x2204));
    page->editItem(0x1000)->setValue(1);
    QVERIFY(enabled(0x2209) && enabled(0x2204));

    page->editItem(0x2200)->setValue(0);
    QVERIFY(!enabled(0x2204) && !enabled(0x2209));
    QCOMPARE(page->editItem(0x2204)->currentIndex(), 0);

    // The preamble length is one setting shown on two tabs.
    page->editItem(0x2203)->setValue(3);
    QCOMPARE(page->editItem(0x2301)->currentIndex(), 3);

    // Sleep period alone with WOR off: 0x2209 takes no part.
    const RegisterData data = widget->collectRegData();
    QCOMPARE(data.registers.value(87), 0xFF);
    QCOMPARE(data.registers.value(3) & 0xC0, 0x00);
}

void TestModelPages::zeroDivisor_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("crystal");

    QTest::newRow("KQ3530A empty") << "KQ3530A"
                                   << "";
    QTest::newRow("KQ3530A 0") << "KQ3530A"
                               << "0";
    QTest::newRow("KQ3530A tiny") << "KQ3530A"
                                  << "0.0000001";
    QTest::newRow("KQ3510A empty") << "KQ3510A"
                                   << "";
    QTest::newRow("KQ3510A 0") << "KQ3510A"
                               << "0";
}

void TestModelPages::zeroDivisor()
{
    QFETCH(QString, chip);
    QFETCH(QString, crystal);

    auto widget = openChip(chip);
    widget->chipPage()->editItem(0x101)->setText(crystal);
    const RegisterData data = widget->collectRegData();
    const QMap<int, int> image = kq3510aDefaultImage();
    for (int reg : { 3, 4, 5, 6, 41 })
        QCOMPARE(data.registers.value(reg), image.value(reg));
    // Rates divide the crystal's kHz by their divider: 0 stays 0.
    QCOMPARE(data.registers.value(28), 0);

    const QStringList errors = logLines.filter("[error] ");
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(chip + "::convertItem()"));
    QVERIFY(errors.first().contains("0x0100"));
    QVERIFY(errors.first().contains("0x0101"));
}

void TestModelPages::arrowPainting()
{
    ArrowWidget arrow;
    // A usual desktop font, whose label fits above the shaft of 30 pixels.
    QFont font = arrow.font();
    font.setPixelSize(11);
    arrow.setFont(font);
    QCOMPARE(arrow.size(), QSize(80, 30));
    QImage image(arrow.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    arrow.render(&image);
    // Shaft at y = 15, head back to x 74 at y 10 and 20; nothing above.
    QVERIFY(qGray(image.pixel(40, 15)) < 128);
    QVERIFY(qGray(image.pixel(76, 12)) < 200);
    QVERIFY(qGray(image.pixel(40, 5)) > 200);
    arrow.setSize(120, 40);
    QCOMPARE(arrow.size(), QSize(120, 40));

    // A large font: taller, so the label keeps its tops.
    font.setPixelSize(40);
    arrow.setFont(font);
    QCOMPARE(arrow.size().width(), 120);
    QVERIFY(arrow.size().height() >= 2 * QFontMetrics(font).ascent());
}

void TestModelPages::arrowOnPalettes()
{
    // Black wherever it reads; the palette's text on a dark window ("GPIO1"
    // and the arrow were black on dark grey).
    ArrowWidget arrow;
    QCOMPARE(arrow.drawnColor(), QColor(Qt::black));
    const QPalette dark(QColor(53, 53, 53));
    arrow.setPalette(dark);
    QCOMPARE(arrow.drawnColor(), dark.color(QPalette::WindowText));
    QImage image(arrow.size(), QImage::Format_ARGB32);
    image.fill(dark.color(QPalette::Window));
    arrow.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The shaft, drawn between two rows of pixels, lightens both.
    const int shaft = arrow.size().height() / 2;
    QVERIFY(qMax(qGray(image.pixel(40, shaft - 1)), qGray(image.pixel(40, shaft))) > 140);
    // A colour of the caller's that reads on the window is kept.
    arrow.setColor(QColor(255, 200, 0));
    QCOMPARE(arrow.drawnColor(), QColor(255, 200, 0));
}

QTEST_MAIN(TestModelPages)
#include "test_modelpages.moc"
