#pragma once

#include <QDialog>
#include <QPointer>

class BackgroundJob;
class HttpManager;
class QLabel;
class QProgressBar;
class QPushButton;

// Fetches the current chip database from the update server, 100 ms after
// construction. A file within the size limit of the site settings that passes
// the data file check replaces data/tavro.db (the previous one is kept as
// data/tavro.db.bak); the program reads it from its next start on. The check
// and the install run in the background, so the window keeps painting.
// "Cancel" (also the default button, for Enter), Escape and the title bar's
// close end a download or check under way and close the dialog; the dialog
// may be deleted at any time.
class UpdateDataDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateDataDialog(QWidget *parent = nullptr);
    ~UpdateDataDialog() override;

public slots:
    void cancelBtnSlot();
    void getDataFilePostSlot();
    void updateDownloadProgressSlot(float percent);
    void reject() override;

private slots:
    void dataFileInstalledSlot(bool ok, const QString &reason);

private:
    void showNote(const QString &text);

    QProgressBar *progressBar = nullptr;
    QPushButton *cancelBtn = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *noteLabel = nullptr;

    HttpManager *download = nullptr; // lives on the stack of getDataFilePostSlot
    QPointer<BackgroundJob> installJob;
    bool dismissed = false;
};
