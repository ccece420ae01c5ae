#include "mainwindow.h"

#include "aboutdialog.h"
#include "appconfig.h"
#include "appfolder.h"
#include "checknetworkthread.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "databaseproblem.h"
#include "dboperator.h"
#include "exportdialog.h"
#include "exportread.h"
#include "hextext.h"
#include "keyboard.h"
#include "listwidget.h"
#include "log.h"
#include "mapimport.h"
#include "networkparams.h"
#include "printwidget.h"
#include "registeractions.h"
#include "registerdialog.h"
#include "savefile.h"
#include "serialmanager.h"
#include "settingsfile.h"
#include "settingsmodel.h"
#include "statusbar.h"
#include "updatedatadialog.h"
#include "updatedialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {
constexpr int kProbeDelayMs = 50;
// How often a closed window looks whether it may be deleted yet.
constexpr int kIdlePollMs = 100;

// The handles between the panes are black lines, as the style sheet
// "QSplitter::handle{background:#000}" draws them, but from their palette: a
// style sheet on the splitter would restyle, and polish anew, every widget
// of the chip page below it.
void paintHandlesBlack(QSplitter *splitter)
{
    for (int i = 0; i < splitter->count(); ++i) {
        QSplitterHandle *handle = splitter->handle(i);
        QPalette palette = handle->palette();
        palette.setColor(QPalette::Window, Qt::black);
        handle->setPalette(palette);
        handle->setAutoFillBackground(true);
    }
}

// The chip of that part number; false (and an empty chip) when there is none.
// A database that cannot be read leaves failure with the reason.
bool findChip(const QString &chipName, ChipInfo &chip, QString &failure)
{
    QVector<ChipInfo> chips;
    DbOperator db;
    if (!db.findChipsTable(chips, 0, chipName))
        failure = db.lastError();
    if (chips.isEmpty())
        return false;
    chip = chips.first();
    return true;
}
} // namespace

MainWindow::MainWindow(const QString &chipName, QWidget *parent)
    : QMainWindow(parent)
{
    ChipInfo chip;
    QString failure;
    if (findChip(chipName, chip, failure))
        chipTitle = tr("TAVRO (%1)").arg(chip.name);
    build(chip, new ChipsWidget(chip));
    // Said once the window is up: a database the catalogue or the page
    // could not be read from.
    if (failure.isEmpty() && chip.cid != 0 && !chipsWidget->chipPage()->isLoaded())
        failure = chipsWidget->chipPage()->loadError();
    if (!failure.isEmpty())
        QTimer::singleShot(0, this, [this, failure] { showDatabaseProblem(this, failure); });
}

MainWindow::MainWindow(std::unique_ptr<SettingsModel> model, const QString &path, QWidget *parent)
    : QMainWindow(parent)
    , filePath(path)
{
    const ChipInfo chip = model->chip();
    chipTitle = tr("TAVRO (%1)").arg(chip.name);
    build(chip, new ChipsWidget(model.release()));
}

void MainWindow::build(const ChipInfo &chip, ChipsWidget *chips)
{
    // A closed main window is never shown again; "Select Chips" builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    createMenus(chip);

    PrintWidget *console = PrintWidget::instance();
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(1);
    // A screen too small for the page (a large font, a scaled laptop
    // screen) scrolls it instead of squeezing its fields over each other.
    pageArea = new QScrollArea;
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setWidgetResizable(true);
    splitter->addWidget(pageArea);
    if (AppConfig::instance()->showDebugConsole) {
        splitter->addWidget(console);
        // The previous main window hid it when it went away.
        console->show();
    }
    paintHandlesBlack(splitter);
    statusView = new MainStatusBar(SerialManager::instance());
    setStatusBar(statusView);
    setChipsWidget(chips);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter);
    setCentralWidget(central);
    fitToScreen(screen());

    setWindowIcon(QIcon(QStringLiteral(":/images/tavro.png")));
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    QTimer::singleShot(kProbeDelayMs, this, &MainWindow::startServerProbe);
}

void MainWindow::fitToScreen(QScreen *screen)
{
    // 1024 x 768 where the screen has room for it with a panel and a title
    // bar; a smaller screen (or a scaled one) gets a window that fits, whose
    // page scrolls.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    setMinimumSize(fittedMinimumSize(QSize(1024, 768), available));
    if (isVisible() && !available.isEmpty()) {
        const QSize decoration = frameGeometry().size() - size();
        resize(size().boundedTo(available.size() - decoration));
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!screenFollowed && windowHandle()) {
        screenFollowed = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitToScreen);
    }
}

void MainWindow::setChipsWidget(ChipsWidget *chips)
{
    pageArea->setWidget(chips);
    chipsWidget = chips;
    connect(chipsWidget, &ChipsWidget::exportRequested, this, &MainWindow::exportActionSlot);
    connect(chipsWidget, &ChipsWidget::setStarted, statusView, &MainStatusBar::setStarted);
    connect(chipsWidget, &ChipsWidget::setProgress, statusView, &MainStatusBar::setProgress);
    connect(
        chipsWidget, &ChipsWidget::setFinished, statusView, [this, chips](const RegisterOutcome &outcome) {
            const SettingsModel *settings = chips->model();
            statusView->setFinished(
                outcome, [settings](int address) { return settings->registerName(address); });
        });
    SettingsModel *model = chipsWidget->model();
    connect(model, &SettingsModel::modifiedChanged, this, &MainWindow::updateTitle);
    connect(model, &SettingsModel::undoStateChanged, this, &MainWindow::updateEditActions);
    updateTitle();
    updateEditActions();
    if (exportAction)
        exportAction->setEnabled(chipsWidget->canConvert());
}

void MainWindow::updateTitle()
{
    // An unknown chip leaves the title unset.
    if (chipTitle.isEmpty())
        return;
    QString title = chipTitle;
    if (!filePath.isEmpty())
        title += QStringLiteral(" \u2014 ") + QFileInfo(filePath).fileName();
    if (chipsWidget && chipsWidget->model()->isModified())
        title.prepend(QLatin1Char('*'));
    setWindowTitle(title);
}

void MainWindow::updateEditActions()
{
    if (!undoAction || !chipsWidget)
        return;
    undoAction->setEnabled(chipsWidget->model()->canUndo());
    redoAction->setEnabled(chipsWidget->model()->canRedo());
}

MainWindow::~MainWindow()
{
    // The console outlives the window: it is the process's log pane and the
    // next main window shows it again.
    if (PrintWidget *console = PrintWidget::instance(); console && isAncestorOf(console)) {
        console->hide();
        console->setParent(nullptr);
    }
}

namespace {
// The entries of one menu (or of the menu bar), each given a mnemonic of its
// own; the texts stay those of the translation.
class MenuTexts
{
public:
    QString operator()(const char *source)
    {
        return withMnemonic(MainWindow::tr(source), QLatin1String(source), &taken);
    }

private:
    QString taken;
};
} // namespace

void MainWindow::createMenus(const ChipInfo &chip)
{
    const AppConfig *config = AppConfig::instance();
    MenuTexts bar;

    QMenu *systemMenu = menuBar()->addMenu(bar(QT_TR_NOOP("System")));
    MenuTexts system;
    systemMenu->addAction(
        system(QT_TR_NOOP("Open Settings...")), this, &MainWindow::openSettingsSlot, QKeySequence::Open);
    recentMenu = systemMenu->addMenu(system(QT_TR_NOOP("Recent Settings")));
    connect(recentMenu, &QMenu::aboutToShow, this, &MainWindow::recentMenuSlot);
    systemMenu->addAction(
        system(QT_TR_NOOP("Save Settings")), this, &MainWindow::saveSettings, QKeySequence::Save);
    systemMenu->addAction(system(QT_TR_NOOP("Save Settings As...")), this, &MainWindow::saveSettingsAs,
        QKeySequence(tr("Ctrl+Shift+S")));
    systemMenu->addAction(system(QT_TR_NOOP("Reset to Defaults")), this, &MainWindow::resetSettingsSlot);
    systemMenu->addSeparator();
    systemMenu->addAction(system(QT_TR_NOOP("Select Chips")), this, &MainWindow::selectChipsActionSlot);
    systemMenu->addSeparator();
    // The window's own close, which asks first. Ctrl+Q as on the desktop;
    // not every platform theme binds the standard key.
    systemMenu->addAction(
        system(QT_TR_NOOP("Exit")), this, &QWidget::close, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *operationMenu = menuBar()->addMenu(bar(QT_TR_NOOP("Operation")));
    MenuTexts operation;
    exportAction = operationMenu->addAction(operation(QT_TR_NOOP("Export")), this,
        &MainWindow::exportActionSlot, QKeySequence(Qt::CTRL | Qt::Key_E));
    operationMenu->addAction(operation(QT_TR_NOOP("Load from Board")), this, &MainWindow::loadFromBoardSlot);
    operationMenu->addAction(operation(QT_TR_NOOP("Import Header...")), this, &MainWindow::importHeaderSlot);
    operationMenu->addSeparator();
    undoAction = operationMenu->addAction(
        operation(QT_TR_NOOP("Undo")), this, [this] { chipsWidget->model()->undo(); }, QKeySequence::Undo);
    redoAction = operationMenu->addAction(
        operation(QT_TR_NOOP("Redo")), this, [this] { chipsWidget->model()->redo(); },
        QKeySequence(tr("Ctrl+Shift+Z")));

    QMenu *devicesMenu = menuBar()->addMenu(bar(QT_TR_NOOP("Devices")));
    MenuTexts devices;
    serialMenu = devicesMenu->addMenu(devices(QT_TR_NOOP("Serial Port")));
    connect(serialMenu, &QMenu::aboutToShow, this, &MainWindow::serialMenuDeviceSlot);

    if (config->showTestMenu) {
        QMenu *testMenu = menuBar()->addMenu(bar(QT_TR_NOOP("Test")));
        MenuTexts test;
        testMenu->addAction(test(QT_TR_NOOP("Register Table")), this, &MainWindow::regActionTestSlot);
    }

    QMenu *helpMenu = menuBar()->addMenu(bar(QT_TR_NOOP("Help")));
    MenuTexts help;
    helpMenu->addAction(help(QT_TR_NOOP("About")), this, &MainWindow::aboutActionHelpSlot);
    if (!chip.documents.isEmpty()) {
        QMenu *documentMenu = helpMenu->addMenu(help(QT_TR_NOOP("Document")));
        for (auto it = chip.documents.cbegin(); it != chip.documents.cend(); ++it) {
            QAction *action = documentMenu->addAction(it.key(), this, &MainWindow::userDocActionHelpSlot);
            action->setData(it.value());
        }
    }
    if (config->showDataUpdate) {
        dataUpdateAction = helpMenu->addAction(
            help(QT_TR_NOOP("Data Update")), this, &MainWindow::dataUpdateActionHelpSlot);
        dataUpdateAction->setEnabled(false);
    }
    checkUpdateAction = helpMenu->addAction(
        help(QT_TR_NOOP("Check For Updates")), this, &MainWindow::checkUpdateVersionSlot);
    checkUpdateAction->setEnabled(false);
}

void MainWindow::selectChipsActionSlot()
{
    if (!maybeSave())
        return;
    auto *list = new ListWidget;
    list->show();
    switchingChip = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    bool accept = switchingChip;
    if (!accept && !maybeSave()) {
        event->ignore();
        return;
    }
    if (!accept) {
        QMessageBox box(
            QMessageBox::Warning, tr("Exit"), tr("Are you sure to exit"), QMessageBox::NoButton, this);
        QPushButton *ok = box.addButton(tr("OK"), QMessageBox::AcceptRole);
        box.addButton(tr("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.exec();
        accept = box.clickedButton() == ok;
    }
    switchingChip = false;
    if (!accept) {
        event->ignore();
        return;
    }
    // The register table works on this window's chip; it goes with it.
    if (registerDialog)
        registerDialog->close();
    // "Set" of the chip page waits for the board in an event loop with this
    // window on its stack: the window is then deleted only once that wait,
    // and any box shown after it, has ended.
    if (SerialManager::instance()->isBusy()) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteWhenIdle();
    }
    event->accept();
}

void MainWindow::deleteWhenIdle()
{
    if (SerialManager::instance()->isBusy() || QApplication::activeModalWidget()) {
        QTimer::singleShot(kIdlePollMs, this, &MainWindow::deleteWhenIdle);
        return;
    }
    deleteLater();
}

void MainWindow::exportActionSlot()
{
    if (!chipsWidget->acceptSettings(tr("Export")))
        return;
    ExportDialog dialog;
    const RegisterData data = chipsWidget->collectRegData();
    dialog.exportConfig(chipsWidget->chipInfo(), data);
}

void MainWindow::serialMenuDeviceSlot()
{
    auto *menu = qobject_cast<QMenu *>(sender());
    if (!menu)
        menu = serialMenu;
    SerialManager *serial = SerialManager::instance();

    menu->clear();
    menu->addAction(tr("Auto Connect"), serial, &SerialManager::reconnect);
    menu->addSeparator();
    const QString openPort = serial->portName();
    const QStringList names = serial->availablePortNames();
    for (const QString &name : names) {
        QAction *action = menu->addAction(name);
        if (!openPort.isEmpty() && name == openPort) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        connect(action, &QAction::triggered, this, [this, name] { connectPortAction(name); });
    }
}

void MainWindow::connectPortAction(const QString &name)
{
    if (SerialManager::instance()->connectPort(name))
        return;
    QMessageBox::warning(
        this, tr("Exit"), tr("Connect %1 is failed, please try again later!").arg(name), QMessageBox::Ok);
}

void MainWindow::regActionTestSlot()
{
    if (registerDialogOpen && registerDialog) {
        registerDialog->raise();
        registerDialog->activateWindow();
        return;
    }
    registerDialogOpen = true;
    registerDialog = new RegisterDialog(chipsWidget->chipInfo());
    registerDialog->setAttribute(Qt::WA_DeleteOnClose);
    // The page shown when the comparison runs, also after a settings file
    // has replaced it.
    registerDialog->setPageSource([window = QPointer<MainWindow>(this)] {
        return window ? pageRegistersOf(window->chipsWidget) : PageRegisters();
    });
    connect(registerDialog, &QDialog::finished, this, [this] { registerDialogOpen = false; });
    registerDialog->open();
}

void MainWindow::aboutActionHelpSlot()
{
    AboutDialog about(this);
    about.exec();
}

void MainWindow::userDocActionHelpSlot()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // Document names come from the chip database, which the data update can
    // replace: only files inside the document folder are opened.
    const QString folder = QDir::cleanPath(appFolder() + QStringLiteral("/document"));
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + action->data().toString());
    if (!path.startsWith(folder + QLatin1Char('/'))) {
        logText(QStringLiteral("[error] MainWindow::userDocActionHelpSlot() document outside %1: %2\n")
                    .arg(folder, action->data().toString()));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::dataUpdateActionHelpSlot()
{
    auto *dialog = new UpdateDataDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::startServerProbe()
{
    checkUpdateAction->setEnabled(false);
    auto *probe = new CheckNetworkThread;
    connect(probe, &CheckNetworkThread::statusChange, this, &MainWindow::networkStatusChangeSlot);
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
}

void MainWindow::checkUpdateVersionSlot()
{
    // No server answered the last probe (a network that came up later, a
    // server that was restarted): look again, and let the result answer.
    if (NetworkParams::instance()->value(NetworkKey::status) != QLatin1String("1")) {
        updateCheckAsked = true;
        startServerProbe();
        return;
    }
    auto *dialog = new UpdateDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::networkStatusChangeSlot(bool flag)
{
    // After a failed probe the entry stays usable, to probe again.
    checkUpdateAction->setEnabled(true);
    if (dataUpdateAction)
        dataUpdateAction->setEnabled(flag);
    if (std::exchange(updateCheckAsked, false)) {
        if (flag) {
            checkUpdateVersionSlot();
        } else {
            auto *box = new QMessageBox(QMessageBox::Information, tr("Tips"),
                tr("No update server was reached"), QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        return;
    }
    if (!flag)
        return;
    QPointer<UpdateDialog> dialog = new UpdateDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool newer = dialog->checkNewVersion();
    // The query waits in an event loop, where this window can be closed and
    // deleted, taking the dialog with it.
    if (!dialog)
        return;
    if (newer)
        dialog->open();
    else
        delete dialog;
}

bool MainWindow::maybeSave()
{
    if (!chipsWidget || !chipsWidget->model()->isModified())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Tips"),
        tr("The settings of %1 have changed. Do you want to save them?").arg(chipsWidget->chipInfo().name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveSettings();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void MainWindow::openSettingsSlot()
{
    if (!maybeSave())
        return;
    const QString folder = filePath.isEmpty() ? QString() : QFileInfo(filePath).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Settings"), folder, tr("TAVRO settings (*.tavro);;All files (*)"));
    if (!path.isEmpty())
        openSettings(path);
}

bool MainWindow::openSettings(const QString &path)
{
    DbOperator db;
    QString error;
    QStringList warnings;
    std::unique_ptr<SettingsModel> model
        = openSettingsFile(db, path, AppConfig::instance()->showItemId, &error, &warnings);
    if (!model) {
        showOpenFailure(this, error);
        return false;
    }
    rememberRecent(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (model->chip().cid != chipsWidget->chipInfo().cid) {
        // Another chip: its own window, with its own menus and documents.
        auto *window = new MainWindow(std::move(model), absolute);
        window->show();
        switchingChip = true;
        close();
        showOpenDifferences(window, warnings);
        return true;
    }
    // The same chip: the page is rebuilt from the file in place.
    ChipsWidget *old = chipsWidget;
    auto *chips = new ChipsWidget(model.release());
    // Deleted later: this may run from one of its own signals.
    pageArea->takeWidget();
    old->deleteLater();
    filePath = absolute;
    setChipsWidget(chips);
    showOpenDifferences(this, warnings);
    return true;
}

void MainWindow::showOpenFailure(QWidget *parent, const QString &error)
{
    QMessageBox::warning(parent, tr("Tips"), tr("The settings file cannot be opened.\n\n%1").arg(error));
}

void MainWindow::showOpenDifferences(QWidget *parent, const QStringList &warnings)
{
    if (!warnings.isEmpty())
        QMessageBox::information(parent, tr("Tips"),
            tr("The settings were opened with these differences:\n\n%1")
                .arg(warnings.join(QLatin1Char('\n'))));
}

QWidget *MainWindow::openAtStart(
    const QString &path, const std::function<QWidget *()> &otherwise, QString *error, QStringList *warnings)
{
    DbOperator db;
    QString why;
    QStringList differences;
    std::unique_ptr<SettingsModel> model
        = openSettingsFile(db, path, AppConfig::instance()->showItemId, &why, &differences);
    if (error)
        *error = why;
    if (warnings)
        *warnings = differences;
    // The boxes wait for the event loop: the window is up by then, and the
    // start goes on to its other checks.
    if (!model) {
        QWidget *window = otherwise();
        if (window)
            QTimer::singleShot(0, window, [window, why] { showOpenFailure(window, why); });
        return window;
    }
    auto *window = new MainWindow(std::move(model), QFileInfo(path).absoluteFilePath());
    if (!differences.isEmpty())
        QTimer::singleShot(0, window, [window, differences] { showOpenDifferences(window, differences); });
    return window;
}

bool MainWindow::saveSettings()
{
    return filePath.isEmpty() ? saveSettingsAs() : writeSettings(filePath);
}

bool MainWindow::saveSettingsAs()
{
    const QString proposed = filePath.isEmpty()
        ? chipsWidget->chipInfo().name.toLower() + QLatin1Char('.') + QLatin1String(kSettingsSuffix)
        : filePath;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save Settings As"), proposed, tr("TAVRO settings (*.tavro);;All files (*)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(kSettingsSuffix);
    return writeSettings(path);
}

bool MainWindow::writeSettings(const QString &path)
{
    // A file that could not be opened again is not saved.
    if (!chipsWidget->acceptSettings(tr("Save")))
        return false;
    SettingsModel *model = chipsWidget->model();
    QString reason;
    if (!saveFile(path, settingsJson(*model), &reason)) {
        QMessageBox::warning(
            this, tr("Tips"), tr("The settings could not be saved to %1:\n%2").arg(path, reason));
        return false;
    }
    filePath = QFileInfo(path).absoluteFilePath();
    model->setClean();
    rememberRecent(filePath);
    updateTitle();
    return true;
}

void MainWindow::resetSettingsSlot()
{
    chipsWidget->model()->resetAll();
}

void MainWindow::recentMenuSlot()
{
    recentMenu->clear();
    const QStringList files = QSettings().value(QStringLiteral("recentSettings")).toStringList();
    for (const QString &file : files) {
        QAction *action = recentMenu->addAction(QFileInfo(file).fileName());
        action->setToolTip(file);
        action->setEnabled(QFileInfo(file).isFile());
        connect(action, &QAction::triggered, this, [this, file] {
            if (maybeSave())
                openSettings(file);
        });
    }
    if (files.isEmpty())
        recentMenu->addAction(tr("(none)"))->setEnabled(false);
}

void MainWindow::rememberRecent(const QString &path)
{
    constexpr int kRecentFiles = 8;
    QSettings settings;
    QStringList files = settings.value(QStringLiteral("recentSettings")).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFiles)
        files.removeLast();
    settings.setValue(QStringLiteral("recentSettings"), files);
}

namespace {
QList<int> chipAddresses(const SettingsModel &model)
{
    QList<int> addresses;
    for (const RegisterInfo &r : model.registers())
        if (!addresses.contains(r.rid))
            addresses << r.rid;
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}
} // namespace

void MainWindow::loadFromBoardSlot()
{
    SerialManager *link = SerialManager::instance();
    if (link->portName().isEmpty()) {
        QMessageBox::warning(this, tr("Tips"),
            tr("No board is connected. Connect one (Devices > Serial Port) and try again."));
        return;
    }
    const QList<int> addresses = chipAddresses(*chipsWidget->model());
    if (addresses.isEmpty()) {
        QMessageBox::warning(this, tr("Tips"), tr("The chip database names no registers of this chip."));
        return;
    }
    RegisterAction::Options options;
    options.timeoutMs = answerTimeout.read();
    RegisterReadAction read(link, addresses, options);
    // The read waits in an event loop, where the window may be closed.
    const QPointer<MainWindow> alive(this);
    chipsWidget->setEnabled(false);
    const RegisterOutcome outcome = read.run();
    if (!alive)
        return;
    chipsWidget->setEnabled(true);
    if (!outcome.success) {
        QMessageBox::warning(this, tr("Tips"),
            tr("The registers could not be read from the board: %1").arg(outcome.summary()));
        return;
    }
    importMap(outcome.values, tr("the board"));
}

void MainWindow::importHeaderSlot()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Header"), QString(),
        tr("Exported settings (*.h *.sbin);;C headers (*.h);;Register images (*.sbin);;All files (*)"));
    if (path.isEmpty())
        return;
    QVector<int> addresses;
    for (int address : chipAddresses(*chipsWidget->model()))
        addresses << address;
    const ExportedRegisters file = readExportedFile(path, addresses);
    if (!file.ok) {
        QMessageBox::warning(
            this, tr("Tips"), tr("%1 cannot be imported: %2").arg(QFileInfo(path).fileName(), file.error));
        return;
    }
    importMap(file.registers, QFileInfo(path).fileName());
}

void MainWindow::importMap(const QMap<int, int> &registers, const QString &source)
{
    SettingsModel *current = chipsWidget->model();
    DbOperator db;
    const MapImport imported
        = importRegisterMap(db, chipsWidget->chipInfo(), registers, current, current->showItemId());
    if (!imported.model) {
        QMessageBox::warning(
            this, tr("Tips"), tr("The registers of %1 cannot be imported: %2").arg(source, imported.error));
        return;
    }
    // One edit: "Undo" takes the whole import back.
    const SettingsModel::Snapshot state = imported.model->snapshot();
    current->asOneEdit([&] { current->restore(state); });

    QStringList lines;
    for (const UnrepresentedRegister &r : imported.unrepresented)
        lines << tr("0x%1 %2 = 0x%3: %4")
                     .arg(hexDigits(r.address, 2))
                     .arg(r.name)
                     .arg(hexDigits(r.value, 2))
                     .arg(r.reason);
    lines << imported.problems;
    // Registers the source left out are no fault, but the user must not take
    // the page's values there for ones that came from the source.
    QStringList absent;
    for (const AbsentRegister &r : imported.absent)
        absent << (r.value >= 0
                ? tr("0x%1 %2 = 0x%3")
                      .arg(hexDigits(r.address, 2))
                      .arg(r.name)
                      .arg(hexDigits(r.value, 2))
                : tr("0x%1 %2: no setting gives it").arg(hexDigits(r.address, 2)).arg(r.name));
    QStringList paragraphs;
    if (!lines.isEmpty())
        paragraphs << tr("The page was filled from %1, but it cannot represent these registers:\n\n%2")
                          .arg(source, lines.join(QLatin1Char('\n')));
    if (!absent.isEmpty())
        paragraphs << tr("No value came from %1 for these registers; they keep the page's values:\n\n%2")
                          .arg(source, absent.join(QLatin1Char('\n')));
    if (!paragraphs.isEmpty())
        QMessageBox::information(this, tr("Tips"), paragraphs.join(QStringLiteral("\n\n")));
}
