// Board emulator: answers VLCP on a pseudo-terminal (or a given serial device)
// like the evaluation board, for tests, benchmarks and demonstrations without
// hardware.
//
// Standard output, one line each, flushed at once:
//   PORT <path>                                      first line: where to connect
//   REQUEST <n> TYPE <t> ITEMS <k> REPLY <how>       a request was received;
//                                                    how = ok|none|corrupt|badend|toolarge
//   WRITE 0x<address, 4 hex> 0x<value, 2 hex>        a register was written
//   ANSWERED <n>                                     the answer to request n has gone out
//   REJECT <hex>                                     a frame that did not decode
//   EXIT <n>                                         left on request n (board gone)
#include "board.h"
#include "framehunter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Faults
{
    bool noAnswer = false;
    int answerEvery = 1; // answer only every n-th request
    int corruptChecksum = 0; // the first n answers carry a wrong checksum
    int wrongEndMark = 0; // the first n answers end with a wrong end mark
    QByteArray noise; // sent before every answer
    int chunkSize = 0; // answers go out in chunks of this many bytes...
    int chunkDelayMs = 0; // ...with this pause between them
    int replyDelayMs = 0; // pause before answering
    int baud = 0; // pace the line like this baud rate, 10 bits a byte
    int exitOnRequest = 0; // leave (the board disappears) when request n arrives
    int dropLast = 0; // answers leave out their last n items
    bool oversize = false; // answers beyond the frame buffer go out anyway
};

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int parseNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 0);
    if (!ok) {
        std::fprintf(stderr, "tavro-emulator: not a number: %s\n", qPrintable(text));
        std::exit(2);
    }
    return value;
}

void makeRaw(int fd, bool setSpeed)
{
    termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        return;
    cfmakeraw(&tio);
    if (setSpeed) {
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
    }
    tcsetattr(fd, TCSANOW, &tio);
}

// A new pseudo-terminal: returns the master side and the path of the other side.
int openPseudoTerminal(QString &path, int &keepSlave)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    path = QString::fromLocal8Bit(ptsname(master));
    // Holding the other side open keeps the master readable while the program
    // under test closes and reopens the port, instead of signalling hang-up.
    keepSlave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    // No echo and no line editing: the line carries binary frames.
    makeRaw(master, false);
    return master;
}

bool loadDefaults(Board &board, const QString &file, int cid)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("emulator"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("select rid, value from registerTable where cid = ?"));
            query.addBindValue(cid);
            ok = query.exec();
            while (query.next())
                board.setRegister(query.value(0).toInt(), query.value(1).toInt());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("emulator"));
    return ok;
}

class Line
{
public:
    Line(int fd, const Faults &faults)
        : fd(fd)
        , faults(faults)
    {
        clock.start();
    }

    // Runs until the program is ended or the port fails.
    int serve(Board &board);

private:
    bool readMore(int timeoutMs);
    void handle(const QByteArray &bytes, Board &board);
    void send(const QByteArray &bytes);
    void sleepUntilNs(qint64 ns);

    int fd;
    Faults faults;
    // The program's own frame reader, so both ends of the line hunt alike.
    FrameHunter hunter;
    qint64 inputSinceNs = 0; // arrival of the oldest buffered byte
    int requests = 0;
    int answers = 0;
    QElapsedTimer clock;
};

bool Line::readMore(int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0)
        return errno == EINTR;
    if (r == 0)
        return true;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    if (hunter.size() == 0)
        inputSinceNs = clock.nsecsElapsed();
    hunter.feed(chunk, int(n));
    return true;
}

void Line::sleepUntilNs(qint64 ns)
{
    const qint64 left = ns - clock.nsecsElapsed();
    if (left > 0)
        QThread::usleep(quint64(left / 1000));
}

void Line::send(const QByteArray &bytes)
{
    // Pacing: the bytes leave no faster than the line could carry them.
    const qint64 nsPerByte = faults.baud > 0 ? 10LL * 1000000000LL / faults.baud : 0;
    const int slice = faults.chunkSize > 0 ? faults.chunkSize : (nsPerByte > 0 ? 16 : bytes.size());
    const qint64 start = clock.nsecsElapsed();
    for (int sent = 0; sent < bytes.size();) {
        if (sent > 0 && faults.chunkDelayMs > 0)
            QThread::msleep(quint64(faults.chunkDelayMs));
        const int n = qMin(slice, bytes.size() - sent);
        if (nsPerByte > 0)
            sleepUntilNs(start + (sent + n) * nsPerByte);
        if (::write(fd, bytes.constData() + sent, size_t(n)) != n)
            return;
        sent += n;
    }
}

void Line::handle(const QByteArray &bytes, Board &board)
{
    VlcpFrame request;
    if (!request.decode(bytes)) {
        printLine(QStringLiteral("REJECT ") + QString::fromLatin1(bytes.toHex()));
        return;
    }
    ++requests;
    if (faults.exitOnRequest > 0 && requests >= faults.exitOnRequest) {
        printLine(QStringLiteral("EXIT %1").arg(requests));
        std::exit(0);
    }
    const QString head = QStringLiteral("REQUEST %1 TYPE %2 ITEMS %3 REPLY ")
                             .arg(requests)
                             .arg(request.type)
                             .arg(request.items.size());
    if (faults.noAnswer || requests % qMax(1, faults.answerEvery) != 0) {
        printLine(head + QStringLiteral("none"));
        return;
    }

    QStringList writes;
    VlcpFrame reply = board.answer(request, writes);
    reply.items.resize(qMax(0, reply.items.size() - faults.dropLast));
    QByteArray out;
    // The length field bounds even a board with a larger buffer.
    if (!reply.encode(out, faults.oversize ? 0xFFFF + 5 : kVlcpMaxFrame)) {
        printLine(head + QStringLiteral("toolarge"));
        return;
    }
    ++answers;
    QString how = QStringLiteral("ok");
    if (answers <= faults.corruptChecksum) {
        out[out.size() - 2] = char(out[out.size() - 2] ^ 0x01);
        how = QStringLiteral("corrupt");
    } else if (answers <= faults.corruptChecksum + faults.wrongEndMark) {
        out[out.size() - 1] = char(0x56);
        how = QStringLiteral("badend");
    }
    for (const QString &w : writes)
        printLine(w);
    printLine(head + how);

    // A real line delivers the request no sooner than its bytes take.
    if (faults.baud > 0)
        sleepUntilNs(inputSinceNs + bytes.size() * 10LL * 1000000000LL / faults.baud);
    if (faults.replyDelayMs > 0)
        QThread::msleep(quint64(faults.replyDelayMs));
    send(faults.noise + out);
    printLine(QStringLiteral("ANSWERED %1").arg(requests));
}

int Line::serve(Board &board)
{
    for (;;) {
        // Wake in time to give up on a false start mark even when the line
        // stays quiet.
        const qint64 now = clock.elapsed();
        const qint64 decision = hunter.decisionAt();
        const int wait = decision < 0 ? 100 : int(qBound<qint64>(1, decision - now, 100));
        if (!readMore(wait)) {
            std::fprintf(stderr, "tavro-emulator: the port closed\n");
            return 1;
        }
        QByteArray frame;
        while (hunter.take(frame, clock.elapsed())) {
            handle(frame, board);
            if (hunter.size() == 0)
                inputSinceNs = clock.nsecsElapsed();
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // A board that outlives the program that started it (a test that
    // crashed) would hold that program's output pipes open for ever.
    const pid_t starter = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != starter)
        return 0;

    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers VLCP like the evaluation board."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options {
        { QStringLiteral("device"),
            QStringLiteral("Serve this serial device instead of a new pseudo-terminal."),
            QStringLiteral("path") },
        { QStringLiteral("db"), QStringLiteral("Chip database to take default register values from."),
            QStringLiteral("file") },
        { QStringLiteral("cid"), QStringLiteral("Chip whose registerTable rows are the defaults."),
            QStringLiteral("n") },
        { QStringLiteral("id-value"), QStringLiteral("Answer to the identification item (default 5)."),
            QStringLiteral("n") },
        { QStringLiteral("fail-register"), QStringLiteral("Refuse this register with status 1 (repeatable)."),
            QStringLiteral("address") },
        { QStringLiteral("no-answer"), QStringLiteral("Receive requests but never answer.") },
        { QStringLiteral("answer-every"), QStringLiteral("Answer only every n-th request."),
            QStringLiteral("n") },
        { QStringLiteral("corrupt-checksum"),
            QStringLiteral("Send the first n answers with a wrong checksum."), QStringLiteral("n") },
        { QStringLiteral("wrong-end-mark"), QStringLiteral("Then send n answers with a wrong end mark."),
            QStringLiteral("n") },
        { QStringLiteral("noise"), QStringLiteral("Send these bytes (hex) before every answer."),
            QStringLiteral("hex") },
        { QStringLiteral("chunk"), QStringLiteral("Send answers in chunks of n bytes."),
            QStringLiteral("n") },
        { QStringLiteral("chunk-delay"), QStringLiteral("Pause between chunks in ms."),
            QStringLiteral("ms") },
        { QStringLiteral("reply-delay"), QStringLiteral("Pause before every answer in ms."),
            QStringLiteral("ms") },
        { QStringLiteral("baud"), QStringLiteral("Pace the line like this baud rate (10 bits a byte)."),
            QStringLiteral("rate") },
        { QStringLiteral("exit-on-request"),
            QStringLiteral("Exit, closing the port, when request n arrives."), QStringLiteral("n") },
        { QStringLiteral("readback-differ"),
            QStringLiteral("Reads of this register answer this value, whatever was written (repeatable)."),
            QStringLiteral("address=value") },
        { QStringLiteral("wrong-code"),
            QStringLiteral("Answer this register's item under its code + 0x8000 (repeatable)."),
            QStringLiteral("address") },
        { QStringLiteral("drop-last"), QStringLiteral("Leave out the last n items of every answer."),
            QStringLiteral("n") },
        { QStringLiteral("oversize-answers"),
            QStringLiteral("Send answers larger than the 2048-byte frame buffer too.") },
    };
    parser.addOptions(options);
    parser.process(app);

    Faults faults;
    auto number = [&](const char *name, int fallback) {
        const QString key = QLatin1String(name);
        return parser.isSet(key) ? parseNumber(parser.value(key)) : fallback;
    };
    faults.noAnswer = parser.isSet(QStringLiteral("no-answer"));
    faults.answerEvery = number("answer-every", 1);
    faults.corruptChecksum = number("corrupt-checksum", 0);
    faults.wrongEndMark = number("wrong-end-mark", 0);
    faults.noise = QByteArray::fromHex(parser.value(QStringLiteral("noise")).toLatin1());
    faults.chunkSize = number("chunk", 0);
    faults.chunkDelayMs = number("chunk-delay", 0);
    faults.replyDelayMs = number("reply-delay", 0);
    faults.baud = number("baud", 0);
    faults.exitOnRequest = number("exit-on-request", 0);
    faults.dropLast = number("drop-last", 0);
    faults.oversize = parser.isSet(QStringLiteral("oversize-answers"));

    Board board;
    board.setIdentification(number("id-value", 5));
    for (const QString &address : parser.values(QStringLiteral("fail-register")))
        board.addFailingRegister(parseNumber(address));
    for (const QString &address : parser.values(QStringLiteral("wrong-code")))
        board.addWrongCodeRegister(parseNumber(address));
    for (const QString &pair : parser.values(QStringLiteral("readback-differ"))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0) {
            std::fprintf(stderr, "tavro-emulator: expected address=value: %s\n", qPrintable(pair));
            return 2;
        }
        board.setReadBack(parseNumber(pair.left(equals)), parseNumber(pair.mid(equals + 1)));
    }
    if (parser.isSet(QStringLiteral("db"))
        && !loadDefaults(board, parser.value(QStringLiteral("db")), number("cid", 0))) {
        std::fprintf(stderr, "tavro-emulator: cannot read registerTable of %s\n",
            qPrintable(parser.value(QStringLiteral("db"))));
        return 2;
    }

    QString path;
    int fd = -1;
    int keepSlave = -1;
    if (parser.isSet(QStringLiteral("device"))) {
        path = parser.value(QStringLiteral("device"));
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0)
            makeRaw(fd, true);
    } else {
        fd = openPseudoTerminal(path, keepSlave);
    }
    if (fd < 0) {
        std::fprintf(stderr, "tavro-emulator: cannot open %s: %s\n", qPrintable(path), std::strerror(errno));
        return 1;
    }
    printLine(QStringLiteral("PORT ") + path);

    Line line(fd, faults);
    const int rc = line.serve(board);
    if (keepSlave >= 0)
        ::close(keepSlave);
    ::close(fd);
    return rc;
}
