#include "updatedatadialog.h"

#include "datafilecheck.h"
#include "dboperator.h"
#include "httpmanager.h"
#include "servermessage.h"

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
    cancelBtn = new QPushButton(tr("Cancel"));
    cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    statusLabel = new QLabel;
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    noteLabel = new QLabel;
    noteLabel->setObjectName(QStringLiteral("noteLabel"));
    noteLabel->setWordWrap(true);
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
}

void UpdateDataDialog::cancelBtnSlot()
{
    reject();
}

void UpdateDataDialog::reject()
{
    // However the dialog is closed, a download under way ends with it:
    // nothing is installed behind a dialog the user dismissed.
    if (download)
        download->cancel();
    QDialog::reject();
}

void UpdateDataDialog::updateDownloadProgressSlot(float percent)
{
    progressBar->setValue(int(percent));
}

void UpdateDataDialog::getDataFilePostSlot()
{
    statusLabel->setText(tr("Downloading..."));

    ServerMessage request = makeServerRequest(ServerCmd::dataFile);
    // On the stack, not a child: the dialog may be closed and deleted while
    // the download waits (it is then cancelled), and the wait must be able to
    // return all the same.
    HttpManager http;
    connect(&http, &HttpManager::downloadProgressSignal, this, &UpdateDataDialog::updateDownloadProgressSlot);
    QPointer<UpdateDataDialog> alive(this);
    download = &http;
    QString folder;
    const bool ok = http.downloadFile(request, folder);
    if (!alive)
        return;
    download = nullptr;
    const QString path = http.downloadedFilePath();
    if (!ok) {
        statusLabel->setText(tr("Download failed"));
        return;
    }

    const DataFileCheck check = checkDataFile(path);
    QString reason;
    if (!check.ok) {
        statusLabel->setText(tr("Download failed"));
        noteLabel->setText(tr("The data file was not installed: %1").arg(check.reason));
    } else if (!installDataFile(path, DbOperator::databasePath(), &reason)) {
        statusLabel->setText(tr("Download failed"));
        noteLabel->setText(tr("The data file was not installed: %1").arg(reason));
    } else {
        statusLabel->setText(tr("Download completed"));
        noteLabel->setText(
            tr("The new data file is installed and is used from the next start of the program."));
    }
    noteLabel->show();
}
