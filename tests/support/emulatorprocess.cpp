#include "emulatorprocess.h"

#include <QDeadlineTimer>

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
    stop();
    output.clear();
    partial.clear();
    port.clear();
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(executablePath(), arguments);
    if (!process.waitForStarted(timeoutMs)) {
        qWarning("EmulatorProcess: cannot start %s: %s", qPrintable(executablePath()),
            qPrintable(process.errorString()));
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (output.isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running)
        readOutput(int(qMax<qint64>(1, deadline.remainingTime())));
    if (output.isEmpty() || !output.first().startsWith(QLatin1String("PORT "))) {
        qWarning("EmulatorProcess: no port line from the emulator");
        stop();
        return false;
    }
    port = output.first().mid(5);
    return true;
}

void EmulatorProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    readOutput(0);
}

bool EmulatorProcess::isRunning() const
{
    return process.state() == QProcess::Running;
}

void EmulatorProcess::readOutput(int waitMs)
{
    if (process.state() == QProcess::Running && process.bytesAvailable() == 0)
        process.waitForReadyRead(waitMs);
    // Take what else is already waiting in the pipe.
    while (process.state() == QProcess::Running && process.waitForReadyRead(0)) { }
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
        if (parts.size() == 3 && parts[0] == QLatin1String("WRITE"))
            registers.insert(parts[1].toInt(nullptr, 16), parts[2].toInt(nullptr, 16));
    }
    return registers;
}

bool EmulatorProcess::waitForLines(const QString &prefix, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int seen = 0;
        for (const QString &line : output)
            if (line.startsWith(prefix))
                ++seen;
        if (seen >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        if (process.state() != QProcess::Running) {
            readOutput(0);
            deadline = QDeadlineTimer(0);
            continue;
        }
        readOutput(int(qMax<qint64>(1, qMin<qint64>(50, deadline.remainingTime()))));
    }
}
