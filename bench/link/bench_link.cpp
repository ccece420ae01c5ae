// Link timings against the board emulator pacing its line like 115200 baud,
// each as a ratio to the time the bytes need on such a line at 10 bits a byte
// (1.0 would be a link that adds nothing):
//
// 1. one exchange of 60 register writes (the size of a chip page's "Set");
// 2. a write action of 60 registers with read-back: the write exchange and
//    the read exchange together (goal: at most 1.05);
// 3. the same action on 8 emulated boards at once, each with its own link in
//    this one process, against one board alone (goal: at most 1.2).
//
//   bench_link [rounds]
#include "emulatorprocess.h"
#include "log.h"
#include "registeractions.h"
#include "serialmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kBaud = 115200;
constexpr int kRegisters = 60;
constexpr int kBoards = 8;

double lineMs(int bytes)
{
    return bytes * 10.0 * 1000.0 / kBaud;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QMap<int, int> registerMap()
{
    QMap<int, int> registers;
    for (int i = 0; i < kRegisters; ++i)
        registers.insert(i, i * 3 & 0xFF);
    return registers;
}

RegisterAction::Options writeOptions()
{
    RegisterAction::Options options;
    options.verify = true;
    return options;
}

struct Board
{
    EmulatorProcess emulator;
    std::unique_ptr<SerialManager> link;
};

bool startBoard(Board &board, bool useInstance)
{
    if (!board.emulator.start({ QStringLiteral("--baud"), QString::number(kBaud) })) {
        std::fprintf(stderr, "cannot start the emulator\n");
        return false;
    }
    if (!useInstance)
        board.link.reset(new SerialManager);
    SerialManager *link = useInstance ? SerialManager::instance() : board.link.get();
    if (!link->connectPort(board.emulator.portPath())) {
        std::fprintf(stderr, "no board on %s\n", qPrintable(board.emulator.portPath()));
        return false;
    }
    return true;
}

// Runs one write action with read-back on every link at once; the time until
// the last one has finished, or -1 when one failed.
double writeAll(const std::vector<SerialManager *> &links)
{
    std::vector<std::unique_ptr<RegisterWriteAction>> actions;
    int left = int(links.size());
    bool failed = false;
    QEventLoop loop;
    for (SerialManager *link : links) {
        actions.emplace_back(new RegisterWriteAction(link, registerMap(), writeOptions()));
        QObject::connect(
            actions.back().get(), &RegisterAction::finished, &loop, [&](const RegisterOutcome &outcome) {
                failed = failed || !outcome.success;
                if (--left == 0)
                    loop.quit();
            });
    }
    QElapsedTimer timer;
    timer.start();
    for (auto &action : actions)
        action->start();
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    return failed ? -1 : ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAVRO_BUILD_DIR"))
        qputenv("TAVRO_BUILD_DIR", TAVRO_BINARY_DIR);
    setLogSink([](const QString &) {}); // the hex dumps would dominate the output
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 30;

    // 1. One "Set"-sized exchange.
    Board first;
    if (!startBoard(first, true))
        return 1;
    SerialManager *link = SerialManager::instance();
    const VlcpFrame request = registerWriteRequest(registerMap());
    QByteArray wire;
    if (!request.encode(wire))
        return 1;
    const int writeRequestBytes = wire.size();
    const int writeAnswerBytes = kVlcpFrameOverhead + kRegisters * kVlcpItemHeader;
    std::vector<double> times;
    for (int round = 0; round <= rounds; ++round) {
        VlcpFrame answer;
        QElapsedTimer timer;
        timer.start();
        const bool ok = link->transfer(request, answer, 3, 1000);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!ok || answer.items.size() != kRegisters) {
            std::fprintf(stderr, "exchange %d failed\n", round);
            return 1;
        }
        if (round > 0) // the first one warms up
            times.push_back(ms);
    }
    const double exchangeLine = lineMs(writeRequestBytes + writeAnswerBytes);
    std::printf("exchange: %d write items, request %d + answer %d bytes, %d baud\n", kRegisters,
        writeRequestBytes, writeAnswerBytes, kBaud);
    std::printf("line time: %.1f ms\n", exchangeLine);
    std::printf("round trip over %d exchanges: min %.1f ms, median %.1f ms, max %.1f ms\n", int(times.size()),
        *std::min_element(times.begin(), times.end()), median(times),
        *std::max_element(times.begin(), times.end()));
    std::printf("ratio (median round trip / line time): %.3f\n", median(times) / exchangeLine);

    // 2. Write with read-back on one board.
    const int readRequestBytes = kVlcpFrameOverhead + kRegisters * kVlcpItemHeader;
    const int readAnswerBytes = kVlcpFrameOverhead + kRegisters * (kVlcpItemHeader + 1);
    const double actionLine
        = lineMs(writeRequestBytes + writeAnswerBytes + readRequestBytes + readAnswerBytes);
    times.clear();
    for (int round = 0; round <= rounds; ++round) {
        const double ms = writeAll({ link });
        if (ms < 0) {
            std::fprintf(stderr, "write action %d failed\n", round);
            return 1;
        }
        if (round > 0)
            times.push_back(ms);
    }
    const double single = median(times);
    std::printf("\nwrite action: %d registers with read-back, 2 exchanges, %d bytes on the line\n",
        kRegisters, writeRequestBytes + writeAnswerBytes + readRequestBytes + readAnswerBytes);
    std::printf("line time: %.1f ms\n", actionLine);
    std::printf("over %d actions: min %.1f ms, median %.1f ms, max %.1f ms\n", int(times.size()),
        *std::min_element(times.begin(), times.end()), single, *std::max_element(times.begin(), times.end()));
    std::printf("ratio (median action / line time): %.3f (goal <= 1.05)\n", single / actionLine);

    // 3. The same on 8 boards at once, one link each.
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<SerialManager *> links;
    for (int i = 0; i < kBoards; ++i) {
        boards.emplace_back(new Board);
        if (!startBoard(*boards.back(), false))
            return 1;
        links.push_back(boards.back()->link.get());
    }
    times.clear();
    for (int round = 0; round <= rounds; ++round) {
        const double ms = writeAll(links);
        if (ms < 0) {
            std::fprintf(stderr, "write actions on %d boards, round %d, failed\n", kBoards, round);
            return 1;
        }
        if (round > 0)
            times.push_back(ms);
    }
    const double parallel = median(times);
    std::printf("\n%d boards at once, one link each: min %.1f ms, median %.1f ms, max %.1f ms\n", kBoards,
        *std::min_element(times.begin(), times.end()), parallel,
        *std::max_element(times.begin(), times.end()));
    std::printf(
        "ratio (median %d boards / median one board): %.3f (goal <= 1.2)\n", kBoards, parallel / single);
    return 0;
}
