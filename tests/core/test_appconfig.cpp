/*
 * Runs AppConfig::load() against a config.xml in a temporary folder and checks both the switches
 * it returns and what it leaves on disk. Before every test function and every data row, init()
 * removes the file and redirects the log into a list, so no case sees the file or messages of the
 * one before. A case then usually writes a document, loads it, and compares the result, the file
 * read back, or the logged text.
 */
#include "appconfig.h"
#include "log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestAppConfig : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QStringList logged;

    QString path() const { return dir.filePath(QStringLiteral("config.xml")); }

    void write(const QByteArray &content)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // the same to the caller. QVERIFY is no use here because it returns without a value.
    QByteArray read()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        QFile::remove(path());
        logged.clear();
        setLogSink([this](const QString &t) { logged << t; });
    }

    void missingFileGetsDefaultDocument()
    {
        const AppConfig c = AppConfig::load(path());
        // Compared byte for byte, so a change to the indentation, element order or final newline
        // of the default document fails here too.
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<tavro version=\"V1.01\">\n"
                                    "    <menu>\n"
                                    "        <test name=\"show\">false</test>\n"
                                    "        <help name=\"dataUpdate\">false</help>\n"
                                    "    </menu>\n"
                                    "    <debug>\n"
                                    "        <mainTest name=\"mainTest\">false</mainTest>\n"
                                    "        <widget name=\"show\">false</widget>\n"
                                    "    </debug>\n"
                                    "    <itemEdit>\n"
                                    "        <eid name=\"show\">false</eid>\n"
                                    "    </itemEdit>\n"
                                    "</tavro>\n";
        QCOMPARE(read(), expected);
        QVERIFY(!c.showTestMenu && !c.showDataUpdate && !c.showItemId && !c.showDebugConsole && !c.mainTest);
        QVERIFY(logged.isEmpty());
    }

    void emptyFileIsRewritten()
    {
        write("");
        (void)AppConfig::load(path());
        QVERIFY(read().startsWith("<?xml"));
    }

    // The expected results are those of a plain character comparison with "V1.01", not a numeric
    // one. "V1.1" passes because '1' sorts after '0' at the fourth character, "V10" because '0'
    // sorts after '.', and "v1.00" because 'v' sorts after 'V'.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("valid");
        QTest::newRow("equal") << "V1.01" << true;
        QTest::newRow("V1.1") << "V1.1" << true;
        QTest::newRow("V10") << "V10" << true;
        QTest::newRow("V2") << "V2" << true;
        QTest::newRow("V1.00") << "V1.00" << false;
        QTest::newRow("V0.9") << "V0.9" << false;
        QTest::newRow("lower-case v1.00") << "v1.00" << true;
        QTest::newRow("missing") << QString() << false;
    }

    void versionOrder()
    {
        QFETCH(QString, version);
        QFETCH(bool, valid);
        // A null version leaves the attribute out altogether, which must count as too old.
        const QString attr = version.isNull() ? QString() : QStringLiteral(" version=\"%1\"").arg(version);
        write(QStringLiteral("<tavro%1><debug><mainTest>true</mainTest></debug></tavro>").arg(attr).toUtf8());
        const AppConfig c = AppConfig::load(path());
        // A valid file is kept as it is; an old one is replaced by the default.
        QCOMPARE(c.mainTest, valid);
        QCOMPARE(read().contains("<mainTest>true</mainTest>"), valid);
    }

    void noRootElementIsOverwritten()
    {
        // The version alone would pass, since "V9" sorts after "V1.01"; the root's name is what
        // gets the file replaced.
        write("<other version=\"V9\"/>");
        (void)AppConfig::load(path());
        QVERIFY(read().contains("<tavro version=\"V1.01\">"));
    }

    void switches_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // test help eid widget mainTest as 0/1
        QTest::newRow("all true") << QByteArray("<menu><test>true</test><help>true</help></menu>"
                                                "<itemEdit><eid>true</eid></itemEdit>"
                                                "<debug><widget>true</widget><mainTest>true</mainTest></debug>")
                                  << "11111";
        QTest::newRow("capital True") << QByteArray("<mainTest>True</mainTest>") << "00000";
        QTest::newRow("leading blank") << QByteArray("<mainTest> true</mainTest>") << "00000";
        QTest::newRow("nesting ignored") << QByteArray("<x><y><eid>true</eid></y></x><widget>true</widget>")
                                         << "00110";
        // Test goes from true to false and ends as 0, help from false to true and ends as 1, hence
        // "01000".
        QTest::newRow("last one decides") << QByteArray("<test>true</test><test>false</test><help>false</help>"
                                                        "<help>true</help>")
                                          << "01000";
    }

    void switches()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The version equals the one in the default document, so the body is read and not
        // replaced.
        write("<tavro version=\"V1.01\">" + body + "</tavro>");
        const AppConfig c = AppConfig::load(path());
        const QString got = QString::number(c.showTestMenu) + QString::number(c.showDataUpdate)
                            + QString::number(c.showItemId) + QString::number(c.showDebugConsole)
                            + QString::number(c.mainTest);
        QCOMPARE(got, expected);
        QVERIFY(logged.isEmpty());
    }

    void xmlErrorIsLoggedAndEarlierSwitchesKept()
    {
        // The child element inside help is the error. The test switch before it keeps its value,
        // help stays false, and eid is never reached although it is well formed.
        write("<tavro version=\"V1.01\"><test>true</test><help>true<x/></help><eid>true</eid></tavro>");
        const AppConfig c = AppConfig::load(path());
        QVERIFY(c.showTestMenu);
        QVERIFY(!c.showDataUpdate);
        QVERIFY(!c.showItemId);
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().startsWith(QStringLiteral("XML读取错误：")));
        QVERIFY(logged.first().endsWith(QLatin1Char('\n')));
    }

    void unwritableFolderKeepsDefaults()
    {
        // The parent folder does not exist, so the default document cannot be written; load() must
        // still return the defaults and not create the folder.
        const AppConfig c = AppConfig::load(dir.filePath(QStringLiteral("no-such-folder/config.xml")));
        QVERIFY(!c.mainTest && !c.showDebugConsole);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no-such-folder/config.xml"))));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_appconfig.moc"
