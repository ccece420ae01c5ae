#include "dboperator.h"
#include "dialoganswerer.h"
#include "emulatorprocess.h"
#include "fixturedatabase.h"
#include "registerdialog.h"
#include "registertable.h"
#include "serialmanager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kNarrowCid = 50;
constexpr int kWideCid = 51;
constexpr int kTwentyCid = 52;

ChipInfo chipOf(int cid, const QString &name)
{
    ChipInfo chip;
    chip.cid = cid;
    chip.name = name;
    return chip;
}

QStringList gridTexts(RegisterDialog &dialog)
{
    auto *table = dialog.findChild<QTableView *>();
    QStringList texts;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QString text = table->model()->index(r, c).data().toString();
            if (!text.isEmpty())
                texts << text;
        }
    }
    return texts;
}

QModelIndex cellOf(RegisterDialog &dialog, const QString &name)
{
    auto *table = dialog.findChild<QTableView *>();
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QModelIndex index = table->model()->index(r, c);
            if (index.data().toString().startsWith(name + QLatin1Char(' ')))
                return index;
        }
    }
    return {};
}

void clickCell(RegisterDialog &dialog, const QString &name)
{
    auto *table = dialog.findChild<QTableView *>();
    const QModelIndex index = cellOf(dialog, name);
    QVERIFY2(index.isValid(), qPrintable(name));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

QPushButton *button(QWidget *w, const QString &text)
{
    const auto buttons = w->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QString ticked(RegisterDialog &dialog)
{
    QString bits;
    for (int bit = 7; bit >= 0; --bit)
        bits += dialog.findChild<QCheckBox *>(QStringLiteral("bit%1").arg(bit))->isChecked() ? '1' : '0';
    return bits;
}

// Opens the board's port without identification, which is not under test
// here: its single short attempt is what a busy machine would fail.
void openBoard(const EmulatorProcess &board)
{
    SerialManager::instance()->closePort();
    QVERIFY(SerialManager::instance()->openPort(board.portPath()));
}

// Records each change of a widget's enabled state together with the number
// of requests the board had received by then.
class EnabledLog : public QObject
{
public:
    EnabledLog(QWidget *widget, EmulatorProcess &board)
        : widget(widget)
        , board(board)
    {
        widget->installEventFilter(this);
    }
    QStringList changes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget && event->type() == QEvent::EnabledChange)
            changes << QStringLiteral("%1@%2")
                           .arg(widget->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"))
                           .arg(board.requestLines(0).size());
        return false;
    }

private:
    QWidget *widget;
    EmulatorProcess &board;
};

void setHex(RegisterDialog &dialog, const QString &text)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestRegisterDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString boardDb;

    QStringList boardArgs(int cid) const
    {
        return { QStringLiteral("--db"), boardDb, QStringLiteral("--cid"), QString::number(cid) };
    }

private slots:
    void initTestCase()
    {
        QStringList twenty;
        for (int rid = 0; rid < 20; ++rid)
            twenty << QStringLiteral("INSERT INTO registerTable VALUES(52,%1,%1,0,'')").arg(rid);
        // What the program knows: register values all 0 but 0x1A.
        FixtureDatabase known(dir.filePath(QStringLiteral("chips.db")));
        QVERIFY2(
            known.build(QStringList {
                            QStringLiteral(
                                "INSERT INTO registerTable VALUES(50,1,1,0,''),(50,2,2,0,''),(50,3,3,0,''),"
                                "(50,4,4,0,''),(50,5,5,0,''),(50,6,6,0,''),(50,7,7,0,''),(50,8,26,63,''),"
                                "(50,9,127,0,''),(50,10,128,0,'')"),
                            QStringLiteral("INSERT INTO registerTable VALUES(51,1,0,0,''),(51,2,5,0,''),"
                                           "(51,3,256,0,''),(51,4,261,0,'')"),
                        }
                + twenty),
            qPrintable(known.errorString()));
        DbOperator::setDatabasePath(known.path());
        // What the board holds.
        FixtureDatabase board(dir.filePath(QStringLiteral("board.db")));
        QVERIFY2(board.build(QStringList {
                     QStringLiteral("INSERT INTO registerTable VALUES(50,1,26,63,''),(50,2,128,18,'')"),
                     QStringLiteral(
                         "INSERT INTO registerTable VALUES(51,1,0,17,''),(51,2,5,51,''),(51,3,256,34,''),"
                         "(51,4,261,68,'')"),
                 }),
            qPrintable(board.errorString()));
        boardDb = board.path();
    }

    void init() { SerialManager::instance()->closePort(); }

    void cellTexts_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("text");
        QTest::newRow("two digits") << 0x7F << 0 << false << "Reg7F = 0x00";
        QTest::newRow("four digits") << 0x100 << 0 << true << "Reg0100 = 0x00";
        QTest::newRow("small wide") << 0x1A << 0x3F << true << "Reg001A = 0x3F";
        QTest::newRow("value byte only") << 0x05 << 0x1A5 << false << "Reg05 = 0xA5";
    }

    void cellTexts()
    {
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(bool, wide);
        QFETCH(QString, text);
        QCOMPARE(registerCellText(address, value, wide), text);
        QCOMPARE(registerAddressOf(text), address);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::newRow("label") << "Reg1A = " << 0x1A << 0;
        QTest::newRow("bare hex") << "3f" << 0x3F << 0x3F;
        QTest::newRow("prefixed") << "0x3F" << -1 << 0x3F;
        QTest::newRow("garbage") << "zz" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        QFETCH(int, value);
        if (address != -1 || !text.startsWith(QLatin1String("0x")))
            QCOMPARE(registerAddressOf(text), address);
        QCOMPARE(parseHexValue(text), value);
    }

    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::newRow("500 px, 20 registers") << 500 << 20 << 4;
        QTest::newRow("room for 25, 20 registers") << 25 * 105 << 20 << 20;
        QTest::newRow("narrower than a cell") << 50 << 20 << 1;
        QTest::newRow("no registers") << 500 << 0 << 0;
    }

    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, columns);
        QCOMPARE(gridColumns(width, count), columns);
    }

    void failureListFiveALine()
    {
        QCOMPARE(failedRegistersText({ 1, 2, 3, 4, 5, 6, 7 }),
            QStringLiteral("Reg01, Reg02, Reg03, Reg04, Reg05, \nReg06, Reg07, "));
        QCOMPARE(failedRegistersText({ 0x100 }), QStringLiteral("Reg100, "));
    }

    void gridFollowsWidth()
    {
        RegisterDialog dialog(chipOf(kTwentyCid, QStringLiteral("T20")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("TAVRO (T20)"));
        auto *table = dialog.findChild<QTableView *>();
        auto *model = table->model();

        dialog.resize(dialog.width() + 500 - table->width(), dialog.height());
        QTRY_COMPARE(table->width(), 500);
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Reg04 = 0x00"));

        dialog.resize(dialog.width() + 30 * 105 - table->width(), dialog.height());
        QTRY_COMPARE(table->width(), 30 * 105);
        QCOMPARE(model->columnCount(), 20);
        QCOMPARE(model->rowCount(), 1);
    }

    void hexAndBitsFollowEachOther()
    {
        RegisterDialog dialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("regLabel"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
        // No board: the first read of all registers fails quietly and the
        // first cell becomes the current one.
        QTRY_COMPARE(label->text(), QStringLiteral("Reg01 = "));

        clickCell(dialog, QStringLiteral("Reg1A"));
        QCOMPARE(label->text(), QStringLiteral("Reg1A = "));
        QCOMPARE(edit->text(), QStringLiteral("0x3F"));
        QCOMPARE(ticked(dialog), QStringLiteral("00111111"));

        setHex(dialog, QStringLiteral("00"));
        QCOMPARE(ticked(dialog), QStringLiteral("00000000"));
        QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("bit7")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0x80"));
        QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("bit0")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0x81"));

        setHex(dialog, QStringLiteral("0xa5"));
        QCOMPARE(ticked(dialog), QStringLiteral("10100101"));
        // The validator keeps the field to one byte.
        setHex(dialog, QStringLiteral("12345"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }

    void readAndWriteOnTheBoard()
    {
        RegisterDialog dialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog.show();
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("regLabel"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
        QTRY_COMPARE(label->text(), QStringLiteral("Reg01 = "));

        // The board is found only now, so the grid still shows the values
        // from the database.
        EmulatorProcess board;
        QVERIFY(board.start(boardArgs(kNarrowCid)));
        openBoard(board);

        clickCell(dialog, QStringLiteral("Reg80"));
        QCOMPARE(edit->text(), QStringLiteral("0x00"));
        // Off before the request left, on again only after its answer came.
        EnabledLog enabled(&dialog, board);
        QTest::mouseClick(button(&dialog, QStringLiteral("Read")), Qt::LeftButton);
        QCOMPARE(enabled.changes, (QStringList { "off@0", "on@1" }));
        QCOMPARE(edit->text(), QStringLiteral("0x12"));
        QCOMPARE(ticked(dialog), QStringLiteral("00010010"));
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x12"));

        setHex(dialog, QStringLiteral("0x5A"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Write")), Qt::LeftButton);
        QCOMPARE(board.writtenRegisters(), (QMap<int, int> { { 0x80, 0x5A } }));
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x5A"));
        // Single operations change only that cell.
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg7F")).data().toString(), QStringLiteral("Reg7F = 0x00"));

        // A double click reads everything back and keeps the cell current.
        auto *table = dialog.findChild<QTableView *>();
        const QModelIndex reg1a = cellOf(dialog, QStringLiteral("Reg1A"));
        const int requests = board.requestLines().size();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(reg1a).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(reg1a).center());
        QCOMPARE(board.requestLines().size(), requests + 1);
        QVERIFY(board.requestLines().last().contains(QLatin1String("TYPE 1 ITEMS 10 REPLY ok")));
        QCOMPARE(table->currentIndex().row(), reg1a.row());
        QCOMPARE(table->currentIndex().column(), reg1a.column());
        QCOMPARE(table->currentIndex().data().toString(), QStringLiteral("Reg1A = 0x3F"));
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x5A"));
    }

    void wideAddressesAreToldApart()
    {
        EmulatorProcess board;
        QVERIFY(board.start(boardArgs(kWideCid)));
        openBoard(board);

        RegisterDialog dialog(chipOf(kWideCid, QStringLiteral("W1")));
        dialog.show();
        // 0x000 and 0x100 share a low byte; each must get its own value.
        QTRY_COMPARE_WITH_TIMEOUT(gridTexts(dialog).join(QLatin1Char('|')),
            QStringLiteral("Reg0000 = 0x11|Reg0005 = 0x33|Reg0100 = 0x22|Reg0105 = 0x44"), 15000);
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
        QCOMPARE(edit->text(), QStringLiteral("0x11"));

        clickCell(dialog, QStringLiteral("Reg0105"));
        setHex(dialog, QStringLiteral("00"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Read")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0x44"));
        setHex(dialog, QStringLiteral("0x7E"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Write")), Qt::LeftButton);
        QCOMPARE(board.writtenRegisters(), (QMap<int, int> { { 0x105, 0x7E } }));
        QCOMPARE(
            cellOf(dialog, QStringLiteral("Reg0105")).data().toString(), QStringLiteral("Reg0105 = 0x7E"));
    }

    // The main window opens the table with delete-on-close; a close while an
    // exchange waits (title bar, or the main window going away) must not pull
    // the dialog from under the waiting read.
    void closedWhileAnExchangeWaits()
    {
        EmulatorProcess board;
        // Only every third request is answered: the first read of all
        // registers waits through two attempts.
        QVERIFY(board.start(boardArgs(kNarrowCid) + QStringList { "--answer-every", "3" }));
        openBoard(board);

        QPointer<RegisterDialog> dialog = new RegisterDialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        // Closed as soon as the board has the read's first request.
        bool enabledDuringExchange = true;
        QTimer watch;
        connect(&watch, &QTimer::timeout, dialog.data(), [&] {
            if (board.requestLines(0).isEmpty())
                return;
            watch.stop();
            enabledDuringExchange = dialog->isEnabled();
            dialog->close();
        });
        watch.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 20000);
        QVERIFY(!watch.isActive());
        QVERIFY(!enabledDuringExchange);
    }

    void failedRegistersAreListed()
    {
        EmulatorProcess board;
        QStringList args = boardArgs(kNarrowCid);
        for (int reg = 1; reg <= 7; ++reg)
            args << QStringLiteral("--fail-register") << QString::number(reg);
        QVERIFY(board.start(args));
        openBoard(board);

        DialogAnswerer dialogs;
        RegisterDialog dialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog.show();
        QVERIFY(dialogs.waitForSeen(1));
        const DialogAnswerer::Seen readAll = dialogs.seen().first();
        QCOMPARE(readAll.title, QStringLiteral("Tips:"));
        QCOMPARE(readAll.icon, QMessageBox::Information);
        QCOMPARE(readAll.text,
            QStringLiteral(
                "Reg query value is failed: \nReg01, Reg02, Reg03, Reg04, Reg05, \nReg06, Reg07, "));
        // The registers that did answer are shown.
        QTRY_COMPARE(
            cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x12"));

        clickCell(dialog, QStringLiteral("Reg03"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Read")), Qt::LeftButton);
        QTest::mouseClick(button(&dialog, QStringLiteral("Write")), Qt::LeftButton);
        QCOMPARE(dialogs.titlesAndTexts().mid(1),
            (QStringList {
                "Tips:|Reg03 read value is failed: \n", "Tips:|Reg03 write value is failed: \n" }));
        QVERIFY(board.writtenRegisters().isEmpty());
    }
};

QTEST_MAIN(TestRegisterDialog)
#include "test_registerdialog.moc"
