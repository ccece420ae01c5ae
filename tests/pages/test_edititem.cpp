/*
 * Checks the control that holds a single item, which works either as a text field or as a list and
 * switches between the two as options are added or the control is cleared. The tests build
 * controls directly, without a page or database, and reach the inner widgets through findChild.
 * They fix what value, text and index mean in each mode, since links and register rules build on
 * these, and which changes are signalled. The later tests show the control on screen, because
 * sizes and positions are settled only once the layout has run.
 */
#include "edititem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// The item control: its two modes and the value operations that link and
// register rules read.
class TestEditItem : public QObject
{
    Q_OBJECT

private slots:
    void newItemIsEmptyTextField();
    void constructors();
    void addingOptionsSwitchesToList();
    void setTextOnList_data();
    void setTextOnList();
    void setTextAndValueOnTextField();
    void valueWithoutSelection();
    void clearLeavesEmptyList();
    void setChecked();
    void changesAreSignalled();
    void layoutKinds();
    void growsWithTextsAndFont();
    void labelsTheFieldInUse();
};

namespace {
// The entries "1" and "7" stand at indexes 0 and 4, so a number can be an entry's text and also
// look like an index; setTextOnList depends on this mismatch.
const QStringList kOptions { QStringLiteral("1"), QStringLiteral("low"), QStringLiteral("high"),
    QStringLiteral("off"), QStringLiteral("7") };
}

void TestEditItem::newItemIsEmptyTextField()
{
    // The last argument picks the layout: 1 puts name, field and unit in a row, 2 puts the name
    // above the field.
    EditItem item(0x101, 1);
    QCOMPARE(item.eid(), 0x101);
    QCOMPARE(item.currentIndex(), -1);
    QCOMPARE(item.value(), QString());
    QCOMPARE(item.text(), QString());
    QVERIFY(!item.isListMode());
    // The item is never shown here, so isVisible() would be false for all the inner widgets;
    // isHidden() tells which of them were hidden on purpose.
    QVERIFY(!item.findChild<QLineEdit *>()->isHidden());
    QVERIFY(item.findChild<QComboBox *>()->isHidden());
    QVERIFY(item.findChild<QCheckBox *>()->isHidden());
}

void TestEditItem::constructors()
{
    EditItem named(1, QStringLiteral("Freq"), 1);
    QCOMPARE(named.name(), QStringLiteral("Freq"));
    QCOMPARE(named.unit(), QString());

    EditItem withUnit(2, QStringLiteral("Freq"), QStringLiteral("MHz"), 1);
    QCOMPARE(withUnit.unit(), QStringLiteral("MHz"));
    QVERIFY(!withUnit.isListMode());

    EditItem list(3, QStringLiteral("Mode"), kOptions, 1);
    QVERIFY(list.isListMode());
    QCOMPARE(list.name(), QStringLiteral("Mode"));
    QCOMPARE(list.text(), QStringLiteral("1"));

    EditItem full(4, QStringLiteral("Mode"), QStringLiteral("dB"), kOptions, 2);
    QVERIFY(full.isListMode());
    QCOMPARE(full.unit(), QStringLiteral("dB"));
    QCOMPARE(full.currentIndex(), 0);

    // An empty option list leaves a text field.
    EditItem noOptions(5, QStringLiteral("Mode"), QStringList(), 1);
    QVERIFY(!noOptions.isListMode());
}

void TestEditItem::addingOptionsSwitchesToList()
{
    EditItem item(1, 1);
    // Adding nothing must not change the mode, or an item whose option id has no rows would end up
    // as an empty list.
    item.addItems(QStringList());
    QVERIFY(!item.isListMode());
    item.addItem(QStringLiteral("a"));
    QVERIFY(item.isListMode());
    item.addItem(QStringLiteral("b"));
    // Adding further entries does not move the selection from the first one.
    QCOMPARE(item.currentIndex(), 0);
    QCOMPARE(item.value(), QStringLiteral("0"));
    QCOMPARE(item.text(), QStringLiteral("a"));
    // The mode is read from the explicit hide flag, not from being on screen.
    QVERIFY(!item.isVisible());
    QVERIFY(item.findChild<QLineEdit *>()->isHidden());
    QVERIFY(!item.findChild<QComboBox *>()->isHidden());
}

void TestEditItem::setTextOnList_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editable");
    QTest::newRow("entry text") << "high" << 2 << "high" << false;
    QTest::newRow("number that is an entry") << "7" << 4 << "7" << false;
    // The text of an entry is tried before the index: "1" selects entry 0, although index 1 would
    // be "low".
    QTest::newRow("number that is an entry, first") << "1" << 0 << "1" << false;
    QTest::newRow("number without entry selects index") << "3" << 3 << "off" << false;
    // The input is a number, so it is taken as an index, and index 9 of five entries clears the
    // selection instead of leaving the old one.
    QTest::newRow("number out of range selects nothing") << "9" << -1 << "" << false;
    // Entries are compared with regard to case. As the input is not a number either, the list
    // becomes editable and shows it, while the index stays at 0; text and value then no longer
    // describe the same entry.
    QTest::newRow("case differs") << "HIGH" << 0 << "HIGH" << true;
    QTest::newRow("neither entry nor number") << "0x1F" << 0 << "0x1F" << true;
}

void TestEditItem::setTextOnList()
{
    QFETCH(QString, input);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, editable);

    EditItem item(1, QStringLiteral("Mode"), kOptions, 1);
    item.setText(input);
    QCOMPARE(item.currentIndex(), index);
    // In list mode the value is the index written as text, not the text of the entry.
    QCOMPARE(item.value(), QString::number(index));
    QCOMPARE(item.text(), text);
    QCOMPARE(item.findChild<QComboBox *>()->isEditable(), editable);

    // A later match makes the list plain again.
    item.setText(QStringLiteral("low"));
    QCOMPARE(item.currentIndex(), 1);
    QVERIFY(!item.findChild<QComboBox *>()->isEditable());
}

void TestEditItem::setTextAndValueOnTextField()
{
    EditItem item(1, 1);
    item.setText(QStringLiteral("433.92"));
    QCOMPARE(item.value(), QStringLiteral("433.92"));
    QCOMPARE(item.text(), QStringLiteral("433.92"));
    QCOMPARE(item.currentIndex(), -1);
    // In a text field the number is written out as decimal text, negative numbers included; in a
    // list the same call selects an index.
    item.setValue(-12);
    QCOMPARE(item.text(), QStringLiteral("-12"));

    EditItem list(2, QStringLiteral("Mode"), kOptions, 1);
    list.setValue(2);
    QCOMPARE(list.text(), QStringLiteral("high"));
}

void TestEditItem::valueWithoutSelection()
{
    EditItem item(1, QStringLiteral("Mode"), kOptions, 1);
    item.setValue(-1);
    QCOMPARE(item.currentIndex(), -1);
    // Code that converts the value of a list to a number has to expect -1 when nothing is
    // selected.
    QCOMPARE(item.value(), QStringLiteral("-1"));
    QCOMPARE(item.text(), QString());
}

void TestEditItem::clearLeavesEmptyList()
{
    EditItem item(1, 1);
    item.setText(QStringLiteral("12"));
    item.clear();
    // Clearing does more than empty the item: a text field becomes a list without entries, ready
    // to be filled again.
    QVERIFY(item.isListMode());
    QCOMPARE(item.findChild<QComboBox *>()->count(), 0);
    QCOMPARE(item.findChild<QLineEdit *>()->text(), QString());
    QCOMPARE(item.value(), QStringLiteral("-1"));
    // A text is no longer a field text: it turns the empty list editable.
    item.setText(QStringLiteral("abc"));
    QCOMPARE(item.text(), QStringLiteral("abc"));
    QCOMPARE(item.currentIndex(), -1);
}

void TestEditItem::setChecked()
{
    EditItem item(1, QStringLiteral("Mode"), kOptions, 1);
    auto *line = item.findChild<QLineEdit *>();
    auto *combo = item.findChild<QComboBox *>();
    // Unchecking disables both fields, whichever of them is in use, so a later change of mode does
    // not bring back an enabled field.
    item.setChecked(false);
    QVERIFY(!line->isEnabled());
    QVERIFY(!combo->isEnabled());
    QVERIFY(!item.findChild<QCheckBox *>()->isChecked());
    item.setChecked(true);
    QVERIFY(line->isEnabled());
    QVERIFY(combo->isEnabled());
    QVERIFY(item.findChild<QCheckBox *>()->isChecked());
    // The check box drives the same slot.
    item.findChild<QCheckBox *>()->click();
    QVERIFY(!line->isEnabled());
}

void TestEditItem::changesAreSignalled()
{
    EditItem item(0x33, 1);
    QSignalSpy spy(&item, &EditItem::editChanged);

    item.setText(QStringLiteral("5"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).value<EditItem *>(), &item);
    QCOMPARE(spy.last().at(1).toString(), QStringLiteral("5"));
    // A text field reports index -1, which lets a receiver tell typed text from a selection in a
    // list.
    QCOMPARE(spy.last().at(2).toInt(), -1);

    // Turns the item into an empty list; the spy is cleared afterwards, so signals from this step
    // are not counted.
    item.clear();
    spy.clear();
    item.addItems(kOptions); // the first entry becomes current
    item.setText(QStringLiteral("off"));
    // One signal comes from adding five entries, when the first becomes current, and one from
    // selecting "off".
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.first().at(2).toInt(), 0);
    QCOMPARE(spy.last().at(1).toString(), QStringLiteral("off"));
    QCOMPARE(spy.last().at(2).toInt(), 3);

    // Selecting the current entry again is no change.
    item.setValue(3);
    QCOMPARE(spy.count(), 2);
}

void TestEditItem::layoutKinds()
{
    EditItem stacked(1, QStringLiteral("Name"), QStringLiteral("Hz"), 2);
    QCOMPARE(stacked.size(), QSize(170, 60));
    // Equal minimum and maximum sizes pin the item, so a surrounding layout cannot stretch or
    // squeeze it.
    QCOMPARE(stacked.minimumSize(), QSize(170, 60));
    QCOMPARE(stacked.maximumSize(), QSize(170, 60));
    stacked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stacked));
    auto *name = stacked.findChild<QLabel *>();
    auto *line = stacked.findChild<QLineEdit *>();
    QVERIFY(name->geometry().bottom() <= line->geometry().top());

    EditItem row(2, QStringLiteral("Name"), QStringLiteral("Hz"), 1);
    QCOMPARE(row.layout()->contentsMargins(), QMargins());
    QCOMPARE(row.layout()->spacing(), 0);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto *rowName = row.findChild<QLabel *>();
    auto *rowLine = row.findChild<QLineEdit *>();
    QVERIFY(rowName->geometry().right() <= rowLine->geometry().left());
    QCOMPARE(rowLine->width(), 120);
    // The list is hidden in this item and gets no place in the layout, so its width limit is
    // checked instead of its actual width.
    QCOMPARE(row.findChild<QComboBox *>()->maximumWidth(), 120);
}

void TestEditItem::growsWithTextsAndFont()
{
    // A long name widens the item instead of losing its end.
    const QString longName = QStringLiteral("Sync word(0~FFFFFFFF)");
    EditItem named(1, longName, QStringLiteral("Hz"), 2);
    named.show();
    QVERIFY(QTest::qWaitForWindowExposed(&named));
    auto *name = named.findChild<QLabel *>();
    QVERIFY(named.width() > 170);
    QCOMPARE(named.height(), 60);
    QVERIFY(name->width() >= name->sizeHint().width());
    // The item is still pinned, now at the wider size its name needs.
    QCOMPARE(named.minimumSize(), named.maximumSize());
    const int usualWidth = named.width();

    // A larger font (144 dpi, a large desktop font) widens the fields and
    // the item and makes it taller; nothing is cut.
    const QFont usual = QApplication::font();
    // The application font is shared by all the tests. A failed check returns from the function at
    // once, so the old font is put back by a destructor and not by a last statement.
    struct Restore
    {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore { usual };
    QFont large = usual;
    large.setPointSizeF(usual.pointSizeF() * 2);
    // One made before the change follows it.
    EditItem later(4, QStringLiteral("Name"), 2);
    QApplication::setFont(large);
    EditItem big(2, longName, QStringLiteral("MHz"), QStringList { QStringLiteral("Variable length") }, 2);
    EditItem row(3, QStringLiteral("Name"), QStringLiteral("Hz"), 1);
    big.show();
    row.show();
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&big));
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QVERIFY(QTest::qWaitForWindowExposed(&later));

    auto *combo = big.findChild<QComboBox *>();
    QVERIFY(combo->width() > 120);
    // The text field is hidden here, so its limit is compared: both fields have the same width,
    // and changing the mode does not shift the layout.
    QCOMPARE(combo->width(), big.findChild<QLineEdit *>()->maximumWidth());
    QVERIFY(big.height() > 60);
    QVERIFY(big.width() > usualWidth);
    // Covers the name and the unit alike; a label narrower than its size hint would cut its text.
    for (QLabel *label : big.findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    QVERIFY(combo->geometry().bottom() <= big.height());
    QVERIFY(row.findChild<QLineEdit *>()->width() > 120);
    QVERIFY(later.height() > 60);
    QVERIFY(later.findChild<QLineEdit *>()->width() > 120);
}

void TestEditItem::labelsTheFieldInUse()
{
    EditItem item(1, QStringLiteral("Frequency"), QStringLiteral("MHz"), 2);
    auto *name = item.findChild<QLabel *>();
    auto *line = item.findChild<QLineEdit *>();
    auto *combo = item.findChild<QComboBox *>();
    // The buddy of a label receives the focus when the label's shortcut is used, so it has to be
    // the field that is visible.
    QCOMPARE(name->buddy(), line);
    QCOMPARE(line->accessibleName(), QStringLiteral("Frequency"));
    QCOMPARE(line->accessibleDescription(), QStringLiteral("MHz"));
    item.addItem(QStringLiteral("868"));
    // The first option changes the mode, and the buddy has to move along with it, or it would
    // point to a hidden field.
    QCOMPARE(name->buddy(), combo);
    QCOMPARE(combo->accessibleName(), QStringLiteral("Frequency"));

    EditItem list(2, QStringLiteral("Mode"), QStringList { QStringLiteral("Tx") }, 1);
    QCOMPARE(list.findChild<QLabel *>()->buddy(), list.findChild<QComboBox *>());
    // Links rename items while a page is in use, so the name given to assistive tools has to
    // follow the visible one.
    list.setName(QStringLiteral("Mode(0x0200)"));
    QCOMPARE(list.findChild<QComboBox *>()->accessibleName(), QStringLiteral("Mode(0x0200)"));
}

// Runs the slots under an application object with widget support, which the font and window checks
// rely on.
QTEST_MAIN(TestEditItem)
#include "test_edititem.moc"
