#pragma once

#include "appfolder.h"
#include "emulatorprocess.h"
#include "log.h"
#include "serialmanager.h"

#include <QtTest>

// What the suites against the program's own link share: the link, closed and
// with nothing remembered before every case, and the log lines of the case.
class SerialLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(EmulatorProcess::executablePath()), "build the tavro-emulator target");
        setLogSink([this](const QString &text) { logLines << text; });
        link = SerialManager::instance();
        QCOMPARE(SerialManager::instance(), link);
    }

    void cleanupTestCase() { setLogSink({}); }

    void init()
    {
        qunsetenv("TAVRO_EXTRA_PORTS");
        // Port names left in the settings by a test that stopped half-way could
        // name another program's pseudo-terminal by now.
        QFile::remove(settingsFilePath());
        // A call queued by the case before (a tick of the shared ticker that
        // drove the search) goes first, or it would search again after the
        // fresh start below and leave the status at "no board".
        QCoreApplication::processEvents();
        link->reconnect(); // closed, nothing remembered
        QCoreApplication::processEvents();
        logLines.clear();
    }

    void cleanup() { link->reconnect(); }

protected:
    int countLines(const QString &start)
    {
        QCoreApplication::processEvents(); // texts from the worker arrive queued
        int n = 0;
        for (const QString &line : logLines)
            if (line.startsWith(start))
                ++n;
        return n;
    }

    // Why a port did not open: the system's reason and who holds the port.
    static QByteArray openFailure(const SerialManager *link, const EmulatorProcess &board)
    {
        return (link->openError() + QStringLiteral("; ") + board.whoHoldsThePort()).toLocal8Bit();
    }

    SerialManager *link = nullptr;
    QStringList logLines;
};
