#pragma once

#include "answertimeout.h"
#include "framehunter.h"
#include "linkreport.h"
#include "ringbuffer.h"
#include "vlcp.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>

// Owns one serial port that leads to an evaluation board, finds the board
// among the ports and carries out VLCP exchanges on it.
//
// instance() is the program's link, the one the windows use. Programs that
// drive several boards at once create one SerialManager per port; each has its
// own port, buffer and worker, and they run side by side.
//
// Every public operation and slot belongs to the thread that created the
// object (the GUI thread in the program). An exchange runs on this object's
// own thread (run): it sends, waits, retries and decodes, and never touches the
// port: it asks for writes through the queued writeData signal and reads the
// bytes the owning thread puts into the ring buffer. startExchange() returns at
// once and reports through exchangeFinished; transfer() and exchange() wait for
// it in a local event loop, so the GUI keeps running.
class SerialManager : public QThread
{
    Q_OBJECT
public:
    // The program's link, created on the first call in the calling (GUI)
    // thread. It is destroyed, its worker stopped and its port closed, with the
    // application object.
    static SerialManager *instance();
    explicit SerialManager(QObject *parent = nullptr);
    ~SerialManager() override;

    // Opens the port with these settings; a port that opens starts with an
    // empty receive buffer.
    [[nodiscard]] bool openPort(const QString &name, qint32 baudRate = QSerialPort::Baud115200,
        QSerialPort::DataBits dataBits = QSerialPort::Data8,
        QSerialPort::Parity parity = QSerialPort::NoParity,
        QSerialPort::StopBits stopBits = QSerialPort::OneStop,
        QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl);
    void closePort();
    // Why the last openPort failed, as the system said it; empty after one
    // that opened.
    QString openError() const { return lastOpenError; }
    // The name the open port was opened with; empty while closed, and while
    // the automatic search is still identifying the board on it.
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
    // The same, telling how it went.
    ExchangeOutcome exchange(const VlcpFrame &request, int attempts, int timeoutMs);
    // Starts an exchange and returns at once with its id; exchangeFinished
    // with that id follows in this object's thread. 0, and nothing follows,
    // when the port is closed or another exchange is running.
    [[nodiscard]] int startExchange(const VlcpFrame &request, int attempts, int timeoutMs);

    // Board identification on the open port: the answer to item 1 must carry
    // status 0 and the expected value. Waits, in a local event loop, as long
    // as any answer ([link] answerTimeoutMs).
    [[nodiscard]] bool checkDevice(int expected);
    // Opens this port and identifies the board on it, waiting in a local event
    // loop; a pass of the automatic search under way gives way to it. False
    // when no board answered, or at once while another exchange runs.
    [[nodiscard]] bool connectPort(const QString &name);

    // True while an exchange runs.
    bool isBusy() const { return busy; }

    // The last board search: the ports tried, why each failed, where the board
    // was found.
    BoardSearchReport lastSearch() const { return search; }
    LinkStatus status() const { return linkStatus; }

signals:
    // Emitted by the worker: please write these bytes (they stay valid until
    // the exchange has ended).
    void writeData(const char *data, int len);
    // Emitted by the worker at the end of every exchange.
    void finished();
    // True when a board was found on a port; false whenever the port closes.
    void connected(bool ok);
    // An exchange begun by startExchange (or transfer, exchange) has ended.
    void exchangeFinished(const ExchangeOutcome &outcome);
    // A board search tried ports, or its result changed.
    void searchFinished(const BoardSearchReport &report);
    // Searching, connected on a port with a board id, or no board found.
    void statusChanged(const LinkStatus &status);

private slots:
    void writeDataSlot(const char *data, int len);
    void readDataSlot();
    void readPortNow();

public slots:
    // One pass of the automatic search. It returns at once: each port not
    // failed before is opened and identified in turn, the next one when the
    // last one's answer has come or its wait ([link] answerTimeoutMs) is over,
    // so a port without a board never holds up the caller's event loop. A pass
    // that tried a port ends with searchFinished. Does nothing while an
    // exchange or a pass runs.
    void autoConnect();
    // Closes the port, ends a pass under way and forgets the failed ports.
    void reconnect();

protected:
    void run() override;

private:
    bool writeVlcpData(const std::uint8_t *bytes, int length);
    bool readVlcpData(std::uint8_t *out, int &outLen, int timeoutMs);
    // The time the hunter may decide at: now, or just before giving up on an
    // incomplete frame while the port has not been read since that moment.
    qint64 hunterTime(qint64 now, qint64 readAt);
    void portErrorSlot(QSerialPort::SerialPortError error);
    void exchangeEnded();
    // Opens a port for a search; false, with the trial saying why, when it
    // does not open. The trial gets the identification's wait.
    bool openForTrial(const QString &name, PortTrial &trial);
    // The verdict on an opened port from its identification, added to the
    // report; true when the board is there, else the port is closed again.
    bool judgeTrial(PortTrial trial, const ExchangeOutcome &outcome, BoardSearchReport &report);
    // Tries one port, waiting for its identification; true when the board is there.
    bool tryPort(const QString &name, BoardSearchReport &report);
    // The automatic search: starts identifying the next port of the pass, or
    // ends the pass when none is left.
    void searchNextPort();
    void searchIdentified(const ExchangeOutcome &outcome);
    // Ends a pass under way without a verdict on the port it was trying.
    void cancelSearch();
    void finishSearch(const BoardSearchReport &report, bool logFailure);
    void setStatus(const LinkStatus &status);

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
    QString lastOpenError;
    bool busy = false;
    // Read by the worker, written by the owning thread.
    std::atomic<bool> portOpen { false };
    std::atomic<bool> abortExchange { false };
    // Set by openPort: bytes the worker holds came from the port before.
    std::atomic<bool> discardHeld { false };
    // The bytes reach the worker through the owning thread's event loop, which
    // a long paint or a dialog opening can hold up. Before the hunter gives up
    // on an incomplete frame, the owning thread reads the port once more; this
    // is when it last did (everything the port held then is in the ring buffer).
    std::atomic<qint64> portReadAt { -1 };
    std::atomic<bool> portReadAsked { false };
    int portReadDeferred = 0;

    // Worker side: bytes taken from the ring buffer but not yet a frame. They
    // stay between exchanges, like the ring buffer's.
    FrameHunter hunter;
    QElapsedTimer clock; // monotonic time for the hunter and the deadlines

    // The exchange under way; the worker writes the counts, the owning thread
    // reads them once the worker has ended.
    int exchangeId = 0;
    int lastExchangeId = 0;
    std::atomic<int> workerDoneId { 0 };
    ExchangeOutcome underWay;
    qint64 exchangeStartMs = 0;

    BoardSearchReport search;
    LinkStatus linkStatus;

    // How long a search waits for the identification: as long as any answer.
    AnswerTimeoutSetting identifyTime;

    // The pass of the automatic search under way.
    struct SearchPass
    {
        bool running = false;
        QStringList ports; // still to try, in order
        QStringList failedBefore; // failed in an earlier pass: skipped
        BoardSearchReport report;
        PortTrial trial; // the port being identified
        int exchangeId = 0; // its identification
    };
    SearchPass pass;
};
