#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class BackgroundJob;
class HttpManager;
class QFontMetrics;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTimer;

// Offers a newer version of the program: asks the update server for its
// newest version and release notes 100 ms after construction, and on "Update"
// downloads the package (refusing one over the size limit of the site
// settings), checks it in the background as the updater will, and hands over
// to the updater, which replaces the program and starts it again. "Update"
// is the default button; Escape closes the dialog as the title bar's close
// does, asking first while an update is under way. The dialog may be deleted
// at any time, also while a transfer waits or a check runs.
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateDialog(QWidget *parent = nullptr);
    ~UpdateDialog() override;

    // Whether the server names a version newer than the program's own (the
    // installed version, installedVersion()), comparing the version numbers part
    // by part. Touches no widget.
    [[nodiscard]] bool checkNewVersion();

    // 726 x 448, or as much larger as the font needs for as many characters
    // and lines of release notes.
    static QSize preferredSizeFor(const QFontMetrics &metrics);
    QSize sizeHint() const override;

    // The time from a good download to the hand-over to the updater, 1000 ms;
    // a site or a test may shorten it.
    void setHandOverDelay(int ms);

signals:
    // The newest-version query that the dialog starts by itself has ended,
    // whatever its answer.
    void versionQueryFinished();

public slots:
    void closeBtnSlot();
    void updateBtnSlot();
    void getNewestVersionPostSlot();
    void updateDownloadProgressSlot(float percent);
    void updateProgressTimerSlot();
    void updatePrepareSlot();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void packageCheckedSlot(bool ok, const QString &reason);

private:
    // Asks before an update under way is given up; true when the dialog may
    // close (nothing under way, or the user answered "Yes").
    bool confirmInterrupt();

    QProgressBar *progressBar = nullptr;
    QPushButton *closeBtn = nullptr;
    QPushButton *updateBtn = nullptr;
    QLabel *newestVersionLabel = nullptr;
    QTextBrowser *notesBrowser = nullptr;
    QLabel *statusLabel = nullptr;
    int updating = 0;

    QTimer *progressTimer = nullptr;
    QTimer *prepareTimer = nullptr;
    // The transfers under way, for cancelling; both live on the stack of the
    // slot that waits for them.
    HttpManager *query = nullptr;
    HttpManager *download = nullptr;
    QPointer<BackgroundJob> checkJob;
};

// The installed version of the program (installedVersion of the application
// folder): shown, compared with the server's, and checked against packages.
QString installedSoftwareVersion();

// Whether newest names a later version than installed.
bool isNewerVersion(const QString &installed, const QString &newest);
