/*
 * Sends messages to the update server and fetches files from it, each call returning only when its
 * exchange has ended. Both operations reset the cancel flag, refuse to start unless the stored
 * network status is "1", and take their URL from NetworkParams. A post is awaited in a nested
 * event loop under one time limit. A download is handed as a Job to a DownloadWorker in a second
 * thread, and its outcome is turned into flags and text here. Slots that run inside the post's
 * loop set cancelled, timedOut and replyTooLarge, which are read after the loop.
 */
#include "httpmanager.h"

#include "appfolder.h"
#include "downloadworker.h"
#include "log.h"
#include "messagecodec.h"
#include "networkparams.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// The body is saved under this name first, since the server's own file name is judged only after
// the download is complete.
const QString kTempName = QStringLiteral("tavro");

// The largest reply to a post that is read as a server message.
constexpr qint64 kMaxMessageBytes = 1024 * 1024;

bool networkReady()
{
    return NetworkParams::instance()->value(NetworkKey::status) == QLatin1String("1");
}

// Changes the caller's message, so it has to run before the encoding, and the user stays set in it
// after the call.
void applyAuth(ServerMessage &request)
{
    const QString auth = NetworkParams::instance()->value(NetworkKey::auth);
    if (!auth.isEmpty())
        request.user = auth;
}

} // namespace

// For example, attachment; filename="a.zip"; size=3 is cut after the key and at the next
// semicolon, which leaves "a.zip" in quotes, and then a.zip. The cut ignores quotes: "a;b.zip"
// becomes a half-quoted "a and is refused for its remaining quote mark.
QString downloadFileName(const QByteArray &contentDisposition)
{
    // Read up to the first zero byte, as a C string would be.
    const int zero = contentDisposition.indexOf('\0');
    const QString header = QString::fromUtf8(zero < 0 ? contentDisposition : contentDisposition.left(zero));
    const QString key = QStringLiteral("filename=");
    const int at = header.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString name = header.mid(at + key.size());
    const int end = name.indexOf(QLatin1Char(';'));
    if (end >= 0)
        name.truncate(end);
    name = name.trimmed();
    if (name.size() >= 2
        && ((name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            || (name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\''))))) {
        name = name.mid(1, name.size() - 2).trimmed();
    }
    // Tested after the quotes are gone, so the tests see the name that would be used. A doubtful
    // name is refused, not repaired: even a..b.zip fails, and the colon rules out drive prefixes
    // such as C:a.zip.
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('"'))
        || name.contains(QLatin1Char(':'))) {
        return QString();
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    // A leading dot would hide the file from the folder clearing and from the
    // updater's search, and could take the name of the updater's own install
    // journal in the same folder.
    if (name.startsWith(QLatin1Char('.')))
        return QString();
    return name;
}

float progressPercent(qint64 bytesRead, qint64 totalBytes)
{
    // Qt reports a total of -1 while the length is unknown, which ends here as 0. Otherwise 50 of
    // 200 bytes give 25.
    if (totalBytes <= 0 || bytesRead <= 0)
        return 0.0f;
    const double percent = double(bytesRead) / double(totalBytes) * 100.0;
    return float(std::min(percent, 100.0));
}

QString sizeText(qint64 bytes)
{
    // Limits are set in whole megabytes; show them without a fraction.
    constexpr qint64 mega = 1024 * 1024;
    // 67 108 864 bytes give "64 MB"; one byte more goes to the locale's format with one decimal.
    // Zero also goes there, although it divides evenly.
    if (bytes >= mega && bytes % mega == 0)
        return QStringLiteral("%1 MB").arg(bytes / mega);
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

bool clearFolder(const QString &path)
{
    // QDir takes an empty path for the current directory, which would then be emptied.
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists())
        return false;
    // Neither this listing nor the last one includes hidden entries: a hidden file directly in the
    // folder stays without counting as a leftover, while one in a sub-folder makes rmdir() fail
    // and the result false.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link and never entered, so what it points to keeps
        // its files.
        if (entry.isDir() && !entry.isSymLink()) {
            // The result can be ignored: rmdir() refuses a folder that is not empty, and the final
            // listing then finds it.
            clearFolder(entry.absoluteFilePath());
            dir.rmdir(entry.fileName());
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    // A leftover could be taken for the new download later (the updater
    // installs the first package it finds), so anything left is a failure.
    return dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

HttpManager::HttpManager(QObject *parent)
    : QObject(parent)
{
    limitTimer = new QTimer(this);
    limitTimer->setSingleShot(true);
    connect(limitTimer, &QTimer::timeout, this, &HttpManager::timeoutSlot);
}

HttpManager::~HttpManager() = default;

QString HttpManager::lastError() const
{
    return errorText;
}

QString HttpManager::downloadedFilePath() const
{
    return finalPath;
}

qint64 HttpManager::maxDownloadSize() const
{
    return maxBytes;
}

void HttpManager::setMaxDownloadSize(qint64 bytes)
{
    maxBytes = qMax<qint64>(0, bytes);
}

bool HttpManager::exceededSizeLimit() const
{
    return tooLarge;
}

int HttpManager::postTimeout() const
{
    return postLimitMs;
}

void HttpManager::setPostTimeout(int ms)
{
    postLimitMs = ms;
}

int HttpManager::stallTimeout() const
{
    return stallLimitMs;
}

void HttpManager::setStallTimeout(int ms)
{
    stallLimitMs = ms;
}

QString HttpManager::defaultDownloadFolder()
{
    return downloadFolder();
}

QNetworkAccessManager *HttpManager::network()
{
    // Created on first use and for posts only. A download makes its own manager in the worker,
    // because a manager belongs to the thread it lives in.
    if (!manager)
        manager = new QNetworkAccessManager(this);
    return manager;
}

void HttpManager::cancel()
{
    cancelled = true;
    // The post lives in this thread and is aborted directly, which also ends the loop in
    // waitForReply(). The worker's reply belongs to the other thread, so its cancel() is queued to
    // run there.
    if (reply && reply->isRunning())
        reply->abort();
    if (running)
        QMetaObject::invokeMethod(running, &DownloadWorker::cancel, Qt::QueuedConnection);
}

void HttpManager::timeoutSlot()
{
    // The abort leaves only a general error on the reply; this flag lets waitForReply() name the
    // time-out instead.
    timedOut = true;
    if (reply && reply->isRunning())
        reply->abort();
}

void HttpManager::waitForReply(QNetworkReply *pending, int limitMs)
{
    reply = pending;
    timedOut = false;
    QEventLoop loop;
    connect(pending, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limitTimer->start(limitMs);
    if (cancelled)
        pending->abort();
    // A reply that has already finished sends no second signal, and a quit() before exec() has no
    // effect, so entering the loop then would wait without end.
    if (!pending->isFinished())
        loop.exec();
    limitTimer->stop();

    // The reasons set in this class come before the reply's own text, which after an abort would
    // only report a cancelled operation.
    if (timedOut)
        errorText = tr("The server did not answer in time");
    else if (cancelled)
        errorText = tr("The transfer was cancelled");
    else if (replyTooLarge)
        errorText = tr("The server's answer is too large");
    else
        errorText = pending->errorString();
}

bool HttpManager::postMessage(ServerMessage &request, ServerMessage &reply)
{
    cancelled = false;
    if (!networkReady()) {
        errorText = tr("Please check the network");
        return false;
    }
    applyAuth(request);
    QByteArray body;
    MessageCodec::encode(request, body);

    QNetworkRequest httpRequest(QUrl(NetworkParams::instance()->value(NetworkKey::webUrl)));
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *pending = network()->post(httpRequest, body);
    // A server message is a few lines; anything far larger is not one, and is
    // not gathered in memory. A reply that came whole at once has finished
    // before its size is seen here: it is too large all the same.
    replyTooLarge = false;
    connect(pending, &QNetworkReply::downloadProgress, this, [this, pending](qint64 received, qint64) {
        if (received > kMaxMessageBytes) {
            replyTooLarge = true;
            if (pending->isRunning())
                pending->abort();
        }
    });
    waitForReply(pending, postLimitMs);

    bool ok = false;
    if (pending->error() == QNetworkReply::NoError && !timedOut && !cancelled && !replyTooLarge) {
        ok = MessageCodec::decode(reply, pending->readAll()) == 0;
        if (!ok) {
            // Without a network error the reply's own text would only say
            // "Unknown error".
            errorText = tr("The server's answer could not be understood");
            logText(QStringLiteral("[error] HttpManager::postMessage() the reply is not a server message\n"));
        }
    } else {
        logText(QStringLiteral("[error] HttpManager::postMessage() %1\n").arg(errorText));
    }
    // The parameter hides the member of the same name. The member is cleared before the reply goes
    // away, or a later cancel() would use a dangling pointer.
    this->reply = nullptr;
    pending->deleteLater();
    return ok;
}

bool HttpManager::downloadFile(ServerMessage &request, QString &folder)
{
    cancelled = false;
    tooLarge = false;
    finalPath.clear();
    // Tested before the folder is touched: with the network not ready, the files of an earlier
    // download stay on disk, though finalPath is already empty.
    if (!networkReady()) {
        errorText = tr("Please check the network");
        return false;
    }
    const QUrl url = QUrl::fromUserInput(NetworkParams::instance()->value(NetworkKey::fileUrl));
    if (!url.isValid())
        return false;

    if (folder.isEmpty())
        folder = defaultDownloadFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        errorText = tr("The download folder %1 cannot be created").arg(folder);
        logText(QStringLiteral("[error] HttpManager::downloadFile() cannot create %1\n").arg(folder));
        return false;
    }
    if (!clearFolder(folder)) {
        errorText = tr("The download folder %1 cannot be emptied").arg(folder);
        logText(QStringLiteral("[error] HttpManager::downloadFile() cannot empty %1\n").arg(folder));
        return false;
    }
    const QString tempPath = folder + QLatin1Char('/') + kTempName;

    applyAuth(request);
    DownloadWorker::Job job;
    job.url = QUrl(NetworkParams::instance()->value(NetworkKey::fileUrl));
    MessageCodec::encode(request, job.body);
    job.filePath = tempPath;
    job.maxBytes = maxBytes;
    job.stallMs = stallLimitMs;
    const DownloadOutcome outcome = runDownload(job);

    using End = DownloadOutcome::End;
    switch (outcome.end) {
    case End::done:
        break;
    case End::cancelled:
        errorText = tr("The transfer was cancelled");
        break;
    case End::timedOut:
        errorText = tr("The server did not answer in time");
        break;
    case End::tooLarge:
        tooLarge = true;
        // An announced 70 MB against a limit of 64 MB names both sizes. Without an announced size
        // (-1), or with one that the body outgrew, only the limit is named.
        errorText = outcome.announcedSize > maxBytes
            ? tr("The file on the server (%1) is larger than the allowed %2")
                  .arg(sizeText(outcome.announcedSize), sizeText(maxBytes))
            : tr("The file on the server is larger than the allowed %1").arg(sizeText(maxBytes));
        // Nothing of it will be used, and it may be large.
        QFile::remove(tempPath);
        break;
    case End::writeFailed:
        errorText = tr("The download could not be written to disk: %1").arg(outcome.networkError);
        break;
    case End::failed:
        errorText = outcome.networkError;
        break;
    }
    // Apart from tooLarge, a failed ending may leave a partial file under the temporary name; the
    // next download clears it with the folder.
    if (outcome.end != End::done) {
        logText(QStringLiteral("[error] HttpManager::downloadFile() %1\n").arg(errorText));
        return false;
    }

    // The reply has an error text even after success, so callers must go by the return value, not
    // by an empty lastError().
    errorText = outcome.networkError;
    const QString name = downloadFileName(outcome.contentDisposition);
    if (name.isEmpty()) {
        errorText = tr("The server sent no usable file name");
        logText(QStringLiteral("[error] HttpManager::downloadFile() refused file name [%1]\n")
                    .arg(QString::fromUtf8(outcome.contentDisposition)));
        return false;
    }
    const QString target = folder + QLatin1Char('/') + name;
    bool ok = true;
    // With the same name there is nothing to rename, and removing the target would delete the
    // download itself. Otherwise the target has to go first, because QFile::rename() does not
    // overwrite.
    if (name != kTempName) {
        if (QFileInfo::exists(target))
            QFile::remove(target);
        ok = QFile::rename(tempPath, target);
    }
    if (!ok) {
        errorText = tr("The download could not be renamed to %1").arg(name);
        logText(QStringLiteral("[error] HttpManager::downloadFile() rename to %1 failed\n").arg(target));
        return false;
    }
    finalPath = target;
    return true;
}

DownloadOutcome HttpManager::runDownload(const DownloadWorker::Job &job)
{
    // A queued signal can carry DownloadOutcome between threads only once the type is registered.
    qRegisterMetaType<DownloadOutcome>();
    // Created without a parent, since moveToThread() refuses an object that has one.
    auto *worker = new DownloadWorker(job);
    QThread thread;
    worker->moveToThread(&thread);
    // The worker and all it made go away in their own thread, as it ends.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(&thread, &QThread::started, worker, &DownloadWorker::start);
    connect(worker, &DownloadWorker::progress, this, &HttpManager::fileReplyProgress);

    DownloadOutcome outcome;
    QEventLoop loop;
    // With loop as the context object the lambda runs in this thread, once exec() handles events.
    // So outcome is not written from the worker's thread, and a very early end is not missed.
    connect(worker, &DownloadWorker::finished, &loop, [&](const DownloadOutcome &result) {
        outcome = result;
        loop.quit();
    });
    running = worker;
    thread.start();
    if (cancelled)
        QMetaObject::invokeMethod(worker, &DownloadWorker::cancel, Qt::QueuedConnection);
    loop.exec();
    // Cleared before the thread ends, because the worker is deleted with it and cancel() must not
    // reach it afterwards.
    running = nullptr;
    thread.quit();
    // A QThread must not be destroyed while it runs, and this one is a local variable, so the
    // function waits for its end.
    thread.wait();
    return outcome;
}

void HttpManager::fileReplyProgress(qint64 bytesRead, qint64 totalBytes)
{
    emit downloadProgressSignal(progressPercent(bytesRead, totalBytes));
}
