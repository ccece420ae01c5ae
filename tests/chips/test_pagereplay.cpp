// Seeded random edits of the KQ3530A and KQ3510A pages replayed against the
// fingerprints recorded in data/pagereplay.txt (see pagereplay.h).
//
//   TAVRO_REPLAY_RECORD=<file>      write fresh fingerprints instead of comparing
//   TAVRO_REPLAY_SEQUENCES=<n>      sequences per chip (default: those recorded)
//   TAVRO_REPLAY_ONLY="<chip> <seed>"  one sequence
//   TAVRO_REPLAY_DUMP=<file>        append every state compared to that file
#include "modelsupport.h"
#include "pagereplay.h"

#include "arrowwidget.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "log.h"
#include "shippeddatabase.h"
#include "taskthread.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

constexpr int kEdits = 20;

QString validatorPattern(const EditItem *item)
{
    const QValidator *v = item->findChild<QLineEdit *>()->validator();
    if (const auto *re = qobject_cast<const QRegularExpressionValidator *>(v))
        return re->regularExpression().pattern();
    if (const auto *rx = qobject_cast<const QRegExpValidator *>(v))
        return rx->regExp().pattern();
    return QString();
}

bool ownEnabled(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

QString settingsState(ChipsWidget &container)
{
    QString s;
    QTextStream out(&s);
    ChipWidget *page = container.chipPage();
    const QMap<int, EditItem *> &items = page->editItems();
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const EditItem *item = it.value();
        const auto *combo = item->findChild<QComboBox *>();
        QStringList options;
        for (int i = 0; combo && i < combo->count(); ++i)
            options << combo->itemText(i);
        out << Qt::hex << it.key() << Qt::dec << '|' << item->isListMode() << '|' << item->text() << '|'
            << item->value() << '|' << ownEnabled(item) << '|' << item->name() << '|' << item->unit() << '|'
            << options.join(QLatin1Char(',')) << '|' << validatorPattern(item) << '\n';
    }
    const auto *tabs = container.findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        out << "tab " << tabs->tabText(i) << (i == tabs->currentIndex() ? " *" : "") << '\n';
    const RegisterData data = container.collectRegData();
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        out << it.key() << '=' << it.value() << ' ';
    out << '\n' << data.description;
    return s;
}

// Box titles and the arrow's text, in an order that does not depend on how
// the widgets were reparented.
QString screenState(ChipsWidget &container)
{
    QStringList lines;
    for (const QGroupBox *box : container.findChildren<QGroupBox *>())
        if (!box->title().isEmpty())
            lines << QStringLiteral("title ") + box->title();
    for (const ArrowWidget *arrow : container.findChildren<ArrowWidget *>())
        lines << QStringLiteral("arrow ") + arrow->text();
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

replay::Page widgetPage(ChipsWidget &container)
{
    ChipWidget *page = container.chipPage();
    replay::Page p;
    p.fields = [page] {
        QVector<replay::Field> fields;
        const QMap<int, EditItem *> &items = page->editItems();
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            replay::Field f;
            f.eid = it.key();
            f.list = it.value()->isListMode();
            f.options = it.value()->findChild<QComboBox *>()->count();
            f.pattern = validatorPattern(it.value());
            f.enabled = ownEnabled(it.value());
            fields.append(f);
        }
        return fields;
    };
    p.choose = [page](int eid, int index) { page->editItem(eid)->setValue(index); };
    p.type = [page](int eid, const QString &text) { page->editItem(eid)->setText(text); };
    p.settings = [&container] { return settingsState(container); };
    p.screen = [&container] { return screenState(container); };
    return p;
}

// Everything a control shows of its setting, item by item; building the
// pages not built yet.
QStringList controlPrints(ChipWidget *page)
{
    QStringList lines;
    const QMap<int, EditItem *> &items = page->editItems();
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const EditItem *item = it.value();
        const auto *combo = item->findChild<QComboBox *>();
        const auto *edit = item->findChild<QLineEdit *>();
        const auto *name = item->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList options;
        for (int i = 0; i < combo->count(); ++i)
            options << combo->itemText(i);
        QString line;
        QTextStream out(&line);
        out << Qt::hex << it.key() << Qt::dec << '|' << item->isListMode() << '|' << item->text() << '|'
            << item->value() << '|' << combo->isEditable() << '|' << options.join(QLatin1Char(',')) << '|'
            << edit->text() << '|' << ownEnabled(item) << '|' << item->name() << '|' << item->unit() << '|'
            << validatorPattern(item) << '|' << item->hasProblem() << '|' << edit->styleSheet() << '|'
            << combo->styleSheet() << '|' << item->isChangedFromDefault() << '|' << name->font().bold() << '|'
            << item->toolTip() << '|' << item->accessibleName() << '|' << edit->accessibleName() << '|'
            << combo->accessibleDescription() << '|'
            << (name->buddy() == (item->isListMode() ? static_cast<const QWidget *>(combo) : edit)) << '|'
            << item->size().width() << 'x' << item->size().height();
        lines << line;
    }
    return lines;
}

// The size every titled box asks for, the tab pages not on show included.
QStringList boxSizes(ChipsWidget &container)
{
    QStringList lines;
    for (const QGroupBox *box : container.findChildren<QGroupBox *>()) {
        if (!box->title().isEmpty())
            lines << QStringLiteral("%1 %2x%3 %4x%5")
                         .arg(box->title())
                         .arg(box->sizeHint().width())
                         .arg(box->sizeHint().height())
                         .arg(box->minimumSizeHint().width())
                         .arg(box->minimumSizeHint().height());
    }
    lines.sort();
    return lines;
}

} // namespace

class TestPageReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void widgetsReplay_data();
    void widgetsReplay();
    void latePagesShowWhatEarlyPagesShow_data();
    void latePagesShowWhatEarlyPagesShow();
};

void TestPageReplay::initTestCase()
{
    const QString error = useShippedDatabase();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The board search of the chip pages is not what these tests are about.
    TaskThread::shared()->stop();
    // The conversion logs its own errors (a crystal of 0); they are part of
    // the behaviour, not of the fingerprint.
    setLogSink([](const QString &) {});
}

void TestPageReplay::widgetsReplay_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    if (!qEnvironmentVariableIsEmpty("TAVRO_REPLAY_RECORD")) {
        QTest::newRow("record") << QString() << 0 << 0;
        return;
    }
    const QVector<replay::Recorded> recorded = replay::readRecorded(QFINDTESTDATA("data/pagereplay.txt"));
    QVERIFY(!recorded.isEmpty());
    for (const replay::Row &row : replay::rowsOf(recorded, 10))
        QTest::addRow("%s from %d", qPrintable(row.chip), row.first) << row.chip << row.first << row.count;
}

void TestPageReplay::widgetsReplay()
{
    QFETCH(QString, chip);
    QFETCH(int, first);
    QFETCH(int, count);
    const QString record = qEnvironmentVariable("TAVRO_REPLAY_RECORD");
    if (!record.isEmpty()) {
        const int sequences = qEnvironmentVariableIntValue("TAVRO_REPLAY_SEQUENCES");
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        out << "# chip seed fingerprints (the page as opened, then after each of " << kEdits << " edits)\n";
        for (const QString &name : { QStringLiteral("KQ3530A"), QStringLiteral("KQ3510A") }) {
            for (int n = 0; n < sequences; ++n) {
                const quint32 seed = 1000u + quint32(n);
                ChipsWidget container(findChip(name));
                replay::Page page = widgetPage(container);
                out << name << ' ' << seed << ' ' << replay::run(page, seed, kEdits).join(QLatin1Char(' '))
                    << '\n';
            }
        }
        return;
    }

    const QVector<replay::Recorded> recorded = replay::readRecorded(QFINDTESTDATA("data/pagereplay.txt"));
    for (const replay::Recorded &r : replay::sequencesOf(recorded, chip, first, count)) {
        ChipsWidget container(findChip(r.chip));
        replay::Page page = widgetPage(container);
        const QStringList prints = replay::run(page, r.seed, r.prints.size() - 1);
        for (int i = 0; i < r.prints.size(); ++i)
            QVERIFY2(replay::sameFingerprint(prints.value(i), r.prints.at(i)),
                qPrintable(
                    QStringLiteral("%1 seed %2 differs after edit %3").arg(r.chip).arg(r.seed).arg(i)));
    }
}

void TestPageReplay::latePagesShowWhatEarlyPagesShow_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<quint32>("seed");
    // The KQ3510A's one tab page is in front from the start.
    QTest::addColumn<bool>("builtLate");
    for (const char *chip : { "KQ3530A", "KQ3510A" }) {
        for (quint32 seed : { 7u, 8u, 9u })
            QTest::addRow("%s %u", chip, seed) << QString::fromLatin1(chip) << seed << (chip[4] == '3');
    }
}

// A tab page built late, after edits that reached its items through link
// rules and interlocks while it had no controls, shows what a page built at
// the start and kept up to date shows; and the window keeps its size.
void TestPageReplay::latePagesShowWhatEarlyPagesShow()
{
    QFETCH(QString, chip);
    QFETCH(quint32, seed);
    QFETCH(bool, builtLate);
    constexpr int kLateEdits = 30;

    ChipsWidget early(findChip(chip));
    early.chipPage()->buildAllTabGroups();
    ChipsWidget late(findChip(chip));
    const QList<int> eids = late.model()->eids();
    QVERIFY(!eids.isEmpty());
    int unbuilt = 0;
    for (const SettingsModel::Tab &tab : late.model()->tabs())
        unbuilt += late.chipPage()->isTabGroupBuilt(tab.gid) ? 0 : 1;
    QCOMPARE(unbuilt > 0, builtLate);

    // Through the model, as link rules, undo and imports change settings:
    // nothing here asks the late page for a control. The selectors first,
    // each to its last option, so that tab pages come and go.
    const auto edit = [&](int eid, int index, const QString &text) {
        for (ChipsWidget *container : { &early, &late }) {
            if (index >= 0)
                container->model()->setValue(eid, index);
            else
                container->model()->setText(eid, text);
        }
    };
    const QSet<int> driving = late.model()->drivingItems();
    QList<int> selectors = driving.values();
    std::sort(selectors.begin(), selectors.end());
    for (int eid : selectors) {
        const SettingItem *s = late.model()->item(eid);
        if (s && s->control.listMode && !s->control.options.isEmpty())
            edit(eid, s->control.options.size() - 1, QString());
    }
    QRandomGenerator rng(seed);
    for (int n = 0; n < kLateEdits; ++n) {
        const SettingItem *s = late.model()->item(eids.at(rng.bounded(eids.size())));
        if (!s->enabled)
            continue;
        if (s->control.listMode && !s->control.options.isEmpty())
            edit(s->eid(), rng.bounded(s->control.options.size()), QString());
        else if (!s->control.listMode)
            edit(s->eid(), -1, replay::randomText(rng, s->pattern));
        if (n == kLateEdits / 2) {
            // Half-way, the last tab page on show comes to the front.
            auto *tabs = late.findChild<QTabWidget *>();
            if (tabs->count() > 0)
                tabs->setCurrentIndex(tabs->count() - 1);
            early.findChild<QTabWidget *>()->setCurrentIndex(tabs->currentIndex());
        }
    }
    // A larger font for the whole page: the tab pages keep the font their
    // style sheet gave them, built early or late.
    QFont large = early.font();
    if (large.pointSize() > 0)
        large.setPointSize(large.pointSize() * 2);
    else
        large.setPixelSize(large.pixelSize() * 2);
    early.setFont(large);
    late.setFont(large);
    // The registers each item wrote are worked out after a batch of changes.
    QCoreApplication::sendPostedEvents();

    const RegisterData earlyData = early.collectRegData();
    const RegisterData lateData = late.collectRegData();
    QCOMPARE(lateData.registers, earlyData.registers);
    QCOMPARE(lateData.description, earlyData.description);
    QCOMPARE(boxSizes(late), boxSizes(early));
    QCOMPARE(late.sizeHint(), early.sizeHint());
    QCOMPARE(late.minimumSizeHint(), early.minimumSizeHint());

    const QStringList earlyPrints = controlPrints(early.chipPage());
    const QStringList latePrints = controlPrints(late.chipPage());
    QCOMPARE(latePrints.size(), earlyPrints.size());
    for (int i = 0; i < earlyPrints.size(); ++i)
        QCOMPARE(latePrints.at(i), earlyPrints.at(i));
    QCOMPARE(boxSizes(late), boxSizes(early));
    QCOMPARE(late.sizeHint(), early.sizeHint());
    QCOMPARE(screenState(late), screenState(early));
}

QTEST_MAIN(TestPageReplay)
#include "test_pagereplay.moc"
