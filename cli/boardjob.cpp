/*
 * Runs one job on several serial ports at once and collects a BoardResult for each. start() opens
 * every port and sends the identification; its answer leads to identified(), which either ends the
 * board or starts a register action, whose outcome arrives in acted(). Every path, the time limit
 * included, closes a board through end(), and the last one to end emits finished. The vectors
 * boards, links, actions, identifyIds and ended share one index per board, and all of it runs in
 * the event loop of the calling thread.
 */
#include "boardjob.h"

#include "registerprotocol.h"
#include "serialmanager.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// Slack per exchange beyond its time-out (the worker's polling, the line),
// and for the job as a whole (opening ports, starting threads).
constexpr qint64 kExchangeSlackMs = 250;
constexpr qint64 kJobSlackMs = 1000;

QString hexList(const QList<int> &numbers)
{
    QStringList texts;
    for (int n : numbers)
        texts << QStringLiteral("0x%1").arg(
            QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return texts.join(QStringLiteral(", "));
}

int framesFor(int registers)
{
    // Rounds up, since a partly filled last frame costs a whole exchange.
    return registers == 0 ? 0 : (registers + kRegistersPerFrame - 1) / kRegistersPerFrame;
}

} // namespace

bool BoardResult::ok() const
{
    return failure().isEmpty();
}

QString BoardResult::failure() const
{
    // Tested first because a board cut off before its answer still carries the initial NoAnswer,
    // which would be reported as the cause.
    if (timedOut)
        return QStringLiteral("did not finish in time");
    switch (identification) {
    case PortTrial::Result::Found:
        break;
    case PortTrial::Result::CannotOpen:
        return openError.isEmpty() ? QStringLiteral("cannot open the port")
                                   : QStringLiteral("cannot open the port: %1").arg(openError);
    case PortTrial::Result::NoAnswer:
        if (identifyMs <= 0)
            return QStringLiteral("no answer to the identification");
        return identifyOption.isEmpty()
            ? QStringLiteral("no answer to the identification within %1 ms").arg(identifyMs)
            : QStringLiteral("no answer to the identification within %1 ms (%2)")
                  .arg(QString::number(identifyMs), identifyOption);
    case PortTrial::Result::WrongAnswer:
        return boardId >= 0 ? QStringLiteral("wrong answer to the identification (%1)").arg(boardId)
                            : QStringLiteral("wrong answer to the identification");
    case PortTrial::Result::BrokenAnswer:
        return QStringLiteral("broken answer to the identification");
    }
    // An identification job never sets acted, so a board that was found is a success there.
    if (!acted || outcome.success)
        return QString();
    QStringList parts;
    if (!outcome.rejected.isEmpty())
        parts << QStringLiteral("rejected: %1").arg(hexList(outcome.rejected));
    if (!outcome.mismatches.isEmpty()) {
        QStringList texts;
        for (const RegisterMismatch &m : outcome.mismatches)
            texts << QStringLiteral("%1 wrote 0x%2 read 0x%3")
                         .arg(hexList({ m.address }))
                         .arg(QString::number(m.written, 16).toUpper().rightJustified(2, QLatin1Char('0')),
                             QString::number(m.read, 16).toUpper().rightJustified(2, QLatin1Char('0')));
        parts << QStringLiteral("read back differently: %1").arg(texts.join(QStringLiteral(", ")));
    }
    if (!outcome.missing.isEmpty())
        parts << QStringLiteral("left out of the answer: %1").arg(hexList(outcome.missing));
    if (!outcome.unexpectedCodes.isEmpty())
        parts << QStringLiteral("unexpected answer codes: %1").arg(hexList(outcome.unexpectedCodes));
    if (!outcome.invalid.isEmpty())
        parts << QStringLiteral("no item code for: %1").arg(hexList(outcome.invalid));
    if (outcome.unanswered > 0)
        parts << QStringLiteral("no answer after %1 attempts").arg(outcome.attempts);
    if (outcome.portLost)
        parts << QStringLiteral("port lost");
    if (outcome.notConnected)
        parts << QStringLiteral("the link was busy");
    // ok() takes an empty text for success, so a failed outcome without any known detail is
    // described by its own summary.
    if (parts.isEmpty())
        parts << outcome.summary();
    return parts.join(QStringLiteral("; "));
}

BoardJob *BoardJob::identify(const QStringList &ports, const Options &options, QObject *parent)
{
    return new BoardJob(Kind::Identify, ports, options, parent);
}

BoardJob *BoardJob::write(
    const QStringList &ports, const QMap<int, int> &registers, const Options &options, QObject *parent)
{
    auto *job = new BoardJob(Kind::Write, ports, options, parent);
    job->registers = registers;
    return job;
}

BoardJob *BoardJob::read(
    const QString &port, const QList<int> &addresses, const Options &options, QObject *parent)
{
    auto *job = new BoardJob(Kind::Read, { port }, options, parent);
    job->addresses = addresses;
    return job;
}

BoardJob::BoardJob(Kind kind, const QStringList &ports, const Options &options, QObject *parent)
    : QObject(parent)
    , kind(kind)
    , options(options)
{
    for (const QString &port : ports) {
        BoardResult board;
        board.port = port;
        board.identifyMs = options.identifyTimeoutMs;
        board.identifyOption = options.identifyOption;
        boards << board;
    }
    // The vectors get their full size here, so callbacks can index them by board number. An
    // identification id of 0 means that none is pending.
    links.fill(nullptr, boards.size());
    actions.fill(nullptr, boards.size());
    identifyIds.fill(0, boards.size());
    ended.fill(false, boards.size());
}

BoardJob::~BoardJob()
{
    // Actions first: they hold their links only weakly. A link's destructor
    // ends the exchange under way and closes its port.
    qDeleteAll(actions);
    qDeleteAll(links);
}

qint64 BoardJob::boundMs() const
{
    int frames = 0;
    if (kind == Kind::Write)
        frames = framesFor(registers.size()) * (options.action.verify ? 2 : 1);
    else if (kind == Kind::Read)
        frames = framesFor(addresses.size());
    // Boards run in parallel, so their number does not count. One frame written and verified with
    // 3 attempts of 1000 ms gives 2 * 3 * 1250 = 7500 ms, plus 1250 for the identification and
    // 1000 of job slack: 9750 ms.
    const qint64 perFrame
        = qint64(qMax(1, options.action.attempts)) * (options.action.timeoutMs + kExchangeSlackMs);
    return options.identifyTimeoutMs + kExchangeSlackMs + frames * perFrame + kJobSlackMs;
}

void BoardJob::start()
{
    if (running || boards.isEmpty())
        return;
    running = true;
    remaining = boards.size();
    clock.start();
    bound = new QTimer(this);
    bound->setSingleShot(true);
    connect(bound, &QTimer::timeout, this, &BoardJob::timeUp);
    bound->start(int(boundMs()));

    // Every board is under way before any answer is looked at: they run side
    // by side, each on its own port and worker.
    for (int i = 0; i < boards.size(); ++i) {
        auto *link = new SerialManager;
        links[i] = link;
        if (!link->openPort(boards[i].port)) {
            boards[i].identification = PortTrial::Result::CannotOpen;
            boards[i].openError = link->openError();
            continue;
        }
        connect(link, &SerialManager::exchangeFinished, this, [this, i](const ExchangeOutcome &outcome) {
            // The register action later uses the same link, so its exchanges are reported here
            // too. Comparing the id lets only the identification through.
            if (identifyIds[i] != 0 && outcome.id == identifyIds[i])
                identified(i, outcome);
        });
        identifyIds[i] = link->startExchange(identificationRequest(), 1, options.identifyTimeoutMs);
    }
    // These boards have no identification under way, for instance because the port did not open.
    // If that holds for all of them, finished is emitted before start() returns.
    for (int i = 0; i < boards.size(); ++i)
        if (identifyIds[i] == 0)
            end(i);
}

QVector<BoardResult> BoardJob::run()
{
    QEventLoop loop;
    connect(this, &BoardJob::finished, &loop, &QEventLoop::quit);
    start();
    // The job may already be over when start() returns. The quit would then have come before
    // exec(), and the loop would wait for a signal that is not sent again.
    if (running)
        loop.exec();
    return boards;
}

void BoardJob::identified(int board, const ExchangeOutcome &outcome)
{
    // Clearing the id makes sure that no later exchange on this link is taken for the
    // identification.
    identifyIds[board] = 0;
    BoardResult &result = boards[board];
    result.identification = identificationResult(outcome, kBoardIdentification, result.boardId);
    if (!result.identified() || kind == Kind::Identify) {
        end(board);
        return;
    }
    RegisterAction *action = kind == Kind::Write
        ? static_cast<RegisterAction *>(new RegisterWriteAction(links[board], registers, options.action))
        : new RegisterReadAction(links[board], addresses, options.action);
    actions[board] = action;
    result.acted = true;
    // Connected before start(), so that an action which finishes at once is still heard.
    connect(action, &RegisterAction::finished, this,
        [this, board](const RegisterOutcome &outcome) { acted(board, outcome); });
    action->start();
}

void BoardJob::acted(int board, const RegisterOutcome &outcome)
{
    // Stored before end(), which may emit finished and so let the caller read the results.
    boards[board].outcome = outcome;
    end(board);
}

void BoardJob::end(int board)
{
    // A board counts down remaining once, whichever path ends it first.
    if (ended[board])
        return;
    ended[board] = true;
    boards[board].elapsedMs = clock.elapsed();
    if (links[board])
        links[board]->closePort();
    if (--remaining > 0)
        return;
    bound->stop();
    // Cleared before the signal, so a receiver of finished sees a job that is no longer running.
    running = false;
    emit finished();
}

void BoardJob::timeUp()
{
    // Whatever has not ended is cut short: its action and link go, which
    // ends the exchange under way.
    QVector<int> late;
    for (int i = 0; i < boards.size(); ++i)
        if (!ended[i])
            late << i;
    for (int i : qAsConst(late)) {
        // Set before end(), so the result is complete when finished goes out. The action is
        // deleted before its link, and both pointers are cleared so that end() skips the port and
        // the destructor does not delete them again.
        boards[i].timedOut = true;
        delete actions[i];
        actions[i] = nullptr;
        delete links[i];
        links[i] = nullptr;
        end(i);
    }
}
