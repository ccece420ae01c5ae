#pragma once

#include <QMainWindow>
#include <QPointer>

class ChipsWidget;
struct ChipInfo;
class QAction;
class QMenu;
class RegisterDialog;

// The working window for one chip: the chip's configuration tabs with the log
// console below, and the menus for switching chips, export, the serial port,
// the register table, the chip's documents and the online services. Fifty
// milliseconds after it is built it starts the server probe, whose result
// enables the online entries; "Check For Updates" probes again when no
// server answered. The window is deleted when it closes: create it with new.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The chip is looked up by its part number; an unknown one gives an
    // empty chip.
    explicit MainWindow(const QString &chipName, QWidget *parent = nullptr);
    ~MainWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void selectChipsActionSlot();
    void exportActionSlot();
    void serialMenuDeviceSlot();
    void regActionTestSlot();
    void aboutActionHelpSlot();
    void userDocActionHelpSlot();
    void dataUpdateActionHelpSlot();
    void checkUpdateVersionSlot();
    void networkStatusChangeSlot(bool flag);

private:
    void createMenus(const ChipInfo &chip);
    void connectPortAction(const QString &name);
    void deleteWhenIdle();
    // Finds out which update server answers; networkStatusChangeSlot gets
    // the result.
    void startServerProbe();

    QAction *dataUpdateAction = nullptr;
    QAction *checkUpdateAction = nullptr;
    QMenu *serialMenu = nullptr;
    ChipsWidget *chipsWidget = nullptr;
    QPointer<RegisterDialog> registerDialog;
    bool switchingChip = false;
    bool registerDialogOpen = false;
    // "Check For Updates" started the probe under way: its result opens the
    // dialog or says that no server was reached.
    bool updateCheckAsked = false;
};
