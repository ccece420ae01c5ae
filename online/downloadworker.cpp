/*
 * Posts a request, streams the answer into a file and reports the end through finished(). start()
 * opens the file, sends the post and arms the stall timer; after that the reply's signals and the
 * timer drive everything. Whatever ends the transfer early goes through stop(), whose abort makes
 * the reply finish, so replyFinishedSlot() is the common way out once a request was sent.
 */
#include "downloadworker.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

DownloadWorker::DownloadWorker(const Job &job)
    : job(job)
    , piece(256 * 1024)
{
}

DownloadWorker::~DownloadWorker() = default;

void DownloadWorker::start()
{
    file = new QFile(job.filePath, this);
    // Opened before anything is sent: a file that cannot be written ends the job without a
    // request, and finish() then runs with no reply or timer.
    if (!file->open(QIODevice::WriteOnly)) {
        outcome.networkError = file->errorString();
        outcome.end = DownloadOutcome::End::writeFailed;
        finish();
        return;
    }
    manager = new QNetworkAccessManager(this);
    stallTimer = new QTimer(this);
    stallTimer->setSingleShot(true);
    connect(stallTimer, &QTimer::timeout, this, &DownloadWorker::stalledSlot);

    QNetworkRequest request(job.url);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    reply = manager->post(request, job.body);
    connect(reply, &QNetworkReply::metaDataChanged, this, &DownloadWorker::headersSlot);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadWorker::readyReadFileSlot);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadWorker::progress);
    connect(reply, &QNetworkReply::finished, this, &DownloadWorker::replyFinishedSlot);
    stallTimer->start(job.stallMs);
}

void DownloadWorker::cancel()
{
    stop(DownloadOutcome::End::cancelled);
}

void DownloadWorker::stalledSlot()
{
    stop(DownloadOutcome::End::timedOut);
}

void DownloadWorker::stop(DownloadOutcome::End why)
{
    // The first reason wins. replyFinishedSlot() sees the flag and does not turn the abort's own
    // error into End::failed.
    if (stopped)
        return;
    stopped = true;
    outcome.end = why;
    if (reply && reply->isRunning())
        reply->abort(); // finishes the reply, and so the download
}

void DownloadWorker::headersSlot()
{
    bool known = false;
    const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known)
        return;
    outcome.announcedSize = size;
    if (job.maxBytes > 0 && size > job.maxBytes)
        stop(DownloadOutcome::End::tooLarge);
}

void DownloadWorker::readyReadFileSlot()
{
    if (stopped || !reply)
        return;
    // A fixed piece at a time: what the reply holds is written out, never
    // gathered into one more copy.
    for (;;) {
        const qint64 n = reply->read(piece.data(), qint64(piece.size()));
        if (n <= 0)
            break;
        // Each piece restarts the limit, so a slow but steady download may take as long as it
        // needs.
        stallTimer->start(job.stallMs);
        // Counted before writing, so the file never grows past a limit set in maxBytes; a body of
        // exactly that size is accepted.
        received += n;
        if (job.maxBytes > 0 && received > job.maxBytes) {
            stop(DownloadOutcome::End::tooLarge);
            return;
        }
        if (file->write(piece.data(), n) != n) {
            // Stored before stop(), because the abort can run replyFinishedSlot() before stop()
            // returns, and that takes the reply's text only where none is set.
            outcome.networkError = file->errorString();
            stop(DownloadOutcome::End::writeFailed);
            return;
        }
    }
}

void DownloadWorker::replyFinishedSlot()
{
    stallTimer->stop();
    // What came with the end of the reply; it may still pass the limit.
    if (!stopped && reply->error() == QNetworkReply::NoError)
        readyReadFileSlot();
    if (!stopped) {
        outcome.end = reply->error() == QNetworkReply::NoError ? DownloadOutcome::End::done
                                                               : DownloadOutcome::End::failed;
        // Bytes still buffered may fail to reach the file only now, so End::done stands only after
        // a flush.
        if (outcome.end == DownloadOutcome::End::done && !file->flush()) {
            outcome.networkError = file->errorString();
            outcome.end = DownloadOutcome::End::writeFailed;
        }
    }
    if (outcome.networkError.isEmpty())
        outcome.networkError = reply->errorString();
    outcome.contentDisposition = reply->rawHeader("Content-Disposition");
    finish();
}

void DownloadWorker::finish()
{
    // Closed before the signal, so the receiver can rename or remove the file.
    if (file)
        file->close();
    emit finished(outcome);
}
