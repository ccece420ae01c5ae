#pragma once

#include "records.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class QTableView;
struct VlcpFrame;

// The register table: every register of the chip as a grid of cells
// ("Reg1A = 0x3F"), and a side panel that reads and writes one register on
// the board, its value shown both in hexadecimal and as eight bit boxes.
// Every device operation disables the dialog until its exchange has ended.
class RegisterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RegisterDialog(const ChipInfo &chip, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    void loadRegisters();
    void fillTable();
    // Reads every register, in as many frames as needed; true when at least
    // one register answered. Registers the board refused are listed in a
    // message box.
    bool readAllRegisters();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void itemClickSlot(const QModelIndex &index);
    void itemDoubleClickSlot(const QModelIndex &index);
    void regEditChangedSlot(const QString &text);
    void regCheckClickSlot();
    void readBtnClickSlot();
    void writeBtnClickSlot();

private:
    QWidget *createSidePanel();
    int panelAddress() const;
    void showBits(int value);
    // Shows a value the board answered for address in the side panel and in
    // the selected cell when that cell is the register's.
    void showAnsweredValue(int address, int value);
    bool exchange(const VlcpFrame &request, VlcpFrame &answer);
    // Runs a wait of the board (an exchange, a device action) so that a close
    // meanwhile does not delete the dialog under it; false when the dialog
    // was closed during the wait.
    bool waitShown(const std::function<void()> &wait);

    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
    QMap<int, quint8> registers;
    ChipInfo chip;
    int columns = 1;
    bool wideNames = false;
    QLabel *regLabel = nullptr;
    QLineEdit *hexEdit = nullptr;
    QMap<int, QCheckBox *> bitBoxes;
};
