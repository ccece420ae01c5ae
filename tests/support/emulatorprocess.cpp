/*
 * Runs the emulator as a child process and turns its standard output into a growing list of
 * complete lines. Starting it waits for the line that names its pseudo-terminal and puts a private
 * link in front of that device. The query methods read what is waiting and then filter the whole
 * list, so their results cover everything since the last start.
 */
#include "emulatorprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

QString EmulatorProcess::executablePath()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/tools/tavro-emulator");
}

bool EmulatorProcess::start(const QStringList &arguments, int timeoutMs)
{
    // Stopping comes before the clearing: it needs the old port name to remove the link, and it
    // may still add the old emulator's last lines to the output.
    stop();
    output.clear();
    partial.clear();
    port.clear();
    device.clear();
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(executablePath(), arguments);
    if (!process.waitForStarted(timeoutMs)) {
        qWarning("EmulatorProcess: cannot start %s: %s", qPrintable(executablePath()),
            qPrintable(process.errorString()));
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    // One read may bring only part of a line, so this repeats until a whole one is there, the time
    // is up or the emulator has ended. The time limit starts afresh after the process has started.
    while (output.isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running)
        readOutput(int(qMax<qint64>(1, deadline.remainingTime())));
    if (output.isEmpty() || !output.first().startsWith(QLatin1String("PORT "))) {
        qWarning("EmulatorProcess: no port line from the emulator");
        stop();
        return false;
    }
    // Drops the five characters of the prefix: "PORT /dev/pts/4" leaves "/dev/pts/4". The line
    // itself stays first in the output.
    device = output.first().mid(5);
    linkFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavro-board-XXXXXX"));
    port = linkFolder->filePath(QStringLiteral("port"));
    if (!linkFolder->isValid() || !QFile::link(device, port)) {
        qWarning("EmulatorProcess: cannot make a link to %s", qPrintable(device));
        stop();
        return false;
    }
    return true;
}

void EmulatorProcess::stop()
{
    // The name goes first: nothing may follow it to the next pseudo-terminal
    // given this number.
    if (!port.isEmpty())
        QFile::remove(port);
    linkFolder.reset();
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    // Collects what was printed up to the end, so the lines can still be asked for after a stop.
    readOutput(0);
}

bool EmulatorProcess::isRunning() const
{
    return process.state() == QProcess::Running;
}

void EmulatorProcess::readOutput(int waitMs)
{
    // Waits only if nothing is buffered yet; otherwise output that has already arrived would be
    // held back for up to waitMs.
    if (process.state() == QProcess::Running && process.bytesAvailable() == 0)
        process.waitForReadyRead(waitMs);
    // Take what else is already waiting in the pipe.
    while (process.state() == QProcess::Running && process.waitForReadyRead(0)) { }
    // An unfinished line stays here until its rest arrives: "WRITE 23 5" and then "A" with a
    // newline become the single line "WRITE 23 5A".
    partial += process.readAllStandardOutput();
    int end;
    while ((end = partial.indexOf('\n')) >= 0) {
        output << QString::fromUtf8(partial.left(end));
        partial.remove(0, end + 1);
    }
}

QStringList EmulatorProcess::lines(int waitMs)
{
    readOutput(waitMs);
    return output;
}

QStringList EmulatorProcess::requestLines(int waitMs)
{
    QStringList requests;
    for (const QString &line : lines(waitMs))
        if (line.startsWith(QLatin1String("REQUEST ")))
            requests << line;
    return requests;
}

QMap<int, int> EmulatorProcess::writtenRegisters(int waitMs)
{
    QMap<int, int> registers;
    for (const QString &line : lines(waitMs)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // Both numbers are hexadecimal without a prefix: "WRITE 23 5A" gives key 0x23 and value
        // 0x5A. A later write to the same register replaces the value.
        if (parts.size() == 3 && parts[0] == QLatin1String("WRITE"))
            registers.insert(parts[1].toInt(nullptr, 16), parts[2].toInt(nullptr, 16));
    }
    return registers;
}

bool EmulatorProcess::waitForLines(const QString &prefix, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Counts before reading, so lines that were read earlier are included and a count already
    // reached returns at once.
    for (;;) {
        int seen = 0;
        for (const QString &line : output)
            if (line.startsWith(prefix))
                ++seen;
        if (seen >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        // Once the emulator has ended nothing new can come: the rest is read, and the expired
        // deadline leaves just one more count before giving up.
        if (process.state() != QProcess::Running) {
            readOutput(0);
            deadline = QDeadlineTimer(0);
            continue;
        }
        readOutput(int(qMax<qint64>(1, qMin<qint64>(50, deadline.remainingTime()))));
    }
}

QString EmulatorProcess::whoHoldsThePort() const
{
    // Serial ports are locked with a file named after the path opened.
    const auto lockOf = [](QString path) {
        // "/dev/pts/4" becomes "/var/lock/LCK..pts_4"; a path outside /dev keeps its leading slash
        // as an underscore.
        if (path.startsWith(QLatin1String("/dev/")))
            path.remove(0, 5);
        return QStringLiteral("/var/lock/LCK..") + path.replace(QLatin1Char('/'), QLatin1Char('_'));
    };
    QStringList said;
    for (const QString &path : { port, device }) {
        QFile lock(lockOf(path));
        if (lock.open(QIODevice::ReadOnly))
            said << QStringLiteral("%1 holds %2")
                        .arg(lock.fileName(), QString::fromLocal8Bit(lock.readAll()).simplified());
    }
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // The System filter is needed because a pseudo-terminal is a device file, which a listing
        // otherwise leaves out. Processes whose fd folder may not be read give an empty list and
        // go unreported.
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            // The target is empty when the device no longer exists; without this check it would
            // match descriptors that have no link target.
            if (!target.isEmpty() && fd.symLinkTarget() == target) {
                QFile name(proc.filePath(pid + QStringLiteral("/comm")));
                said << QStringLiteral("process %1 (%2) has %3 open")
                            .arg(pid,
                                name.open(QIODevice::ReadOnly)
                                    ? QString::fromLocal8Bit(name.readAll()).trimmed()
                                    : QString(),
                                device);
                // One entry per process is enough, even if it has the device open several times.
                break;
            }
        }
    }
    return said.isEmpty() ? QStringLiteral("no lock file, nobody has %1 open").arg(device)
                          : said.join(QStringLiteral("; "));
}
