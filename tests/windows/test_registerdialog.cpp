/*
 * Tests the register dialog in two layers: free functions for cell texts, hex parsing, grid
 * columns, bit fields, tints and page comparison, and the dialog itself, driven by mouse and keys.
 * The dialog cases work against an emulated board on a serial port, or against none. Two databases
 * hold different values for some registers, so a value on screen tells whether it came from the
 * program's own data or from the board. The port belongs to the single SerialManager that all
 * cases share; it is closed before each of them, and a case that needs a board starts one and
 * opens its port itself.
 */
#include "appfolder.h"
#include "comparedialog.h"
#include "dboperator.h"
#include "dialoganswerer.h"
#include "emulatorprocess.h"
#include "fixturedatabase.h"
#include "registerdialog.h"
#include "registertable.h"
#include "serialmanager.h"
#include "sitesetting.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Ten registers, all with addresses below 0x100, so cells show two address digits.
constexpr int kNarrowCid = 50;
// Has addresses above 0xFF, which makes the grid show four digits for each of its registers, even
// Reg0005.
constexpr int kWideCid = 51;
// Twenty registers at 0x00 to 0x13, enough to fill several rows or a single wide one.
constexpr int kTwentyCid = 52;
// The one chip here with register names, settings and bit fields.
constexpr int kNamedCid = 53;

// Sets only the id, by which the rows in both databases are found, and the name shown in the
// window title; the rest keeps its defaults.
ChipInfo chipOf(int cid, const QString &name)
{
    ChipInfo chip;
    chip.cid = cid;
    chip.name = name;
    return chip;
}

// Reads the cells row by row. Empty ones are skipped because the last row need not be full when
// the register count is no multiple of the column count.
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

// Sets just the three roles varied by the tint cases, in the order base, text, highlight.
QPalette palette(const QColor &base, const QColor &text, const QColor &highlight)
{
    QPalette p;
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, highlight);
    return p;
}

// Empty cells are kept, so a missing name shows as two bars in a row: "0x30||0x00|0x05|Extra
// [3:0]".
QStringList rowTexts(CompareDialog *compare)
{
    const QAbstractItemModel *model = compare->findChild<QTableView *>()->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The blank after the name keeps "Reg01" from matching "Reg0100 = 0x22". Without a match the index
// is invalid and its text empty, so a QTRY_COMPARE on it simply polls on. Look the cell up again
// after the grid may have been rebuilt rather than keeping an old index.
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

// A failed QVERIFY2 leaves only this helper; the calling case is marked as failed but runs on. The
// click goes to the viewport, since visualRect() is in viewport coordinates and the view takes its
// mouse events there.
void clickCell(RegisterDialog &dialog, const QString &name)
{
    auto *table = dialog.findChild<QTableView *>();
    const QModelIndex index = cellOf(dialog, name);
    QVERIFY2(index.isValid(), qPrintable(name));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

// Matches the whole text exactly and returns null if there is no such button; callers use the
// result unchecked, so a renamed button shows up as a crash.
QPushButton *button(QWidget *w, const QString &text)
{
    const auto buttons = w->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Starts at bit 7 so that the string reads like the binary number: 0x3F gives "00111111".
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
    // Lets a case change boards midway, as readsWaitAsLongAsTheSiteAllows() does with its second
    // one.
    SerialManager::instance()->closePort();
    QVERIFY(SerialManager::instance()->openPort(board.portPath()));
}

// Records each change of a widget's enabled state together with the number
// of requests the board had received by then.
class EnabledLog : public QObject
{
public:
    // Keeps a pointer and a reference, so the widget and the board must outlive the log. Declared
    // after both, it is destroyed first, and Qt then drops the filter.
    EnabledLog(QWidget *widget, EmulatorProcess &board)
        : widget(widget)
        , board(board)
    {
        widget->installEventFilter(this);
    }
    // Entries look like "off@0": disabled while the board had received no request yet.
    QStringList changes;

protected:
    // EnabledChange is sent after the state has changed, so isEnabled() already gives the new one.
    // Returning false passes the event on; the widget behaves as without the log.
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

// The board's answer time per attempt, for one case.
const QString kAnswerTime = QStringLiteral("link/answerTimeoutMs");

// Types key by key instead of calling setText(), which would bypass the validator and not count as
// an edit by the user. The old text is removed first, or the new digits would be added to it.
void setHex(RegisterDialog &dialog, const QString &text)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

// initTestCase() builds both databases once and the cases only read dir and boardDb. Cases that
// change registers do so on their own emulator process, and the expected values rely on each new
// one starting from the board database again.
class TestRegisterDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Handed to the emulator alone; DbOperator is pointed at the other database.
    QString boardDb;

    // Needs initTestCase() to have set boardDb. Cases append further switches to this list to make
    // the board slow, silent or refusing.
    QStringList boardArgs(int cid) const
    {
        return { QStringLiteral("--db"), boardDb, QStringLiteral("--cid"), QString::number(cid) };
    }

private slots:
    void initTestCase()
    {
        QStringList twenty;
        // The one argument fills both %1 places, so register id and address are equal, from 0 to
        // 19.
        for (int rid = 0; rid < 20; ++rid)
            twenty << QStringLiteral("INSERT INTO registerTable VALUES(52,%1,%1,0,'')").arg(rid);
        // What the program knows: register values all 0 but 0x1A.
        FixtureDatabase known(dir.filePath(QStringLiteral("chips.db")));
        // The columns run chip, register id, address, value, name, with numbers in decimal:
        // (50,8,26,63,'') is Reg1A with 0x3F, and 127 and 128 are Reg7F and Reg80.
        QVERIFY2(
            known.build(
                QStringList {
                    QStringLiteral(
                        "INSERT INTO registerTable VALUES(50,1,1,0,''),(50,2,2,0,''),(50,3,3,0,''),"
                        "(50,4,4,0,''),(50,5,5,0,''),(50,6,6,0,''),(50,7,7,0,''),(50,8,26,63,''),"
                        "(50,9,127,0,''),(50,10,128,0,'')"),
                    QStringLiteral("INSERT INTO registerTable VALUES(51,1,0,0,''),(51,2,5,0,''),"
                                   "(51,3,256,0,''),(51,4,261,0,'')"),
                    // Named registers; register 1 holds two settings' fields.
                    QStringLiteral("INSERT INTO registerTable VALUES(53,1,1,0,'MODE'),(53,2,2,16,'LEVEL')"),
                    QStringLiteral("INSERT INTO itemsTable VALUES(53,1,256,0,0,0,1,'Mode','','','','',''),"
                                   "(53,1,257,0,0,1,1,'Band','','','','','')"),
                    QStringLiteral("INSERT INTO registerFieldTable VALUES"
                                   "(53,1,256,1,0,2,0,0,'',1,0,0,''),(53,2,257,1,4,4,0,0,'',1,0,0,'')"),
                }
                + twenty),
            qPrintable(known.errorString()));
        DbOperator::setDatabasePath(known.path());
        // What the board holds.
        FixtureDatabase board(dir.filePath(QStringLiteral("board.db")));
        // Differs from the known values where a read must be noticed: Reg80 is 18 = 0x12 instead
        // of 0, the wide chip's registers are 17, 51, 34 and 68 = 0x11, 0x33, 0x22 and 0x44, and
        // Reg02 of the named chip is 34 = 0x22 instead of its default 0x10.
        QVERIFY2(board.build(QStringList {
                     QStringLiteral("INSERT INTO registerTable VALUES(50,1,26,63,''),(50,2,128,18,'')"),
                     QStringLiteral(
                         "INSERT INTO registerTable VALUES(51,1,0,17,''),(51,2,5,51,''),(51,3,256,34,''),"
                         "(51,4,261,68,'')"),
                     QStringLiteral("INSERT INTO registerTable VALUES(53,1,1,0,''),(53,2,2,34,'')"),
                 }),
            qPrintable(board.errorString()));
        boardDb = board.path();
    }

    // Runs before every case and data row. Cases that expect no board depend on it, since the port
    // would otherwise stay open from the case before.
    void init() { SerialManager::instance()->closePort(); }

    void cellTexts_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("text");
        QTest::newRow("two digits") << 0x7F << 0 << false << "Reg7F = 0x00";
        QTest::newRow("four digits") << 0x100 << 0 << true << "Reg0100 = 0x00";
        // The digits follow the flag, not the size of the address: 0x1A still gets four.
        QTest::newRow("small wide") << 0x1A << 0x3F << true << "Reg001A = 0x3F";
        // Only the low byte is shown: 0x1A5 & 0xFF = 0xA5.
        QTest::newRow("value byte only") << 0x05 << 0x1A5 << false << "Reg05 = 0xA5";
    }

    void cellTexts()
    {
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(bool, wide);
        QFETCH(QString, text);
        QCOMPARE(registerCellText(address, value, wide), text);
        // The way back must work for both widths, so that a cell's text is enough to tell its
        // register.
        QCOMPARE(registerAddressOf(text), address);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        // The label is no hex number, so it gives an address but the value 0.
        QTest::newRow("label") << "Reg1A = " << 0x1A << 0;
        // Bare hex digits pass as an address and as a value alike.
        QTest::newRow("bare hex") << "3f" << 0x3F << 0x3F;
        // The -1 here is no expectation: parsing() leaves out the address check for this row.
        QTest::newRow("prefixed") << "0x3F" << -1 << 0x3F;
        // Unreadable text gives address -1 but value 0, so a value of 0 does not tell whether the
        // text was valid.
        QTest::newRow("garbage") << "zz" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        QFETCH(int, value);
        // Skips only the row that has both -1 and a 0x prefix. "zz" and the empty text also carry
        // -1 but are still checked for it.
        if (address != -1 || !text.startsWith(QLatin1String("0x")))
            QCOMPARE(registerAddressOf(text), address);
        QCOMPARE(parseHexValue(text), value);
    }

    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        // A cell takes 105 px: 500 / 105 gives 4 whole columns.
        QTest::newRow("500 px, 20 registers") << 500 << 20 << 4;
        // The width has room for 25 columns, but there are never more than registers.
        QTest::newRow("room for 25, 20 registers") << 25 * 105 << 20 << 20;
        // 50 / 105 would give 0; at least one column is kept as long as there are registers.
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
        // Each entry ends in a comma and a blank, the last one too, and the line breaks after the
        // fifth. Addresses are padded to two digits only, so 0x100 reads Reg100 here and not
        // Reg0100 as in the grid.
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

        // The table's width can only be set through the dialog: the difference to the wanted width
        // is added to the dialog's own, as the space around the table stays the same. The layout
        // may follow later, hence the wait.
        dialog.resize(dialog.width() + 500 - table->width(), dialog.height());
        QTRY_COMPARE(table->width(), 500);
        // 500 / 105 gives 4 columns, and 20 registers fill 5 rows of them.
        QCOMPARE(model->columnCount(), 4);
        QCOMPARE(model->rowCount(), 5);
        // Registers run along the rows: the fifth, at address 4, starts the second row.
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Reg04 = 0x00"));

        dialog.resize(dialog.width() + 30 * 105 - table->width(), dialog.height());
        QTRY_COMPARE(table->width(), 30 * 105);
        // Room for 30, limited to the 20 registers, which leaves a single row.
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

        // The click must bring label, hex field and bit boxes to the same register; 0x3F is the
        // one non-zero value this chip has in the program's database.
        clickCell(dialog, QStringLiteral("Reg1A"));
        QCOMPARE(label->text(), QStringLiteral("Reg1A = "));
        QCOMPARE(edit->text(), QStringLiteral("0x3F"));
        QCOMPARE(ticked(dialog), QStringLiteral("00111111"));

        // Cleared first, so that the next values come from the clicked boxes alone: bit 7 gives
        // 0x80, bit 0 adds 1 to make 0x81.
        setHex(dialog, QStringLiteral("00"));
        QCOMPARE(ticked(dialog), QStringLiteral("00000000"));
        QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("bit7")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0x80"));
        QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("bit0")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0x81"));

        // Lower case and the 0x prefix are accepted: 0xA5 is 1010 0101.
        setHex(dialog, QStringLiteral("0xa5"));
        QCOMPARE(ticked(dialog), QStringLiteral("10100101"));
        // The validator keeps the field to one byte.
        setHex(dialog, QStringLiteral("12345"));
        // Typed key by key, the third digit and those after it are refused, so the first two stay.
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }

    void readAndWriteOnTheBoard()
    {
        RegisterDialog dialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog.show();
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("regLabel"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
        // Waits for the first read to have ended. A board started earlier could answer it and fill
        // the grid with its own values.
        QTRY_COMPARE(label->text(), QStringLiteral("Reg01 = "));

        // The board is found only now, so the grid still shows the values
        // from the database.
        EmulatorProcess board;
        QVERIFY(board.start(boardArgs(kNarrowCid)));
        openBoard(board);

        // The database has 0x00 and the board 0x12, so the read below has a visible effect.
        clickCell(dialog, QStringLiteral("Reg80"));
        QCOMPARE(edit->text(), QStringLiteral("0x00"));
        // Off before the request left, on again only after its answer came.
        EnabledLog enabled(&dialog, board);
        QTest::mouseClick(button(&dialog, QStringLiteral("Read")), Qt::LeftButton);
        // Checked without waiting: the click returns only when the exchange is over. The list also
        // shows that the dialog was disabled exactly once and that one request was enough.
        QCOMPARE(enabled.changes, (QStringList { "off@0", "on@1" }));
        QCOMPARE(edit->text(), QStringLiteral("0x12"));
        QCOMPARE(ticked(dialog), QStringLiteral("00010010"));
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x12"));

        setHex(dialog, QStringLiteral("0x5A"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Write")), Qt::LeftButton);
        // The whole map is compared, so a write to a second register would fail here too.
        QCOMPARE(board.writtenRegisters(), (QMap<int, int> { { 0x80, 0x5A } }));
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x5A"));
        // Single operations change only that cell.
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg7F")).data().toString(), QStringLiteral("Reg7F = 0x00"));

        // A double click reads everything back and keeps the cell current.
        auto *table = dialog.findChild<QTableView *>();
        const QModelIndex reg1a = cellOf(dialog, QStringLiteral("Reg1A"));
        // Requests add up over the case, so the following counts are taken relative to this one.
        const int requests = board.requestLines().size();
        // The single click first makes the cell current, as in a real double click. It must not
        // send anything itself, since only one more request is allowed in total.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(reg1a).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(reg1a).center());
        QCOMPARE(board.requestLines().size(), requests + 1);
        // All ten registers of the chip go into one request.
        QVERIFY(board.requestLines().last().contains(QLatin1String("TYPE 1 ITEMS 10 REPLY ok")));
        // Position and text are both compared: the grid has been filled anew, and the current cell
        // must still be the same register.
        QCOMPARE(table->currentIndex().row(), reg1a.row());
        QCOMPARE(table->currentIndex().column(), reg1a.column());
        QCOMPARE(table->currentIndex().data().toString(), QStringLiteral("Reg1A = 0x3F"));
        // The value now comes from the board, which has kept what was written to it.
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x5A"));
    }

    void wideAddressesAreToldApart()
    {
        EmulatorProcess board;
        QVERIFY(board.start(boardArgs(kWideCid)));
        // Opened before the dialog is made, so that its first read already reaches the board.
        openBoard(board);

        RegisterDialog dialog(chipOf(kWideCid, QStringLiteral("W1")));
        dialog.show();
        // 0x000 and 0x100 share a low byte; each must get its own value.
        QTRY_COMPARE_WITH_TIMEOUT(gridTexts(dialog).join(QLatin1Char('|')),
            QStringLiteral("Reg0000 = 0x11|Reg0005 = 0x33|Reg0100 = 0x22|Reg0105 = 0x44"), 15000);
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
        QCOMPARE(edit->text(), QStringLiteral("0x11"));

        clickCell(dialog, QStringLiteral("Reg0105"));
        // Overwrites the 0x44 shown after the click; otherwise the check after "Read" would pass
        // without any read.
        setHex(dialog, QStringLiteral("00"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Read")), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("0x44"));
        setHex(dialog, QStringLiteral("0x7E"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Write")), Qt::LeftButton);
        // The key is the full address 0x105; a write cut to the low byte would show up as 0x05.
        QCOMPARE(board.writtenRegisters(), (QMap<int, int> { { 0x105, 0x7E } }));
        QCOMPARE(
            cellOf(dialog, QStringLiteral("Reg0105")).data().toString(), QStringLiteral("Reg0105 = 0x7E"));
    }

    // The main window opens the table with delete-on-close; a close while an
    // exchange waits (title bar, or the main window going away) must not pull
    // the dialog from under the waiting read.
    void closedWhileAnExchangeWaits()
    {
        // Long enough for the close to come while the read still waits (it
        // waits at least two of them), also on a loaded machine.
        const SiteSetting answerTime(kAnswerTime, 500);
        EmulatorProcess board;
        // Only every third request is answered: the first read of all
        // registers waits through two attempts.
        QVERIFY(board.start(boardArgs(kNarrowCid) + QStringList { "--answer-every", "3" }));
        openBoard(board);

        // On the heap, because delete-on-close makes the dialog delete itself; the QPointer turns
        // null when that happens.
        QPointer<RegisterDialog> dialog = new RegisterDialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        // Closed as soon as the board has the read's first request.
        bool enabledDuringExchange = true;
        QTimer watch;
        // The timer fires from the event loop that runs while the read waits. With the dialog as
        // context the connection ends with it, so the lambda cannot run on a deleted dialog.
        connect(&watch, &QTimer::timeout, dialog.data(), [&] {
            if (board.requestLines(0).isEmpty())
                return;
            // Stopped before the close, so that it is asked for only once; a stopped timer is also
            // the proof, checked below, that the close came from here.
            watch.stop();
            enabledDuringExchange = dialog->isEnabled();
            dialog->close();
        });
        watch.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 20000);
        QVERIFY(!watch.isActive());
        // The flag starts as true, so this fails as well if the lambda never got as far as closing
        // the dialog.
        QVERIFY(!enabledDuringExchange);
    }

    // A read waits for the board as long as the site allows, not a fixed
    // second: a board that answers within the default but later than that
    // gets nothing read, by the first read of all registers or by "Read".
    void readsWaitAsLongAsTheSiteAllows()
    {
        // The board's 600 ms lie between the two limits: a wait of a fixed second would get the
        // value, attempts of 20 ms each give up before it comes.
        const SiteSetting answerTime(kAnswerTime, 20);
        const QStringList slowBoard = boardArgs(kNarrowCid) + QStringList { "--reply-delay", "600" };
        // Held by pointer so that the board can be replaced while the dialog lives on.
        auto board = std::make_unique<EmulatorProcess>();
        QVERIFY(board->start(slowBoard));
        openBoard(*board);
        RegisterDialog dialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog.show();
        // The first read has ended; the grid still shows the database's value.
        QTRY_COMPARE(
            dialog.findChild<QLabel *>(QStringLiteral("regLabel"))->text(), QStringLiteral("Reg01 = "));
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg80")).data().toString(), QStringLiteral("Reg80 = 0x00"));

        // A board of its own, so that no late answer to the first read can
        // come in the middle of this one.
        board = std::make_unique<EmulatorProcess>();
        QVERIFY(board->start(slowBoard));
        openBoard(*board);
        clickCell(dialog, QStringLiteral("Reg80"));
        QTest::mouseClick(button(&dialog, QStringLiteral("Read")), Qt::LeftButton);
        // A failed read must enable the dialog again, and the field keeps the database's 0x00
        // although this board holds 0x12.
        QVERIFY(dialog.isEnabled());
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"))->text(), QStringLiteral("0x00"));
    }

    // Closed before its first read came due: the close has already asked
    // for the dialog's deletion, which an exchange's event loop would carry
    // out under the read.
    void closedBeforeTheFirstRead()
    {
        // No port is open here, and yet the pending read alone could run into the deletion.
        QPointer<RegisterDialog> dialog = new RegisterDialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        // Blocked, not waiting for anything: the first read comes due, and
        // runs with the next events, after the close.
        QTest::qSleep(150);
        dialog->close();
        // The events run only now: both the overdue first read and the deletion are handled while
        // this waits.
        QTRY_VERIFY(dialog.isNull());
    }

    void failedRegistersAreListed()
    {
        EmulatorProcess board;
        // One switch per register, for 1 to 7; the remaining three of the chip's ten are answered
        // normally.
        QStringList args = boardArgs(kNarrowCid);
        for (int reg = 1; reg <= 7; ++reg)
            args << QStringLiteral("--fail-register") << QString::number(reg);
        QVERIFY(board.start(args));
        openBoard(board);

        // Set up before the dialog, whose first read brings up the message without any click.
        DialogAnswerer dialogs;
        RegisterDialog dialog(chipOf(kNarrowCid, QStringLiteral("N1")));
        dialog.show();
        // Waits until that message has been seen; the clicks further down need the first read to
        // be over.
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
        // mid(1) leaves out the message of the first read. Each failed single operation gives one
        // message of its own, in the order of the clicks.
        QCOMPARE(dialogs.titlesAndTexts().mid(1),
            (QStringList {
                "Tips:|Reg03 read value is failed: \n", "Tips:|Reg03 write value is failed: \n" }));
        // A refused write must not leave a value on the board.
        QVERIFY(board.writtenRegisters().isEmpty());
    }

    void fieldsOfMasks_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("none") << 0x00 << QStringList();
        QTest::newRow("whole register") << 0xFF << QStringList { "[7:0] F" };
        QTest::newRow("one bit") << 0x80 << QStringList { "[7] F" };
        // 0x32 is 0011 0010: bit 1 stands alone, bits 5 and 4 form a run. Each run becomes a field
        // of its own, and a single bit is written without a colon.
        QTest::newRow("two runs, lowest first") << 0x32 << QStringList { "[1] F", "[5:4] F" };
        // 0x1F0 has bits 8 to 4 set; bit 8 is dropped and [7:4] remains.
        QTest::newRow("bits above a byte ignored") << 0x1F0 << QStringList { "[7:4] F" };
    }

    void fieldsOfMasks()
    {
        QFETCH(int, mask);
        QFETCH(QStringList, fields);
        QStringList texts;
        for (const RegisterField &field : fieldsOfMask(QStringLiteral("F"), quint32(mask)))
            texts << registerFieldText(field);
        QCOMPARE(texts, fields);
    }

    void changedCellsReadOnAnyPalette_data()
    {
        QTest::addColumn<QPalette>("colours");
        QTest::addColumn<bool>("readableBase");
        QTest::newRow("light") << palette(Qt::white, Qt::black, QColor(0x30, 0x8c, 0xc6)) << true;
        QTest::newRow("dark") << palette(
            QColor(0x23, 0x26, 0x29), QColor(0xef, 0xf0, 0xf1), QColor(0x3d, 0xae, 0xe9))
                              << true;
        QTest::newRow("dark, pale highlight")
            << palette(QColor(0x20, 0x20, 0x20), Qt::white, QColor(0xdd, 0xee, 0xff)) << true;
        // Text that barely reads on its own base: the faintest tint.
        QTest::newRow("grey on grey") << palette(Qt::gray, Qt::darkGray, Qt::blue) << false;
    }

    void changedCellsReadOnAnyPalette()
    {
        QFETCH(QPalette, colours);
        QFETCH(bool, readableBase);
        // Fixes the scale before it is used below: 21 for black on white, the largest ratio there
        // is, and 1 for a colour on itself.
        QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white)), 21);
        QCOMPARE(contrastRatio(Qt::red, Qt::red), 1.0);
        const QColor tint = changedCellColour(colours);
        // Holds for every palette: a tint equal to the base would leave a changed cell unmarked.
        QVERIFY(tint != colours.color(QPalette::Base));
        // Asked only where the text reads well on the plain base. Dark grey on grey is already
        // below 4.5 there, and no faint tint can repair that.
        if (readableBase)
            QVERIFY2(contrastRatio(tint, colours.color(QPalette::Text)) >= 4.5, qPrintable(tint.name()));
    }

    void comparison()
    {
        // The settings behind each register come from what each wrote.
        const QMap<int, QMap<int, quint32>> writes { { 0x100, { { 1, 0x03 } } },
            { 0x101, { { 1, 0xF0 }, { 2, 0x00 } } }, { 0x102, { { 3, 0x32 } } } };
        RegisterData data;
        data.registers = { { 1, 0x153 }, { 2, 0x10 }, { 3, 0x05 } };
        // The last argument turns a setting's id into its name; ids start at 0x100 here, so 0x101
        // becomes "Band".
        const PageRegisters page = pageRegisters(data, writes, [](int eid) {
            return QStringList { "Mode", "Band", "Odd" }.value(eid - 0x100);
        });
        QVERIFY(page.valid);
        // Register 2 is missing because its only write has the mask 0x00: a setting that touches
        // no bits is not behind the register.
        QCOMPARE(page.drivers.keys(), (QList<int> { 1, 3 }));
        QCOMPARE(driversText(page.drivers.value(1)), QStringLiteral("Mode [1:0]; Band [7:4]"));
        // Mask 0x32 again, but one setting's runs share one pair of brackets and go from high to
        // low.
        QCOMPARE(driversText(page.drivers.value(3)), QStringLiteral("Odd [5:4, 1]"));
        QCOMPARE(driverFields(page.drivers.value(1)).size(), 2);

        // Low bytes are compared; a register the board did not answer differs.
        const QVector<RegisterDifference> differences = compareRegisters({ { 1, 0x53 }, { 2, 0x22 } }, page);
        // Register 1 is equal, as the page's 0x153 has the low byte 0x53. Register 2 differs, 0x22
        // against 0x10, and register 3 has no answer, which is given as -1.
        QCOMPARE(differences.size(), 2);
        QCOMPARE(differences.at(0), (RegisterDifference { 2, 0x22, 0x10, {} }));
        QCOMPARE(differences.at(1), (RegisterDifference { 3, -1, 0x05, page.drivers.value(3) }));
    }

    void namesFieldsAndChanges()
    {
        EmulatorProcess board;
        QVERIFY(board.start(boardArgs(kNamedCid)));
        openBoard(board);
        RegisterDialog dialog(chipOf(kNamedCid, QStringLiteral("F1")));
        dialog.show();
        // 0x22 exists only on the board, so seeing it means that the first read has come through.
        QTRY_COMPARE(
            cellOf(dialog, QStringLiteral("Reg02")).data().toString(), QStringLiteral("Reg02 = 0x22"));

        // The cell's own text stays as it is; the name is drawn below it
        // (rows are tall enough for two lines) and is the tooltip's first line.
        auto *table = dialog.findChild<QTableView *>();
        QVERIFY(table->rowHeight(0) >= 2 * table->fontMetrics().lineSpacing());
        const QModelIndex mode = cellOf(dialog, QStringLiteral("Reg01"));
        const QModelIndex level = cellOf(dialog, QStringLiteral("Reg02"));
        // The board's 0x00 equals the default, so the tooltip has no remark and the cell no tint;
        // Reg02 with 0x22 against 0x10 has both.
        QCOMPARE(mode.data(Qt::ToolTipRole).toString(), QStringLiteral("MODE\nDefault 0x00"));
        QCOMPARE(level.data(Qt::ToolTipRole).toString(),
            QStringLiteral("LEVEL\nDefault 0x10; this value differs"));
        QVERIFY(!mode.data(Qt::BackgroundRole).isValid());
        QCOMPARE(level.data(Qt::BackgroundRole).value<QBrush>().color(), changedCellColour(table->palette()));

        // The fields of the register chosen, highest bits first, and on the bit boxes.
        clickCell(dialog, QStringLiteral("Reg01"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("regNameLabel"))->text(),
            QStringLiteral("MODE, default 0x00"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fieldsLabel"))->text(),
            QStringLiteral("[7:4] Band\n[1:0] Mode"));
        // Bit 5 lies within Band's [7:4]; bit 2 belongs to neither field, so its box has no
        // tooltip.
        QCOMPARE(
            dialog.findChild<QCheckBox *>(QStringLiteral("bit5"))->toolTip(), QStringLiteral("[7:4] Band"));
        QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("bit2"))->toolTip(), QString());
        // What a screen reader says: the cell with its name, the bit, the value field.
        const QModelIndex modeNow = cellOf(dialog, QStringLiteral("Reg01"));
        QCOMPARE(modeNow.data(Qt::AccessibleTextRole).toString(),
            modeNow.data().toString() + QStringLiteral(", MODE"));
        QCOMPARE(
            dialog.findChild<QCheckBox *>(QStringLiteral("bit5"))->accessibleName(), QStringLiteral("Bit 5"));
        auto *hex = dialog.findChild<QLineEdit *>(QStringLiteral("hexEdit"));
        QCOMPARE(hex->accessibleName(), QStringLiteral("Value"));
        bool labelled = false;
        // The label is found by its buddy, the link that lets a screen reader or a mnemonic lead
        // from the label to the field.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            labelled |= label->buddy() == hex && label->text() == QLatin1String("Hex:");
        QVERIFY(labelled);

        // A single write tints the cell it changes.
        setHex(dialog, QStringLiteral("0x05"));
        // 0x05 differs from the default 0x00, so the cell that was plain before must now be
        // tinted.
        QTest::mouseClick(button(&dialog, QStringLiteral("Write")), Qt::LeftButton);
        QCOMPARE(cellOf(dialog, QStringLiteral("Reg01")).data().toString(), QStringLiteral("Reg01 = 0x05"));
        QVERIFY(cellOf(dialog, QStringLiteral("Reg01")).data(Qt::BackgroundRole).isValid());
        // Without a page there is nothing to compare with.
        QVERIFY(!button(&dialog, QStringLiteral("Compare with Page"))->isVisible());
    }

    void compareWithAPage()
    {
        EmulatorProcess board;
        QVERIFY(board.start(boardArgs(kNamedCid) + QStringList { "--fail-register", "0x31" }));
        openBoard(board);
        RegisterDialog dialog(chipOf(kNamedCid, QStringLiteral("F1")));
        // The page source below captures this by reference, so later changes to it reach the
        // dialog at its next comparison.
        PageRegisters page;
        page.valid = true;
        // Register 0x30 and 0x31 are the page's, not the table's; 0x31 the board refuses.
        page.values = { { 1, 0x100 }, { 2, 0x10 }, { 0x30, 0x05 }, { 0x31, 0x01 } };
        page.drivers[2] = { { 0x101, QStringLiteral("Level"), 0xFF } };
        page.drivers[0x30] = { { 0x102, QStringLiteral("Extra"), 0x0F } };
        // Set before the dialog is shown; the compare button is visible only with a page source,
        // as the case before this one shows.
        dialog.setPageSource([&page] { return page; });
        dialog.show();
        QTRY_COMPARE(
            cellOf(dialog, QStringLiteral("Reg02")).data().toString(), QStringLiteral("Reg02 = 0x22"));

        QPushButton *compare = button(&dialog, QStringLiteral("Compare with Page"));
        QVERIFY(compare->isVisible());
        DialogAnswerer dialogs;
        // The first read has been sent already; only what the comparison adds is counted.
        const int requests = board.requestLines().size();
        QTest::mouseClick(compare, Qt::LeftButton);
        // One frame for the table's registers and the page's.
        QCOMPARE(board.requestLines().mid(requests).size(), 1);
        // Registers 1 and 2 are in both the table and the page and are asked for once, which makes
        // 4 with 0x30 and 0x31.
        QVERIFY(board.requestLines().last().contains(QLatin1String("TYPE 1 ITEMS 4 ")));
        // The refused 0x31 is reported as "not read" in the result, not by a message box as after
        // a plain read.
        QVERIFY(dialogs.seen().isEmpty());
        auto *result = dialog.findChild<CompareDialog *>();
        QVERIFY(result && result->isVisible());
        // Register 1 does not count: the page's 0x100 has the low byte 0x00, which is what the
        // board holds.
        QCOMPARE(result->findChild<QLabel *>(QStringLiteral("compareSummary"))->text(),
            QStringLiteral("3 of the page's 4 registers differ on the board:"));
        // The columns are address, name, board value, page value and the settings behind it. The
        // board has no row for 0x30 and answers 0x00; 0x31 has no settings in the page, so its
        // last cell is empty.
        QCOMPARE(rowTexts(result),
            (QStringList {
                "0x02|LEVEL|0x22|0x10|Level [7:0]", "0x30||0x00|0x05|Extra [3:0]", "0x31||not read|0x01|" }));
        // The grid keeps to the chip's registers.
        QCOMPARE(gridTexts(dialog), (QStringList { "Reg01 = 0x00", "Reg02 = 0x22" }));

        // Without a board, or with a page that gives no registers, it says so.
        SerialManager::instance()->closePort();
        // With the port closed the comparison must stop at its message. The same holds for the
        // next click, where the emptied page is noticed before the missing board.
        QTest::mouseClick(compare, Qt::LeftButton);
        page.values.clear();
        QTest::mouseClick(compare, Qt::LeftButton);
        // No earlier message is in this list, so the successful comparison stayed silent up to
        // here.
        QCOMPARE(dialogs.titlesAndTexts(),
            (QStringList { "Tips:|No board is connected; nothing was compared.",
                "Tips:|The page gives no registers to compare with the board." }));
    }
};

QTEST_MAIN(TestRegisterDialog)
#include "test_registerdialog.moc"
