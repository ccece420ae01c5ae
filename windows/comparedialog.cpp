/*
 * Shows a finished comparison of board and page. The constructor turns the differences into a
 * summary line and a read-only table, one row for each difference, and nothing is read from the
 * board here. The values are copied into the model as text, so the dialog does not need the
 * caller's list afterwards.
 */
#include "comparedialog.h"

#include "hextext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The order has to match the header labels and the order in which the constructor appends a row's
// items. ColumnCount stays last, as it gives the model its width.
enum Column { AddressColumn, NameColumn, BoardColumn, PageColumn, SettingsColumn, ColumnCount };
} // namespace

CompareDialog::CompareDialog(const QString &chipName, const QVector<RegisterDifference> &differences,
    int compared, const QMap<int, QString> &names, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Board and Page (%1)").arg(chipName));
    setWindowIcon(QIcon(QStringLiteral(":/images/tavro.png")));

    summaryLabel = new QLabel;
    summaryLabel->setObjectName(QStringLiteral("compareSummary"));
    summaryLabel->setWordWrap(true);
    if (differences.isEmpty())
        summaryLabel->setText(tr("The board holds every one of the page's %1 registers.").arg(compared));
    else
        summaryLabel->setText(
            tr("%1 of the page's %2 registers differ on the board:").arg(differences.size()).arg(compared));

    model = new QStandardItemModel(0, ColumnCount, this);
    model->setHorizontalHeaderLabels({ tr("Register"), tr("Name"), tr("Board"), tr("Page"), tr("Settings") });
    for (const RegisterDifference &d : differences) {
        QList<QStandardItem *> row;
        row << new QStandardItem(hexNumber(unsigned(d.address), 2));
        // An address without an entry in the map gives an empty name.
        row << new QStandardItem(names.value(d.address));
        // A negative board value marks a register that was not read, so the sign is tested before
        // the value is formatted as hex.
        row << new QStandardItem(d.board < 0 ? tr("not read") : hexNumber(d.board, 2));
        row << new QStandardItem(hexNumber(unsigned(d.page), 2));
        const QString settings = driversText(d.drivers);
        auto *settingsItem = new QStandardItem(settings);
        // The tool tip shows the full text where the column is too narrow for it.
        settingsItem->setToolTip(settings);
        row << settingsItem;
        model->appendRow(row);
    }

    table = new QTableView;
    table->setObjectName(QStringLiteral("differences"));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call above, which sets the mode of all columns, and setModel(), before which
    // the header has no such section.
    table->horizontalHeader()->setSectionResizeMode(SettingsColumn, QHeaderView::Stretch);
    // Without differences the summary says everything, and an empty table would add nothing.
    table->setVisible(!differences.isEmpty());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so pressing it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summaryLabel);
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
}

QSize CompareDialog::sizeHint() const
{
    return QSize(720, 420);
}
