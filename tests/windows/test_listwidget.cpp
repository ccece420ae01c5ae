/*
 * Drives the chip selection window against a small chip catalogue built in a temporary folder.
 * Most tests create the window on the heap, press its real buttons or keys, and then look for two
 * effects: the list window has gone, and a main window with the expected title has or has not
 * appeared. The catalogue path is process-wide state, set once before the first test, and cleanup
 * after each test removes the windows left over. One test stands apart and compares the item
 * delegate's painting with that of a plain one, pixel by pixel.
 */
#include "dboperator.h"
#include "dialoganswerer.h"
#include "fixturedatabase.h"
#include "listwidget.h"
#include "mainwindow.h"
#include "nofocusdelegate.h"
#include "palettecolours.h"
#include "taskthread.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads through the view's model, so it returns the rows the current filter lets through, in the
// order shown.
QStringList column0(QTableView *table)
{
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, 0).data().toString();
    return names;
}

// Matches the whole text, so "Rx" does not pick the "TRx" button. Without a match it returns null,
// and callers pass the result straight to a click.
QPushButton *button(QWidget *w, const QString &text)
{
    const auto buttons = w->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Includes hidden main windows, so an empty result means none was created at all; a test that
// cares about visibility checks it separately.
QList<MainWindow *> mainWindows()
{
    QList<MainWindow *> found;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (auto *m = qobject_cast<MainWindow *>(w))
            found << m;
    }
    return found;
}

} // namespace

class TestListWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // Catalogue order is deliberately not sorted by name or kind; the
        // chip of type 4 belongs to no filter but "All".
        FixtureDatabase db(dir.filePath(QStringLiteral("chips.db")));
        // The second value is the type the filter buttons go by: 1 is TRx, 2 is Tx and 3 is Rx.
        QVERIFY2(db.build(QStringLiteral("INSERT INTO chipsTable VALUES"
                                         "(21,3,'R1','Rx chip','315','OOK','1k','SOP8',1,'',''),"
                                         "(10,1,'KQ3530A','TRx chip','433','FSK','2k','QFN20',3,'',''),"
                                         "(20,2,'T1','Tx chip','868','FSK','3k','SOP8',1,'',''),"
                                         "(30,4,'X1','odd chip','915','LoRa','4k','QFN',1,'',''),"
                                         "(22,3,'R2','Rx chip 2','433','OOK','5k','SOP8',1,'','');")),
            qPrintable(db.errorString()));
        // Has to come before the first list window is built. The file lives in the member folder,
        // so it lasts as long as the test object.
        DbOperator::setDatabasePath(db.path());
        // Opening a chip opens its main window, whose page joins the board
        // search; no test here is about it.
        TaskThread::shared()->stop();
    }

    // Runs after every test and every data row, also when a failed check has returned early, so
    // the tests need not delete their windows themselves.
    void cleanup()
    {
        // Deleting a window deletes its menus, which are top-level widgets
        // too: collect guarded pointers first.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<ListWidget *>(w) || qobject_cast<MainWindow *>(w))
                windows << w;
        }
        // A window already destroyed along with an earlier one reads as null here, and deleting
        // null does nothing.
        for (const QPointer<QWidget> &w : qAsConst(windows))
            delete w.data();
    }

    void layoutAndColumns()
    {
        QPointer<ListWidget> list = new ListWidget;
        auto *table = list->findChild<QTableView *>();
        QVERIFY(table);
        QCOMPARE(list->sizeHint(), QSize(768, 448));
        QCOMPARE(table->model()->columnCount(), 6);
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers,
            QStringList({ " Part Number", " Function", " Band", " Modulation", " Data Rate", " Package" }));
        // Row 2 of the unfiltered list is T1, the third chip inserted, whose data rate is 3k.
        QCOMPARE(table->model()->index(2, 4).data().toString(), QStringLiteral("3k"));
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(list->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(list->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // The expected names keep insertion order, not the order of the ids: R1 (21) comes before
    // KQ3530A (10) under "All", and R2 stays last.
    void filterButtons_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Rx") << "Rx" << QStringList { "R1", "R2" };
        QTest::newRow("Tx") << "Tx" << QStringList { "T1" };
        QTest::newRow("TRx") << "TRx" << QStringList { "KQ3530A" };
        QTest::newRow("All") << "All" << QStringList { "R1", "KQ3530A", "T1", "X1", "R2" };
    }

    void filterButtons()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        QPointer<ListWidget> list = new ListWidget;
        list->show();
        auto *table = list->findChild<QTableView *>();
        // Narrow first so "All" has to bring every row back.
        QTest::mouseClick(button(list.data(), QStringLiteral("Tx")), Qt::LeftButton);
        // In the "Tx" row this presses the same button a second time, so a repeated press must
        // keep the filter rather than lift it.
        QTest::mouseClick(button(list.data(), filter), Qt::LeftButton);
        QCOMPARE(column0(table), names);
    }

    void nextWithoutSelectionWarns()
    {
        QPointer<ListWidget> list = new ListWidget;
        list->show();
        // Must exist before the click, because the warning comes up and is answered within it.
        DialogAnswerer dialogs;
        QTest::mouseClick(button(list.data(), QStringLiteral("Next")), Qt::LeftButton);
        QCOMPARE(dialogs.titlesAndTexts(), QStringList(QStringLiteral("Tips|Please select a chip")));
        QCOMPARE(dialogs.seen().first().icon, QMessageBox::Warning);
        QVERIFY(list->isVisible());
        QVERIFY(mainWindows().isEmpty());
    }

    void nextOpensSelectedChip()
    {
        QPointer<ListWidget> list = new ListWidget;
        list->show();
        auto *table = list->findChild<QTableView *>();
        QTest::mouseClick(button(list.data(), QStringLiteral("Rx")), Qt::LeftButton);
        // Row 1 counts within the filtered list: it is R2 there but KQ3530A in the full one. The
        // title checked below therefore shows that the filtered row was opened.
        table->selectRow(1);
        QTest::mouseClick(button(list.data(), QStringLiteral("Next")), Qt::LeftButton);
        // The window goes away through the event loop, which this check keeps running; a plain
        // QVERIFY could look too early.
        QTRY_VERIFY(list.isNull());
        QCOMPARE(mainWindows().size(), 1);
        QVERIFY(mainWindows().first()->isVisible());
        QCOMPARE(mainWindows().first()->windowTitle(), QStringLiteral("TAVRO (R2)"));
    }

    void doubleClickOnAnotherColumn()
    {
        QPointer<ListWidget> list = new ListWidget;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.data()));
        auto *table = list->findChild<QTableView *>();
        // Column 2 is the band, yet the title must carry the part number of row 1, so the chip
        // follows from the row and not from the cell hit.
        const QRect band = table->visualRect(table->model()->index(1, 2));
        // Item views take mouse events on their viewport, and visualRect uses its coordinates. A
        // view reports a double click only for the cell pressed before it, hence the single click
        // first.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, band.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, band.center());
        QTRY_VERIFY(list.isNull());
        QCOMPARE(mainWindows().size(), 1);
        QCOMPARE(mainWindows().first()->windowTitle(), QStringLiteral("TAVRO (KQ3530A)"));
    }

    void enterOpensCurrentChip_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void enterOpensCurrentChip()
    {
        QFETCH(int, key);
        QPointer<ListWidget> list = new ListWidget;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.data()));
        auto *table = list->findChild<QTableView *>();
        // The table must have the focus without a click. A view gaining focus makes its first cell
        // current but does not select it, so the first key press below finds a current row and
        // still opens nothing.
        QCOMPARE(QApplication::focusWidget(), table);
        // Nothing chosen yet: Enter opens nothing.
        QTest::keyClick(table, Qt::Key(key));
        QVERIFY(mainWindows().isEmpty());
        // The focus put the first row current; the arrow chooses the second.
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key(key));
        QTRY_VERIFY(list.isNull());
        QCOMPARE(mainWindows().size(), 1);
        QCOMPARE(mainWindows().first()->windowTitle(), QStringLiteral("TAVRO (KQ3530A)"));
    }

    void headerReadsOnPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("fixed");
        // QPalette derives the other roles from this one button colour, so the dark row gets light
        // button text. "fixed" says whether the usual style sheet is expected unchanged.
        QTest::newRow("light") << QPalette(QColor(239, 239, 239)) << true;
        QTest::newRow("dark") << QPalette(QColor(53, 53, 53)) << false;
    }

    void headerReadsOnPalette()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, fixed);
        const QString style = ListWidget::headerStyleSheet(palette);
        const QString usual
            = QStringLiteral("QHeaderView::section {background-color:rgb(240,240,240); border:solid; "
                             "border-width:0px 1px 1px 0px; border-color:rgb(130,135,144);}");
        // Checks both directions: the light palette must give exactly the usual sheet, the dark
        // one must not.
        QCOMPARE(style == usual, fixed);
        if (!fixed) {
            const QColor background = palette.color(QPalette::Button);
            const QColor text = palette.color(QPalette::ButtonText);
            QVERIFY(style.contains(QStringLiteral("background-color:%1;").arg(styleSheetColour(background))));
            QVERIFY(style.contains(QStringLiteral("color:%1;").arg(styleSheetColour(text))));
            QVERIFY(contrastRatio(background, text) >= kTextContrast);
        }

        // The window follows a palette set after it was built.
        QPointer<ListWidget> list = new ListWidget;
        list->setPalette(palette);
        QCOMPARE(list->findChild<QTableView *>()->horizontalHeader()->styleSheet(), style);
    }

    void cancelCloses()
    {
        QPointer<ListWidget> list = new ListWidget;
        list->show();
        QTest::mouseClick(button(list.data(), QStringLiteral("Cancel")), Qt::LeftButton);
        // Nothing here deletes the list, so closing it has to destroy it too.
        QTRY_VERIFY(list.isNull());
        QVERIFY(mainWindows().isEmpty());
    }

    void delegateDrawsNoFocusFrame()
    {
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("KQ3530A")));
        QTableView view;
        // The view is never shown; it only lends its palette, font and style state to the option,
        // and without focus of its own it adds no focus flag.
        view.setModel(&model);
        NoFocusDelegate delegate;
        QStyledItemDelegate plainDelegate;

        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 120, 24);
        option.state |= QStyle::State_Selected | QStyle::State_Enabled;
        // Paints the same cell with the same option each time, so two images from one delegate can
        // differ only through the focus flag.
        auto render = [&](bool focus, QStyledItemDelegate &d) {
            QImage image(120, 24, QImage::Format_ARGB32);
            // A new QImage holds uninitialised pixels; without the fill, two equal drawings could
            // compare as different.
            image.fill(Qt::white);
            QStyleOptionViewItem o(option);
            if (focus)
                o.state |= QStyle::State_HasFocus;
            QPainter painter(&image);
            d.paint(&painter, o, model.index(0, 0));
            return image;
        };
        // The style does draw a focus frame, so the comparison below means something.
        QVERIFY(render(true, plainDelegate) != render(false, plainDelegate));
        QCOMPARE(render(true, delegate), render(false, delegate));
    }
};

QTEST_MAIN(TestListWidget)
#include "test_listwidget.moc"
