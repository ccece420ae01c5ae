/*
 * Runs register writes or reads as a chain of exchanges on one serial link. start() queues
 * begin(), which plans the frames as steps; next() sends the current step and returns, and
 * exchangeFinishedSlot() takes the outcome, has judge() book it register by register and calls
 * next() again. Once the writes are through, planReadBack() can append read steps to the same
 * list. The chain ends in finish(), which decides on success and emits finished. One exchange is
 * under way at a time, known by exchangeId.
 */
#include "registeractions.h"

#include "log.h"
#include "serialmanager.h"

#include <QEventLoop>
#include <QStringList>

#include <algorithm>

namespace {

// Two digits are the least, not the most: 7 becomes 0x07, 300 becomes 0x12c.
QString hexList(const QList<int> &numbers)
{
    QStringList texts;
    for (int n : numbers)
        texts << QStringLiteral("0x%1").arg(n, 2, 16, QLatin1Char('0'));
    return texts.join(QLatin1String(", "));
}

} // namespace

QString RegisterOutcome::summary() const
{
    QStringList parts;
    parts << QStringLiteral("%1 %2 of %3 registers")
                 .arg(write ? QStringLiteral("wrote") : QStringLiteral("read"))
                 .arg(done)
                 .arg(requested);
    if (write && verified)
        parts << QStringLiteral("all read back equal");
    if (!invalid.isEmpty())
        parts << QStringLiteral("no item code for: %1").arg(hexList(invalid));
    if (!rejected.isEmpty())
        parts << QStringLiteral("rejected: %1").arg(hexList(rejected));
    if (!mismatches.isEmpty()) {
        QStringList texts;
        for (const RegisterMismatch &m : mismatches)
            texts << QStringLiteral("0x%1 wrote 0x%2 read 0x%3")
                         .arg(m.address, 2, 16, QLatin1Char('0'))
                         .arg(m.written, 2, 16, QLatin1Char('0'))
                         .arg(m.read, 2, 16, QLatin1Char('0'));
        parts << QStringLiteral("read back differently: %1").arg(texts.join(QLatin1String(", ")));
    }
    if (!missing.isEmpty())
        parts << QStringLiteral("not in the answer: %1").arg(hexList(missing));
    if (!unexpectedCodes.isEmpty())
        parts << QStringLiteral("unexpected answer codes: %1").arg(hexList(unexpectedCodes));
    if (notConnected)
        parts << QStringLiteral("no board connected, or the link busy");
    if (unanswered > 0)
        parts << QStringLiteral("no answer after %1 attempts").arg(attempts);
    if (timeouts > 0)
        parts << QStringLiteral("%1 attempts timed out").arg(timeouts);
    if (brokenAnswers > 0)
        parts << QStringLiteral("%1 broken answers").arg(brokenAnswers);
    if (staleAnswers > 0)
        parts << QStringLiteral("%1 late answers passed over").arg(staleAnswers);
    if (portLost)
        parts << QStringLiteral("port lost");
    parts << QStringLiteral("%1 frames, %2 ms").arg(frames).arg(elapsedMs);
    return parts.join(QLatin1String("; "));
}

RegisterAction::RegisterAction(SerialManager *serial, const Options &options, QObject *parent)
    : QObject(parent)
    , link(serial)
    , options(options)
{
    qRegisterMetaType<RegisterOutcome>();
    if (link)
        connect(link, &SerialManager::exchangeFinished, this, &RegisterAction::exchangeFinishedSlot);
}

RegisterAction::~RegisterAction() = default;

void RegisterAction::start()
{
    if (running)
        return;
    running = true;
    // Finished always comes from the event loop, so a caller may connect to
    // it after start() and may start from inside a slot.
    QMetaObject::invokeMethod(this, &RegisterAction::begin, Qt::QueuedConnection);
}

// If the action is already running, start() does nothing and this waits for the run under way.
RegisterOutcome RegisterAction::run()
{
    QEventLoop loop;
    bool ended = false;
    const QMetaObject::Connection done = connect(this, &RegisterAction::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    start();
    if (!ended)
        loop.exec();
    disconnect(done);
    if (!ended) {
        // The loop ended with the application: nothing waits for the exchange
        // under way any more.
        exchangeId = 0;
        finish();
    }
    return result;
}

// Clears what an earlier run left, so the same object can be started again.
void RegisterAction::begin()
{
    if (!running)
        return; // ended before it began: the program quit
    result = RegisterOutcome {};
    result.write = writing;
    result.attempts = options.attempts;
    steps.clear();
    stepIndex = 0;
    handled = 0;
    linkFailed = false;
    acknowledged.clear();
    expected.clear();
    clock.start();

    if (result.write) {
        result.requested = toWrite.size();
        for (const RegisterBatch &batch :
            planRegisterWrites(toWrite, options.addressing, &result.invalid, options.registersPerFrame))
            steps.append({ Phase::Write, batch });
    } else {
        result.requested = toRead.size();
        for (const RegisterBatch &batch :
            planRegisterReads(toRead, options.addressing, &result.invalid, options.registersPerFrame))
            steps.append({ Phase::Read, batch });
    }
    // An estimate for a verified write: 60 registers count as 120, once written and once read
    // back. planReadBack() replaces it.
    total = result.requested * (result.write && options.verify ? 2 : 1);
    next();
}

void RegisterAction::next()
{
    if (linkFailed || stepIndex >= steps.size()) {
        // The phase of the last step tells whether the read-back is planned yet, so it is planned
        // once. If no write was acknowledged it adds no step and the action ends. With no steps at
        // all, as for an empty register map, the link is not touched.
        if (!linkFailed && options.verify && result.write && !steps.isEmpty()
            && steps.last().phase == Phase::Write) {
            planReadBack();
            if (stepIndex < steps.size()) {
                next();
                return;
            }
        }
        finish();
        return;
    }
    if (!link) {
        result.notConnected = true;
        finish();
        return;
    }
    // The slot ignores outcomes while exchangeId is 0, so the outcome must not arrive before this
    // call has returned. An id of 0 means that the link refused.
    exchangeId = link->startExchange(steps[stepIndex].batch.request, options.attempts, options.timeoutMs);
    if (exchangeId == 0) {
        result.notConnected = true;
        finish();
    }
}

void RegisterAction::exchangeFinishedSlot(const ExchangeOutcome &outcome)
{
    // Outcomes of exchanges that others started on the same link can arrive here too; the id sorts
    // them out.
    if (!running || exchangeId == 0 || outcome.id != exchangeId)
        return;
    exchangeId = 0;
    result.timeouts += outcome.timeouts;
    result.brokenAnswers += outcome.brokenAnswers;
    result.staleAnswers += outcome.staleAnswers;

    switch (outcome.result) {
    case ExchangeOutcome::Result::Answered:
        ++result.frames;
        // judge() gets a reference into steps, so it must not append to that list.
        judge(steps[stepIndex], outcome.answer);
        ++stepIndex;
        emit progress(handled, total);
        break;
    case ExchangeOutcome::Result::NotOpen:
    case ExchangeOutcome::Result::Busy:
        result.notConnected = true;
        linkFailed = true;
        break;
    case ExchangeOutcome::Result::PortClosed:
        result.portLost = true;
        linkFailed = true;
        break;
    case ExchangeOutcome::Result::TooLarge:
    case ExchangeOutcome::Result::NoAnswer:
        // A board that did not answer one frame in every attempt will not
        // answer the next: the rest is not sent.
        ++result.unanswered;
        linkFailed = true;
        break;
    }
    // After a failure linkFailed leads straight to finish(), without a read-back; writes
    // acknowledged before it stay counted in done.
    next();
}

// The matched items and values run parallel to the batch's addresses. The `continue` inside the
// switch goes on to the next address, so a rejected or missing register counts as handled but not
// as done.
void RegisterAction::judge(const Step &step, const VlcpFrame &answer)
{
    const RegisterAnswer matched = matchRegisterAnswer(step.batch, answer);
    result.unexpectedCodes += matched.unexpectedCodes;
    for (int i = 0; i < step.batch.addresses.size(); ++i) {
        const int address = step.batch.addresses[i];
        ++handled;
        switch (matched.items[i]) {
        case RegisterAnswer::Item::Done:
            break;
        case RegisterAnswer::Item::Rejected:
            result.rejected << address;
            continue;
        case RegisterAnswer::Item::Missing:
            result.missing << address;
            continue;
        }
        const int value = matched.values[i];
        switch (step.phase) {
        case Phase::Write:
            ++result.done;
            acknowledged.insert(address, step.batch.values[i]);
            break;
        case Phase::Read:
            ++result.done;
            result.values.insert(address, value);
            break;
        // done stays as it is, since the write already counted the register. Writing 0x12 and
        // reading 0x10 gives the mismatch {address, 0x12, 0x10}.
        case Phase::ReadBack:
            result.values.insert(address, value);
            if (value != expected.value(address))
                result.mismatches.append({ address, expected.value(address), value });
            break;
        }
    }
}

void RegisterAction::planReadBack()
{
    // Registers whose items share a code (low-byte addressing) are one
    // register on the board: the last value written is the one to find.
    QMap<int, int> addressOfCode;
    // Steps are walked in the order sent and insert() overwrites: if 0x105 and then 0x205 were
    // written under the same code, 0x205 is kept.
    for (const Step &step : qAsConst(steps)) {
        for (int i = 0; i < step.batch.addresses.size(); ++i) {
            const int address = step.batch.addresses[i];
            if (acknowledged.contains(address))
                addressOfCode.insert(registerItemCode(address, options.addressing), address);
        }
    }
    QList<int> addresses = addressOfCode.values();
    std::sort(addresses.begin(), addresses.end());
    for (int address : qAsConst(addresses))
        expected.insert(address, acknowledged.value(address));
    for (const RegisterBatch &batch :
        planRegisterReads(addresses, options.addressing, nullptr, options.registersPerFrame))
        steps.append({ Phase::ReadBack, batch });
    // With 60 registers sent under separate codes and 2 of them rejected, 60 handled and 58 to
    // read back make 118.
    total = handled + addresses.size();
}

void RegisterAction::finish()
{
    // Cleared before finished is emitted, so that a slot connected to it can call start() again.
    running = false;
    result.elapsedMs = clock.isValid() ? clock.elapsed() : 0;
    // Timeouts, broken and stale answers are left out: a frame that was answered in a later
    // attempt is still a success.
    const bool clean = !linkFailed && !result.notConnected && result.invalid.isEmpty()
        && result.rejected.isEmpty() && result.missing.isEmpty() && result.unexpectedCodes.isEmpty()
        && result.done == result.requested;
    if (result.write && options.verify) {
        int readBack = 0;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            readBack += result.values.contains(it.key()) ? 1 : 0;
        // Compared with expected, not with requested: registers that share a code are read back
        // once, so expected can be the smaller.
        result.verified = clean && readBack == expected.size() && result.mismatches.isEmpty();
        result.success = result.verified;
    } else {
        result.success = clean;
    }
    if (!result.success)
        logText(QStringLiteral("[error] Register%1Action: %2\n")
                    .arg(result.write ? QStringLiteral("Write") : QStringLiteral("Read"), result.summary()));
    emit finished(result);
}

RegisterWriteAction::RegisterWriteAction(
    SerialManager *link, const QMap<int, int> &registers, const Options &options, QObject *parent)
    : RegisterAction(link, options, parent)
{
    // begin() chooses between writing and reading by this flag, so it is set before start() can be
    // called.
    writing = true;
    toWrite = registers;
}

RegisterReadAction::RegisterReadAction(
    SerialManager *link, const QList<int> &addresses, const Options &options, QObject *parent)
    : RegisterAction(link, options, parent)
{
    // writing stays false, so begin() plans reads and options.verify has no effect.
    toRead = addresses;
}
