#include "updatedatadialog.h"

#include "appfolder.h"
#include "backgroundjob.h"
#include "datafilecheck.h"
#include "dboperator.h"
#include "downloadlimits.h"
#include "httpmanager.h"
#include "servermessage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

UpdateDataDialog::UpdateDataDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    progressBar = new QProgressBar;
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setMinimumWidth(320);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(tr("Download progress"));
    cancelBtn = new QPushButton(tr("Cancel"));
    cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    cancelBtn->setAccessibleName(tr("Cancel the data update"));
    // The only button: Enter, like Escape, ends the dialog and what it runs.
    cancelBtn->setDefault(true);
    statusLabel = new QLabel;
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setAccessibleName(tr("Status"));
    noteLabel = new QLabel;
    noteLabel->setObjectName(QStringLiteral("noteLabel"));
    noteLabel->setWordWrap(true);
    noteLabel->setAccessibleName(tr("Details"));
    noteLabel->hide();

    auto *row = new QHBoxLayout;
    row->addWidget(statusLabel);
    row->addStretch();
    row->addWidget(cancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(progressBar);
    layout->addLayout(row);
    layout->addWidget(noteLabel);

    connect(cancelBtn, &QPushButton::clicked, this, &UpdateDataDialog::cancelBtnSlot);
    QTimer::singleShot(100, this, &UpdateDataDialog::getDataFilePostSlot);
}

UpdateDataDialog::~UpdateDataDialog()
{
    if (download)
        download->cancel();
    if (installJob)
        installJob->cancel();
}

void UpdateDataDialog::cancelBtnSlot()
{
    reject();
}

void UpdateDataDialog::reject()
{
    // However the dialog is closed, a download or check under way ends with
    // it: nothing is installed behind a dialog the user dismissed.
    dismissed = true;
    if (download)
        download->cancel();
    if (installJob)
        installJob->cancel();
    QDialog::reject();
}

void UpdateDataDialog::updateDownloadProgressSlot(float percent)
{
    progressBar->setValue(int(percent));
}

void UpdateDataDialog::showNote(const QString &text)
{
    noteLabel->setText(text);
    noteLabel->show();
    // The dialog keeps the size it was first shown with; a note of several
    // lines would be cut off without this.
    adjustSize();
}

void UpdateDataDialog::getDataFilePostSlot()
{
    statusLabel->setText(tr("Downloading..."));

    const qint64 limit = readDownloadLimits(settingsFilePath()).dataFileBytes;
    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    // On the stack, not a child: the dialog may be closed and deleted while
    // the download waits (it is then cancelled), and the wait must be able to
    // return all the same.
    HttpManager http;
    http.setMaxDownloadSize(limit);
    connect(&http, &HttpManager::downloadProgressSignal, this, &UpdateDataDialog::updateDownloadProgressSlot);
    QPointer<UpdateDataDialog> alive(this);
    download = &http;
    QString folder;
    const bool ok = http.downloadFile(request, folder);
    if (!alive)
        return;
    download = nullptr;
    if (!ok) {
        statusLabel->setText(tr("Download failed"));
        if (!http.lastError().isEmpty())
            showNote(tr("The data file was not installed: %1").arg(http.lastError()));
        return;
    }
    // Closed just as the last bytes came in: install nothing.
    if (dismissed) {
        statusLabel->setText(tr("Download failed"));
        return;
    }

    statusLabel->setText(tr("Checking the data file..."));
    // SQLite's check tells nothing of its progress: the bar runs to and fro.
    progressBar->setRange(0, 0);
    const QString path = http.downloadedFilePath();
    const QString target = DbOperator::databasePath();
    installJob = new BackgroundJob(QStringLiteral("data file check"),
        [path, target, limit](BackgroundJob &job) -> BackgroundJob::Outcome {
            const DataFileCheck check = checkDataFile(path, limit);
            if (!check.ok)
                return { false, check.reason };
            if (job.isCancelled())
                return { false, QCoreApplication::translate("UpdateDataDialog", "Cancelled") };
            QString reason;
            if (!installDataFile(path, target, &reason))
                return { false, reason };
            return { true, QString() };
        });
    connect(installJob, &BackgroundJob::finished, this, &UpdateDataDialog::dataFileInstalledSlot);
    installJob->start();
}

void UpdateDataDialog::dataFileInstalledSlot(bool ok, const QString &reason)
{
    progressBar->setRange(0, 100);
    progressBar->setValue(ok ? 100 : 0);
    if (ok) {
        statusLabel->setText(tr("Download completed"));
        showNote(tr("The new data file is installed and is used from the next start of the program."));
    } else {
        statusLabel->setText(tr("Download failed"));
        showNote(tr("The data file was not installed: %1").arg(reason));
    }
}
