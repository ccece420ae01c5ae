/*
 * Shows a chip's registers as a grid of text cells and lets the user read, edit and write them on
 * the board. The registers map is filled from the database, reads of the whole table overwrite its
 * values, and fillTable redraws the grid from it. A click copies a cell to the side panel, whose
 * label holds the address and whose edit field holds the value for Read and Write. Board traffic
 * runs in a nested event loop under waitShown, so the slots disable the dialog around it and check
 * the result before using an answer.
 */
#include "registerdialog.h"

#include "comparedialog.h"
#include "dboperator.h"
#include "hextext.h"
#include "registeractions.h"
#include "registertable.h"
#include "serialmanager.h"
#include "vlcp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kAttempts = 3;
constexpr int kFirstReadDelayMs = 100;
// The register's name, drawn below the cell's fixed text.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kCellMargin = 8;

// Draws a cell's text with the register's name on a second line. The cell's
// own text (its display data) stays "Reg1A = 0x3F": the dialog reads the
// address and value back out of it.
class RegisterCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString name = index.data(kNameRole).toString();
        if (!name.isEmpty())
            option->text += QLatin1Char('\n') + name;
    }
};

QString hexByte(int value)
{
    return hexNumber(value & 0xFF, 2);
}
} // namespace

RegisterDialog::RegisterDialog(const ChipInfo &chipInfo, QWidget *parent)
    : QDialog(parent)
    , chip(chipInfo)
{
    model = new QStandardItemModel(this);
    table = new QTableView;
    table->setModel(model);
    table->setContentsMargins(0, 0, 0, 0);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setItemDelegate(new RegisterCellDelegate(table));
    connect(table, &QTableView::clicked, this, &RegisterDialog::itemClickSlot);
    connect(table, &QTableView::doubleClicked, this, &RegisterDialog::itemDoubleClickSlot);

    auto *row = new QHBoxLayout;
    row->addWidget(table);
    row->addWidget(createSidePanel());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // The note's text is fixed in Chinese; its tooltip says the same in the
    // language of the other texts.
    auto *note = new QLabel(tr("注：双击表格单元为读取所有寄存器，单击表格单元为更新至右边内容"));
    note->setToolTip(tr(
        "Double-click a cell to read all registers; click a cell to copy its value to the right-hand side."));
    layout->addWidget(note);

    setWindowTitle(tr("TAVRO (%1)").arg(chip.name));
    // The order matters: fillTable draws from registers, and describeCell, which it calls, needs
    // changedColour, names and defaults to be set already.
    changedColour = changedCellColour(table->palette());
    loadRegisters();
    loadNotes();
    fillTable();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/images/tavro.png")));

    QTimer::singleShot(kFirstReadDelayMs, this, [this] {
        // A dialog shown and closed before this came due may already be on
        // its way out (deleted on close, later): the read's event loop would
        // delete it under the read.
        if (testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden())
            return;
        // Disabled so that no click starts a second exchange while the read's event loop runs.
        setEnabled(false);
        if (readAllRegisters())
            fillTable();
        // Done after a failed read too, so the panel then shows the first register's database
        // value. On an empty table the index is invalid and itemClickSlot returns at once.
        const QModelIndex first = model->index(0, 0);
        table->setCurrentIndex(first);
        itemClickSlot(first);
        setEnabled(true);
    });
}

QWidget *RegisterDialog::createSidePanel()
{
    regLabel = new QLabel(QStringLiteral("Reg00 = "));
    regLabel->setObjectName(QStringLiteral("regLabel"));
    hexEdit = new QLineEdit;
    hexEdit->setObjectName(QStringLiteral("hexEdit"));
    // Room for "0xFF" and the frame, wider under a large font.
    hexEdit->setFixedWidth(qMax(50, hexEdit->fontMetrics().horizontalAdvance(QStringLiteral("0xFF")) + 16));
    // Accepts exactly two hex digits with or without the prefix: "3F" and "0x3F" pass, "F" stays
    // incomplete. This holds for typing only; text set by the program through setText is not
    // checked.
    hexEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9a-fA-F]{2}|^(0[xX][0-9a-fA-F]{2})")), hexEdit));
    // textChanged also fires for setText, so the bit boxes follow cell clicks and board answers as
    // well as typing.
    connect(hexEdit, &QLineEdit::textChanged, this, &RegisterDialog::regEditChangedSlot);

    auto *hexRow = new QHBoxLayout;
    auto *hexLabel = new QLabel(tr("Hex:"));
    hexLabel->setBuddy(hexEdit);
    hexEdit->setAccessibleName(tr("Value"));
    hexRow->addWidget(hexLabel);
    hexRow->addWidget(regLabel);
    hexRow->addWidget(hexEdit);
    hexRow->addStretch();

    // Nine columns in a 200 pixel panel: keep the spacing tight so the
    // "Bit:" label is not cut.
    auto *bitGrid = new QGridLayout;
    bitGrid->setHorizontalSpacing(2);
    bitGrid->addWidget(new QLabel(tr("Bit:")), 0, 0);
    for (int bit = 7; bit >= 0; --bit) {
        // Bit 7 lands in column 1 and bit 0 in column 8, the order in which a byte is written;
        // column 0 is left to the label.
        const int column = 8 - bit;
        bitGrid->addWidget(new QLabel(QString::number(bit)), 0, column, Qt::AlignHCenter);
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("bit%1").arg(bit));
        box->setAccessibleName(tr("Bit %1").arg(bit));
        bitBoxes.insert(bit, box);
        bitGrid->addWidget(box, 1, column, Qt::AlignHCenter);
        // clicked, unlike toggled, stays silent for setChecked. Otherwise showBits would re-enter
        // regCheckClickSlot after its first changed box and overwrite the value it is still
        // showing.
        connect(box, &QCheckBox::clicked, this, &RegisterDialog::regCheckClickSlot);
    }

    auto *readBtn = new QPushButton(tr("Read"));
    connect(readBtn, &QPushButton::clicked, this, &RegisterDialog::readBtnClickSlot);
    auto *writeBtn = new QPushButton(tr("Write"));
    connect(writeBtn, &QPushButton::clicked, this, &RegisterDialog::writeBtnClickSlot);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(readBtn);
    buttonRow->addWidget(writeBtn);

    regNameLabel = new QLabel;
    regNameLabel->setObjectName(QStringLiteral("regNameLabel"));
    regNameLabel->setWordWrap(true);
    fieldsLabel = new QLabel;
    fieldsLabel->setObjectName(QStringLiteral("fieldsLabel"));
    fieldsLabel->setWordWrap(true);
    fieldsLabel->setTextFormat(Qt::PlainText);

    compareBtn = new QPushButton(tr("Compare with Page"));
    compareBtn->setToolTip(tr("Read every register from the board and list those that differ from the page, "
                              "with the settings that drive them"));
    compareBtn->hide(); // until there is a page to compare with
    connect(compareBtn, &QPushButton::clicked, this, &RegisterDialog::compareBtnClickSlot);

    auto *panel = new QGroupBox;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(hexRow);
    layout->addLayout(bitGrid);
    layout->addWidget(regNameLabel);
    layout->addWidget(fieldsLabel);
    layout->addLayout(buttonRow);
    layout->addWidget(compareBtn);
    layout->addStretch();
    // 200 pixels, or what its rows need under a large font.
    // "Compare with Page" counts although it is hidden until there is a page.
    const QMargins margins = layout->contentsMargins();
    panel->setFixedWidth(qMax(qMax(200, layout->minimumSize().width()),
        compareBtn->sizeHint().width() + margins.left() + margins.right()));
    return panel;
}

QSize RegisterDialog::sizeHint() const
{
    return QSize(800, 576);
}

void RegisterDialog::loadRegisters()
{
    QVector<RegisterInfo> rows;
    DbOperator().findRegTable(rows, chip.cid, 0);
    for (const RegisterInfo &reg : qAsConst(rows)) {
        // The board cannot be asked for such an address; the page says so.
        if (!isChipRegisterAddress(reg.rid))
            continue;
        // A repeated address keeps the value of its last row, and the map puts the grid in
        // ascending address order.
        registers[reg.rid] = quint8(reg.value & 0xFF);
        if (reg.rid > 0xFF)
            wideNames = true;
    }
}

void RegisterDialog::fillTable()
{
    if (registers.isEmpty())
        return;
    // Clearing the model also drops the selection and the current index, so callers that need one
    // set it again afterwards.
    model->clear();
    model->setColumnCount(columns);
    int n = 0;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it, ++n) {
        auto *cell = new QStandardItem(registerCellText(it.key(), it.value(), wideNames));
        describeCell(cell, it.key(), it.value());
        // With 4 columns the sixth register (n = 5) goes to row 1, column 1.
        model->setItem(n / columns, n % columns, cell);
    }
}

void RegisterDialog::loadNotes()
{
    QVector<RegisterInfo> rows;
    DbOperator db;
    // cid 0 would ask for every chip's rows.
    if (chip.cid == 0 || !db.findRegTable(rows, chip.cid, 0))
        return;
    for (const RegisterInfo &reg : qAsConst(rows)) {
        // These stay as the database gave them while board reads overwrite registers; describeCell
        // marks a cell where the two differ.
        defaults[reg.rid] = quint8(reg.value & 0xFF);
        if (!reg.name.isEmpty())
            names[reg.rid] = reg.name;
    }
    QVector<RegisterFieldInfo> fieldRows;
    QVector<ItemInfo> items;
    if (db.findRegisterFieldTable(fieldRows, chip.cid, 0) && !fieldRows.isEmpty()) {
        db.findItemsTable(items, chip.cid);
        QMap<int, QString> itemNames;
        for (const ItemInfo &item : qAsConst(items))
            itemNames.insert(item.eid, item.name);
        for (const RegisterFieldInfo &row : qAsConst(fieldRows)) {
            // Rows the conversion would refuse name no bits of a byte either.
            if (row.lsb < 0 || row.lsb > 7 || row.width <= 0 || row.width > 8 - row.lsb)
                continue;
            // The check above keeps the field inside the byte: lsb 5 allows widths 1 to 3. A
            // setting missing from the items table is named by its eid in hex.
            describedFields[row.rid].append(
                { itemNames.value(row.eid, hexNumber(unsigned(row.eid), 4)), row.lsb, row.width });
        }
    }
    if (!names.isEmpty()) {
        // Room for the name below the cell's text.
        table->verticalHeader()->setDefaultSectionSize(2 * table->fontMetrics().lineSpacing() + kCellMargin);
    }
}

// Fields from the chip database win for the whole chip: once there are any, an address without one
// gets an empty list, even if the page could name its settings. Otherwise the page is asked at the
// first need and its answer is kept in pageDrivers, which a comparison also renews.
QVector<RegisterField> RegisterDialog::fieldsOf(int address)
{
    if (!describedFields.isEmpty())
        return describedFields.value(address);
    if (pageSource && !pageAsked) {
        pageDrivers = pageSource().drivers;
        pageAsked = true;
    }
    return driverFields(pageDrivers.value(address));
}

// The accessible text is built from the cell's own text, so that must be set first. Call this
// again whenever a cell's value changes, or its tooltip and background still speak of the old
// value.
void RegisterDialog::describeCell(QStandardItem *cell, int address, int value) const
{
    const QString name = names.value(address);
    cell->setData(name, kNameRole);
    // A screen reader reads the name too, which the cell only draws.
    cell->setData(
        name.isEmpty() ? cell->text() : cell->text() + QStringLiteral(", ") + name, Qt::AccessibleTextRole);
    QStringList tip;
    if (!name.isEmpty())
        tip << name;
    const bool known = defaults.contains(address);
    const bool changed = known && defaults.value(address) != (value & 0xFF);
    if (changed)
        tip << tr("Default %1; this value differs").arg(hexByte(defaults.value(address)));
    else if (known)
        tip << tr("Default %1").arg(hexByte(defaults.value(address)));
    cell->setToolTip(tip.join(QLatin1Char('\n')));
    // The empty QVariant removes the mark when a value is back at its default.
    cell->setData(changed ? QVariant(QBrush(changedColour)) : QVariant(), Qt::BackgroundRole);
}

void RegisterDialog::showNotes(int address)
{
    QStringList about;
    if (!names.value(address).isEmpty())
        about << names.value(address);
    if (defaults.contains(address))
        about << tr("default %1").arg(hexByte(defaults.value(address)));
    regNameLabel->setText(about.join(QStringLiteral(", ")));

    QVector<RegisterField> fields = fieldsOf(address);
    // Highest bits first, as the boxes stand.
    std::stable_sort(fields.begin(), fields.end(),
        [](const RegisterField &a, const RegisterField &b) { return a.lsb > b.lsb; });
    QStringList lines;
    for (const RegisterField &field : qAsConst(fields))
        lines << registerFieldText(field);
    fieldsLabel->setText(lines.join(QLatin1Char('\n')));
    // A bit that no field covers gets an empty tooltip, which clears the one left by the register
    // shown before.
    for (auto it = bitBoxes.cbegin(); it != bitBoxes.cend(); ++it) {
        const RegisterField *field = fieldOfBit(fields, it.key());
        it.value()->setToolTip(field ? registerFieldText(*field) : QString());
    }
}

void RegisterDialog::setPageSource(const std::function<PageRegisters()> &source)
{
    pageSource = source;
    // Makes fieldsOf ask the new source at its next need instead of using the drivers kept from
    // the old one.
    pageAsked = false;
    compareBtn->setVisible(bool(pageSource));
}

void RegisterDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int c = gridColumns(table->width(), registers.size());
    if (c != columns) {
        columns = c;
        fillTable();
    }
}

void RegisterDialog::itemClickSlot(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString text = index.data().toString();
    // In "Reg1A = 0x3F" the '=' is at index 6, so p is 8: the label gets "Reg1A = " and the edit
    // field "0x3F". panelAddress later reads the address back from that label.
    const int p = text.indexOf(QLatin1Char('=')) + 2;
    regLabel->setText(text.left(p));
    hexEdit->setText(text.mid(p));
    showBits(parseHexValue(text.mid(p)));
    showNotes(registerAddressOf(text));
}

void RegisterDialog::itemDoubleClickSlot(const QModelIndex &index)
{
    // Taken before the read, because fillTable clears the model and the index no longer belongs to
    // a cell then.
    const int row = index.row();
    const int column = index.column();
    setEnabled(false);
    if (readAllRegisters())
        fillTable();
    table->setCurrentIndex(model->index(row, column));
    setEnabled(true);
}

void RegisterDialog::regEditChangedSlot(const QString &text)
{
    showBits(parseHexValue(text));
}

void RegisterDialog::regCheckClickSlot()
{
    int value = 0;
    for (auto it = bitBoxes.cbegin(); it != bitBoxes.cend(); ++it) {
        // Boxes 0, 1 and 5 checked give 1 + 2 + 32 = 35, which is 0x23.
        if (it.value()->isChecked())
            value |= 1 << it.key();
    }
    hexEdit->setText(hexNumber(unsigned(value), 2));
}

void RegisterDialog::showBits(int value)
{
    for (auto it = bitBoxes.cbegin(); it != bitBoxes.cend(); ++it)
        it.value()->setChecked(value & (1 << it.key()));
}

// The label's text is the only record of which register the panel shows, so it must keep a form
// that registerAddressOf can parse. A negative result becomes register 0.
int RegisterDialog::panelAddress() const
{
    return qMax(0, registerAddressOf(regLabel->text()));
}

bool RegisterDialog::waitShown(const std::function<void()> &wait)
{
    // The wait runs an event loop, where a close (the title bar, or the main
    // window going away) would delete the dialog under its waiting caller.
    // The deletion is held until the caller has returned; a dialog closed
    // meanwhile shows nothing more.
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    // Only a change from visible to hidden counts as a close; a wait begun before the dialog is
    // shown must not be taken for one.
    const bool shown = isVisible();
    setAttribute(Qt::WA_DeleteOnClose, false);
    wait();
    setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    if (shown && !isVisible()) {
        // Makes up for the deletion held back during the wait. It is left to the event loop, since
        // the calling slots still use the dialog as they return.
        if (deleteOnClose)
            deleteLater();
        return false;
    }
    return true;
}

// True only when the transfer succeeded and the dialog is still shown, so a caller may then open
// message boxes over it. On false the answer must not be used: the board may have failed, or the
// user may have closed the dialog meanwhile.
bool RegisterDialog::exchange(const VlcpFrame &request, VlcpFrame &answer)
{
    bool ok = false;
    const int timeoutMs = answerTimeout.read();
    const bool stillShown
        = waitShown([&] { ok = SerialManager::instance()->transfer(request, answer, kAttempts, timeoutMs); });
    return stillShown && ok;
}

void RegisterDialog::showAnsweredValue(int address, int value)
{
    hexEdit->setText(hexNumber(unsigned(value), 2));
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    QStandardItem *cell = model->itemFromIndex(selected.first());
    // The selection can move without a click, for example with the arrow keys, while the panel
    // keeps its register; that other cell must not take this value.
    if (cell && registerAddressOf(cell->text()) == address) {
        cell->setText(registerCellText(address, value, wideNames));
        describeCell(cell, address, value);
    }
}

void RegisterDialog::readBtnClickSlot()
{
    setEnabled(false);
    const VlcpFrame request = registerReadRequest({ panelAddress() });
    VlcpFrame answer;
    if (exchange(request, answer)) {
        // Answers are matched by the address each item carries, not by their order. An item whose
        // code gives a negative address is skipped, and one with a nonzero status is reported
        // while the shown value stays as it was.
        for (const VlcpItem &item : qAsConst(answer.items)) {
            const int address = registerOfCode(item.code);
            if (address < 0)
                continue;
            if (item.status != 0) {
                QMessageBox::information(this, tr("Tips:"),
                    tr("Reg%1 read value is failed: \n").arg(address, 2, 16, QLatin1Char('0')));
            } else {
                showAnsweredValue(address, itemValue(item) & 0xFF);
            }
        }
    }
    setEnabled(true);
}

void RegisterDialog::writeBtnClickSlot()
{
    setEnabled(false);
    const int value = parseHexValue(hexEdit->text());
    const VlcpFrame request = registerWriteRequest({ { panelAddress(), value } });
    VlcpFrame answer;
    if (exchange(request, answer)) {
        for (const VlcpItem &item : qAsConst(answer.items)) {
            const int address = registerOfCode(item.code);
            if (address < 0)
                continue;
            if (item.status != 0) {
                QMessageBox::information(this, tr("Tips:"),
                    tr("Reg%1 write value is failed: \n").arg(address, 2, 16, QLatin1Char('0')));
            } else {
                // A write's answer is used only for its address and status, so panel and cell take
                // the value that was sent.
                showAnsweredValue(address, value);
            }
        }
    }
    setEnabled(true);
}

// Tells whether the dialog is still shown, not whether anything was read; for that, look at
// outcome.
bool RegisterDialog::readRegisters(const QList<int> &addresses, RegisterOutcome &outcome)
{
    RegisterAction::Options options;
    options.attempts = kAttempts;
    options.timeoutMs = answerTimeout.read();
    RegisterReadAction read(SerialManager::instance(), addresses, options);
    return waitShown([&] { outcome = read.run(); });
}

// True when at least one register was read, which tells the caller to refill the grid. A closed
// dialog, or a board that gave neither values nor rejections, ends in false without a box.
// Rejected registers are listed in a box, and registers without a new value keep their earlier
// one.
bool RegisterDialog::readAllRegisters()
{
    RegisterOutcome outcome;
    if (!readRegisters(registers.keys(), outcome) || (outcome.values.isEmpty() && outcome.rejected.isEmpty()))
        return false;

    for (auto it = outcome.values.cbegin(); it != outcome.values.cend(); ++it)
        registers[it.key()] = quint8(it.value());
    if (!outcome.rejected.isEmpty()) {
        QMessageBox::information(
            this, tr("Tips:"), tr("Reg query value is failed: \n") + failedRegistersText(outcome.rejected));
    }
    return !outcome.values.isEmpty();
}

void RegisterDialog::compareBtnClickSlot()
{
    if (!pageSource)
        return;
    // The page is asked before the board is read, so the comparison uses the page as it stood when
    // the button was pressed. Its drivers are kept for fieldsOf as well.
    const PageRegisters page = pageSource();
    pageDrivers = page.drivers;
    pageAsked = true;
    if (page.values.isEmpty()) {
        QMessageBox::information(
            this, tr("Tips:"), tr("The page gives no registers to compare with the board."));
        return;
    }

    // The table's registers and any of the page's that the chip database
    // does not list; the grid shows what came back of its own.
    QList<int> addresses = registers.keys();
    for (auto it = page.values.cbegin(); it != page.values.cend(); ++it) {
        if (!registers.contains(it.key()))
            addresses << it.key();
    }
    std::sort(addresses.begin(), addresses.end());

    // Only its row and column are used after the read, since fillTable clears the model in
    // between.
    const QModelIndex current = table->currentIndex();
    setEnabled(false);
    RegisterOutcome outcome;
    const bool stillShown = readRegisters(addresses, outcome);
    setEnabled(true);
    if (!stillShown)
        return;
    if (outcome.values.isEmpty()) {
        QMessageBox::information(this, tr("Tips:"),
            outcome.notConnected ? tr("No board is connected; nothing was compared.")
                                 : tr("The board did not answer; nothing was compared."));
        return;
    }
    // Registers known only to the page are left out, so the grid keeps the database's set; they
    // still take part in the comparison.
    for (auto it = outcome.values.cbegin(); it != outcome.values.cend(); ++it) {
        if (registers.contains(it.key()))
            registers[it.key()] = quint8(it.value());
    }
    fillTable();
    if (current.isValid())
        table->setCurrentIndex(model->index(current.row(), current.column()));

    // An earlier comparison is closed first, so that its old results do not stand beside the new
    // ones; it frees itself through the attribute set below.
    if (compareView)
        compareView->close();
    // Compares with this read's outcome, not with registers: an address the board left unanswered
    // must count as not read instead of showing an older value.
    compareView = new CompareDialog(
        chip.name, compareRegisters(outcome.values, page), page.values.size(), names, this);
    compareView->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the table, not in front of it: both stay usable.
    compareView->show();
}
