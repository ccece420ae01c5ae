// Numbers in hexadecimal as every face of the program writes them: the texts
// the windows, the command line, the export and the checks have always shown.
#include "hextext.h"

#include <QtTest>

class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("upper case, padded") << qint64(0xab) << 4 << "00AB";
        QTest::newRow("zero") << qint64(0) << 2 << "00";
        QTest::newRow("at least one digit") << qint64(0) << 1 << "0";
        QTest::newRow("wider than asked, never cut") << qint64(0x1234) << 2 << "1234";
        QTest::newRow("beyond 32 bits") << qint64(0x123456789A) << 4 << "123456789A";
        QTest::newRow("a negative number in 64 bits") << qint64(-5) << 2 << "FFFFFFFFFFFFFFFB";
        QTest::newRow("an unsigned one in 32 bits") << qint64(unsigned(-5)) << 2 << "FFFFFFFB";
    }

    void texts()
    {
        QFETCH(qint64, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(hexDigits(value, digits), text);
        QCOMPARE(hexNumber(value, digits), QStringLiteral("0x") + text);
        // The texts printf gave where it wrote them ("0x%02X" and the like).
        QCOMPARE(hexDigits(value, digits),
            QString::asprintf("%0*llX", digits, static_cast<unsigned long long>(value)));
    }
};

QTEST_GUILESS_MAIN(TestHexText)
#include "test_hextext.moc"
