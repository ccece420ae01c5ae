#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs the board emulator (tools/tavro-emulator of the build folder named by
// TAVRO_BUILD_DIR) for one test and reads what it reports.
//
//     EmulatorProcess board;
//     QVERIFY(board.start({"--baud", "115200"}));
//     QVERIFY(SerialManager::instance()->connectPort(board.portPath()));
//     ... exchanges ...
//     QCOMPARE(board.writtenRegisters().value(0x23), 0x5A);
//
// The emulator prints and flushes its lines before it answers, so once an
// exchange has returned, its lines are there to be read. The destructor ends
// the emulator, and with it the pseudo-terminal.
//
// The port is a link of this object's own to the pseudo-terminal, removed
// before the emulator ends. The kernel gives a freed pseudo-terminal number to
// the next one made, often at once and in another test running beside: a
// board search that still lists this port would otherwise open that test's
// board, and hold it while it asks for the identification.
class EmulatorProcess
{
public:
    EmulatorProcess() = default;
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    static QString executablePath();

    // Starts the emulator with these options and waits for its port line.
    [[nodiscard]] bool start(const QStringList &arguments = {}, int timeoutMs = 5000);
    // Ends the emulator: its pseudo-terminal disappears, like an unplugged board.
    void stop();
    bool isRunning() const;

    QString portPath() const { return port; }
    // The pseudo-terminal itself, e.g. /dev/pts/4.
    QString devicePath() const { return device; }
    // For a failure message when the port would not open: the lock files of
    // the port and of the device, and the processes that have the device open.
    QString whoHoldsThePort() const;

    // Every output line so far, after reading what is waiting (up to waitMs
    // for the first new output).
    QStringList lines(int waitMs = 100);
    // The "REQUEST ..." lines, one per request the emulator received.
    QStringList requestLines(int waitMs = 100);
    // Register address -> value of every "WRITE" line so far (the last write wins).
    QMap<int, int> writtenRegisters(int waitMs = 100);
    // Waits until `count` lines starting with `prefix` have been printed.
    bool waitForLines(const QString &prefix, int count, int timeoutMs = 3000);

private:
    void readOutput(int waitMs);

    QProcess process;
    std::unique_ptr<QTemporaryDir> linkFolder;
    QString port;
    QString device;
    QByteArray partial;
    QStringList output;
};
