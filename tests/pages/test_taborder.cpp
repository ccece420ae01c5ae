// Tab through a chip page in reading order: the pure ordering of fields by
// group, row, column and item id, and Tab pressed on the KQ3530A page of the
// shipped database, as built, after its panel is replaced and with another
// tab page in front.
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "fixturedatabase.h"
#include "log.h"
#include "settingsmodel.h"
#include "taskthread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// "gid:row:column:eid"
FieldPlace parsePlace(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return FieldPlace { parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(),
        parts.value(3).toInt(nullptr, 0) };
}

// What has the focus, as the expected lists name it: an item by its id, a
// button by its text, the tab bar as "tabs".
QString stopName(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *item = qobject_cast<const EditItem *>(p))
            return QStringLiteral("0x%1")
                .arg(item->eid(), 0, 16)
                .toUpper()
                .replace(QLatin1String("0X"), QLatin1String("0x"));
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (qobject_cast<const QTabBar *>(w))
        return QStringLiteral("tabs");
    return QString::fromLatin1(w->metaObject()->className());
}

QWidget *fieldInUse(const EditItem *item)
{
    for (QWidget *field : item->fields()) {
        if (!field->isHidden())
            return field;
    }
    return nullptr;
}

QWidget *buttonOf(const QWidget *parent, const QString &text)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Whether the stop of that name takes the focus now: the expected lists name
// every field and button, the database and the link rules decide which of
// them are switched off.
bool takesFocus(const ChipsWidget &container, const QString &name)
{
    if (name.startsWith(QLatin1String("0x"))) {
        const EditItem *item = container.chipPage()->editItem(name.mid(2).toInt(nullptr, 16));
        return item && item->isVisible() && item->isEnabled();
    }
    if (name == QLatin1String("tabs"))
        return true;
    const QWidget *button = buttonOf(&container, name);
    return button && button->isVisible() && button->isEnabled();
}

ChipInfo findChip(int cid)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, cid);
    return chips.value(0);
}

} // namespace

class TestTabOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readingOrder_data();
    void readingOrder();
    void tabThroughPage_data();
    void tabThroughPage();

private:
    QTemporaryDir dir;
};

void TestTabOrder::initTestCase()
{
    // The board search probes the machine's ports; no test here needs a board.
    TaskThread::shared()->stop();
    setLogSink([](const QString &) {});
}

void TestTabOrder::readingOrder_data()
{
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QVector<int>>("groups");
    QTest::addColumn<QVector<int>>("expected");

    QTest::newRow("empty") << QStringList() << QVector<int> { 1 } << QVector<int>();
    QTest::newRow("rows before columns") << QStringList { "1:1:1:10", "1:0:1:11", "1:1:0:12", "1:0:0:13" }
                                         << QVector<int> { 1 } << QVector<int> { 3, 1, 2, 0 };
    // Row 10 after row 9: numbers, not texts.
    QTest::newRow("row 10") << QStringList { "1:10:0:1", "1:9:0:2" } << QVector<int> { 1 }
                            << QVector<int> { 1, 0 };
    QTest::newRow("groups as listed, not by id") << QStringList { "2:0:0:1", "5:0:0:2", "2:0:1:3" }
                                                 << QVector<int> { 5, 2 } << QVector<int> { 1, 0, 2 };
    QTest::newRow("groups not listed left out")
        << QStringList { "2:0:0:1", "7:0:0:2", "2:1:0:3" } << QVector<int> { 2 } << QVector<int> { 0, 2 };
    QTest::newRow("one cell: by item id")
        << QStringList { "1:0:0:0x2202", "1:0:0:0x2201" } << QVector<int> { 1 } << QVector<int> { 1, 0 };
    // An item id given twice: the controls keep the order they were built in.
    QTest::newRow("same place twice")
        << QStringList { "1:0:0:5", "1:0:0:5", "1:0:0:4" } << QVector<int> { 1 } << QVector<int> { 2, 0, 1 };
}

void TestTabOrder::readingOrder()
{
    QFETCH(QStringList, places);
    QFETCH(QVector<int>, groups);
    QFETCH(QVector<int>, expected);
    QVector<FieldPlace> fields;
    for (const QString &p : places)
        fields.append(parsePlace(p));
    QCOMPARE(::readingOrder(fields, groups), expected);
}

void TestTabOrder::tabThroughPage_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("dataMode"); // -1: as the database has it (packet)
    QTest::addColumn<QString>("frontTab"); // empty: the first
    QTest::addColumn<bool>("onScreen"); // frontTab comes to the front once the page is shown
    QTest::addColumn<QStringList>("expected");

    const QStringList rf { "0x100", "0x101", "0x102", "0x103", "0x104", "0x105", "0x1000" };
    const QStringList packetPanel { "Preamble", "Syncword", "Payload", "tabs" };
    const QStringList fsk { "0x2001", "0x2002", "0x2003", "0x2007" };
    const QStringList buttons { "Export", "Set" };

    // The panel is built after the page's items, the tab bar before them.
    QTest::newRow("packet mode") << QString() << -1 << QString() << false << rf + packetPanel + fsk + buttons;
    // A new panel joins the focus chain at its end.
    QTest::newRow("direct mode") << QString() << 0 << QString() << false
                                 << rf + QStringList { "KQ3530A", "tabs" } + fsk + buttons;
    const QStringList wor { "0x2200", "0x2201", "0x2202", "0x2203", "0x2204", "0x2205", "0x2206", "0x2207",
        "0x2208", "0x2209", "0x220A" };
    QTest::newRow("wake-on-radio in front")
        << QString() << -1 << "WOR" << false << rf + packetPanel + wor + buttons;
    // A tab page first brought to the front on screen is built then, and its
    // fields join the chain where the page's place is.
    QTest::newRow("wake-on-radio brought to front")
        << QString() << -1 << "WOR" << true << rf + packetPanel + wor + buttons;
    // The cells, not the order of the rows in the database, decide.
    QTest::newRow("rows and columns laid out anew")
        << "UPDATE itemsTable SET row = 1 - row WHERE cid = 10 AND gid = 1;"
           "UPDATE itemsTable SET \"column\" = 3 - \"column\" WHERE cid = 10 AND gid = 32;"
        << -1 << QString() << false
        << QStringList { "0x104", "0x105", "0x100", "0x101", "0x102", "0x103", "0x1000" } + packetPanel
            + QStringList { "0x2007", "0x2003", "0x2002", "0x2001" } + buttons;
}

void TestTabOrder::tabThroughPage()
{
    QFETCH(QString, sql);
    QFETCH(int, dataMode);
    QFETCH(QString, frontTab);
    QFETCH(bool, onScreen);
    QFETCH(QStringList, expected);

    FixtureDatabase db(dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag())));
    QVERIFY2(db.copyShipped(sql), qPrintable(db.errorString()));
    DbOperator::setDatabasePath(db.path());

    ChipsWidget container(findChip(10));
    ChipWidget *page = container.chipPage();
    if (qstrcmp(page->metaObject()->className(), "KQ3530A") != 0)
        QSKIP("the KQ3530A page is not part of this build");
    if (dataMode >= 0)
        page->editItem(0x1000)->setValue(dataMode);
    auto bringToFront = [&container, &frontTab] {
        auto *tabs = container.findChild<QTabWidget *>();
        int position = -1;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == frontTab)
                position = i;
        }
        QVERIFY2(position >= 0, qPrintable(frontTab));
        tabs->setCurrentIndex(position);
    };
    if (!frontTab.isEmpty() && !onScreen)
        bringToFront();
    container.show();
    QApplication::setActiveWindow(&container);
    QVERIFY(QTest::qWaitForWindowActive(&container));
    if (onScreen) {
        const int gid
            = page->model()->item(expected.at(expected.indexOf("tabs") + 1).mid(2).toInt(nullptr, 16))->gid();
        QVERIFY(!page->isTabGroupBuilt(gid));
        bringToFront();
        QVERIFY(page->isTabGroupBuilt(gid));
        // On screen at once, not on the event loop's next turn.
        for (const EditItem *item : page->findChildren<EditItem *>()) {
            if (page->model()->item(item->eid())->gid() == gid)
                QVERIFY(item->isVisible());
        }
    }

    QStringList want;
    for (const QString &name : expected) {
        if (takesFocus(container, name))
            want << name;
    }
    QVERIFY(want.size() > 8);
    QWidget *first = fieldInUse(page->editItem(want.first().mid(2).toInt(nullptr, 16)));
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);

    QStringList visited { stopName(QApplication::focusWidget()) };
    for (int i = 1; i < want.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << stopName(QApplication::focusWidget());
    }
    QCOMPARE(visited, want);

    // Backwards the same way.
    QStringList back { visited.last() };
    for (int i = 1; i < want.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(stopName(QApplication::focusWidget()));
    }
    QCOMPARE(back, want);
}

QTEST_MAIN(TestTabOrder)
#include "test_taborder.moc"
