#pragma once

#include "ringbuffer.h"
#include "vlcp.h"

#include <QSerialPort>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>

// Owns the serial port that leads to the evaluation board, finds the board
// among the ports and carries out VLCP exchanges for the whole program.
//
// Every public operation and slot belongs to the GUI thread. transfer() blocks
// its caller but keeps the GUI running in a local event loop while this
// object's own thread (run) sends, waits, retries and decodes. The worker never
// touches the port: it asks for writes through the queued writeData signal and
// reads the bytes the GUI thread puts into the ring buffer.
class SerialManager : public QThread
{
    Q_OBJECT
public:
    // The single instance, created on the first call in the calling (GUI)
    // thread. It is destroyed, its worker stopped and its port closed, with the
    // application object.
    static SerialManager *instance();
    ~SerialManager() override;

    // Opens the port with these settings; a port that opens starts with an
    // empty receive buffer.
    [[nodiscard]] bool openPort(const QString &name, qint32 baudRate = QSerialPort::Baud115200,
        QSerialPort::DataBits dataBits = QSerialPort::Data8,
        QSerialPort::Parity parity = QSerialPort::NoParity,
        QSerialPort::StopBits stopBits = QSerialPort::OneStop,
        QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl);
    void closePort();
    // The name the open port was opened with; empty while closed.
    QString portName() const;
    // The system's serial ports, then the extra names of the setting
    // [serial] extraPorts and of the environment variable TAVRO_EXTRA_PORTS
    // (comma-separated) that exist as files, without duplicates.
    QStringList availablePortNames() const;

    // One exchange: sends the request up to `attempts` times, each time waiting
    // up to timeoutMs for a well-formed answer. On success the answer frame
    // receives the decoded answer; on failure it is left untouched. False at
    // once when the port is closed or another exchange is running.
    [[nodiscard]] bool transfer(const VlcpFrame &request, VlcpFrame &answer, int attempts, int timeoutMs);
    // Board identification on the open port: the answer to item 1 must carry
    // status 0 and the expected value.
    [[nodiscard]] bool checkDevice(int expected);
    [[nodiscard]] bool connectPort(const QString &name);

    // True while an exchange runs.
    bool isBusy() const { return busy; }

signals:
    // Emitted by the worker: please write these bytes (they stay valid until
    // the exchange has ended).
    void writeData(const char *data, int len);
    // Emitted by the worker at the end of every exchange.
    void finished();
    // True when a board was found on a port; false whenever the port closes.
    void connected(bool ok);

private slots:
    void writeDataSlot(const char *data, int len);
    void readDataSlot();

public slots:
    // One pass of the automatic search; does nothing while an exchange runs.
    void autoConnect();
    // Closes the port and forgets the failed ports.
    void reconnect();

protected:
    void run() override;

private:
    SerialManager();
    bool writeVlcpData(const std::uint8_t *bytes, int length);
    bool readVlcpData(std::uint8_t *out, int &outLen, int timeoutMs);
    void portErrorSlot(QSerialPort::SerialPortError error);

    QSerialPort *_pSerialPort;
    QStringList failedPorts;
    VlcpFrame _pSendVlcp;
    VlcpFrame _pRecvVlcp;
    int attempts = 0;
    int timeoutMs = 0;
    bool succeeded = false;
    RingBuffer *_pRingBuffer;
    std::uint8_t txBuffer[kVlcpMaxFrame] = {};
    std::uint8_t rxBuffer[kVlcpMaxFrame] = {};

    // Name given to openPort: QSerialPort shortens paths such as /dev/pts/3,
    // and autoConnect compares this name with the listed ones.
    QString openName;
    bool busy = false;
    // Read by the worker, written by the GUI thread.
    std::atomic<bool> portOpen { false };
    std::atomic<bool> abortExchange { false };
};
