#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// How a download ended.
struct DownloadOutcome
{
    enum class End { done, failed, cancelled, timedOut, tooLarge, writeFailed };
    End end = End::failed;
    QString networkError; // the reply's error text
    qint64 announcedSize = -1; // Content-Length, when the server sent one
    QByteArray contentDisposition;
};

// One download, carried out in a thread of its own (HttpManager runs it): the
// body goes to the file as it arrives, and neither the bytes nor the network's
// flood of small deliveries ever reach the GUI thread. Only progress and the
// outcome do, through queued signals.
//
// Everything it creates is its child and lives in its thread; it is deleted
// there, when the thread ends.
class DownloadWorker : public QObject
{
    Q_OBJECT

public:
    struct Job
    {
        QUrl url;
        QByteArray body;
        QString filePath; // opened for writing, truncated
        qint64 maxBytes = 0; // 0: no limit
        int stallMs = 20000;
    };

    explicit DownloadWorker(const Job &job);
    ~DownloadWorker() override;

public slots:
    void start();
    void cancel();

signals:
    void progress(qint64 bytesRead, qint64 totalBytes);
    void finished(const DownloadOutcome &outcome);

private slots:
    void readyReadFileSlot();
    void headersSlot();
    void replyFinishedSlot();
    void stalledSlot();

private:
    void stop(DownloadOutcome::End why);
    void finish();

    Job job;
    DownloadOutcome outcome;
    bool stopped = false;
    qint64 received = 0;
    QNetworkAccessManager *manager = nullptr;
    QNetworkReply *reply = nullptr;
    QFile *file = nullptr;
    QTimer *stallTimer = nullptr;
    std::vector<char> piece;
};

Q_DECLARE_METATYPE(DownloadOutcome)
