#pragma once

#include "answertimeout.h"
#include "linkreport.h"
#include "registeractions.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVector>

class QTimer;
class SerialManager;

// How one board of a job went.
struct BoardResult
{
    QString port;
    PortTrial::Result identification = PortTrial::Result::NoAnswer;
    int boardId = -1; // the identification value answered, -1 for none
    QString openError; // why the port could not be opened, as the system said it
    int identifyMs = 0; // how long the identification waited for the answer
    QString identifyOption; // the option that sets that wait, e.g. "--identify-ms"
    bool acted = false; // the register action ran (the board was identified)
    RegisterOutcome outcome;
    bool timedOut = false; // the job's time ran out before this board ended
    qint64 elapsedMs = 0; // from the job's start to this board's end

    bool identified() const { return identification == PortTrial::Result::Found; }
    // Identified, and the register action (when the job has one) succeeded.
    bool ok() const;
    // Why not ok, in a few words; empty when ok.
    QString failure() const;
};

// The same work on several boards at once, one SerialManager per port: each
// port is opened and its board identified (read item 1, answer 5, as the
// program's board search does), then an identified board's registers are
// written (and read back) or read. All boards run side by side in this
// thread's event loop; finished comes once every board has ended, or when the
// job's bound on time (from the number of frames, attempts and time-outs) has
// passed, whichever is first; a board cut short by the bound has failed.
class BoardJob : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Identify, Write, Read };

    struct Options
    {
        RegisterAction::Options action; // attempts, time-out, addressing, read-back
        // One attempt, as long as any answer unless the caller says otherwise.
        int identifyTimeoutMs = AnswerTimeout::kDefaultMs;
        // Named when a board does not answer in that time, so the message
        // says what to change.
        QString identifyOption;
    };

    // Identification only (which board is on each port).
    static BoardJob *identify(const QStringList &ports, const Options &options, QObject *parent = nullptr);
    // Writes the map to every identified board, each by its own link.
    static BoardJob *write(const QStringList &ports, const QMap<int, int> &registers, const Options &options,
        QObject *parent = nullptr);
    // Reads the registers of one board.
    static BoardJob *read(
        const QString &port, const QList<int> &addresses, const Options &options, QObject *parent = nullptr);

    ~BoardJob() override;

    void start();
    // Starts and waits in a local event loop until finished.
    QVector<BoardResult> run();
    QVector<BoardResult> results() const { return boards; }
    // The bound on the whole job, in milliseconds.
    qint64 boundMs() const;

signals:
    void finished();

private:
    BoardJob(Kind kind, const QStringList &ports, const Options &options, QObject *parent);

    void identified(int board, const ExchangeOutcome &outcome);
    void acted(int board, const RegisterOutcome &outcome);
    void end(int board);
    void timeUp();

    Kind kind;
    Options options;
    QMap<int, int> registers;
    QList<int> addresses;
    QVector<BoardResult> boards;
    QVector<SerialManager *> links;
    QVector<RegisterAction *> actions;
    QVector<int> identifyIds;
    QVector<bool> ended;
    int remaining = 0;
    bool running = false;
    QTimer *bound = nullptr;
    QElapsedTimer clock;
};
