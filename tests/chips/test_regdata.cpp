/*
 * Checks the double-to-integer conversions and the layout of one description line, the pieces a
 * register conversion's numbers and text rest on. Qt Test calls each _data slot first and then
 * runs its partner once per row, so the column names and types must match the QFETCH calls. The
 * 64-bit cases are few and stand in one slot.
 */
#include "registerdata.h"
#include "regmath.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestRegData : public QObject
{
    Q_OBJECT

private slots:
    void truncation_data();
    void truncation();
    void truncation64();
    void descriptionLine_data();
    void descriptionLine();
};

void TestRegData::truncation_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<qint32>("expected");
    const qint32 smallest = std::numeric_limits<qint32>::min();
    QTest::newRow("positive fraction") << 33.99 << 33;
    // Rounds toward zero: a floor would give -2 here.
    QTest::newRow("negative fraction") << -1.5 << -1;
    QTest::newRow("largest") << 2147483647.9 << 2147483647;
    // Still in range, since dropping the .9 leaves -2147483648; that equals the result for input
    // that does not fit.
    QTest::newRow("smallest") << -2147483648.9 << smallest;
    QTest::newRow("just above range") << 2147483648.0 << smallest;
    QTest::newRow("just below range") << -2147483649.0 << smallest;
    QTest::newRow("nan") << std::nan("") << smallest;
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << smallest;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << smallest;
}

void TestRegData::truncation()
{
    QFETCH(double, input);
    QFETCH(qint32, expected);
    QCOMPARE(truncToInt32(input), expected);
    // The low byte of a failed conversion is 0: the field it feeds becomes 0.
    if (expected == std::numeric_limits<qint32>::min())
        QCOMPARE(truncToInt32(input) & 0xFF, 0);
}

void TestRegData::truncation64()
{
    const qint64 smallest = std::numeric_limits<qint64>::min();
    // The product is computed in single precision and comes out at exactly 433920000, so no
    // rounding error reaches the integer.
    QCOMPARE(truncToInt64(433.92f * 1000 * 1000), qint64(433920000));
    QCOMPARE(truncToInt64(5.0e9), qint64(5000000000));
    QCOMPARE(truncToInt64(std::nan("")), smallest);
    QCOMPARE(truncToInt64(std::numeric_limits<double>::infinity()), smallest);
    QCOMPARE(truncToInt64(1.0e19), smallest);
    // Exactly -2^63, the lowest value that fits, whereas 1.0e19 lies above the upper limit of
    // about 9.22e18.
    QCOMPARE(truncToInt64(-9223372036854775808.0), smallest);
}

void TestRegData::descriptionLine_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    const QString name56 = QString(56, QLatin1Char('a'));
    const QString name70 = QString(56, QLatin1Char('b')) + QString(14, QLatin1Char('c'));
    QTest::newRow("chip line") << "Chip"
                               << QStringLiteral(" * Chip") + QString(52, QLatin1Char(' ')) + "= KQ3530A\n";
    QTest::newRow("empty label") << ""
                                 << QStringLiteral(" * ") + QString(56, QLatin1Char(' ')) + "= KQ3530A\n";
    QTest::newRow("56 characters") << name56 << " * " + name56 + "= KQ3530A\n";
    // A label over 56 characters is split, not cut: its last 14 follow the "= ", directly before
    // the value.
    QTest::newRow("70 characters") << name70
                                   << " * " + QString(56, QLatin1Char('b')) + "= "
            + QString(14, QLatin1Char('c')) + "KQ3530A\n";
}

void TestRegData::descriptionLine()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    // The leading :: is needed, as the slot of the same name hides the free function.
    QCOMPARE(::descriptionLine(label, QStringLiteral("KQ3530A"), QString()), expected);
    // The " * " takes 3 characters and the padded label 56, which puts the sign at index 59.
    if (label.size() <= 56)
        QCOMPARE(expected.indexOf(QLatin1Char('=')), 59);
}

QTEST_APPLESS_MAIN(TestRegData)
#include "test_regdata.moc"
