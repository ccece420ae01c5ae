#include "serialmanager.h"

#include "appfolder.h"
#include "log.h"
#include "registerprotocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include <cstring>

#include <poll.h>

namespace {

SerialManager *theInstance = nullptr;

void destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

// The worker's longest sleep: it wakes at once when bytes arrive, and this
// bounds how late it notices a closed port.
constexpr int kPollMs = 10;

// A port that says it has bytes but never reads them (a driver fault) must not
// keep the event loop asking: after this many turns the read counts as done.
constexpr int kMaxPortReadDeferrals = 100;

QString hexText(const char *data, int len)
{
    return QString::fromLatin1(QByteArray::fromRawData(data, len).toHex());
}

// Port names given by the user: comma-separated; QSettings may already have
// split the value into a list.
QStringList splitNames(const QVariant &value)
{
    const QStringList parts
        = value.type() == QVariant::StringList ? value.toStringList() : QStringList { value.toString() };
    QStringList names;
    for (const QString &part : parts)
        for (const QString &name : part.split(QLatin1Char(',')))
            if (!name.trimmed().isEmpty())
                names << name.trimmed();
    return names;
}

bool portFileExists(const QString &name)
{
    if (QFileInfo::exists(name))
        return true;
    return !name.startsWith(QLatin1Char('/')) && QFileInfo::exists(QStringLiteral("/dev/") + name);
}

} // namespace

SerialManager *SerialManager::instance()
{
    if (!theInstance) {
        theInstance = new SerialManager;
        // Runs at the start of the application object's destructor, while the
        // event dispatcher the port relies on still exists.
        qAddPostRoutine(destroyInstance);
    }
    return theInstance;
}

SerialManager::SerialManager(QObject *parent)
    : QThread(parent)
    , _pSerialPort(new QSerialPort(this))
    , _pRingBuffer(new RingBuffer(kVlcpMaxFrame))
{
    qRegisterMetaType<const char *>("const char*");
    qRegisterMetaType<ExchangeOutcome>();
    qRegisterMetaType<BoardSearchReport>();
    qRegisterMetaType<LinkStatus>();
    clock.start();
    connect(this, &SerialManager::writeData, this, &SerialManager::writeDataSlot);
    // Queued: the worker emits finished() from its own thread.
    connect(this, &SerialManager::finished, this, &SerialManager::exchangeEnded);
    connect(this, &SerialManager::exchangeFinished, this, &SerialManager::searchIdentified);
    connect(_pSerialPort, &QSerialPort::readyRead, this, &SerialManager::readDataSlot);
    connect(_pSerialPort, &QSerialPort::errorOccurred, this, &SerialManager::portErrorSlot);
}

SerialManager::~SerialManager()
{
    abortExchange = true;
    wait();
    if (_pSerialPort->isOpen()) {
        _pSerialPort->clear();
        _pSerialPort->close();
    }
    delete _pSerialPort;
    delete _pRingBuffer;
}

bool SerialManager::openPort(const QString &name, qint32 baudRate, QSerialPort::DataBits dataBits,
    QSerialPort::Parity parity, QSerialPort::StopBits stopBits, QSerialPort::FlowControl flowControl)
{
    _pSerialPort->setPortName(name);
    _pSerialPort->setBaudRate(baudRate);
    _pSerialPort->setDataBits(dataBits);
    _pSerialPort->setParity(parity);
    _pSerialPort->setStopBits(stopBits);
    _pSerialPort->setFlowControl(flowControl);
    const bool ok = _pSerialPort->open(QIODevice::ReadWrite);
    lastOpenError = ok ? QString() : _pSerialPort->errorString();
    if (ok) {
        // Bytes still held came from the port closed before (a board that
        // failed identification, a late answer): on this port they are noise,
        // and a start mark among them would hold up the first answer here.
        _pRingBuffer->clear();
        discardHeld = true;
        openName = name;
        portOpen = true;
    }
    return ok;
}

void SerialManager::closePort()
{
    portOpen = false;
    if (busy)
        abortExchange = true;
    if (_pSerialPort->isOpen())
        _pSerialPort->close();
    openName.clear();
    if (linkStatus.state == LinkStatus::State::Connected)
        setStatus({ LinkStatus::State::Searching, QString(), 0 });
    emit connected(false);
}

QString SerialManager::portName() const
{
    // The callers ask whether a board is there: a port the search is still
    // trying is not one yet.
    return _pSerialPort->isOpen() && !pass.running ? openName : QString();
}

QStringList SerialManager::availablePortNames() const
{
    QStringList names;
    QStringList locations;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        names << info.portName();
        locations << info.systemLocation();
    }

    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const QStringList extra = splitNames(settings.value(QStringLiteral("serial/extraPorts")))
        + splitNames(qEnvironmentVariable("TAVRO_EXTRA_PORTS"));
    for (const QString &name : extra) {
        // A pseudo-terminal that has gone leaves the list like an unplugged adapter.
        if (names.contains(name) || locations.contains(name) || !portFileExists(name))
            continue;
        names << name;
        locations << name;
    }
    return names;
}

int SerialManager::startExchange(const VlcpFrame &request, int attempts, int timeoutMs)
{
    // A second exchange would share the worker, the frames and the counters.
    if (!portOpen || busy)
        return 0;
    busy = true;
    exchangeId = ++lastExchangeId;

    _pSendVlcp.type = request.type;
    _pSendVlcp.items = request.items;
    _pRecvVlcp.clear();
    this->attempts = attempts;
    this->timeoutMs = timeoutMs;
    succeeded = false;
    abortExchange = false;
    underWay = ExchangeOutcome {};
    underWay.id = exchangeId;
    exchangeStartMs = clock.elapsed();
    start();
    return exchangeId;
}

void SerialManager::exchangeEnded()
{
    // A finished() that comes after the exchange was ended by hand (the
    // program quitting) belongs to nothing any more.
    if (!busy || workerDoneId != exchangeId)
        return;
    wait();
    busy = false;

    ExchangeOutcome outcome = underWay;
    outcome.elapsedMs = clock.elapsed() - exchangeStartMs;
    if (succeeded) {
        outcome.result = ExchangeOutcome::Result::Answered;
        outcome.answer.type = _pRecvVlcp.type;
        outcome.answer.items = _pRecvVlcp.items;
    }
    emit exchangeFinished(outcome);
}

ExchangeOutcome SerialManager::exchange(const VlcpFrame &request, int attempts, int timeoutMs)
{
    ExchangeOutcome outcome;
    const int id = startExchange(request, attempts, timeoutMs);
    if (id == 0) {
        outcome.result = busy ? ExchangeOutcome::Result::Busy : ExchangeOutcome::Result::NotOpen;
        return outcome;
    }
    bool ended = false;
    QEventLoop loop;
    connect(this, &SerialManager::exchangeFinished, &loop, [&](const ExchangeOutcome &finished) {
        if (finished.id != id)
            return;
        outcome = finished;
        ended = true;
        loop.quit();
    });
    loop.exec();
    if (!ended) {
        // The loop also ends without the outcome when the application quits:
        // end the exchange here, as failed.
        abortExchange = true;
        wait();
        exchangeEnded();
    }
    return outcome;
}

bool SerialManager::transfer(const VlcpFrame &request, VlcpFrame &answer, int attempts, int timeoutMs)
{
    const ExchangeOutcome outcome = exchange(request, attempts, timeoutMs);
    if (!outcome.ok())
        return false;
    answer.type = outcome.answer.type;
    answer.items = outcome.answer.items;
    return true;
}

bool SerialManager::checkDevice(int expected)
{
    int answeredId = -1;
    return identificationResult(
               exchange(identificationRequest(), 1, identifyTime.read()), expected, answeredId)
        == PortTrial::Result::Found;
}

bool SerialManager::openForTrial(const QString &name, PortTrial &trial)
{
    trial.port = name;
    if (!openPort(name)) {
        trial.result = PortTrial::Result::CannotOpen;
        trial.error = lastOpenError;
        failedPorts << name;
        return false;
    }
    trial.waitedMs = identifyTime.read();
    return true;
}

bool SerialManager::judgeTrial(PortTrial trial, const ExchangeOutcome &outcome, BoardSearchReport &report)
{
    trial.result = identificationResult(outcome, kBoardIdentification, trial.answeredId);
    report.trials << trial;
    if (trial.result == PortTrial::Result::Found) {
        failedPorts.clear();
        report.port = trial.port;
        report.boardId = trial.answeredId;
        return true;
    }
    failedPorts << trial.port;
    closePort();
    return false;
}

bool SerialManager::tryPort(const QString &name, BoardSearchReport &report)
{
    PortTrial trial;
    if (!openForTrial(name, trial)) {
        report.trials << trial;
        return false;
    }
    return judgeTrial(trial, exchange(identificationRequest(), 1, trial.waitedMs), report);
}

void SerialManager::finishSearch(const BoardSearchReport &report, bool logFailure)
{
    search = report;
    if (report.found()) {
        setStatus({ LinkStatus::State::Connected, report.port, report.boardId });
        emit connected(true);
        emit searchFinished(report);
        return;
    }
    const bool changed = linkStatus.state != LinkStatus::State::NoBoard;
    setStatus({ LinkStatus::State::NoBoard, QString(), 0 });
    // Once per change: the automatic search runs every second and skips the
    // ports that failed, so a pass that tried nothing has nothing new to say.
    if (report.trials.isEmpty() && !changed)
        return;
    if (logFailure)
        logText(QStringLiteral("SerialManager: %1\n").arg(report.failureText()));
    emit searchFinished(report);
}

void SerialManager::setStatus(const LinkStatus &status)
{
    if (status == linkStatus)
        return;
    linkStatus = status;
    emit statusChanged(linkStatus);
}

bool SerialManager::connectPort(const QString &name)
{
    // A port chosen by hand goes before the automatic search.
    cancelSearch();
    // Closing the port now would pull it from under the running exchange.
    if (busy)
        return false;
    if (_pSerialPort->isOpen())
        closePort();
    setStatus({ LinkStatus::State::Searching, QString(), 0 });
    BoardSearchReport report;
    const bool found = tryPort(name, report);
    // The window that asked says so itself.
    finishSearch(report, false);
    return found;
}

void SerialManager::autoConnect()
{
    if (busy || pass.running)
        return;
    const QStringList names = availablePortNames();
    if (_pSerialPort->isOpen()) {
        if (!names.contains(openName))
            closePort(); // the device was unplugged
        return;
    }

    pass = SearchPass {};
    pass.running = true;
    pass.ports = names;
    pass.failedBefore = failedPorts;
    failedPorts.clear();
    searchNextPort();
}

void SerialManager::searchNextPort()
{
    while (!pass.ports.isEmpty()) {
        const QString name = pass.ports.takeFirst();
        // Tried before and still listed: only a re-plug or reconnect() retries it.
        if (pass.failedBefore.contains(name)) {
            failedPorts << name;
            pass.report.skipped << name;
            continue;
        }
        setStatus({ LinkStatus::State::Searching, QString(), 0 });
        PortTrial trial;
        if (!openForTrial(name, trial)) {
            pass.report.trials << trial;
            continue;
        }
        pass.trial = trial;
        // The port has just opened and no exchange runs: this starts.
        pass.exchangeId = startExchange(identificationRequest(), 1, trial.waitedMs);
        if (pass.exchangeId != 0)
            return; // searchIdentified goes on
        judgeTrial(trial, ExchangeOutcome {}, pass.report);
    }
    pass.running = false;
    finishSearch(pass.report, true);
}

void SerialManager::searchIdentified(const ExchangeOutcome &outcome)
{
    if (!pass.running || pass.exchangeId == 0 || outcome.id != pass.exchangeId)
        return;
    pass.exchangeId = 0;
    if (judgeTrial(pass.trial, outcome, pass.report)) {
        pass.running = false;
        finishSearch(pass.report, true);
        return;
    }
    searchNextPort();
}

void SerialManager::cancelSearch()
{
    if (!pass.running)
        return;
    pass.running = false;
    // Ports the pass had not reached yet keep their failure.
    for (const QString &name : qAsConst(pass.ports))
        if (pass.failedBefore.contains(name))
            failedPorts << name;
    if (pass.exchangeId != 0 && busy) {
        // The worker notices within one poll. Its request may still wait in
        // the queue: it goes to the port it was meant for, before that port
        // closes, and not to the next one. The outcome goes nowhere.
        abortExchange = true;
        wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        exchangeEnded();
    }
    pass.exchangeId = 0;
    if (_pSerialPort->isOpen())
        closePort();
}

void SerialManager::reconnect()
{
    cancelSearch();
    if (_pSerialPort->isOpen())
        closePort();
    failedPorts.clear();
    setStatus({ LinkStatus::State::Searching, QString(), 0 });
}

void SerialManager::writeDataSlot(const char *data, int len)
{
    logText(QStringLiteral("Serial write data [len:%1] : %2\n").arg(len).arg(hexText(data, len)));
    if (_pSerialPort->isOpen())
        _pSerialPort->write(data, len);
}

void SerialManager::readDataSlot()
{
    _pRingBuffer->append(_pSerialPort->readAll());
}

void SerialManager::readPortNow()
{
    const qint64 at = clock.elapsed();
    if (_pSerialPort->isOpen()) {
        pollfd p { int(_pSerialPort->handle()), POLLIN, 0 };
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && ++portReadDeferred < kMaxPortReadDeferrals) {
            // Bytes wait: the port reads them at its own turn in the event
            // loop, which comes before this is asked again.
            QMetaObject::invokeMethod(this, &SerialManager::readPortNow, Qt::QueuedConnection);
            return;
        }
        readDataSlot();
    }
    portReadDeferred = 0;
    portReadAt = at;
    portReadAsked = false;
    _pRingBuffer->wake(); // the worker decides now, not at its next poll
}

qint64 SerialManager::hunterTime(qint64 now, qint64 readAt)
{
    const qint64 decision = hunter.decisionAt();
    if (decision < 0 || now < decision || readAt >= decision)
        return now;
    if (!portReadAsked.exchange(true))
        QMetaObject::invokeMethod(this, &SerialManager::readPortNow, Qt::QueuedConnection);
    return decision - 1;
}

void SerialManager::portErrorSlot(QSerialPort::SerialPortError error)
{
    // The device went away or stopped working: end the exchange as failed and
    // close, so nothing waits on a dead port.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError
        && error != QSerialPort::WriteError)
        return;
    if (!_pSerialPort->isOpen())
        return;
    logText(QStringLiteral("[error] SerialManager::portErrorSlot() port %1 failed: %2\n")
                .arg(openName, _pSerialPort->errorString()));
    closePort();
}

bool SerialManager::writeVlcpData(const std::uint8_t *bytes, int length)
{
    if (!portOpen)
        return false;
    emit writeData(reinterpret_cast<const char *>(bytes), length);
    return true;
}

bool SerialManager::readVlcpData(std::uint8_t *out, int &outLen, int timeoutMs)
{
    const qint64 deadline = clock.elapsed() + timeoutMs;
    std::uint8_t chunk[kVlcpMaxFrame];
    QByteArray frame;

    while (!abortExchange) {
        // Read before the bytes are taken: a later read's bytes are then in
        // the ring buffer already when it counts.
        const qint64 readAt = portReadAt;
        int n = 0;
        _pRingBuffer->takeAll(chunk, n);
        hunter.feed(reinterpret_cast<const char *>(chunk), n);

        const qint64 now = clock.elapsed();
        if (hunter.take(frame, hunterTime(now, readAt))) {
            outLen = frame.size();
            std::memcpy(out, frame.constData(), size_t(outLen));
            logText(QStringLiteral("Serial read data [len:%1] : %2\n")
                        .arg(outLen)
                        .arg(hexText(frame.constData(), outLen)));
            return true;
        }
        if (now > deadline)
            return false;
        // Sleep until bytes come, the hunter gives up on a false start, or
        // the time is up, whichever is first.
        qint64 sleep = qMin<qint64>(kPollMs, deadline - now + 1);
        const qint64 decision = hunter.decisionAt();
        if (decision > now)
            sleep = qMin(sleep, decision - now);
        _pRingBuffer->waitForMore(0, int(qMax<qint64>(1, sleep)));
    }
    return false;
}

void SerialManager::run()
{
    if (discardHeld.exchange(false))
        hunter.clear();

    int length = 0;
    if (!_pSendVlcp.encode(txBuffer, length)) {
        logFormat("[error] SerialManager::run() request of %d items does not fit into %d bytes\n",
            int(_pSendVlcp.items.size()), kVlcpMaxFrame);
        underWay.result = ExchangeOutcome::Result::TooLarge;
        workerDoneId = underWay.id;
        emit finished();
        return;
    }

    while (attempts-- > 0) {
        if (abortExchange) {
            logFormat("[error] SerialManager::run() port closed during the exchange\n");
            underWay.result = ExchangeOutcome::Result::PortClosed;
            break;
        }
        if (!writeVlcpData(txBuffer, length)) {
            logFormat("_pSerialPort->write is failed [count:%d]\n", attempts);
            continue;
        }
        ++underWay.attempts;
        const qint64 deadline = clock.elapsed() + timeoutMs;
        for (;;) {
            int n = 0;
            if (!readVlcpData(rxBuffer, n, int(qMax<qint64>(0, deadline - clock.elapsed())))) {
                if (abortExchange) {
                    logFormat("[error] SerialManager::run() port closed during the exchange\n");
                    underWay.result = ExchangeOutcome::Result::PortClosed;
                    attempts = 0;
                    break;
                }
                ++underWay.timeouts;
                logFormat("readVlcpData is failed[count:%d]\n", attempts);
                break;
            }
            _pRecvVlcp.clear();
            if (!_pRecvVlcp.decode(rxBuffer, n)) {
                ++underWay.brokenAnswers;
                logFormat("_pRecvVlcp.decode is failed[CRC is error][count:%d]\n", attempts);
                break;
            }
            // A late answer to an earlier request must not pass for this
            // one's: it is set aside and the wait goes on.
            if (!answersRequest(_pSendVlcp, _pRecvVlcp)) {
                ++underWay.staleAnswers;
                logFormat("_pRecvVlcp answers another request, passed over[count:%d]\n", attempts);
                continue;
            }
            succeeded = true;
            break;
        }
        if (succeeded || underWay.result == ExchangeOutcome::Result::PortClosed)
            break;
    }
    workerDoneId = underWay.id;
    emit finished();
}
