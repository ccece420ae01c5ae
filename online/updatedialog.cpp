#include "updatedialog.h"

#include "appfolder.h"
#include "backgroundjob.h"
#include "chipdatabase.h"
#include "downloadlimits.h"
#include "httpmanager.h"
#include "log.h"
#include "packagecheck.h"
#include "servermessage.h"
#include "updater.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextBrowser>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// 726 x 448 holds about this many characters and lines of release notes at
// the usual desktop fonts; a larger font keeps as much in view.
constexpr int kNotesColumns = 80;
constexpr int kNotesLines = 22;
} // namespace

QString installedSoftwareVersion()
{
    return installedVersion(appFolder());
}

bool isNewerVersion(const QString &installed, const QString &newest)
{
    return compareVersions(installed, newest) < 0;
}

UpdateDialog::UpdateDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    progressBar = new QProgressBar;
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setMinimumWidth(320);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(tr("Progress"));

    closeBtn = new QPushButton(tr("Close"));
    closeBtn->setObjectName(QStringLiteral("closeButton"));
    closeBtn->setAccessibleName(tr("Close the update window"));
    updateBtn = new QPushButton(tr("Update"));
    updateBtn->setObjectName(QStringLiteral("updateButton"));
    updateBtn->setAccessibleName(tr("Update to the newest version"));
    updateBtn->setFocusPolicy(Qt::ClickFocus);
    updateBtn->setEnabled(false);
    // Enter updates once an update is offered; while it is not, the
    // disabled default leaves Enter to the focused button (Close).
    updateBtn->setDefault(true);

    newestVersionLabel = new QLabel;
    newestVersionLabel->setObjectName(QStringLiteral("newestVersionLabel"));
    newestVersionLabel->setAccessibleName(tr("Newest version"));
    notesBrowser = new QTextBrowser;
    notesBrowser->setObjectName(QStringLiteral("notesBrowser"));
    notesBrowser->setReadOnly(true);
    notesBrowser->setFocusPolicy(Qt::NoFocus);
    notesBrowser->setAccessibleName(tr("Release notes"));
    statusLabel = new QLabel;
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setAccessibleName(tr("Status"));

    auto *currentVersionLabel = new QLabel(installedSoftwareVersion());
    currentVersionLabel->setObjectName(QStringLiteral("currentVersionLabel"));
    currentVersionLabel->setAccessibleName(tr("Current version"));

    auto *box = new QGroupBox;
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(tr("Current version : ")), 0, 0);
    grid->addWidget(currentVersionLabel, 0, 1);
    grid->addWidget(new QLabel(tr("Newest  Version : ")), 1, 0);
    grid->addWidget(newestVersionLabel, 1, 1);
    grid->addWidget(notesBrowser, 2, 0, 1, 2);
    grid->addWidget(progressBar, 3, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(statusLabel);
    buttons->addStretch();
    buttons->addWidget(updateBtn);
    buttons->addSpacing(5);
    buttons->addWidget(closeBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    progressTimer = new QTimer(this);
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, &UpdateDialog::updateProgressTimerSlot);
    prepareTimer = new QTimer(this);
    prepareTimer->setSingleShot(true);
    prepareTimer->setInterval(1000);
    prepareTimer->setObjectName(QStringLiteral("handOverTimer"));
    connect(prepareTimer, &QTimer::timeout, this, &UpdateDialog::updatePrepareSlot);
    connect(closeBtn, &QPushButton::clicked, this, &UpdateDialog::closeBtnSlot);
    connect(updateBtn, &QPushButton::clicked, this, &UpdateDialog::updateBtnSlot);

    QTimer::singleShot(100, this, &UpdateDialog::getNewestVersionPostSlot);
}

UpdateDialog::~UpdateDialog()
{
    // A transfer still waiting belongs to a slot further down the stack; it
    // ends now and that slot returns without touching this dialog.
    if (query)
        query->cancel();
    if (download)
        download->cancel();
    if (checkJob)
        checkJob->cancel();
}

QSize UpdateDialog::preferredSizeFor(const QFontMetrics &metrics)
{
    return QSize(726, 448).expandedTo(
        QSize(kNotesColumns * metrics.averageCharWidth(), kNotesLines * metrics.lineSpacing()));
}

QSize UpdateDialog::sizeHint() const
{
    // What the layout needs, too: long version texts, a long error text or
    // translation.
    return preferredSizeFor(fontMetrics()).expandedTo(QDialog::sizeHint());
}

void UpdateDialog::setHandOverDelay(int ms)
{
    prepareTimer->setInterval(ms);
}

bool UpdateDialog::checkNewVersion()
{
    // An installed copy takes its updates from the package manager.
    if (isInstalledReadOnly())
        return false;
    const QString own = installedSoftwareVersion();
    ServerMessage request = makeServerRequest(ServerCmd::newestVersion);
    ServerMessage reply;
    HttpManager http;
    if (!http.postMessage(request, reply))
        return false;
    return isNewerVersion(own, reply.findValue(ServerOid::newestVersion, 0));
}

void UpdateDialog::getNewestVersionPostSlot()
{
    statusLabel->setText(tr("Checking..."));
    updateBtn->setEnabled(false);
    progressBar->setValue(0);

    ServerMessage request = makeServerRequest(ServerCmd::newestVersion);
    ServerMessage reply;
    progressTimer->start();
    // On the stack, not a child: the dialog may be closed and deleted while
    // the query waits, and the wait must be able to return all the same.
    HttpManager http;
    QPointer<UpdateDialog> alive(this);
    query = &http;
    const bool ok = http.postMessage(request, reply);
    if (!alive)
        return;
    query = nullptr;
    if (ok) {
        statusLabel->clear();
        const QString newest = reply.findValue(ServerOid::newestVersion, 0);
        const QString notes = reply.findValue(ServerOid::releaseNotes, 0);
        newestVersionLabel->setText(newest);
        notesBrowser->append(notes);
        if (isNewerVersion(installedSoftwareVersion(), newest)) {
            updateBtn->setEnabled(true);
            updateBtn->setFocusPolicy(Qt::StrongFocus);
            updateBtn->setFocus(Qt::OtherFocusReason);
        }
    } else {
        statusLabel->setText(http.lastError());
    }
    progressTimer->stop();
    progressBar->setValue(0);
    emit versionQueryFinished();
}

void UpdateDialog::updateProgressTimerSlot()
{
    // An animation only: the query reports no progress of its own. It never
    // reaches 100, which would read as "done".
    const int value = progressBar->value();
    if (value > 98)
        return;
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    progressBar->setValue(qMin(99, value + int(generator.generate() % 12)));
}

void UpdateDialog::updateDownloadProgressSlot(float percent)
{
    progressBar->setValue(int(percent));
}

void UpdateDialog::updateBtnSlot()
{
    updating = 1;
    updateBtn->setEnabled(false);
    closeBtn->setEnabled(false);
    statusLabel->setText(tr("Downloading"));

    ServerMessage request = makeServerRequest(ServerCmd::softwarePackage);
    HttpManager http; // on the stack for the reason given in getNewestVersionPostSlot
    http.setMaxDownloadSize(readDownloadLimits(settingsFilePath()).packageBytes);
    connect(&http, &HttpManager::downloadProgressSignal, this, &UpdateDialog::updateDownloadProgressSlot);
    QPointer<UpdateDialog> alive(this);
    download = &http;
    QString folder;
    const bool ok = http.downloadFile(request, folder);
    if (!alive)
        return;
    download = nullptr;
    const QString package = http.downloadedFilePath();
    if (!ok) {
        // A size refusal says what the limit is; anything else stays the
        // plain failure.
        statusLabel->setText(http.exceededSizeLimit() ? http.lastError() : tr("Download failed"));
        return;
    }
    if (updating != 1)
        return; // the user gave up the update as the download ended

    // The updater installs the first ".zip" of the folder by name; a file it
    // would pass over would make the program quit without an update.
    const QFileInfo packageFile(package);
    if (QFileInfo(findPackage(packageFile.absolutePath())).fileName() != packageFile.fileName()) {
        packageCheckedSlot(
            false, tr("the updater does not take a package named %1").arg(packageFile.fileName()));
        return;
    }

    // The updater refuses a package that fails this check (the same code, the
    // same keys, the same installed version); finding out here keeps the
    // program running instead of quitting for nothing. Reading a large
    // package takes seconds, so it runs in the background.
    statusLabel->setText(tr("Checking the package..."));
    progressBar->setValue(0);
    const QStringList keys = updatePublicKeys();
    const QString installed = installedSoftwareVersion();
    checkJob = new BackgroundJob(QStringLiteral("package check"),
        [package, keys, installed](BackgroundJob &job) -> BackgroundJob::Outcome {
            const PackageCheck check = verifyPackage(package, keys, QLatin1String(kUpdateProduct), installed,
                [&job](qint64 done, qint64 total) { return job.reportProgress(done, total); });
            return { check.ok, check.reason };
        });
    connect(checkJob, &BackgroundJob::progressChanged, progressBar, &QProgressBar::setValue);
    connect(checkJob, &BackgroundJob::finished, this, &UpdateDialog::packageCheckedSlot);
    checkJob->start();
}

void UpdateDialog::packageCheckedSlot(bool ok, const QString &reason)
{
    if (updating != 1)
        return; // the user gave up the update while it was checked
    if (!ok) {
        logText(
            QStringLiteral("[error] UpdateDialog::packageCheckedSlot() package refused: %1\n").arg(reason));
        statusLabel->setText(tr("The package was refused: %1").arg(reason));
        return;
    }
    statusLabel->setText(tr("Download completed"));
    prepareTimer->start();
}

void UpdateDialog::updatePrepareSlot()
{
    statusLabel->setText(tr("Decompressing"));
    const QString updater = appFolder() + QStringLiteral("/update/update");
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!QFileInfo(updater).isExecutable() || !QProcess::startDetached(updater, { program }, appFolder())) {
        logText(QStringLiteral("[error] UpdateDialog::updatePrepareSlot() cannot start %1\n").arg(updater));
        statusLabel->setText(tr("The updater could not be started"));
        updating = 0;
        closeBtn->setEnabled(true);
        return;
    }
    QCoreApplication::quit();
}

void UpdateDialog::closeBtnSlot()
{
    close();
}

bool UpdateDialog::confirmInterrupt()
{
    if (updating != 1)
        return true;
    const auto answer = QMessageBox::warning(this, tr("Tips"), tr("Are you interrupt the update and exit"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    updating = 0;
    // Closing ends the download, or the hand-over waiting for its second:
    // the program must not quit for an update the user turned down.
    if (download)
        download->cancel();
    if (checkJob)
        checkJob->cancel();
    prepareTimer->stop();
    return true;
}

void UpdateDialog::closeEvent(QCloseEvent *event)
{
    if (!confirmInterrupt()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdateDialog::reject()
{
    // Escape closes a dialog without a close event; it asks all the same.
    if (confirmInterrupt())
        QDialog::reject();
}
