#pragma once

#include "linkreport.h"
#include "registerprotocol.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVector>

class SerialManager;

struct RegisterMismatch
{
    int address = 0;
    int written = 0;
    int read = 0;
    bool operator==(const RegisterMismatch &o) const
    {
        return address == o.address && written == o.written && read == o.read;
    }
};

// What a register action did. Addresses are the registers' own (full)
// addresses, also when the items named them by their low byte.
struct RegisterOutcome
{
    bool write = false; // a write action (else a read action)
    bool success = false;
    int requested = 0; // registers asked for
    int done = 0; // registers the board carried out: written, or read
    QMap<int, int> values; // what was read (a read action, or the read-back)
    bool verified = false; // a write action read every written register back, all equal
    QList<int> rejected; // answered with a status other than 0
    QVector<RegisterMismatch> mismatches; // read back differently than written
    QList<int> missing; // the board's answer left them out
    QList<int> unexpectedCodes; // answer items no request asked for
    QList<int> invalid; // addresses no item code can name: not sent
    int frames = 0; // exchanges answered
    int attempts = 0; // attempts allowed per exchange
    int unanswered = 0; // exchanges without a well-formed answer after every attempt
    int timeouts = 0; // attempts that found no complete frame in time
    int brokenAnswers = 0; // frames that did not decode
    int staleAnswers = 0; // late answers to other requests, passed over
    bool notConnected = false; // no port open, or the link was busy: nothing sent
    bool portLost = false; // the port closed during the action
    qint64 elapsedMs = 0;

    // One line for the log, e.g. "wrote 58 of 60 registers; rejected: 0x07; ...".
    QString summary() const;
};

// A device action on registers: splits its registers into as many frames as
// both the request and the answer allow, runs the exchanges one after another
// on one link, judges every answer item, and ends in one finished signal with
// the outcome. Failures are logged; the caller shows the outcome.
class RegisterAction : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int attempts = 3;
        int timeoutMs = 1000; // per attempt
        RegisterAddressing addressing = RegisterAddressing::Full;
        bool verify = true; // write actions: read the written registers back
        int registersPerFrame = kRegistersPerFrame;
    };

    ~RegisterAction() override;

    // Begins the action; finished follows from the event loop, also when the
    // link refuses at once.
    void start();
    // Starts and waits in a local event loop (the GUI keeps running) until
    // finished; an action cut short by the program quitting ends unsuccessful.
    RegisterOutcome run();
    bool isRunning() const { return running; }
    RegisterOutcome outcome() const { return result; }

signals:
    // Registers handled so far (written, read, read back) of the total.
    void progress(int done, int total);
    void finished(const RegisterOutcome &outcome);

protected:
    RegisterAction(SerialManager *link, const Options &options, QObject *parent);

    bool writing = false;
    QMap<int, int> toWrite;
    QList<int> toRead;

private:
    enum class Phase { Write, Read, ReadBack };
    struct Step
    {
        Phase phase;
        RegisterBatch batch;
    };

    void begin();
    void next();
    void exchangeFinishedSlot(const ExchangeOutcome &outcome);
    void judge(const Step &step, const VlcpFrame &answer);
    void planReadBack();
    void finish();

    QPointer<SerialManager> link;
    Options options;
    RegisterOutcome result;
    QVector<Step> steps;
    int stepIndex = 0;
    int exchangeId = 0;
    int handled = 0;
    int total = 0;
    bool running = false;
    bool linkFailed = false;
    QMap<int, int> acknowledged; // written with status 0: address -> value
    QMap<int, int> expected; // read-back: address -> value written
    QElapsedTimer clock;
};

// Writes a register map: one data byte (the value's low byte) per register,
// then, unless options.verify is off, reads the written registers back in as
// few frames as fit and compares.
class RegisterWriteAction : public RegisterAction
{
    Q_OBJECT
public:
    RegisterWriteAction(SerialManager *link, const QMap<int, int> &registers, const Options &options,
        QObject *parent = nullptr);
};

// Reads a list of registers; the outcome's values hold what the board answered.
class RegisterReadAction : public RegisterAction
{
    Q_OBJECT
public:
    RegisterReadAction(
        SerialManager *link, const QList<int> &addresses, const Options &options, QObject *parent = nullptr);
};

Q_DECLARE_METATYPE(RegisterMismatch)
Q_DECLARE_METATYPE(RegisterOutcome)
