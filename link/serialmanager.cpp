#include "serialmanager.h"

#include "appfolder.h"
#include "log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

namespace {

SerialManager *theInstance = nullptr;

void destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

// An incomplete frame behind a start mark is waited for this long before the
// reader gives up on that start mark: 21 polling steps of 10 ms, enough for the
// largest frame at 115200 baud, short enough that a stray 0xBB in noise costs
// little.
constexpr int kPollMs = 10;
constexpr int kIncompleteFrameWaitMs = 21 * kPollMs;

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

SerialManager::SerialManager()
    : _pSerialPort(new QSerialPort)
    , _pRingBuffer(new RingBuffer(kVlcpMaxFrame))
{
    qRegisterMetaType<const char *>("const char*");
    connect(this, &SerialManager::writeData, this, &SerialManager::writeDataSlot);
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
    if (ok) {
        // Bytes still held came from the port closed before (a board that
        // failed identification, a late answer): on this port they are noise,
        // and a start mark among them would hold up the first answer here.
        _pRingBuffer->clear();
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
    emit connected(false);
}

QString SerialManager::portName() const
{
    return _pSerialPort->isOpen() ? openName : QString();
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

bool SerialManager::transfer(const VlcpFrame &request, VlcpFrame &answer, int attempts, int timeoutMs)
{
    // A second exchange would share the worker, the frames and the counters.
    if (!portOpen || busy)
        return false;
    busy = true;

    _pSendVlcp.type = request.type;
    _pSendVlcp.items = request.items;
    _pRecvVlcp.clear();
    this->attempts = attempts;
    this->timeoutMs = timeoutMs;
    succeeded = false;
    abortExchange = false;

    QEventLoop loop;
    connect(this, &SerialManager::finished, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    // The loop also ends without finished() when the application quits.
    if (isRunning())
        abortExchange = true;
    wait();
    busy = false;

    if (!succeeded)
        return false;
    answer.type = _pRecvVlcp.type;
    answer.items = _pRecvVlcp.items;
    return true;
}

bool SerialManager::checkDevice(int expected)
{
    VlcpFrame request;
    request.type = kVlcpTypeRead;
    request.addReadItem(kVlcpCodeIdentify);
    VlcpFrame answer;
    if (!transfer(request, answer, 1, 200))
        return false;
    for (const VlcpItem &item : answer.items)
        if (item.code == kVlcpCodeIdentify && item.status == 0 && itemValue(item) == expected)
            return true;
    return false;
}

bool SerialManager::connectPort(const QString &name)
{
    // Closing the port now would pull it from under the running exchange.
    if (busy)
        return false;
    if (_pSerialPort->isOpen())
        closePort();
    if (!openPort(name)) {
        failedPorts << name;
        return false;
    }
    if (checkDevice(5)) {
        failedPorts.clear();
        emit connected(true);
        return true;
    }
    failedPorts << name;
    closePort();
    return false;
}

void SerialManager::autoConnect()
{
    if (busy)
        return;
    const QStringList names = availablePortNames();
    if (_pSerialPort->isOpen()) {
        if (!names.contains(openName))
            closePort(); // the device was unplugged
        return;
    }

    const QStringList failedBefore = failedPorts;
    failedPorts.clear();
    for (const QString &name : names) {
        // Tried before and still listed: only a re-plug or reconnect() retries it.
        if (failedBefore.contains(name)) {
            failedPorts << name;
            continue;
        }
        if (!openPort(name)) {
            failedPorts << name;
            continue;
        }
        if (checkDevice(5)) {
            failedPorts.clear();
            emit connected(true);
            return;
        }
        failedPorts << name;
        closePort();
    }
}

void SerialManager::reconnect()
{
    if (_pSerialPort->isOpen())
        closePort();
    failedPorts.clear();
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
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer incompleteWait; // time spent waiting for the rest of a frame
    qint64 waitedMs = 0;
    RingBuffer &ring = *_pRingBuffer;

    while (!abortExchange) {
        const int held = ring.size();
        if (held > 0 && ring.at(0) != kVlcpStartMark) {
            ring.takeByte(); // resynchronise on the next start mark
        } else if (held <= 5) {
            // Woken as soon as bytes arrive; the step is only an upper bound.
            ring.waitForMore(held, kPollMs);
        } else {
            const int need = ((ring.at(2) << 8) | ring.at(3)) + 5;
            if (held < need) {
                if (waitedMs < kIncompleteFrameWaitMs) {
                    incompleteWait.start();
                    ring.waitForMore(held, kPollMs);
                    waitedMs += qMax<qint64>(1, incompleteWait.elapsed());
                } else {
                    ring.takeByte(); // give up on this start mark
                    waitedMs = 0;
                }
            } else if (ring.at(need - 1) == kVlcpEndMark) {
                for (int i = 0; i < need; ++i)
                    out[i] = ring.takeByte();
                outLen = need;
                logText(QStringLiteral("Serial read data [len:%1] : %2\n")
                            .arg(need)
                            .arg(hexText(reinterpret_cast<const char *>(out), need)));
                return true;
            } else {
                ring.takeByte();
            }
        }
        if (QDateTime::currentMSecsSinceEpoch() - start > timeoutMs)
            return false;
    }
    return false;
}

void SerialManager::run()
{
    int length = 0;
    if (!_pSendVlcp.encode(txBuffer, length)) {
        logFormat("[error] SerialManager::run() request of %d items does not fit into %d bytes\n",
            int(_pSendVlcp.items.size()), kVlcpMaxFrame);
        emit finished();
        return;
    }

    while (attempts-- > 0) {
        if (abortExchange) {
            logFormat("[error] SerialManager::run() port closed during the exchange\n");
            break;
        }
        if (!writeVlcpData(txBuffer, length)) {
            logFormat("_pSerialPort->write is failed [count:%d]\n", attempts);
            continue;
        }
        int n = 0;
        if (!readVlcpData(rxBuffer, n, timeoutMs)) {
            logFormat("readVlcpData is failed[count:%d]\n", attempts);
            continue;
        }
        _pRecvVlcp.clear();
        if (_pRecvVlcp.decode(rxBuffer, n)) {
            succeeded = true;
            break;
        }
        logFormat("_pRecvVlcp.decode is failed[CRC is error][count:%d]\n", attempts);
    }
    emit finished();
}
