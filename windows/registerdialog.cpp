#include "registerdialog.h"

#include "dboperator.h"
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
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kAttempts = 3;
constexpr int kTimeoutMs = 1000;
constexpr int kFirstReadDelayMs = 100;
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
    loadRegisters();
    fillTable();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/images/tavro.png")));

    QTimer::singleShot(kFirstReadDelayMs, this, [this] {
        setEnabled(false);
        if (readAllRegisters())
            fillTable();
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
    hexEdit->setFixedWidth(50);
    hexEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9a-fA-F]{2}|^(0[xX][0-9a-fA-F]{2})")), hexEdit));
    connect(hexEdit, &QLineEdit::textChanged, this, &RegisterDialog::regEditChangedSlot);

    auto *hexRow = new QHBoxLayout;
    hexRow->addWidget(new QLabel(tr("Hex:")));
    hexRow->addWidget(regLabel);
    hexRow->addWidget(hexEdit);
    hexRow->addStretch();

    // Nine columns in a 200 pixel panel: keep the spacing tight so the
    // "Bit:" label is not cut.
    auto *bitGrid = new QGridLayout;
    bitGrid->setHorizontalSpacing(2);
    bitGrid->addWidget(new QLabel(tr("Bit:")), 0, 0);
    for (int bit = 7; bit >= 0; --bit) {
        const int column = 8 - bit;
        bitGrid->addWidget(new QLabel(QString::number(bit)), 0, column, Qt::AlignHCenter);
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("bit%1").arg(bit));
        bitBoxes.insert(bit, box);
        bitGrid->addWidget(box, 1, column, Qt::AlignHCenter);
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

    auto *panel = new QGroupBox;
    panel->setFixedWidth(200);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(hexRow);
    layout->addLayout(bitGrid);
    layout->addLayout(buttonRow);
    layout->addStretch();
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
        registers[reg.rid] = quint8(reg.value & 0xFF);
        if (reg.rid > 0xFF)
            wideNames = true;
    }
}

void RegisterDialog::fillTable()
{
    if (registers.isEmpty())
        return;
    model->clear();
    model->setColumnCount(columns);
    int n = 0;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it, ++n) {
        auto *cell = new QStandardItem(registerCellText(it.key(), it.value(), wideNames));
        model->setItem(n / columns, n % columns, cell);
    }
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
    const int p = text.indexOf(QLatin1Char('=')) + 2;
    regLabel->setText(text.left(p));
    hexEdit->setText(text.mid(p));
    showBits(parseHexValue(text.mid(p)));
}

void RegisterDialog::itemDoubleClickSlot(const QModelIndex &index)
{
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
        if (it.value()->isChecked())
            value |= 1 << it.key();
    }
    hexEdit->setText(QString::asprintf("0x%02X", unsigned(value)));
}

void RegisterDialog::showBits(int value)
{
    for (auto it = bitBoxes.cbegin(); it != bitBoxes.cend(); ++it)
        it.value()->setChecked(value & (1 << it.key()));
}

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
    const bool shown = isVisible();
    setAttribute(Qt::WA_DeleteOnClose, false);
    wait();
    setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    if (shown && !isVisible()) {
        if (deleteOnClose)
            deleteLater();
        return false;
    }
    return true;
}

bool RegisterDialog::exchange(const VlcpFrame &request, VlcpFrame &answer)
{
    bool ok = false;
    const bool stillShown = waitShown(
        [&] { ok = SerialManager::instance()->transfer(request, answer, kAttempts, kTimeoutMs); });
    return stillShown && ok;
}

void RegisterDialog::showAnsweredValue(int address, int value)
{
    hexEdit->setText(QString::asprintf("0x%02X", unsigned(value)));
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    QStandardItem *cell = model->itemFromIndex(selected.first());
    if (cell && registerAddressOf(cell->text()) == address)
        cell->setText(registerCellText(address, value, wideNames));
}

void RegisterDialog::readBtnClickSlot()
{
    setEnabled(false);
    const VlcpFrame request = registerReadRequest({ panelAddress() });
    VlcpFrame answer;
    if (exchange(request, answer)) {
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
                showAnsweredValue(address, value);
            }
        }
    }
    setEnabled(true);
}

bool RegisterDialog::readAllRegisters()
{
    RegisterAction::Options options;
    options.attempts = kAttempts;
    options.timeoutMs = kTimeoutMs;
    RegisterReadAction read(SerialManager::instance(), registers.keys(), options);
    RegisterOutcome outcome;
    if (!waitShown([&] { outcome = read.run(); }) || (outcome.values.isEmpty() && outcome.rejected.isEmpty()))
        return false;

    for (auto it = outcome.values.cbegin(); it != outcome.values.cend(); ++it)
        registers[it.key()] = quint8(it.value());
    if (!outcome.rejected.isEmpty()) {
        QMessageBox::information(
            this, tr("Tips:"), tr("Reg query value is failed: \n") + failedRegistersText(outcome.rejected));
    }
    return !outcome.values.isEmpty();
}
