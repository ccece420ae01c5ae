#include "updateserver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

// Whether the process ends within five seconds; it need not be our child.
bool ends(qint64 pid)
{
    const int fd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd ended { fd, POLLIN, 0 };
    const bool gone = poll(&ended, 1, 5000) == 1;
    close(fd);
    return gone;
}

} // namespace

// The loopback server every online test starts: warm starts that each get
// their own options, bad options that harm no later start, and a server that
// is gone, its port closed, once stop() returns.
class TestUpdateServer : public QObject
{
    Q_OBJECT

private slots:
    void twoAtOnceStopOne()
    {
        UpdateServer first;
        UpdateServer second;
        QVERIFY(first.start({}));
        QVERIFY(second.start({ "--fault", "refuse" }));
        QVERIFY(first.port() != second.port());
        QVERIFY(accepts(first.port()));
        QVERIFY(accepts(second.port()));

        // No retry: the port is closed the moment stop() returns.
        second.stop();
        QVERIFY(!accepts(second.port()));
        QVERIFY(accepts(first.port()));

        // Started again, the same object serves on a port of its own.
        QVERIFY(second.start({}));
        QVERIFY(accepts(second.port()));
    }

    void refusedOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("unknown fault") << QStringList { "--fault", "nope" };
        QTest::newRow("unknown option") << QStringList { "--nonsense" };
        QTest::newRow("help") << QStringList { "--help" };
        QTest::newRow("spawner") << QStringList { "--spawner" };
        QTest::newRow("port taken") << QStringList { "--port", "TAKEN" };
    }

    void refusedOptions()
    {
        QFETCH(QStringList, options);
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        options.replaceInStrings("TAKEN", QString::number(taken.serverPort()));

        UpdateServer server;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^update server did not start: error "));
        QVERIFY(!server.start(options));
        // The refusal is an answer, not a dead spawner: the next start works.
        QVERIFY(server.start({}));
        QVERIFY(accepts(server.port()));
    }

    void spawnerLines()
    {
        QProcess spawner;
        spawner.setStandardErrorFile(QProcess::nullDevice());
        spawner.start(UpdateServer::interpreter(), { "-S", UpdateServer::scriptPath(), "--spawner" });
        QVERIFY(spawner.waitForStarted(5000));
        auto ask = [&](const QByteArray &line) {
            spawner.write(line + '\n');
            while (!spawner.canReadLine()) {
                if (!spawner.waitForReadyRead(10000))
                    return QByteArray();
            }
            return spawner.readLine().trimmed();
        };

        QVERIFY(ask("not json").startsWith("error "));
        QVERIFY(ask("{\"--port\": \"0\"}").startsWith("error "));
        QVERIFY(ask("[\"--port\", 0]").startsWith("error "));
        const QList<QByteArray> started = ask("[\"--fault\", \"hang\"]").split(' ');
        QCOMPARE(started.size(), 2);
        const qint64 pid = started[0].toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(accepts(quint16(started[1].toUInt())));

        // The spawner ends when its input closes, and its servers with it,
        // so none outlives a test process that could not stop it.
        spawner.closeWriteChannel();
        QVERIFY(spawner.waitForFinished(5000));
        QCOMPARE(spawner.exitCode(), 0);
        QVERIFY(ends(pid));
    }
};

QTEST_GUILESS_MAIN(TestUpdateServer)
#include "test_updateserver.moc"
