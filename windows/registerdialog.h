#pragma once

#include "answertimeout.h"
#include "records.h"
#include "registercompare.h"

#include <QColor>
#include <QDialog>
#include <QMap>
#include <QPointer>

#include <functional>

class CompareDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
struct RegisterOutcome;
struct VlcpFrame;

// The register table: every register of the chip as a grid of cells
// ("Reg1A = 0x3F", the register's name from the chip database drawn below
// it), and a side panel that reads and writes one register on the board, its
// value shown both in hexadecimal and as eight bit boxes, with the fields the
// chip's settings write in it. Registers whose value differs from the chip's
// default are tinted. With a page to compare with, "Compare with Page" reads
// the board and lists the registers in which it differs from the page.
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

    // The chip page the board is compared with; it also names the fields of
    // registers that the chip database describes none of. Without it the
    // dialog offers no comparison.
    void setPageSource(const std::function<PageRegisters()> &source);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void itemClickSlot(const QModelIndex &index);
    void itemDoubleClickSlot(const QModelIndex &index);
    void regEditChangedSlot(const QString &text);
    void regCheckClickSlot();
    void readBtnClickSlot();
    void writeBtnClickSlot();
    void compareBtnClickSlot();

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
    // Reads registers by their full addresses; false when the dialog was
    // closed during the wait.
    bool readRegisters(const QList<int> &addresses, RegisterOutcome &outcome);
    // Names, defaults and fields of the chip's registers.
    void loadNotes();
    QVector<RegisterField> fieldsOf(int address);
    // The tint, name and tooltip of a cell showing value for address.
    void describeCell(QStandardItem *cell, int address, int value) const;
    // The side panel's name, default and fields of a register.
    void showNotes(int address);

    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
    QMap<int, quint8> registers;
    ChipInfo chip;
    int columns = 1;
    bool wideNames = false;
    QLabel *regLabel = nullptr;
    QLineEdit *hexEdit = nullptr;
    QMap<int, QCheckBox *> bitBoxes;

    QMap<int, quint8> defaults; // registerTable values: the chip's default image
    QMap<int, QString> names;
    QMap<int, QVector<RegisterField>> describedFields; // registerFieldTable rows, by register
    QColor changedColour;
    QLabel *regNameLabel = nullptr;
    QLabel *fieldsLabel = nullptr;
    QPushButton *compareBtn = nullptr;
    std::function<PageRegisters()> pageSource;
    // The settings behind each register, from the page; asked for once, and
    // again by each comparison.
    QMap<int, QVector<RegisterDriver>> pageDrivers;
    bool pageAsked = false;
    QPointer<CompareDialog> compareView;
    // The time each attempt of a read or write waits for the board's answer.
    AnswerTimeoutSetting answerTimeout;
};
