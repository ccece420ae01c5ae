#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;

// One piece of slow work (checking a downloaded file, installing it) run on a
// thread of its own, so the window keeps painting while it runs.
//
// The job reports progress and its outcome through signals that reach their
// receivers queued, in the receivers' threads. A receiver may be deleted at
// any time: its connections end with it, it should cancel() the job, and the
// job then finishes on its own and deletes itself. Create it with new; it has
// no parent.
class BackgroundJob : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        bool ok = false;
        QString reason; // user-readable, when ok is false
    };
    // Runs on the job's thread: it must touch no widget, and should look at
    // isCancelled() (or the result of reportProgress) now and then.
    using Work = std::function<Outcome(BackgroundJob &job)>;

    // name says in the log what was cancelled.
    BackgroundJob(const QString &name, Work work);
    ~BackgroundJob() override;

    void start();

    // Asks the work to stop early. The work decides what that means for its
    // outcome (a check that stops fails). Any thread.
    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // For the work: done of total units are through. Emits progressChanged
    // when the whole percent changes. Returns false once the job is
    // cancelled, so a progress callback can pass that on.
    bool reportProgress(qint64 done, qint64 total);

signals:
    void progressChanged(int percent);
    // Once, when the work has returned, in the job's (the starting) thread.
    void finished(bool ok, const QString &reason);

private:
    void workEnded();
    // At the end of the program a job still running is stopped and waited
    // for, so that it never outlives what it uses.
    void stopAndWait();

    QString jobName;
    Work work;
    Outcome outcome;
    QThread *thread = nullptr;
    std::atomic_bool cancelled { false };
    std::atomic_int lastPercent { -1 };
};
