// tavro-cli timings, each the median of several runs of the real program:
//
// 1. write of a KQ3530A page (60 registers) with read-back to 8 boards at
//    once, against the same write to one board; the emulators pace their
//    lines like 115200 baud (goal: at most 1.2, the boards are written side
//    by side). Both as the program's whole run time and as the slowest
//    board's time that the program reports.
// 2. export of a KQ3530A header against tavro-cli --version, the start-up
//    floor every command pays.
//
//   bench_cli [rounds]
#include "emulatorprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kBoards = 8;

QString cliPath()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/tavro-cli");
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Timed
{
    bool ok = false;
    double wallMs = 0;
    double slowestBoardMs = 0;
};

// One run of tavro-cli; with --json output of write, the slowest board too.
Timed runCli(const QStringList &arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(cliPath(), arguments);
    Timed timed;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", process.readAllStandardError().constData());
        return timed;
    }
    timed.wallMs = timer.nsecsElapsed() / 1e6;
    timed.ok = true;
    const QJsonArray boards
        = QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("boards").toArray();
    for (const QJsonValue &b : boards)
        timed.slowestBoardMs = std::max(timed.slowestBoardMs, b.toObject().value("elapsedMs").toDouble());
    return timed;
}

bool measure(const QStringList &arguments, int rounds, std::vector<double> &wall, std::vector<double> &boards)
{
    for (int round = 0; round <= rounds; ++round) {
        const Timed t = runCli(arguments);
        if (!t.ok)
            return false;
        if (round == 0) // the first one warms the caches up
            continue;
        wall.push_back(t.wallMs);
        boards.push_back(t.slowestBoardMs);
    }
    return true;
}

QString range(const std::vector<double> &times)
{
    return QStringLiteral("min %1 ms, median %2 ms, max %3 ms")
        .arg(*std::min_element(times.begin(), times.end()), 0, 'f', 1)
        .arg(median(times), 0, 'f', 1)
        .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAVRO_BUILD_DIR"))
        qputenv("TAVRO_BUILD_DIR", TAVRO_BINARY_DIR);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 15;

    std::vector<std::unique_ptr<EmulatorProcess>> emulators;
    for (int i = 0; i < kBoards; ++i) {
        emulators.emplace_back(new EmulatorProcess);
        if (!emulators.back()->start({ QStringLiteral("--baud"), QStringLiteral("115200") })) {
            std::fprintf(stderr, "cannot start the emulator\n");
            return 1;
        }
    }
    const QStringList write { QStringLiteral("write"), QStringLiteral("KQ3530A"), QStringLiteral("--json") };
    QStringList one = write;
    one << QStringLiteral("--port") << emulators.front()->portPath();
    QStringList all = write;
    for (const auto &e : emulators)
        all << QStringLiteral("--port") << e->portPath();

    std::vector<double> oneWall, oneBoard, allWall, allBoard;
    if (!measure(one, rounds, oneWall, oneBoard) || !measure(all, rounds, allWall, allBoard)) {
        std::fprintf(stderr, "a write failed\n");
        return 1;
    }
    std::printf("write KQ3530A (60 registers, read back), emulators at 115200 baud, %d runs each\n", rounds);
    std::printf("one board:  run %s; board %s\n", qPrintable(range(oneWall)), qPrintable(range(oneBoard)));
    std::printf("%d boards:   run %s; slowest board %s\n", kBoards, qPrintable(range(allWall)),
        qPrintable(range(allBoard)));
    std::printf("ratio %d boards / one board: run %.3f, board %.3f (goal <= 1.2)\n", kBoards,
        median(allWall) / median(oneWall), median(allBoard) / median(oneBoard));

    std::vector<double> exportWall, versionWall, unused;
    if (!measure({ QStringLiteral("export"), QStringLiteral("KQ3530A") }, rounds, exportWall, unused)
        || !measure({ QStringLiteral("--version") }, rounds, versionWall, unused)) {
        std::fprintf(stderr, "export or --version failed\n");
        return 1;
    }
    std::printf("\nexport KQ3530A header: %s\n", qPrintable(range(exportWall)));
    std::printf("--version (start-up):  %s\n", qPrintable(range(versionWall)));
    std::printf("ratio export / --version: %.3f\n", median(exportWall) / median(versionWall));
    return 0;
}
