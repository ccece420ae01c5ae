// The checks of what a chip database says, at the edges of what they accept:
// the link graphs that are loops and those that only look like one, and every
// bound on both sides.
#include "contentcheck.h"

#include <QtTest>

namespace {

// "1>2" is a link of item 1 that fills item 2's list (option list 1).
// "1>2:oid" gives the link that option list, and "1>2=v" sets the value v;
// a link of another chip than KQ9040 (40) is "41/1>2".
QVector<ItemsLinkInfo> linksOf(const QString &text)
{
    QVector<ItemsLinkInfo> links;
    for (QString entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ItemsLinkInfo link;
        link.cid = 40;
        link.oid = 1;
        if (entry.contains(QLatin1Char('/'))) {
            link.cid = entry.section(QLatin1Char('/'), 0, 0).toInt();
            entry = entry.section(QLatin1Char('/'), 1);
        }
        const int equals = entry.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            link.oid = 0;
            link.defValue = entry.mid(equals + 1);
            entry.truncate(equals);
        }
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            link.oid = entry.mid(colon + 1).toInt(nullptr, 0);
            entry.truncate(colon);
        }
        link.activeEid = entry.section(QLatin1Char('>'), 0, 0).toInt();
        link.eid = entry.section(QLatin1Char('>'), 1).toInt();
        links << link;
    }
    return links;
}

} // namespace

class TestContentCheck : public QObject
{
    Q_OBJECT

private slots:
    void linkLoops_data()
    {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QStringList>("loops");

        // Two ways to one item are no loop: the search comes to it a second
        // time once it is done with it.
        QTest::newRow("diamond") << "1>2 1>3 2>4 3>4" << QStringList {};
        QTest::newRow("diamond with a way back")
            << "1>2 1>3 2>4 3>4 4>1" << QStringList { "KQ9040: 0x0001 -> 0x0002 -> 0x0004 -> 0x0001" };
        QTest::newRow("item linked to itself") << "5>5" << QStringList { "KQ9040: 0x0005 -> 0x0005" };
        QTest::newRow("chain into a loop of two")
            << "1>2 2>3 3>2" << QStringList { "KQ9040: 0x0002 -> 0x0003 -> 0x0002" };
        QTest::newRow("a diamond beside a loop")
            << "1>2 1>3 2>4 3>4 7>8 8>7" << QStringList { "KQ9040: 0x0007 -> 0x0008 -> 0x0007" };
        // Which links change their target: a list (option lists up to
        // 0xEFFF) or a value; a validated text without a value does not.
        QTest::newRow("the last option list")
            << "1>2:0xEFFF 2>1:0xEFFF" << QStringList { "KQ9040: 0x0001 -> 0x0002 -> 0x0001" };
        QTest::newRow("a validated text") << "1>2:0xF000 2>1:0xF000" << QStringList {};
        QTest::newRow("a plain text") << "1>2:0 2>1:0" << QStringList {};
        QTest::newRow("values set") << "1>2=7 2>1=8" << QStringList { "KQ9040: 0x0001 -> 0x0002 -> 0x0001" };
        QTest::newRow("links of two chips") << "1>2 41/2>1" << QStringList {};
    }

    void linkLoops()
    {
        QFETCH(QString, links);
        QFETCH(QStringList, loops);
        ChipInfo chip;
        chip.cid = 40;
        chip.name = QStringLiteral("KQ9040");
        QCOMPARE(findLinkLoops(linksOf(links), { chip }), loops);
    }

    void chipRegisters_data()
    {
        QTest::addColumn<QList<int>>("addresses"); // registerTable rows 1, 2, ...
        QTest::addColumn<QStringList>("errors");

        QTest::newRow("lowest and highest address")
            << QList<int> { 0, kMaxChipRegisterAddress } << QStringList {};
        QTest::newRow("below the lowest")
            << QList<int> { 0, -1 }
            << QStringList { "registerTable row 2: the register address -1 lies "
                             "outside 0x0000..0xEFFF" };
        QTest::newRow("above the highest")
            << QList<int> { kMaxChipRegisterAddress + 1, kMaxChipRegisterAddress }
            << QStringList { "registerTable row 1: the register address 61440 lies outside 0x0000..0xEFFF" };
        QTest::newRow("highest address twice")
            << QList<int> { kMaxChipRegisterAddress, 1, kMaxChipRegisterAddress }
            << QStringList { "registerTable row 3: register 0xEFFF is listed by row 1 already" };
    }

    void chipRegisters()
    {
        QFETCH(QList<int>, addresses);
        QFETCH(QStringList, errors);
        QVector<RegisterInfo> rows;
        for (int i = 0; i < addresses.size(); ++i) {
            RegisterInfo row;
            row.cid = 40;
            row.id = i + 1;
            row.rid = addresses.at(i);
            rows << row;
        }
        QCOMPARE(checkChipRegisters(rows), errors);
    }

    // Every table's limit: its own number of rows is read, one more is not.
    void tableLimits_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("fault");

        for (const ChipTableLimit &limit : kChipTableLimits) {
            const QByteArray table(limit.table);
            QTest::addRow("%s at its limit", limit.table) << table << qint64(limit.maxRows) << QString();
            const QString fault = table == "optionTable"
                ? QStringLiteral("optionTable holds %1 rows; a chip database may have at most %2")
                      .arg(limit.maxRows + 1)
                      .arg(limit.maxRows)
                : QStringLiteral("%1 holds %2 rows of KQ9040; a chip may have at most %3")
                      .arg(QString::fromLatin1(table))
                      .arg(limit.maxRows + 1)
                      .arg(limit.maxRows);
            QTest::addRow("%s one row over", limit.table) << table << qint64(limit.maxRows) + 1 << fault;
        }
        QTest::newRow("a table without a limit") << QByteArray("mapTable") << qint64(1000000) << QString();
    }

    void tableLimits()
    {
        QFETCH(QByteArray, table);
        QFETCH(qint64, rows);
        QFETCH(QString, fault);
        QCOMPARE(chipTableFault(QStringLiteral("KQ9040"), table.constData(), rows), fault);
    }

    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("why"); // empty: the pattern may be used

        QTest::newRow("the longest pattern") << QString(kMaxPatternLength, QLatin1Char('a')) << QString();
        QTest::newRow("one character longer") << QString(kMaxPatternLength + 1, QLatin1Char('a'))
                                              << QStringLiteral("longer than 512 characters");
        const QString deepest = QString(kMaxPatternNesting, QLatin1Char('(')) + QLatin1Char('a')
            + QString(kMaxPatternNesting, QLatin1Char(')'));
        QTest::newRow("the deepest groups") << deepest << QString();
        QTest::newRow("one group deeper")
            << QLatin1Char('(') + deepest + QLatin1Char(')') << QStringLiteral("groups nested deeper than 8");
        // Brackets that open no group do not count.
        QTest::newRow("escaped and in a class")
            << QStringLiteral("\\(") + deepest + QStringLiteral("[(]") << QString();
    }

    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, why);
        QString reason;
        QCOMPARE(isSafePattern(pattern, &reason), why.isEmpty());
        QCOMPARE(reason, why);
    }

    // Option lists up to 0xEFFF are lists, whatever their pattern column
    // holds; from 0xF000 on, the first row's pattern validates a text.
    void patternsOfOptionLists()
    {
        const auto option = [](int oid, int id, const QString &pattern) {
            OptionInfo o;
            o.oid = oid;
            o.id = id;
            o.pattern = pattern;
            return o;
        };
        const QVector<OptionInfo> options { option(0xEFFF, 0, QStringLiteral("(")),
            option(0xF000, 0, QStringLiteral("([0-9]")), option(0xF000, 1, QStringLiteral("(")) };
        const QStringList unsafe = findUnsafePatterns(options);
        QCOMPARE(unsafe.size(), 1);
        QVERIFY2(
            unsafe.first().startsWith(QLatin1String("the validator pattern of option list 61440 is refused")),
            qPrintable(unsafe.first()));
    }
};

QTEST_APPLESS_MAIN(TestContentCheck)
#include "test_contentcheck.moc"
