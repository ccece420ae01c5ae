// Times one exchange of 60 register writes (the size of a chip page's "Set")
// against the board emulator pacing its line like 115200 baud, and reports the
// round trip as a ratio to the time the request and answer bytes need on such
// a line at 10 bits a byte. 1.0 would be a link that adds nothing.
//
//   bench_link [rounds]
#include "emulatorprocess.h"
#include "log.h"
#include "serialmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAVRO_BUILD_DIR"))
        qputenv("TAVRO_BUILD_DIR", TAVRO_BINARY_DIR);
    setLogSink([](const QString &) {}); // the hex dumps would dominate the output
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 30;
    const int baud = 115200;

    EmulatorProcess board;
    if (!board.start({ QStringLiteral("--baud"), QString::number(baud) })) {
        std::fprintf(stderr, "cannot start the emulator\n");
        return 1;
    }
    SerialManager *link = SerialManager::instance();
    if (!link->connectPort(board.portPath())) {
        std::fprintf(stderr, "no board on %s\n", qPrintable(board.portPath()));
        return 1;
    }

    VlcpFrame request;
    request.type = kVlcpTypeWrite;
    for (int i = 0; i < 60; ++i)
        request.addWriteItem(kVlcpCodeRegisterBase + i, std::uint32_t(i * 3 & 0xFF));
    QByteArray wire;
    if (!request.encode(wire))
        return 1;
    const int answerBytes = kVlcpFrameOverhead + 60 * kVlcpItemHeader;
    const double lineMs = (wire.size() + answerBytes) * 10.0 * 1000.0 / baud;

    std::vector<double> times;
    for (int round = 0; round <= rounds; ++round) {
        VlcpFrame answer;
        QElapsedTimer timer;
        timer.start();
        const bool ok = link->transfer(request, answer, 3, 1000);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!ok || answer.items.size() != 60) {
            std::fprintf(stderr, "exchange %d failed\n", round);
            return 1;
        }
        if (round > 0) // the first one warms up
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("exchange: 60 write items, request %d + answer %d bytes, %d baud\n", int(wire.size()),
        answerBytes, baud);
    std::printf("line time: %.1f ms\n", lineMs);
    std::printf("round trip over %d exchanges: min %.1f ms, median %.1f ms, max %.1f ms\n", int(times.size()),
        times.front(), median, times.back());
    std::printf("ratio (median round trip / line time): %.3f\n", median / lineMs);
    return 0;
}
