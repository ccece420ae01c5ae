#pragma once

#include "answertimeout.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class ChipsWidget;
struct ChipInfo;
class MainStatusBar;
class QAction;
class QMenu;
class QScreen;
class QScrollArea;
class RegisterDialog;
class SettingsModel;

// The working window for one chip: the chip's configuration tabs with the log
// console below, and the menus for switching chips, export, the serial port,
// the register table, the chip's documents and the online services. Fifty
// milliseconds after it is built it starts the server probe, whose result
// enables the online entries; "Check For Updates" probes again when no
// server answered. The window is deleted when it closes: create it with new.
//
// The chip's settings are a document: they can be saved to a settings file
// and opened again ("System" menu, a list of recent files), edits can be
// undone, the title names the file and marks changes, and leaving a changed
// page asks whether to save it first.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The chip is looked up by its part number; an unknown one gives an
    // empty chip.
    explicit MainWindow(const QString &chipName, QWidget *parent = nullptr);
    // The window of settings opened from a file (the window takes the model).
    MainWindow(std::unique_ptr<SettingsModel> model, const QString &filePath, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens a settings file, as "Open Settings…" does after its file dialog:
    // a file of another chip opens that chip's window in place of this one.
    // A file that cannot be used is said in a box, and the page stays as it
    // was. False when it was not opened.
    bool openSettings(const QString &path);
    // The settings file the page was opened from or last saved to.
    QString settingsFile() const { return filePath; }

    // The first window of a start that names a settings file (a file
    // manager's "Open With"): the main window of the file's chip, not yet
    // shown. As "Open Settings…", a file that cannot be used, or the
    // differences it opened with, are said in a box over the window, once
    // the event loop runs; a refused file gives the window `otherwise` makes
    // (what the start shows without a file). error and warnings say the same
    // for standard error. Null only when `otherwise` gives no window.
    static QWidget *openAtStart(const QString &path, const std::function<QWidget *()> &otherwise,
        QString *error = nullptr, QStringList *warnings = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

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
    void build(const ChipInfo &chip, ChipsWidget *chips);
    void createMenus(const ChipInfo &chip);
    void setChipsWidget(ChipsWidget *chips);
    // The minimum size (and, when it runs off the screen, the size) for the
    // screen the window is on.
    void fitToScreen(QScreen *screen);
    void updateTitle();
    void updateEditActions();
    void openSettingsSlot();
    // The boxes of a settings file that cannot be used, and of one opened
    // with differences.
    static void showOpenFailure(QWidget *parent, const QString &error);
    static void showOpenDifferences(QWidget *parent, const QStringList &warnings);
    bool saveSettings();
    bool saveSettingsAs();
    bool writeSettings(const QString &path);
    void resetSettingsSlot();
    void loadFromBoardSlot();
    void importHeaderSlot();
    // Fills the page from a register map (read from source) as one edit, and
    // lists the registers the page cannot represent.
    void importMap(const QMap<int, int> &registers, const QString &source);
    void recentMenuSlot();
    void rememberRecent(const QString &path);
    // A changed page: asks whether to save it first. False: the user
    // cancelled, or saving failed; stay.
    bool maybeSave();
    void connectPortAction(const QString &name);
    void deleteWhenIdle();
    // Finds out which update server answers; networkStatusChangeSlot gets
    // the result.
    void startServerProbe();

    QAction *dataUpdateAction = nullptr;
    QAction *checkUpdateAction = nullptr;
    QAction *undoAction = nullptr;
    QAction *exportAction = nullptr;
    QAction *redoAction = nullptr;
    QMenu *recentMenu = nullptr;
    QString chipTitle;
    QString filePath;
    QMenu *serialMenu = nullptr;
    ChipsWidget *chipsWidget = nullptr;
    // Holds the chip page: it scrolls on a screen too small for it.
    QScrollArea *pageArea = nullptr;
    bool screenFollowed = false;
    QPointer<RegisterDialog> registerDialog;
    // The board connection and the last operation's outcome.
    MainStatusBar *statusView = nullptr;
    bool switchingChip = false;
    bool registerDialogOpen = false;
    // "Check For Updates" started the probe under way: its result opens the
    // dialog or says that no server was reached.
    bool updateCheckAsked = false;
    // The time each attempt of reading the page from the board waits for
    // the board's answer.
    AnswerTimeoutSetting answerTimeout;
};
