#pragma once

#include "downloadworker.h"
#include "servermessage.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The program's HTTP client for the update server. Both operations are
// synchronous for the caller but wait in a local event loop, so the GUI keeps
// painting; callers disable whatever would start a second operation. A
// download runs in a thread of its own (DownloadWorker), which writes the body
// to disk as it arrives: the GUI thread sees only its progress.
//
// Every wait is bounded: a post fails when the whole exchange takes longer
// than postTimeout(), a download when no data arrives for stallTimeout().
// Where to send comes from NetworkParams, which the server probe fills.
class HttpManager : public QObject
{
    Q_OBJECT

public:
    explicit HttpManager(QObject *parent = nullptr);
    ~HttpManager() override;

    // Sends the request as JSON to "web_url" and decodes the answer into
    // reply. The request's user becomes "network_auth" when that is set.
    [[nodiscard]] bool postMessage(ServerMessage &request, ServerMessage &reply);

    // Sends the request to "file_url" and stores the answer in folder (an
    // empty folder becomes defaultDownloadFolder(), in the caller's variable
    // too). The folder is emptied first; the body is written to the file
    // "tavro" as it arrives and then renamed to the plain file name the
    // server gives in "Content-Disposition". A missing or unsafe name, a
    // failed rename, a failed write or a body over maxDownloadSize() is a
    // failure.
    [[nodiscard]] bool downloadFile(ServerMessage &request, QString &folder);

    QString lastError() const;

    // The path of the file the last successful download produced.
    QString downloadedFilePath() const;

    // The largest body downloadFile accepts, in bytes; 0 (the default) for no
    // limit. A download whose announced size (Content-Length) or whose
    // received bytes pass it ends at once, without the rest being fetched,
    // and its partial file is deleted.
    qint64 maxDownloadSize() const;
    void setMaxDownloadSize(qint64 bytes);
    // Whether the last download ended because it passed maxDownloadSize().
    bool exceededSizeLimit() const;

    int postTimeout() const;
    void setPostTimeout(int ms);
    int stallTimeout() const;
    void setStallTimeout(int ms);

    // application folder + "/tempFile"
    static QString defaultDownloadFolder();

public slots:
    // Ends the operation under way; it returns false with a "cancelled" text.
    void cancel();

signals:
    void downloadProgressSignal(float percent);

private slots:
    void fileReplyProgress(qint64 bytesRead, qint64 totalBytes);
    void timeoutSlot();

private:
    // Runs a local event loop until the reply finishes, is cancelled or times
    // out; fills lastError from the reply or the reason it was ended.
    void waitForReply(QNetworkReply *pending, int limitMs);
    // Runs the download in its thread and waits for it in a local event loop.
    DownloadOutcome runDownload(const DownloadWorker::Job &job);
    QNetworkAccessManager *network();

    QString errorText;
    QString finalPath;
    QNetworkReply *reply = nullptr; // the post under way
    DownloadWorker *running = nullptr; // the download under way, in its thread
    QNetworkAccessManager *manager = nullptr;
    QTimer *limitTimer = nullptr;
    qint64 maxBytes = 0;
    int postLimitMs = 15000;
    int stallLimitMs = 20000;
    bool cancelled = false;
    bool timedOut = false;
    bool replyTooLarge = false;
    bool tooLarge = false;
};

// A byte count as the messages show it ("64 MB").
QString sizeText(qint64 bytes);

// The file name a "Content-Disposition" header names, reduced to a plain
// name: the text after "filename=" up to a ";", without surrounding blanks and
// quotes. Empty (refused) when there is no such text, or when it holds a
// folder part, a path separator, "..", or a control character, or begins with
// a dot.
QString downloadFileName(const QByteArray &contentDisposition);

// The received share in percent, always within 0..100; 0 while the total is
// not known.
float progressPercent(qint64 bytesRead, qint64 totalBytes);

// Deletes every file and sub-folder inside the folder; the folder stays.
// False for an empty path or a folder that does not exist.
bool clearFolder(const QString &path);
