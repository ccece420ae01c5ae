/*
 * Checks that a page built from database rows shows the right controls, lets them react to each
 * other through links, and turns them into registers and a description. initTestCase writes the
 * configuration, fills a temporary database from kFixture and points DbOperator at it, so it has
 * to run before a page is built. Tests that need a whole page get a new one from buildPage and
 * change its controls; the start-up replays are called only by the tests that examine them.
 * RulePage records how a conversion visits the items. The collected log lines are shared, so a
 * test that counts them empties the list first.
 */
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "fixturedatabase.h"
#include "itemlabel.h"
#include "kq3570.h"
#include "log.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Chip 7: a box of basic items (group 1), a compact box (group 2) with the tab
// selector 0x200, two tab pages (groups 3, 4), item links with a cascade
// (0x101 -> 0x105 -> 0x106) and replays at start-up (0x107, 0x104).
// Chip 8: two items with the same id.
const char *const kFixture = R"SQL(
INSERT INTO chipsTable VALUES (7, 1, 'KQ9000', 'f', 'b', 'm', 'r', 'p', 3, '', '');
INSERT INTO chipsTable VALUES (8, 1, 'KQ9001', 'f', 'b', 'm', 'r', 'p', 3, '', '');
INSERT INTO groupTable VALUES (7, 1, 1, 'Basic', '', ''), (7, 2, 2, 'Packet', '', ''),
                              (7, 3, 3, 'Transmit', 'TX', ''), (7, 4, 3, 'Receive', 'RX', ''),
                              (8, 1, 1, 'Only', '', '');
INSERT INTO itemsTable VALUES
 (7, 1, 256, 0, 0, 0, 1, 'Frequency', '127', '1020', '433.92', 'MHz', ''),
 (7, 1, 257, 5, 0, 1, 1, 'Mode', '', '', '1', '', ''),
 (7, 1, 258, 61441, 1, 0, 1, 'Sync word', '', 'FFFF', '', '', ''),
 (7, 1, 259, 6, 1, 1, 1, 'Empty list', '', '', '12', '', ''),
 (7, 1, 260, 0, 2, 0, 0, 'Disabled', '1', '', '0', '', ''),
 (7, 1, 261, 8, 2, 1, 1, 'Rate', '', '', '', '', ''),
 (7, 1, 262, 0, 3, 0, 1, 'Cascade end', '', '', '', 'us', ''),
 (7, 1, 263, 0, 3, 1, 1, 'Replayed source', '', '', '2', '', ''),
 (7, 1, 264, 0, 4, 0, 1, 'Replay target', '', '', '', '', ''),
 (7, 1, 265, 0, 4, 1, 1, 'Not replayed', '', '', '', '', ''),
 (7, 2, 512, 7, 0, 0, 1, 'Packet', '', '', '1', '', ''),
 (7, 2, 8705, 0, 0, 1, 1, 'Length', '', '10', '', 'B', ''),
 (7, 2, 8706, 0, 1, 0, 1, 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnxxxxxxxxxxxxxx', '', '', 'on', '', ''),
 (7, 3, 768, 0, 0, 0, 1, 'Tx power', '', '', '', 'dBm', ''),
 (7, 4, 1024, 0, 0, 0, 1, 'Rx gain', '', '', '', 'dB', ''),
 (8, 1, 1, 0, 0, 0, 1, 'First', '', '', '', '', ''),
 (8, 1, 1, 0, 0, 1, 1, 'Second', '', '', '', '', '');
INSERT INTO optionTable VALUES
 (5, 0, 'FSK', ''), (5, 1, 'OOK', ''), (5, 2, 'GFSK', ''),
 (7, 0, 'None', ''), (7, 1, 'Tx', ''), (7, 2, 'Rx', ''), (7, 3, 'Both', ''),
 (8, 0, 'slow', ''), (8, 1, 'fast', ''),
 (9, 0, 'r0', ''), (9, 1, 'r1', ''), (9, 2, 'r2', ''),
 (61441, 0, '', '[0-9A-Fa-f]{1,4}'), (61441, 1, '', 'ignored'),
 (61442, 0, '', '[0-9]{1,3}');
INSERT INTO itemsLinkTable VALUES
 (7, 1, 257, 2, 261, 9, 1, 'Rate (GFSK)', '1', '9', '2', '', ''),
 (7, 2, 261, 2, 262, 61442, 0, '', '', '99', '77', '', ''),
 (7, 3, 257, 1, 9999, 9, 1, 'No such target', '', '', '', '', ''),
 (7, 4, 263, 2, 264, 0, 1, 'Replayed', '', '', '', '', ''),
 (7, 5, 260, 0, 265, 0, 1, 'Should not replay', '', '', '', '', '');
INSERT INTO tabLinkTable VALUES
 (7, 1, 512, 1, 3, ''), (7, 2, 512, 2, 4, ''), (7, 3, 512, 3, 3, ''), (7, 4, 512, 3, 4, '');
)SQL";

// Fills in just the id and the name: the id selects the fixture's rows, and the name appears in
// the "Chip" line of the description and at the front of log messages.
ChipInfo chip(int cid, const char *name)
{
    ChipInfo info;
    info.cid = cid;
    info.name = QString::fromLatin1(name);
    return info;
}

// Builds the page the way the container does, without the container: every
// group's box, then the two start-up replays.
std::unique_ptr<ChipWidget> buildPage(ChipWidget *page)
{
    // Ownership is taken before any other step, so an exception while the page is being filled
    // still deletes it.
    std::unique_ptr<ChipWidget> owner(page);
    DbOperator db;
    QVector<GroupInfo> groups;
    db.findGroupTable(groups, page->chipInfo().cid, 0);
    // With the page as its parent, the layout hands each added box to the page, so deleting the
    // page also deletes the boxes and their items.
    auto *layout = new QVBoxLayout(page);
    // The page number picks the kind of box, while gid names the group. Groups 3 and 4 of chip 7
    // both have page number 3 and so become two separate tab pages. A group with another number is
    // passed over.
    for (const GroupInfo &group : qAsConst(groups)) {
        if (group.page == 1)
            layout->addWidget(page->createGridGroup(group.gid));
        else if (group.page == 2)
            layout->addWidget(page->createCompactGroup(group.gid));
        else if (group.page == 3)
            layout->addWidget(page->createTabGroup(group.gid));
    }
    return owner;
}

// A page with register rules of its own, to watch the conversion sequence.
class RulePage : public ChipWidget
{
public:
    using ChipWidget::ChipWidget;
    // Ids in the order their rules ran; the list grows over several conversions until a test
    // clears it.
    QList<int> visited;

    void loadDefaultRegisters() override
    {
        // The value is wider than a byte, so a rule that copies register 0 through regValue gets
        // 0xFF.
        setRegValue(0, 0x1FF);
        setRegValue(1, 0x11);
    }
    // Each call adds one to register 1, so that register counts the calls on top of its default.
    // It also writes the register numbered like the item, which marks the item as converted.
    void editItem2RegData(EditItem *item, const ItemInfo &info) override
    {
        visited << info.eid;
        // Reads what the defaults and lower ids left.
        setRegValue(1, regValue(1) + 1);
        setRegValue(info.eid, regValue(0));
        appendItemDescription(item);
    }
};

// A description line worked out by hand: " * ", the label and the given
// spaces fill 59 characters, then "= ", value and unit.
QString line(const QString &labelPart, int spaces, const QString &rest)
{
    // For "Mode" with 52 spaces, 3 + 4 + 52 = 59 characters stand before the "= ". The line break
    // is part of the result, so a line taken from a split description needs one added before it is
    // compared.
    return QStringLiteral(" * ") + labelPart + QString(spaces, QLatin1Char(' ')) + QStringLiteral("= ") + rest
        + QLatin1Char('\n');
}

} // namespace

// Qt Test runs initTestCase first, then the other private slots in the order of their declaration,
// and cleanupTestCase last. A slot with a matching _data function runs once for each row that
// function adds.
class TestChipWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void labels_data();
    void labels();
    void itemKinds();
    void groupBoxes();
    void sameEidReplacesEarlier();
    void itemLinkAppliesOnNamedIndexOnly();
    void itemLinkCascade();
    void startUpReplay();
    void tabLinks();
    void registerOperations();
    void conversionSequence();
    void baseConversionLogs();
    void kq3570Panels_data();
    void kq3570Panels();

private:
    // Filled by the log sink, whose lambda keeps a pointer to this object; the sink must therefore
    // be removed before the object is destroyed.
    QStringList logLines;
    // The directory and the database in it are deleted with this object, so the path given to
    // DbOperator stays valid through all the tests.
    QTemporaryDir dir;
};

void TestChipWidget::cleanupTestCase()
{
    // The serial manager and the database log while the application ends,
    // after this object has gone.
    setLogSink(nullptr);
}

void TestChipWidget::initTestCase()
{
    // With this setting on, the names shown on a page end in the item id, and the expected names
    // in the page tests depend on that. An empty string means that the file was written.
    const QString error = writeAppConfig({ QStringLiteral("showItemId") });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FixtureDatabase db(dir.filePath(QStringLiteral("chips.db")));
    QVERIFY2(db.build(QString::fromUtf8(kFixture)), qPrintable(db.errorString()));
    DbOperator::setDatabasePath(db.path());
    setLogSink([this](const QString &text) { logLines << text; });
}

void TestChipWidget::labels_data()
{
    // The bounds are texts, so an empty string means that there is no bound, and a negative number
    // such as "-5" is shown as it stands.
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<bool>("showId");
    QTest::addColumn<QString>("label");
    QTest::newRow("both bounds") << "1"
                                 << "10" << false << "Power(1~10)";
    QTest::newRow("min only") << "1"
                              << "" << false << "Power(>1)";
    QTest::newRow("max only") << ""
                              << "10" << false << "Power(<10)";
    QTest::newRow("no bounds") << ""
                               << "" << false << "Power";
    // The id comes after the range, in brackets of its own. It is padded to four digits, which
    // shows with shorter ids: 0x100 becomes 0x0100 in the page tests.
    QTest::newRow("id") << ""
                        << "" << true << "Power(0x2201)";
    QTest::newRow("bounds and id") << "-5"
                                   << "20" << true << "Power(-5~20)(0x2201)";
}

void TestChipWidget::labels()
{
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(bool, showId);
    QFETCH(QString, label);
    QCOMPARE(itemLabel(QStringLiteral("Power"), min, max, 0x2201, showId), label);
}

void TestChipWidget::itemKinds()
{
    // The option id of a row decides the kind of control: 0 gives a free text field, 5 has entries
    // and gives a list, and 61441 gives a text field with a validator.
    auto page = buildPage(new ChipWidget(chip(7, "KQ9000")));

    // The fixture's configuration shows item ids.
    QCOMPARE(page->editItem(0x100)->name(), QStringLiteral("Frequency(127~1020)(0x0100)"));
    QCOMPARE(page->editItem(0x2201)->name(), QStringLiteral("Length(<10)(0x2201)"));
    QCOMPARE(page->editItem(0x104)->name(), QStringLiteral("Disabled(>1)(0x0104)"));
    QCOMPARE(page->editItem(0x100)->unit(), QStringLiteral("MHz"));

    EditItem *text = page->editItem(0x100);
    QVERIFY(!text->isListMode());
    QCOMPARE(text->value(), QStringLiteral("433.92"));
    QVERIFY(!text->findChild<QLineEdit *>()->validator());

    EditItem *list = page->editItem(0x101);
    QVERIFY(list->isListMode());
    QCOMPARE(list->findChild<QComboBox *>()->count(), 3);
    QCOMPARE(list->text(), QStringLiteral("OOK")); // default "1" is an index
    QCOMPARE(list->value(), QStringLiteral("1"));

    EditItem *validated = page->editItem(0x102);
    QVERIFY(!validated->isListMode());
    auto *validator
        = qobject_cast<const QRegularExpressionValidator *>(validated->findChild<QLineEdit *>()->validator());
    QVERIFY(validator);
    QCOMPARE(validator->regularExpression().pattern(), QStringLiteral("[0-9A-Fa-f]{1,4}")); // first row only
    // The page owns the validator, so it lives as long as the page and does not depend on the
    // field that uses it.
    QCOMPARE(validator->parent(), page.get());
    QCOMPARE(page->validatorPattern(61441).pattern(), QStringLiteral("[0-9A-Fa-f]{1,4}"));
    // Option 5 has rows, but their pattern column is empty; asking for its pattern gives an empty
    // expression, not an error.
    QVERIFY(page->validatorPattern(5).pattern().isEmpty());
    QVERIFY(page->validatorPattern(0xF0FF).pattern().isEmpty()); // no rows

    // A list id without rows leaves a text field holding the default.
    EditItem *noRows = page->editItem(0x103);
    QVERIFY(!noRows->isListMode());
    QCOMPARE(noRows->value(), QStringLiteral("12"));

    // A row can switch its item off from the start. The control and its record still exist and can
    // be looked up by id.
    QVERIFY(!page->editItem(0x104)->isEnabled());
    QCOMPARE(page->itemInfo(0x104).name, QStringLiteral("Disabled"));

    // An unknown id gives a null pointer from editItem but an empty record from itemInfo, so a
    // caller has to check the pointer before using it and can recognise the record by its id 0.
    QCOMPARE(page->editItem(0x9999), nullptr);
    const ItemInfo absent = page->itemInfo(0x9999);
    QCOMPARE(absent.eid, 0);
    QVERIFY(absent.name.isEmpty());
}

void TestChipWidget::groupBoxes()
{
    // Here the page does not pass through buildPage, so each box can be examined alone. The
    // pointers holding the boxes are declared after the page, so the boxes are released before it.
    ChipWidget page(chip(7, "KQ9000"));
    std::unique_ptr<QWidget> grid(page.createGridGroup(1));
    auto *gridLayout = qobject_cast<QGridLayout *>(grid->layout());
    QVERIFY(gridLayout);
    // The cell comes from the item's record, which places 0x103 at row 1, column 1.
    QCOMPARE(gridLayout->itemAtPosition(1, 1)->widget(), page.editItem(0x103));
    // 170 x 60, wider where the name (with its id) needs it: the whole
    // name fits, with the item's margins.
    EditItem *stacked = page.editItem(0x103);
    QCOMPARE(stacked->height(), 60);
    const QMargins margins = stacked->layout()->contentsMargins();
    const int nameWidth
        = stacked->findChild<QLabel *>()->sizeHint().width() + margins.left() + margins.right();
    // A name that needs 150 pixels must give exactly 170, since both limits are then 170; one that
    // needs 220 may give 220 to 224.
    QVERIFY(stacked->width() >= qMax(170, nameWidth));
    QVERIFY(stacked->width() <= qMax(170, nameWidth + 4));
    QCOMPARE(page.editItem(0x100)->parentWidget(), grid.get());
    // The database names this group "Basic", but the box does not show the name.
    QVERIFY(qobject_cast<QGroupBox *>(grid.get())->title().isEmpty());

    std::unique_ptr<QWidget> compact(page.createCompactGroup(2));
    QCOMPARE(compact->styleSheet(), QStringLiteral("QGroupBox{border:none}"));
    QCOMPARE(compact->layout()->spacing(), 0);
    auto *compactLayout = qobject_cast<QGridLayout *>(compact->layout());
    QCOMPARE(compactLayout->itemAtPosition(0, 1)->widget(), page.editItem(0x2201));
    QCOMPARE(compactLayout->itemAtPosition(0, 1)->alignment(), Qt::AlignLeft | Qt::AlignTop);
    // Items in a compact box are not pinned to the height of 60 that the stacked items have.
    QVERIFY(page.editItem(0x2201)->maximumHeight() > 60); // one-row item

    std::unique_ptr<QWidget> tab(page.createTabGroup(3));
    QCOMPARE(tab->layout()->spacing(), 0);
    QCOMPARE(tab->contentsMargins(), QMargins());

    // The base class supplies an empty frame for this index; the panels of KQ3570 put a label into
    // theirs.
    std::unique_ptr<QWidget> extra(page.createExtraPanel(3));
    QCOMPARE(extra->styleSheet(), QStringLiteral("QGroupBox{border:none}"));
    QVERIFY(!extra->layout());
}

void TestChipWidget::sameEidReplacesEarlier()
{
    auto page = buildPage(new ChipWidget(chip(8, "KQ9001")));
    // Items are kept by id, and both rows use id 1, so the row read later takes the place of the
    // earlier one, in the controls as well as in the stored records.
    QCOMPARE(page->editItems().size(), 1);
    QCOMPARE(page->itemInfo(1).name, QStringLiteral("Second"));
    QCOMPARE(page->editItem(1)->name(), QStringLiteral("Second(0x0001)"));
}

void TestChipWidget::itemLinkAppliesOnNamedIndexOnly()
{
    auto page = buildPage(new ChipWidget(chip(7, "KQ9000")));
    EditItem *source = page->editItem(0x101);
    EditItem *target = page->editItem(0x105);
    QCOMPARE(target->findChild<QComboBox *>()->count(), 2);

    source->setValue(0); // no row names index 0
    QCOMPARE(target->findChild<QComboBox *>()->count(), 2);
    QCOMPARE(target->name(), QStringLiteral("Rate(0x0105)"));

    // The link for index 2 gives 0x105 option list 9, a new name, the range 1 to 9 and the default
    // "2". List 9 has no entry with the text "2", so the default is taken as an index and selects
    // r2.
    source->setValue(2);
    QCOMPARE(target->findChild<QComboBox *>()->itemText(2), QStringLiteral("r2"));
    QCOMPARE(target->name(), QStringLiteral("Rate (GFSK)(1~9)(0x0105)"));
    QCOMPARE(target->text(), QStringLiteral("r2"));
    QVERIFY(target->isEnabled());
    // The stored record is not changed by a link.
    QCOMPARE(page->itemInfo(0x105).name, QStringLiteral("Rate"));
}

void TestChipWidget::itemLinkCascade()
{
    auto page = buildPage(new ChipWidget(chip(7, "KQ9000")));
    EditItem *end = page->editItem(0x106);
    QVERIFY(end->isEnabled());

    // 0x101 -> index 2 re-fills 0x105 and selects its index 2, which is
    // itself the source of the link to 0x106.
    page->editItem(0x101)->setValue(2);
    // Changing 0x105 through the first link raises its own change signal, so the second link has
    // already run when setValue returns. That link switches 0x106 off and brings option 61442,
    // which gives the field its validator.
    QVERIFY(!end->isEnabled());
    QCOMPARE(end->text(), QStringLiteral("77"));
    QCOMPARE(end->name(), QStringLiteral("Cascade end(<99)(0x0106)")); // own name kept, new range
    auto *validator
        = qobject_cast<const QRegularExpressionValidator *>(end->findChild<QLineEdit *>()->validator());
    QVERIFY(validator);
    QCOMPARE(validator->regularExpression().pattern(), QStringLiteral("[0-9]{1,3}"));
}

void TestChipWidget::startUpReplay()
{
    auto page = buildPage(new ChipWidget(chip(7, "KQ9000")));
    // Building the page sets the defaults but does not apply this link, so the name is still the
    // one from the item's own row.
    QCOMPARE(page->editItem(0x108)->name(), QStringLiteral("Replay target(0x0108)"));

    // The text field 0x107 holds 2: its link with index 2 replays. The
    // disabled 0x104 holds 0, but a disabled source does not replay.
    page->initItemsLinks();
    QCOMPARE(page->editItem(0x108)->name(), QStringLiteral("Replayed(0x0108)"));
    QCOMPARE(page->editItem(0x109)->name(), QStringLiteral("Not replayed(0x0109)"));

    // Typing into a text field is no link trigger: it reports index -1.
    EditItem *target = page->editItem(0x108);
    // A marker: if the link ran again, it would overwrite this name with "Replayed".
    target->setName(QStringLiteral("reset"));
    page->editItem(0x107)->setText(QStringLiteral("2"));
    // The field has to leave 2 and come back to it, because setting the text it already holds is
    // no change and would prove nothing about the link.
    page->editItem(0x107)->setText(QStringLiteral("3"));
    page->editItem(0x107)->setText(QStringLiteral("2"));
    QCOMPARE(target->name(), QStringLiteral("reset"));
}

void TestChipWidget::tabLinks()
{
    auto page = buildPage(new ChipWidget(chip(7, "KQ9000")));
    QSignalSpy spy(page.get(), &ChipWidget::packetIndexChange);

    // The default of 0x200 is index 1, and the replay announces it although nothing has changed.
    // The spy was connected after the page was built, so this is the first signal it sees.
    page->initTabLinks();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last(), (QList<QVariant> { 0x200, 1 }));

    // Every change of a selector with index >= 0 is announced, even to an
    // index no row names; other list items are not selectors.
    EditItem *selector = page->editItem(0x200);
    selector->setValue(0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last(), (QList<QVariant> { 0x200, 0 }));
    // Two link rows name index 3, one for each tab page, yet one signal goes out: it carries the
    // selector and the index, not the pages.
    selector->setValue(3);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last(), (QList<QVariant> { 0x200, 3 }));
    // Removing the selection is a change as well, but its index is -1 and it is not passed on.
    selector->setValue(-1);
    QCOMPARE(spy.count(), 3);
    page->editItem(0x101)->setValue(0);
    QCOMPARE(spy.count(), 3);

    // A disabled selector still replays its value.
    selector->setValue(2);
    selector->setEnabled(false);
    // Drops the signal caused by setValue(2), so that the replay's signal is the only one left to
    // count. Item links differ here: a disabled source does not replay them.
    spy.clear();
    page->initTabLinks();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last(), (QList<QVariant> { 0x200, 2 }));
}

void TestChipWidget::registerOperations()
{
    ChipWidget page(chip(7, "KQ9000"));
    // A register that was never written reads as 0.
    QCOMPARE(page.regValue(5), quint8(0));
    page.setRegValue(5, 0x1FF);
    // regValue gives the low byte, 0x1FF & 0xFF = 0xFF. Code that reads the register map directly
    // has to expect values above 255.
    QCOMPARE(page.regValue(5), quint8(0xFF));
    QCOMPARE(page.regData().registers.value(5), 0x1FF); // stored in full
    page.appendDescription(QStringLiteral("WOR"), QStringLiteral("on"), QStringLiteral("ms"));
    // Value and unit are joined without a space, so "on" and "ms" become "onms".
    QCOMPARE(page.regData().description, line("WOR", 53, "onms"));
    page.clearRegData();
    QVERIFY(page.regData().description.isEmpty());
    QVERIFY(page.regData().registers.isEmpty());
}

void TestChipWidget::conversionSequence()
{
    auto owner = buildPage(new RulePage(chip(7, "KQ9000")));
    // The cast is valid because buildPage returns the very object it was given.
    auto *page = static_cast<RulePage *>(owner.get());
    // The row of 0x2201 has no default, so the text is set here to give the Length line a value to
    // show.
    page->editItem(0x2201)->setText(QStringLiteral("8"));
    page->editItem(0x2201)->setName(QStringLiteral("shown label")); // descriptions use the stored name

    // Groups 1 and 2 and the tab page of group 3; 0x104 is disabled.
    const RegisterData data = page->convertItems({ 1, 2, 3 });
    // The order follows the item ids and not the groups: 0x300 of group 3 comes before 0x2201 of
    // group 2. Rules may read registers left by lower ids, so another order could change their
    // results.
    QCOMPARE(page->visited,
        (QList<int> {
            0x100, 0x101, 0x102, 0x103, 0x105, 0x106, 0x107, 0x108, 0x109, 0x200, 0x300, 0x2201, 0x2202 }));
    QCOMPARE(data.registers.value(0x100), 0xFF); // the defaults came first
    // The default 0x11 is 17, and each of the thirteen items visited adds one, which gives 30.
    QCOMPARE(data.registers.value(1), 0x11 + 13); // each rule saw the one before
    // A register with the item's number would show that its rule had run. 0x104 is disabled, and
    // 0x400 lies in group 4, which was not asked for.
    QVERIFY(!data.registers.contains(0x104));
    QVERIFY(!data.registers.contains(0x400));

    const QStringList lines = data.description.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The chip comes first, followed by a line for each of the thirteen items in the order of the
    // visits. Length is the twelfth item, so its line has index 12.
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines.first() + '\n', line("Chip", 52, "KQ9000"));
    QCOMPARE(lines.at(1) + '\n', line("Frequency", 47, "433.92MHz"));
    // A list item is described by the text of its entry and not by its value, which would be "1"
    // here.
    QCOMPARE(lines.at(2) + '\n', line("Mode", 52, "OOK"));
    QCOMPARE(lines.at(12) + '\n', line("Length", 50, "8B"));
    // A 70-character name is split by the "= " after its 56th character.
    QCOMPARE(
        lines.last(), " * " + QString(56, QLatin1Char('n')) + "= " + QString(14, QLatin1Char('x')) + "on");

    // Converting again gives the same result: the data is cleared first.
    page->visited.clear();
    // If the description were kept from the first run, it would now have 28 lines instead of 14.
    const RegisterData again = page->convertItems({ 1, 2, 3 });
    QCOMPARE(again.description, data.description);
    QCOMPARE(again.registers, data.registers);

    // An item switched off by a link, and a group left out, leave no trace.
    page->editItem(0x101)->setValue(2); // disables 0x106 through the cascade
    page->visited.clear();
    page->convertItems({ 1 });
    QVERIFY(!page->visited.contains(0x106));
    QVERIFY(!page->visited.contains(0x2201));
    QVERIFY(page->visited.contains(0x105));

    // A disabled container does not disable the items it holds.
    page->setEnabled(false);
    page->visited.clear();
    page->convertItems({ 1 });
    // QWidget::isEnabled() is false for a child of a disabled widget, so a conversion relying on
    // it would skip this item. What counts is whether the item itself was switched off.
    QVERIFY(page->visited.contains(0x100));
}

void TestChipWidget::baseConversionLogs()
{
    auto page = buildPage(new ChipWidget(chip(7, "KQ9000")));
    // Lines logged by earlier tests are still in the list and would spoil the count.
    logLines.clear();
    const RegisterData data = page->convertItems({ 2 });
    // Lines that reach the sink by way of the event loop get the chance to arrive before they are
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(data.description, line("Chip", 52, "KQ9000"));
    QVERIFY(data.registers.isEmpty());
    // Group 2 holds three items, and the base class has no rule for them: each leads to a log
    // line, but to no register and no line in the description.
    QCOMPARE(logLines.size(), 3);
    QCOMPARE(logLines.first(),
        QStringLiteral("[KQ9000::convertItem] : Software not implemented, unable to export "
                       "configuration [Eid:0x0200][Name:Packet]  \n"));

    logLines.clear();
    page->regData2editItem(RegisterData(), page->editItem(0x2201));
    QCoreApplication::processEvents();
    QCOMPARE(logLines,
        QStringList(QStringLiteral("[KQ9000::regData2editItem] : [Eid:0x2201] Software not implemented, "
                                   "configuration cannot be updated to control\n")));
}

void TestChipWidget::kq3570Panels_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0000000000";
    QTest::newRow("1") << 1 << "11111111111111111";
    QTest::newRow("3") << 3 << QString(32, QLatin1Char('3'));
    QTest::newRow("4") << 4 << "4444444444444";
    // An empty text means that the panel must hold no label; an index outside the known panels
    // still gives a frame and not a null pointer.
    QTest::newRow("5") << 5 << "";
    QTest::newRow("negative") << -1 << "";
}

void TestChipWidget::kq3570Panels()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    // The fixture has no rows for chip 1, and the extra panels do not need them.
    KQ3570 page(chip(1, "KQ3570"));
    std::unique_ptr<QWidget> panel(page.createExtraPanel(index));
    QVERIFY(qobject_cast<QGroupBox *>(panel.get()));
    QCOMPARE(panel->styleSheet(), QStringLiteral("QGroupBox{border:none}"));
    // Without a parent the panel belongs to the caller, here to the unique_ptr.
    QVERIFY(!panel->parent());
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    if (text.isEmpty()) {
        QVERIFY(labels.isEmpty());
    } else {
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), text);
    }
}

// QTEST_MAIN supplies main() with the application object that widgets need. The test class is
// declared in a .cpp file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestChipWidget)
#include "test_chipwidget.moc"
