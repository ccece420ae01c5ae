/*
 * Runs the network probe against test servers on the loopback address and checks which one it
 * settles on and what it leaves in NetworkParams. The ping and address helpers and the settings
 * reader are checked on their own; the server cases go through probe(), which runs a whole
 * CheckNetworkThread and turns its signal into a number. NetworkParams is shared by the whole
 * process, so init() blanks the four values first, and what a case finds afterwards comes from its
 * own probe.
 */
#include "checknetworkthread.h"
#include "networkparams.h"
#include "updateserver.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ServerAddress)

class TestCheckNetworkThread : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init();

    void pingOutput_data();
    void pingOutput();
    void plainHost_data();
    void plainHost();
    void pingLoopback();
    void settings();

    void publicServerPreferred();
    void intranetWhenPublicFails_data();
    void intranetWhenPublicFails();
    void noServer();

private:
    // Runs one probe and returns its signalled result (-1: no signal).
    int probe(const ServerAddress &pub, const ServerAddress &intranet, int postLimitMs = 5000);

    // One folder serves all cases, so each file made in it needs a name of its own.
    QTemporaryDir dir;
};

void TestCheckNetworkThread::init()
{
    NetworkParams *params = NetworkParams::instance();
    for (const QString &key :
        { NetworkKey::webUrl, NetworkKey::fileUrl, NetworkKey::status, NetworkKey::auth })
        params->setValue(key, QString());
}

// Gives 1 or 0 for the signalled flag, -2 when the thread has not ended within 30 seconds, and -1
// for any number of signals other than one. A result of 1 or 0 therefore also proves that the
// signal came exactly once.
int TestCheckNetworkThread::probe(const ServerAddress &pub, const ServerAddress &intranet, int postLimitMs)
{
    CheckNetworkThread thread;
    thread.setServers(pub, intranet);
    thread.setPostTimeout(postLimitMs);
    QSignalSpy spy(&thread, &CheckNetworkThread::statusChange);
    thread.start();
    if (!thread.wait(30000))
        return -2;
    // Lets calls queued to this thread arrive before the signals are counted.
    QCoreApplication::processEvents();
    if (spy.size() != 1)
        return -1;
    return spy.at(0).at(0).toBool() ? 1 : 0;
}

void TestCheckNetworkThread::pingOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("reply");
    QTest::newRow("linux reply") << QByteArray("PING 127.0.0.1 56(84) bytes of data.\n"
                                               "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms\n")
                                 << true;
    // The marker is in capitals here and the line ends in CR LF; it must count as a reply all the
    // same.
    QTest::newRow("upper case") << QByteArray("Reply from 10.0.0.1: bytes=32 time<1ms TTL=128\r\n") << true;
    QTest::newRow("no reply") << QByteArray("1 packets transmitted, 0 received, 100% packet loss\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 9 characters, the zero and 7 more make 17. The "ttl=" behind the zero must not count.
    QTest::newRow("after zero byte") << QByteArray("no answer\0 ttl=64", 17) << false;
}

void TestCheckNetworkThread::pingOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, reply);
    QCOMPARE(pingOutputHasReply(output), reply);
}

void TestCheckNetworkThread::plainHost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("plain");
    QTest::newRow("ipv4") << "192.168.1.20" << true;
    QTest::newRow("name") << "updates.example-site.net" << true;
    QTest::newRow("empty") << "" << false;
    // A leading dash would make ping read the address as an option.
    QTest::newRow("option") << "-f" << false;
    QTest::newRow("blank") << "127.0.0.1 -f" << false;
    QTest::newRow("shell") << "127.0.0.1;true" << false;
    QTest::newRow("substitution") << "$(true)" << false;
    QTest::newRow("url") << "http://10.0.0.1" << false;
}

void TestCheckNetworkThread::plainHost()
{
    QFETCH(QString, address);
    QFETCH(bool, plain);
    QCOMPARE(isPlainHost(address), plain);
}

void TestCheckNetworkThread::pingLoopback()
{
    CheckNetworkThread thread;
    // Called directly, so the ping runs in the test's own thread and the probe thread is never
    // started.
    QVERIFY(thread.pingHost("127.0.0.1"));
    QVERIFY(!thread.pingHost("-c"));
    // One packet and a wait of two seconds, with the address as the last argument.
    QCOMPARE(pingArguments("10.1.2.3"), (QStringList { "-c", "1", "-W", "2", "10.1.2.3" }));
}

void TestCheckNetworkThread::settings()
{
    const QString path = dir.filePath("tavro.ini");
    {
        // The block ends before the file is read, since QSettings writes its values out at the
        // latest when it is destroyed.
        QSettings s(path, QSettings::IniFormat);
        s.setValue("servers/publicAddress", "10.0.0.5");
        s.setValue("servers/intranetAddress", "192.168.3.4");
        s.setValue("servers/intranetPort", 9090);
    }
    ServerAddress pub, intranet;
    readServerSettings(path, pub, intranet);
    QCOMPARE(pub.address, QStringLiteral("10.0.0.5"));
    // No public port was written above, so this is the default.
    QCOMPARE(pub.port, 8088);
    QCOMPARE(intranet.address, QStringLiteral("192.168.3.4"));
    QCOMPARE(intranet.port, 9090);
    QCOMPARE(serviceUrl(pub, "/ipc/WebServlet"), QStringLiteral("http://10.0.0.5:8088/ipc/WebServlet"));

    // The same two variables are passed again on purpose: the old addresses must be emptied and
    // port 9090 must go back to the default 8080, not merely be left alone.
    readServerSettings(dir.filePath("missing.ini"), pub, intranet);
    QVERIFY(pub.address.isEmpty() && intranet.address.isEmpty());
    QCOMPARE(intranet.port, 8080);
}

void TestCheckNetworkThread::publicServerPreferred()
{
    const QString pubLog = dir.filePath("pub.log"), intraLog = dir.filePath("intra.log");
    UpdateServer pub, intranet;
    QVERIFY(pub.start({ "--log", pubLog }));
    QVERIFY(intranet.start({ "--log", intraLog }));

    // Both servers could answer, so the empty intranet log below shows that the second one is not
    // asked once the first has answered.
    QCOMPARE(probe({ "127.0.0.1", pub.port() }, { "127.0.0.1", intranet.port() }), 1);
    NetworkParams *params = NetworkParams::instance();
    QCOMPARE(params->value("network_status"), QStringLiteral("1"));
    // The stored role tells which server was chosen: "user" for the public one, "admin" for the
    // intranet one in intranetWhenPublicFails().
    QCOMPARE(params->value("network_auth"), QStringLiteral("user"));
    QCOMPARE(params->value("web_url"), pub.webUrl());
    QCOMPARE(params->value("file_url"), pub.fileUrl());
    // The body is compared as exact text, spaces and field order included, and the list must hold
    // this one request only.
    QCOMPARE(pub.requestBodies(pubLog),
        QStringList { R"({"cmd": "10","data":[],"len": 0,"result": "255","user": "admin"})" });
    QVERIFY(intranet.requestBodies(intraLog).isEmpty());
}

void TestCheckNetworkThread::intranetWhenPublicFails_data()
{
    QTest::addColumn<QStringList>("publicOptions");
    QTest::addColumn<bool>("publicClosed");
    QTest::addColumn<bool>("publicEmpty");
    // Short where the public server's silence must run it out; the intranet
    // server's answer still comes well within it.
    QTest::addColumn<int>("postLimitMs");
    QTest::newRow("refused") << QStringList() << true << false << 5000;
    QTest::newRow("http error") << QStringList { "--fault", "http-error" } << false << false << 5000;
    QTest::newRow("never answers") << QStringList { "--fault", "hang" } << false << false << 500;
    QTest::newRow("endless answer") << QStringList { "--fault", "endless" } << false << false << 5000;
    QTest::newRow("not configured") << QStringList() << false << true << 5000;
}

void TestCheckNetworkThread::intranetWhenPublicFails()
{
    QFETCH(QStringList, publicOptions);
    QFETCH(bool, publicClosed);
    QFETCH(bool, publicEmpty);
    QFETCH(int, postLimitMs);
    UpdateServer pub, intranet;
    // The public server is started in every row, even where the probe is then given a closed port
    // or an empty address instead of its own.
    QVERIFY(pub.start(publicOptions));
    QVERIFY(intranet.start({}));

    ServerAddress pubAddress { "127.0.0.1", publicClosed ? closedPort() : pub.port() };
    if (publicEmpty)
        pubAddress.address.clear();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(probe(pubAddress, { "127.0.0.1", intranet.port() }, postLimitMs), 1);
    // The probe must give up on the public server by itself; in the "endless answer" row data
    // keeps coming, so waiting for the end of the answer would never finish.
    QVERIFY(clock.elapsed() < 15000);
    NetworkParams *params = NetworkParams::instance();
    QCOMPARE(params->value("network_auth"), QStringLiteral("admin"));
    QCOMPARE(
        params->value("web_url"), QStringLiteral("http://127.0.0.1:%1/ipc/WebServlet").arg(intranet.port()));
    QCOMPARE(params->value("file_url"),
        QStringLiteral("http://127.0.0.1:%1/ipc/FileDownloadServlet").arg(intranet.port()));
}

void TestCheckNetworkThread::noServer()
{
    // A finished probe that found nothing must still signal, with false; silence would give -1
    // here.
    QCOMPARE(probe({ "127.0.0.1", closedPort() }, { "127.0.0.1", closedPort() }), 0);
    NetworkParams *params = NetworkParams::instance();
    QCOMPARE(params->value("network_status"), QStringLiteral("0"));
    QVERIFY(params->value("web_url").isEmpty());
    QVERIFY(params->value("file_url").isEmpty());

    QCOMPARE(probe({}, {}), 0);
}

QTEST_GUILESS_MAIN(TestCheckNetworkThread)
#include "test_checknetworkthread.moc"
