#include "mainwindow.h"

#include "aboutdialog.h"
#include "appconfig.h"
#include "appfolder.h"
#include "checknetworkthread.h"
#include "chipswidget.h"
#include "dboperator.h"
#include "exportdialog.h"
#include "listwidget.h"
#include "log.h"
#include "networkparams.h"
#include "printwidget.h"
#include "registerdialog.h"
#include "serialmanager.h"
#include "updatedatadialog.h"
#include "updatedialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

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
bool findChip(const QString &chipName, ChipInfo &chip)
{
    QVector<ChipInfo> chips;
    DbOperator().findChipsTable(chips, 0, chipName);
    if (chips.isEmpty())
        return false;
    chip = chips.first();
    return true;
}
} // namespace

MainWindow::MainWindow(const QString &chipName, QWidget *parent)
    : QMainWindow(parent)
{
    // A closed main window is never shown again; "Select Chips" builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    ChipInfo chip;
    if (findChip(chipName, chip))
        setWindowTitle(tr("TAVRO (%1)").arg(chip.name));

    createMenus(chip);
    chipsWidget = new ChipsWidget(chip);
    connect(chipsWidget, &ChipsWidget::exportRequested, this, &MainWindow::exportActionSlot);

    PrintWidget *console = PrintWidget::instance();
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(1);
    splitter->addWidget(chipsWidget);
    if (AppConfig::instance()->showDebugConsole) {
        splitter->addWidget(console);
        // The previous main window hid it when it went away.
        console->show();
    }
    paintHandlesBlack(splitter);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter);
    setCentralWidget(central);
    setMinimumSize(1024, 768);

    setWindowIcon(QIcon(QStringLiteral(":/images/tavro.png")));
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    QTimer::singleShot(kProbeDelayMs, this, &MainWindow::startServerProbe);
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

void MainWindow::createMenus(const ChipInfo &chip)
{
    const AppConfig *config = AppConfig::instance();

    QMenu *systemMenu = menuBar()->addMenu(tr("System"));
    systemMenu->addAction(tr("Select Chips"), this, &MainWindow::selectChipsActionSlot);
    systemMenu->addSeparator();
    systemMenu->addAction(tr("Exit"), this, &QWidget::close);

    QMenu *operationMenu = menuBar()->addMenu(tr("Operation"));
    operationMenu->addAction(tr("Export"), this, &MainWindow::exportActionSlot);

    QMenu *devicesMenu = menuBar()->addMenu(tr("Devices"));
    serialMenu = devicesMenu->addMenu(tr("Serial Port"));
    connect(serialMenu, &QMenu::aboutToShow, this, &MainWindow::serialMenuDeviceSlot);

    if (config->showTestMenu) {
        QMenu *testMenu = menuBar()->addMenu(tr("Test"));
        testMenu->addAction(tr("Register Table"), this, &MainWindow::regActionTestSlot);
    }

    QMenu *helpMenu = menuBar()->addMenu(tr("Help"));
    helpMenu->addAction(tr("About"), this, &MainWindow::aboutActionHelpSlot);
    if (!chip.documents.isEmpty()) {
        QMenu *documentMenu = helpMenu->addMenu(tr("Document"));
        for (auto it = chip.documents.cbegin(); it != chip.documents.cend(); ++it) {
            QAction *action = documentMenu->addAction(it.key(), this, &MainWindow::userDocActionHelpSlot);
            action->setData(it.value());
        }
    }
    if (config->showDataUpdate) {
        dataUpdateAction
            = helpMenu->addAction(tr("Data Update"), this, &MainWindow::dataUpdateActionHelpSlot);
        dataUpdateAction->setEnabled(false);
    }
    checkUpdateAction
        = helpMenu->addAction(tr("Check For Updates"), this, &MainWindow::checkUpdateVersionSlot);
    checkUpdateAction->setEnabled(false);
}

void MainWindow::selectChipsActionSlot()
{
    auto *list = new ListWidget;
    list->show();
    switchingChip = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    bool accept = switchingChip;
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
