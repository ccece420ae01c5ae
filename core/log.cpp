#include "log.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

QMutex sinkMutex;
LogSink currentSink;

void deliver(const QString &text)
{
    LogSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = currentSink;
    }
    if (sink) {
        sink(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace

void setLogSink(LogSink sink)
{
    QMutexLocker lock(&sinkMutex);
    currentSink = std::move(sink);
}

void logText(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The console is a widget of the GUI thread: never create or touch it
        // from here. The queued call copies the text.
        QMetaObject::invokeMethod(app, [text] { deliver(text); }, Qt::QueuedConnection);
        return;
    }
    deliver(text);
}

void logFormat(const char *format, ...)
{
    // A buffer of its own per call, so concurrent callers share nothing.
    std::vector<char> buffer(5120, '\0');
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    logText(QString::fromUtf8(buffer.data()));
}
