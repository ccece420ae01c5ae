#pragma once

#include <QWidget>

class QModelIndex;
class QPalette;
class QStandardItemModel;
class QTableView;

// The chip selection window: the chip catalogue in a read-only table, four
// kind filters, and "Next" / double click / Enter to open the main window for
// a chip.
// The window closes itself once the main window is shown, and is deleted when
// closed: create it with new.
class ListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ListWidget(QWidget *parent = nullptr);

    // Refills the table: kind 0 lists every chip, 1 to 3 only chips of that type.
    void refresh(int kind);

    QSize sizeHint() const override;

    // The header's style: light grey sections with grey lines, or, where the
    // palette's text would not read on them (a dark palette), the same
    // sections in the palette's colours.
    static QString headerStyleSheet(const QPalette &palette);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void rowItemClickSlot(const QModelIndex &index);
    void nextBtnSlot();

private:
    void openChip(int row);

    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
};
