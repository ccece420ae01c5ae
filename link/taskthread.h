#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// A thread that emits task() every `interval` milliseconds, the first time one
// interval after start(), until it is stopped. Receivers in the GUI thread run
// queued, once per emission.
//
// Destroying a running ticker stops it first, so it never outlives its owner.
class TaskThread : public QThread
{
    Q_OBJECT
public:
    explicit TaskThread(int interval, QObject *parent = nullptr);
    ~TaskThread() override;

    // The process's one-second ticker: created and started on the first call
    // (in the GUI thread); stopped when the application quits and destroyed
    // with the application object.
    static TaskThread *shared();

    // Leaves the loop at once (no further task()) and waits for the thread.
    void stop();

signals:
    void task();

protected:
    void run() override;

private:
    int interval;
    QMutex mutex;
    QWaitCondition wake;
    bool stopping = false;
};
