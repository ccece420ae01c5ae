#include "taskthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>

namespace {

TaskThread *sharedTicker = nullptr;

void destroySharedTicker()
{
    delete sharedTicker;
    sharedTicker = nullptr;
}

} // namespace

TaskThread::TaskThread(int interval, QObject *parent)
    : QThread(parent)
    , interval(interval)
{
}

TaskThread::~TaskThread()
{
    stop();
}

TaskThread *TaskThread::shared()
{
    if (!sharedTicker) {
        sharedTicker = new TaskThread(1000);
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, sharedTicker, &TaskThread::stop);
        // Runs at the start of the application object's destructor, also in
        // programs that never enter exec().
        qAddPostRoutine(destroySharedTicker);
        sharedTicker->start();
    }
    return sharedTicker;
}

void TaskThread::stop()
{
    {
        QMutexLocker lock(&mutex);
        stopping = true;
        wake.wakeAll();
    }
    wait();
    QMutexLocker lock(&mutex);
    stopping = false; // a later start() ticks again
}

void TaskThread::run()
{
    QMutexLocker lock(&mutex);
    while (!stopping) {
        // A deadline rather than a plain sleep, so stop() need not wait out the
        // interval; spurious wake-ups do not shorten the period.
        QDeadlineTimer deadline(interval);
        while (!stopping && !deadline.hasExpired())
            wake.wait(&mutex, deadline);
        if (stopping)
            break;
        lock.unlock();
        emit task();
        lock.relock();
    }
}
