/*
 * Runs a work function on a thread of its own and brings its result back to the thread the job
 * lives in. start() launches it, the work polls the atomic cancel flag, and workEnded announces
 * the outcome and then deletes the job.
 */
#include "backgroundjob.h"

#include "log.h"

#include <QCoreApplication>
#include <QThread>

BackgroundJob::BackgroundJob(const QString &name, Work work)
    : jobName(name)
    , work(std::move(work))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &BackgroundJob::stopAndWait);
}

BackgroundJob::~BackgroundJob()
{
    // Deleted only after the work has ended (workEnded), or at the end of the
    // program after stopAndWait.
    if (thread)
        thread->wait();
}

void BackgroundJob::start()
{
    if (thread)
        return;
    // The worker fills outcome; workEnded reads it only after the thread's finished signal, so it
    // needs no lock.
    thread = QThread::create([this] { outcome = work(*this); });
    thread->setParent(this);
    connect(thread, &QThread::finished, this, &BackgroundJob::workEnded);
    thread->start();
}

void BackgroundJob::cancel()
{
    cancelled = true;
}

bool BackgroundJob::isCancelled() const
{
    return cancelled;
}

bool BackgroundJob::reportProgress(qint64 done, qint64 total)
{
    const int percent = total > 0 ? int(qBound<qint64>(0, done * 100 / total, 100)) : 0;
    // lastPercent starts at -1, so a first report of 0 is also emitted; later calls with the same
    // percent stay silent.
    if (lastPercent.exchange(percent) != percent)
        emit progressChanged(percent);
    return !cancelled;
}

void BackgroundJob::workEnded()
{
    if (cancelled)
        logText(QStringLiteral("BackgroundJob: %1 cancelled\n").arg(jobName));
    emit finished(outcome.ok, outcome.reason);
    deleteLater();
}

void BackgroundJob::stopAndWait()
{
    cancel();
    if (thread)
        thread->wait();
}
