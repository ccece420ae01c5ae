#pragma once

#include <QDialog>

class HttpManager;
class QLabel;
class QProgressBar;
class QPushButton;

// Fetches the current chip database from the update server, 100 ms after
// construction. A file that passes the data file check replaces
// data/tavro.db (the previous one is kept as data/tavro.db.bak); the program
// reads it from its next start on. "Cancel", Escape and the title bar's close
// end a download under way and close the dialog.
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

private:
    QProgressBar *progressBar = nullptr;
    QPushButton *cancelBtn = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *noteLabel = nullptr;

    HttpManager *download = nullptr; // lives on the stack of getDataFilePostSlot
};
