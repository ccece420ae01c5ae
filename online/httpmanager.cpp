#include "httpmanager.h"

#include "appfolder.h"
#include "log.h"
#include "messagecodec.h"
#include "networkparams.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const QString kTempName = QStringLiteral("tavro");

bool networkReady()
{
    return NetworkParams::instance()->value(NetworkKey::status) == QLatin1String("1");
}

void applyAuth(ServerMessage &request)
{
    const QString auth = NetworkParams::instance()->value(NetworkKey::auth);
    if (!auth.isEmpty())
        request.user = auth;
}

} // namespace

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
    if (totalBytes <= 0 || bytesRead <= 0)
        return 0.0f;
    const double percent = double(bytesRead) / double(totalBytes) * 100.0;
    return float(std::min(percent, 100.0));
}

bool clearFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists())
        return false;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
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

HttpManager::~HttpManager()
{
    delete file;
}

QString HttpManager::lastError() const
{
    return errorText;
}

QString HttpManager::downloadedFilePath() const
{
    return finalPath;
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
    if (!manager)
        manager = new QNetworkAccessManager(this);
    return manager;
}

void HttpManager::cancel()
{
    cancelled = true;
    if (reply && reply->isRunning())
        reply->abort();
}

void HttpManager::timeoutSlot()
{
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
    if (!pending->isFinished())
        loop.exec();
    limitTimer->stop();

    if (timedOut)
        errorText = tr("The server did not answer in time");
    else if (cancelled)
        errorText = tr("The transfer was cancelled");
    else if (writeFailed)
        errorText = tr("The download could not be written to disk");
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
    waitForReply(pending, postLimitMs);

    bool ok = false;
    if (pending->error() == QNetworkReply::NoError && !timedOut && !cancelled) {
        ok = MessageCodec::decode(reply, pending->readAll()) == 0;
        if (!ok)
            logText(QStringLiteral("[error] HttpManager::postMessage() the reply is not a server message\n"));
    } else {
        logText(QStringLiteral("[error] HttpManager::postMessage() %1\n").arg(errorText));
    }
    this->reply = nullptr;
    pending->deleteLater();
    return ok;
}

bool HttpManager::downloadFile(ServerMessage &request, QString &folder)
{
    cancelled = false;
    writeFailed = false;
    finalPath.clear();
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
    if (QFile::exists(tempPath))
        QFile::remove(tempPath);
    delete file;
    file = new QFile(tempPath);
    if (!file->open(QIODevice::WriteOnly)) {
        logText(QStringLiteral("[error] HttpManager::downloadFile() cannot open %1\n").arg(tempPath));
        delete file;
        file = nullptr;
        return false;
    }

    applyAuth(request);
    QByteArray body;
    MessageCodec::encode(request, body);
    QNetworkRequest httpRequest(QUrl(NetworkParams::instance()->value(NetworkKey::fileUrl)));
    httpRequest.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *pending = network()->post(httpRequest, body);
    reply = pending;
    connect(pending, &QNetworkReply::readyRead, this, &HttpManager::readyReadFileSlot);
    connect(pending, &QNetworkReply::downloadProgress, this, &HttpManager::fileReplyProgress);
    waitForReply(pending, stallLimitMs);

    bool ok = false;
    if (pending->error() != QNetworkReply::NoError || timedOut || cancelled || writeFailed) {
        file->close();
        logText(QStringLiteral("[error] HttpManager::downloadFile() %1\n").arg(errorText));
    } else {
        readyReadFileSlot();
        const QString name = downloadFileName(pending->rawHeader("Content-Disposition"));
        if (!file->flush() || writeFailed) {
            errorText = tr("The download could not be written to disk");
            file->close();
        } else if (name.isEmpty()) {
            file->close();
            errorText = tr("The server sent no usable file name");
            logText(QStringLiteral("[error] HttpManager::downloadFile() refused file name [%1]\n")
                        .arg(QString::fromUtf8(pending->rawHeader("Content-Disposition"))));
        } else {
            file->close();
            const QString target = folder + QLatin1Char('/') + name;
            if (name == kTempName) {
                ok = true;
            } else {
                if (QFileInfo::exists(target))
                    QFile::remove(target);
                ok = QFile::rename(tempPath, target);
            }
            if (ok) {
                finalPath = target;
            } else {
                errorText = tr("The download could not be renamed to %1").arg(name);
                logText(
                    QStringLiteral("[error] HttpManager::downloadFile() rename to %1 failed\n").arg(target));
            }
        }
    }
    reply = nullptr;
    pending->deleteLater();
    return ok;
}

void HttpManager::readyReadFileSlot()
{
    if (!file || !reply)
        return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    if (limitTimer->isActive())
        limitTimer->start(stallLimitMs);
    if (file->write(chunk) != chunk.size() && !writeFailed) {
        writeFailed = true;
        reply->abort();
    }
}

void HttpManager::fileReplyProgress(qint64 bytesRead, qint64 totalBytes)
{
    emit downloadProgressSignal(progressPercent(bytesRead, totalBytes));
}
