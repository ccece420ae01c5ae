/*
 * Lists the chips of the database and opens the main window for the chosen one. refresh() fills
 * the model from the database, once from the constructor and again on each click of a filter
 * button. A double click, Enter or Return on a selected row, and the Next button all end in
 * openChip(), which passes on the part number from the first column and closes the list. Closing
 * also deletes it, so the main window must not depend on it.
 */
#include "listwidget.h"

#include "databaseproblem.h"
#include "dboperator.h"
#include "mainwindow.h"
#include "nofocusdelegate.h"
#include "palettecolours.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Must agree with the header labels set in the constructor and with the texts refresh() puts into
// a row.
constexpr int kColumns = 6;
const QColor kHeaderBackground(240, 240, 240);
const QColor kHeaderBorder(130, 135, 144);

QString headerStyle(const QColor &background, const QColor &text, const QColor &border)
{
    // An invalid text colour leaves the colour rule out of the style sheet, so the sections keep
    // the text colour they would have anyway.
    const QString colour
        = text.isValid() ? QStringLiteral(" color:%1;").arg(styleSheetColour(text)) : QString();
    return QStringLiteral("QHeaderView::section {background-color:%1;%2 border:solid; "
                          "border-width:0px 1px 1px 0px; border-color:%3;}")
        .arg(styleSheetColour(background), colour, styleSheetColour(border));
}
} // namespace

QString ListWidget::headerStyleSheet(const QPalette &palette)
{
    // The light grey sections are kept wherever the palette's text reads on
    // them; a dark palette gets the same sections in its own colours.
    if (contrastRatio(palette.color(QPalette::ButtonText), kHeaderBackground) >= kTextContrast)
        return headerStyle(kHeaderBackground, QColor(), kHeaderBorder);
    return headerStyle(
        palette.color(QPalette::Button), palette.color(QPalette::ButtonText), palette.color(QPalette::Mid));
}

ListWidget::ListWidget(QWidget *parent)
    : QWidget(parent)
{
    model = new QStandardItemModel(0, kColumns, this);

    auto *filterRow = new QHBoxLayout;
    // The numbers are compared with a chip's type in refresh(), where 0 lets every chip through.
    // QT_TR_NOOP only marks the texts for translation; tr() below looks them up.
    const struct
    {
        const char *text;
        int kind;
    } filters[] = { { QT_TR_NOOP("All"), 0 }, { QT_TR_NOOP("TRx"), 1 }, { QT_TR_NOOP("Tx"), 2 },
        { QT_TR_NOOP("Rx"), 3 } };
    for (const auto &filter : filters) {
        auto *button = new QPushButton(tr(filter.text));
        // 32 pixels is the least height, and a larger font gets more: a hint of 40 gives 40.
        button->setFixedHeight(qMax(32, button->sizeHint().height()));
        // Copied for the lambda, which runs long after the loop and its local array are gone.
        const int kind = filter.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] { refresh(kind); });
        filterRow->addWidget(button);
    }

    table = new QTableView;
    table->setModel(model);
    table->setContentsMargins(0, 0, 0, 0);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);
    header->setStyleSheet(headerStyleSheet(palette()));
    table->verticalHeader()->hide();
    // Six columns share 768 pixels: longer texts wrap onto a second line
    // instead of being cut off.
    table->setWordWrap(true);
    // Row heights follow their contents, which gives wrapped texts the room for their second line.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setItemDelegate(new NoFocusDelegate(table));
    connect(table, &QTableView::doubleClicked, this, &ListWidget::rowItemClickSlot);
    // Enter or Return on the chosen row opens its chip, as a double click does.
    table->installEventFilter(this);
    table->setAccessibleName(tr("Chips"));

    auto *nextBtn = new QPushButton(tr("Next"));
    // The size grows in each direction as needed: a hint of 120 by 28 gives 120 by 32, so a long
    // translation is not cut off.
    nextBtn->setFixedSize(QSize(100, 32).expandedTo(nextBtn->sizeHint()));
    connect(nextBtn, &QPushButton::clicked, this, &ListWidget::nextBtnSlot);
    auto *cancelBtn = new QPushButton(tr("Cancel"));
    cancelBtn->setFixedSize(QSize(100, 32).expandedTo(cancelBtn->sizeHint()));
    connect(cancelBtn, &QPushButton::clicked, this, &QWidget::close);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(nextBtn);
    buttonRow->addSpacing(30);
    buttonRow->addWidget(cancelBtn);
    buttonRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(table);
    layout->addSpacing(10);
    layout->addLayout(buttonRow);
    layout->addSpacing(10);

    // Nothing refers to a closed chip list again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/images/tavro.png")));
    setWindowTitle(tr("TAVRO (Transceiver Adjustment Via Register Operations)"));

    model->setHorizontalHeaderLabels({ tr(" Part Number"), tr(" Function"), tr(" Band"), tr(" Modulation"),
        tr(" Data Rate"), tr(" Package") });
    // Fills the list with all chips before the window is first shown.
    refresh(0);
    // The keyboard starts in the list: arrows choose a chip, Enter opens it.
    table->setFocus();
}

void ListWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The header's style sheet holds fixed colours taken from the palette, so it has to be built
    // again when the desktop switches between light and dark.
    if (event->type() == QEvent::PaletteChange)
        table->horizontalHeader()->setStyleSheet(headerStyleSheet(palette()));
}

bool ListWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses of the table are looked at; everything else goes on to the base class.
    if (watched == table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The view has a current row as soon as it has the focus; only a
        // chosen (selected) one is opened.
        const QModelIndex current = table->currentIndex();
        // Key_Return is the main key and Key_Enter the one on the number pad.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()
            && table->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
            rowItemClickSlot(current);
            // Returning true ends the event here, so the table does not handle the same key again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize ListWidget::sizeHint() const
{
    return QSize(768, 448);
}

void ListWidget::refresh(int kind)
{
    // Removing the rows keeps the header labels, which clear() would drop as well.
    model->removeRows(0, model->rowCount());

    QVector<ChipInfo> chips;
    DbOperator db;
    // A failed read is reported but does not end the method: the old rows are already gone, and
    // the table shows whatever chips were delivered.
    if (!db.findChipsTable(chips, 0, QString()))
        showDatabaseProblem(this, db.lastError());
    for (const ChipInfo &chip : qAsConst(chips)) {
        // The filter works on the chips read, not in the query: with kind 2 only chips of type 2
        // remain.
        if (kind != 0 && chip.type != kind)
            continue;
        QList<QStandardItem *> row;
        // The order has to match the header labels, and the part number must stay first because
        // openChip() reads column 0.
        for (const QString &text :
            { chip.name, chip.function, chip.band, chip.modulation, chip.dataRate, chip.package }) {
            auto *item = new QStandardItem(text);
            // Gives the full text where a cell is too narrow to show it.
            item->setToolTip(text);
            row << item;
        }
        // The model takes over the items and deletes them when their row is removed.
        model->appendRow(row);
    }
}

void ListWidget::rowItemClickSlot(const QModelIndex &index)
{
    if (index.isValid())
        openChip(index.row());
}

void ListWidget::nextBtnSlot()
{
    QItemSelectionModel *selection = table->selectionModel();
    if (!selection->hasSelection()) {
        QMessageBox::warning(this, tr("Tips"), tr("Please select a chip"), QMessageBox::Ok);
        return;
    }
    // Asks for the rows that are selected as a whole. The list is tested before first(), which
    // must not be called on an empty one.
    const QModelIndexList rows = selection->selectedRows(0);
    if (rows.isEmpty())
        return;
    openChip(rows.first().row());
}

void ListWidget::openChip(int row)
{
    // The row must exist in the model, as item() returns null for any other. The window gets no
    // parent, since this list would otherwise delete it along with itself.
    auto *window = new MainWindow(model->item(row, 0)->text());
    window->show();
    // Closed only after the main window is shown: by default Qt ends the application when its last
    // visible window closes. The deletion that follows is deferred, so the slot or event filter
    // that led here can still return normally.
    close();
}
