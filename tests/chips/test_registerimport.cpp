// The reverse conversion on the shipped catalogue. The property: a page
// edited at random as a user would, converted, imported onto a fresh page and
// converted again gives exactly the same registers, and every text the import
// produces is one the fresh page accepts. Known cases: maps that no setting
// can produce report exactly their registers.
//
// TAVRO_IMPORT_SEEDS=n runs n seeded pages per chip (20 by default, enough
// for every item that writes a register to be edited on some page; fewer
// leave that check out); TAVRO_IMPORT_SEED=s replays one seed.
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "itemrules.h"
#include "kq3530arules.h"
#include "registerimport.h"
#include "settingsmodel.h"
#include "shippeddatabase.h"
#include "taskthread.h"

#include <QRandomGenerator>
#include <QRegExp>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The shipped database for this run, which every DbOperator opens.
QString installShippedDatabase()
{
    const QString error = useShippedDatabase();
    // The board search of the chip pages is not what these tests are about.
    TaskThread::shared()->stop();
    return error;
}
} // namespace

namespace {

// Random pages per chip by default: enough for every item that writes a
// register to be edited on one of them.
constexpr int kCoveringSeeds = 20;

using Edits = QMap<int, int>; // address -> value; -1 removes the register

std::unique_ptr<ChipsWidget> openChip(const QString &name)
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, 0, name);
    if (chips.isEmpty())
        return nullptr;
    return std::make_unique<ChipsWidget>(chips.first());
}

// What the catalogue lets an item hold: the entries of its list, or the
// pattern and bounds of its field, as the item links in force change them.
struct Field
{
    int options = 0; // list items
    QString pattern;
    QString min;
    QString max;
    bool hex = false;
};

class Catalogue
{
public:
    explicit Catalogue(int cid)
    {
        DbOperator db;
        QVector<ItemInfo> items;
        db.findItemsTable(items, cid, 0, 0);
        for (const ItemInfo &info : items)
            infos.insert(info.eid, info);
        db.findItemsLinkTable(links, cid, 0);
        QVector<TabLinkInfo> tabs;
        db.findTabLinkTable(tabs, cid, 0);
        for (const TabLinkInfo &tab : tabs)
            tabLinks.append(tab);
        QVector<GroupInfo> groups;
        db.findGroupTable(groups, cid, 0);
        for (const GroupInfo &group : groups) {
            if (group.page != 3)
                boxes.insert(group.gid);
        }
        hasTabLinks = !tabLinks.isEmpty();
        QVector<OptionInfo> rows;
        db.findOptionTable(rows, -1);
        for (const OptionInfo &row : rows)
            options[row.oid].append(row);
        for (const GroupInfo &group : groups) {
            if (group.page == 3 && !hasTabLinks)
                boxes.insert(group.gid);
        }
    }

    QList<int> eids() const { return infos.keys(); }
    ItemInfo info(int eid) const { return infos.value(eid); }

    // The field of eid with the links whose source now holds their index.
    Field field(int eid, ChipWidget *page) const
    {
        const ItemInfo info = infos.value(eid);
        int oid = info.oid;
        Field field { 0, QString(), info.min, info.max, false };
        for (const ItemsLinkInfo &link : links) {
            EditItem *source = page->editItem(link.activeEid);
            if (link.eid != eid || !source || source->value().toInt() != link.activeIndex)
                continue;
            if (link.oid > 0)
                oid = link.oid;
            field.min = link.min;
            field.max = link.max;
        }
        const QVector<OptionInfo> rows = options.value(oid);
        if (isListOid(oid)) {
            field.options = rows.size();
        } else if (!rows.isEmpty()) {
            field.pattern = rows.first().pattern;
            field.hex = field.pattern.contains("A-F");
        }
        return field;
    }

    // The groups on screen for the selectors' current values; the demodulator
    // tab follows the modulation on the KQ3530A.
    QSet<int> shownGroups(ChipWidget *page) const
    {
        QSet<int> shown = boxes;
        for (const TabLinkInfo &tab : tabLinks) {
            EditItem *selector = page->editItem(tab.eid);
            if (selector && selector->value().toInt() == tab.index)
                shown.insert(tab.gid);
        }
        EditItem *modulation = page->editItem(0x102);
        if (hasTabLinks && modulation && modulation->value().toInt() != 0 && shown.remove(32))
            shown.insert(33);
        return shown;
    }

private:
    QMap<int, ItemInfo> infos;
    QVector<ItemsLinkInfo> links;
    QMap<int, QVector<OptionInfo>> options;
    QVector<TabLinkInfo> tabLinks;
    QSet<int> boxes;
    bool hasTabLinks = false;
};

double boundOf(const QString &text, bool hex, double fallback)
{
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const double v = hex ? static_cast<double>(text.toUInt(&ok, 16)) : text.toDouble(&ok);
    return ok ? v : fallback;
}

// Empty when the field takes text, else why not.
QString refusal(const Field &field, const QString &text)
{
    if (field.options > 0) {
        bool ok = false;
        const int index = text.toInt(&ok);
        if (!ok || index < 0 || index >= field.options || QString::number(index) != text)
            return QString("index %1 outside a list of %2").arg(text).arg(field.options);
        return QString();
    }
    if (!field.pattern.isEmpty() && !QRegExp(field.pattern).exactMatch(text))
        return QString("'%1' does not match %2").arg(text, field.pattern);
    bool ok = false;
    const double v = field.hex ? static_cast<double>(text.toUInt(&ok, 16)) : text.toDouble(&ok);
    if (!ok)
        return QString("'%1' is not a number").arg(text);
    if (v < boundOf(field.min, field.hex, -1e18) || v > boundOf(field.max, field.hex, 1e18))
        return QString("'%1' outside %2~%3").arg(text, field.min, field.max);
    return QString();
}

// A text a user could type into the field, or an empty text if none came up.
QString randomText(const Field &field, QRandomGenerator &rng)
{
    if (field.options > 0)
        return QString::number(rng.bounded(field.options));
    for (int attempt = 0; attempt < 50; ++attempt) {
        QString text;
        if (field.hex) {
            const int digits = 1 + rng.bounded(field.pattern.contains("{1,4}") ? 4 : 8);
            for (int i = 0; i < digits; ++i)
                text += QString::number(rng.bounded(16), 16).toUpper();
        } else {
            const double lo = boundOf(field.min, false, 0.0);
            const double hi = boundOf(field.max, false, 1e6);
            const int pick = rng.bounded(10);
            const double v = pick == 0 ? lo : pick == 1 ? hi : lo + rng.generateDouble() * (hi - lo);
            text = QString::number(v, 'f', rng.bounded(5));
        }
        if (refusal(field, text).isEmpty())
            return text;
    }
    return QString();
}

// Random edits as a user makes them: enabled items on the shown tabs, values
// within their lists, patterns and bounds; the selectors and the switches of
// the rarer interlock states often, so that every tab layout comes up and
// every item that writes a register gets edited within a few seeds.
void editAtRandom(ChipWidget *page, const Catalogue &catalogue, QRandomGenerator &rng, int edits)
{
    const QList<int> eids = catalogue.eids();
    for (int n = 0; n < edits; ++n) {
        int eid = eids.at(rng.bounded(eids.size()));
        if (rng.bounded(6) == 0 && page->editItem(0x1000)) {
            static const int switches[] = { 0x102, 0x1000, 0x2204, 0x2502, 0x2504 };
            eid = switches[rng.bounded(5)];
        }
        EditItem *item = page->editItem(eid);
        if (!item || !item->isEnabled() || !catalogue.shownGroups(page).contains(catalogue.info(eid).gid))
            continue;
        const QString text = randomText(catalogue.field(eid, page), rng);
        if (!text.isEmpty())
            item->setText(text);
    }
}

// A change of validator does not touch the text already there: a rate typed
// for FSK stays when OOK allows less. The user corrects such a field before
// the page counts as valid; so does this.
void correctRefusedFields(ChipWidget *page, const Catalogue &catalogue, QRandomGenerator &rng)
{
    for (int round = 0; round < 5; ++round) {
        bool changed = false;
        for (int eid : catalogue.eids()) {
            EditItem *item = page->editItem(eid);
            const Field field = catalogue.field(eid, page);
            if (!item || !item->isEnabled() || !catalogue.shownGroups(page).contains(catalogue.info(eid).gid)
                || refusal(field, item->value()).isEmpty())
                continue;
            const QString text = randomText(field, rng);
            if (!text.isEmpty()) {
                item->setText(text);
                changed = true;
            }
        }
        if (!changed)
            return;
    }
}

QMap<int, QString> unmappedValues(ChipWidget *page)
{
    QMap<int, QString> out;
    for (int eid : { 0x101, 0x104, 0x2402 }) {
        if (EditItem *item = page->editItem(eid))
            out.insert(eid, item->value());
    }
    return out;
}

RegisterImport importFor(
    const QString &chip, const QMap<int, int> &registers, const QMap<int, QString> &unmapped)
{
    return chip == "KQ3530A" ? importKq3530aRegisters(registers, unmapped)
                             : importKq3510aRegisters(registers, unmapped);
}

// Applies the settings in order; an empty text when all were accepted.
QString applyAll(ChipWidget *page, const Catalogue &catalogue, const QVector<ImportSetting> &settings)
{
    for (const ImportSetting &s : settings) {
        EditItem *item = page->editItem(s.eid);
        if (!item)
            return QString("no item 0x%1").arg(s.eid, 4, 16, QChar('0'));
        const QString why = refusal(catalogue.field(s.eid, page), s.text);
        if (!why.isEmpty())
            return QString("item 0x%1: %2").arg(s.eid, 4, 16, QChar('0')).arg(why);
        item->setText(s.text);
    }
    return QString();
}

QString describe(const QVector<ImportSetting> &settings)
{
    QStringList out;
    for (const ImportSetting &s : settings)
        out.append(QString("%1=%2").arg(s.eid, 4, 16, QChar('0')).arg(s.text));
    return out.join(' ');
}

// Every item's value, "-" marking the disabled ones.
QString pageValues(ChipWidget *page)
{
    QStringList out;
    for (EditItem *item : page->editItems())
        out.append(QString("%1%2=%3")
                       .arg(item->isEnabled() ? "" : "-")
                       .arg(item->eid(), 4, 16, QChar('0'))
                       .arg(item->value()));
    return out.join(' ');
}

QString describe(const QVector<RejectedRegister> &rejected)
{
    QStringList out;
    for (const RejectedRegister &r : rejected)
        out.append(QString("%1: %2").arg(r.address).arg(r.reason));
    return out.join("; ");
}

QString differences(const QMap<int, int> &want, const QMap<int, int> &got)
{
    QStringList out;
    QSet<int> addresses;
    for (int a : want.keys() + got.keys())
        addresses.insert(a);
    QList<int> sorted = addresses.values();
    std::sort(sorted.begin(), sorted.end());
    for (int a : sorted) {
        if (want.value(a, -1) != got.value(a, -1))
            out.append(QString("reg %1: %2 != %3")
                           .arg(a)
                           .arg(got.value(a, -1), 0, 16)
                           .arg(want.value(a, -1), 0, 16));
    }
    return out.join(", ");
}

// Imports the page's registers onto a fresh page and converts that again; an
// empty text when the registers come back exactly and every setting was
// accepted.
QString roundTripFailure(
    const QString &chip, const Catalogue &catalogue, ChipWidget *source, const RegisterData &data)
{
    const RegisterImport imported = importFor(chip, data.registers, unmappedValues(source));
    const QString context
        = QString("page: %1\nsettings: %2\n").arg(pageValues(source), describe(imported.settings));
    if (!imported.rejected.isEmpty())
        return context + "rejected: " + describe(imported.rejected);
    auto fresh = openChip(chip);
    const QString refused = applyAll(fresh->chipPage(), catalogue, imported.settings);
    if (!refused.isEmpty())
        return context + refused;
    const QMap<int, int> again = fresh->collectRegData().registers;
    if (again != data.registers)
        return context + differences(data.registers, again);
    return QString();
}

const ChipRules &rulesOf(const QString &chip)
{
    return chip == "KQ3530A" ? kKq3530aRules : kKq3510aRules;
}

// The items whose rule writes a register, by the chip's rules: each run on a
// page where every item is on and the crystal divides.
QSet<int> writingItems(const QString &chip, const Catalogue &catalogue)
{
    ValuePage page;
    for (int eid : catalogue.eids())
        page.values.insert(eid, "0");
    page.values.insert(0x101, "26");
    QSet<int> out;
    for (int eid : catalogue.eids()) {
        if (!rulesOf(chip).writtenRegisters({ eid }, page).isEmpty())
            out.insert(eid);
    }
    return out;
}

QString idList(QList<int> ids, int base)
{
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (int id : ids)
        out.append(QString::number(id, base));
    return out.join(' ');
}

// The registers of the page as built, once per chip.
QMap<int, int> defaultRegisters(const QString &chip)
{
    static QMap<QString, QMap<int, int>> built;
    if (!built.contains(chip)) {
        auto widget = openChip(chip);
        if (widget)
            built.insert(chip, widget->collectRegData().registers);
    }
    return built.value(chip);
}

} // namespace

class TestRegisterImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void interlockStates_data();
    void interlockStates();
    void shownGroups_data();
    void shownGroups();
    void defaultPage_data();
    void defaultPage();
    void unrepresentable_data();
    void unrepresentable();
    void otherChip();
    void emptyMap();
};

void TestRegisterImport::initTestCase()
{
    const QString error = installShippedDatabase();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestRegisterImport::roundTrip_data()
{
    QTest::addColumn<QString>("chip");
    QTest::newRow("KQ3530A") << "KQ3530A";
    QTest::newRow("KQ3510A") << "KQ3510A";
}

void TestRegisterImport::roundTrip()
{
    QFETCH(QString, chip);
    const QByteArray replay = qgetenv("TAVRO_IMPORT_SEED");
    const int count = qEnvironmentVariableIsSet("TAVRO_IMPORT_SEEDS")
        ? qEnvironmentVariableIntValue("TAVRO_IMPORT_SEEDS")
        : kCoveringSeeds;
    const quint32 first = replay.isEmpty() ? 0u : replay.toUInt();
    const quint32 last = replay.isEmpty() ? static_cast<quint32>(qMax(count, 1) - 1) : first;

    auto probe = openChip(chip);
    QVERIFY(probe);
    const Catalogue catalogue(probe->chipInfo().cid);
    probe.reset();

    // Seed 0 is the page as built. Every item whose rule writes a register
    // must have written it with a value other than its default on some page,
    // or a rule the import gets wrong could go unseen.
    QSet<int> untried = writingItems(chip, catalogue);
    for (quint32 seed = first; seed <= last; ++seed) {
        QRandomGenerator rng(seed);
        auto source = openChip(chip);
        editAtRandom(source->chipPage(), catalogue, rng, seed == 0 ? 0 : 1 + rng.bounded(60));
        correctRefusedFields(source->chipPage(), catalogue, rng);
        const QString failure
            = roundTripFailure(chip, catalogue, source->chipPage(), source->collectRegData());
        QVERIFY2(failure.isEmpty(),
            qPrintable(QString("%1 seed %2 (TAVRO_IMPORT_SEED=%2)\n").arg(chip).arg(seed) + failure));
        const SettingsModel *model = source->model();
        for (int eid : untried.values()) {
            if (!model->writtenBy(eid).isEmpty() && model->value(eid) != model->defaultValue(eid))
                untried.remove(eid);
        }
    }
    if (replay.isEmpty() && count >= kCoveringSeeds)
        QVERIFY2(
            untried.isEmpty(), qPrintable("never edited and converted: " + idList(untried.values(), 16)));
}

void TestRegisterImport::interlockStates_data()
{
    QTest::addColumn<QString>("edits");

    // States of the page that only a path through other states reaches.
    QTest::newRow("long Rx window instead of the Rx window") << "2204=1 220a=0.5";
    QTest::newRow("both Rx windows") << "2204=1 2201=2 2208=7.5";
    QTest::newRow("long Rx window only, condition set later") << "2204=1 2200=0 2201=2 2200=1";
    QTest::newRow("both Rx windows in direct mode") << "2204=1 2201=1 2200=0 1000=0 2200=1";
    QTest::newRow("timeout kept without wake-on-radio") << "2200=0 1000=0 1000=1 2209=29999.999";
    QTest::newRow("UART routing moved after the lock") << "2504=1 2502=1 2504=2 2503=921600";
    QTest::newRow("pin locked in direct mode") << "2504=2 2502=1 1000=0 2701=1";
    QTest::newRow("OOK at 120 kbps, narrow offset") << "0102=1 0103=120 0101=27.12";
    QTest::newRow("periods no prescaler suits") << "2207=0.1 2208=30000 2209=0.2";
}

void TestRegisterImport::interlockStates()
{
    QFETCH(QString, edits);
    auto source = openChip("KQ3530A");
    QVERIFY(source);
    const Catalogue catalogue(source->chipInfo().cid);
    for (const QString &edit : edits.split(' ')) {
        EditItem *item = source->chipPage()->editItem(edit.section('=', 0, 0).toInt(nullptr, 16));
        QVERIFY(item);
        item->setText(edit.section('=', 1));
    }
    const QString failure
        = roundTripFailure("KQ3530A", catalogue, source->chipPage(), source->collectRegData());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestRegisterImport::shownGroups_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("edits");

    QTest::newRow("KQ3530A FSK packet") << "KQ3530A"
                                        << "";
    QTest::newRow("KQ3530A OOK packet") << "KQ3530A"
                                        << "0102=1";
    QTest::newRow("KQ3530A FSK direct") << "KQ3530A"
                                        << "1000=0";
    QTest::newRow("KQ3530A OOK direct") << "KQ3530A"
                                        << "0102=1 1000=0";
    QTest::newRow("KQ3530A OOK, back to packet") << "KQ3530A"
                                                 << "1000=0 0102=1 1000=1";
    QTest::newRow("KQ3510A") << "KQ3510A"
                             << "";
}

// The chip's rules decide on their own which groups convert (the reverse
// conversion checks its pages with them); the page takes its tab pages from
// the database and the interlocks. Both must agree, and every item must lie
// in the group its id names.
void TestRegisterImport::shownGroups()
{
    QFETCH(QString, chip);
    QFETCH(QString, edits);
    auto widget = openChip(chip);
    QVERIFY(widget);
    SettingsModel *model = widget->model();
    for (const QString &edit : edits.split(' ', Qt::SkipEmptyParts))
        model->setText(edit.section('=', 0, 0).toInt(nullptr, 16), edit.section('=', 1));

    ValuePage page;
    for (int eid : model->eids()) {
        page.values.insert(eid, model->value(eid));
        if (!model->isEnabled(eid))
            page.off.insert(eid);
        QCOMPARE(kq3530a::groupOf(eid), model->itemInfo(eid).gid);
    }
    QCOMPARE(
        idList(rulesOf(chip).shownGroups(page).values(), 10), idList(model->takingPartGroups().values(), 10));
}

void TestRegisterImport::defaultPage_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("settings");

    // The catalogue defaults come back: the roundest values that give the
    // default registers are the ones the catalogue holds.
    QTest::newRow("KQ3530A")
        << "KQ3530A"
        << "0101=26 0104=3 2402=0 0102=0 1000=1 2201=0 2200=1 2204=0 0100=433.92 0103=4.8 "
           "0105=0 2001=0 2002=1 2003=20 2007=0 2202=-96 2203=1 2205=0 2206=1 2207=1000 "
           "2208=10 2209=20 2301=1 2401=1 2403=2DD42DD4 2501=0 2502=0 2505=0 2506=32 "
           "2801=0 2802=1 2803=0";
    QTest::newRow("KQ3510A") << "KQ3510A"
                             << "0101=26 0100=433.92 0103=4.8 0105=0 2001=0 2002=1 2003=20 2007=0";
}

void TestRegisterImport::defaultPage()
{
    QFETCH(QString, chip);
    QFETCH(QString, settings);
    auto widget = openChip(chip);
    QVERIFY(widget);
    const RegisterImport imported
        = importFor(chip, widget->collectRegData().registers, unmappedValues(widget->chipPage()));
    QVERIFY2(imported.rejected.isEmpty(), qPrintable(describe(imported.rejected)));
    QCOMPARE(describe(imported.settings), settings);
}

void TestRegisterImport::unrepresentable_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QVector<int>>("rejected");

    QTest::newRow("bits no item writes")
        << "KQ3530A" << Edits { { 0, 0x54 }, { 86, 0x80 } } << QVector<int> { 0, 86 };
    QTest::newRow("outside the image, not a byte, missing")
        << "KQ3530A" << Edits { { 49, 0x00 }, { 0x70, 0x12 }, { 2, 0x1C8 }, { 7, -1 } }
        << QVector<int> { 2, 49, 0x70 };
    // LNA neither high nor low, an odd number of half decibels, a preamble
    // length of 3, a payload of 0 bytes, one of the two wake-on-radio bits.
    QTest::newRow("fields no value gives")
        << "KQ3530A" << Edits { { 35, 0x2F }, { 85, 0x41 }, { 19, 0x68 }, { 38, 0x00 }, { 3, 0xB4 } }
        << QVector<int> { 3, 19, 35, 38, 85 };
    QTest::newRow("no such divider") << "KQ3530A" << Edits { { 23, 0xD3 } } << QVector<int> { 23, 37 };
    QTest::newRow("no such clock band")
        << "KQ3510A" << Edits { { 14, 0x72 } } << QVector<int> { 14, 23, 28, 37 };
    QTest::newRow("missing registers are not compared")
        << "KQ3510A" << Edits { { 0, -1 }, { 4, -1 }, { 90, -1 } } << QVector<int> {};
}

void TestRegisterImport::unrepresentable()
{
    QFETCH(QString, chip);
    QFETCH(Edits, edits);
    QFETCH(QVector<int>, rejected);

    QMap<int, int> registers = defaultRegisters(chip);
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        if (it.value() < 0)
            registers.remove(it.key());
        else
            registers.insert(it.key(), it.value());
    }
    const RegisterImport imported
        = importFor(chip, registers, { { 0x101, "26" }, { 0x104, "3" }, { 0x2402, "0" } });
    QVERIFY2(imported.rejectedAddresses() == rejected, qPrintable(describe(imported.rejected)));
    for (const RejectedRegister &r : imported.rejected)
        QVERIFY(!r.reason.isEmpty());

    // What is not reported, the settings give.
    auto fresh = openChip(chip);
    const Catalogue catalogue(fresh->chipInfo().cid);
    const QString refused = applyAll(fresh->chipPage(), catalogue, imported.settings);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    const QMap<int, int> again = fresh->collectRegData().registers;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it) {
        if (!rejected.contains(it.key()))
            QCOMPARE(again.value(it.key(), -1), it.value());
    }
}

void TestRegisterImport::otherChip()
{
    // The transceiver's default registers on the receiver: the duty-cycle
    // counts and their prescaler are beyond it.
    const RegisterImport onReceiver
        = importKq3510aRegisters(defaultRegisters("KQ3530A"), { { 0x101, "26" } });
    QCOMPARE(onReceiver.rejectedAddresses(), (QVector<int> { 10, 11, 12, 13, 14, 87, 88 }));

    // The receiver's registers are the transceiver's FSK image with a
    // receiver's settings: the transceiver represents them all.
    const RegisterImport onTransceiver = importKq3530aRegisters(
        defaultRegisters("KQ3510A"), { { 0x101, "26" }, { 0x104, "3" }, { 0x2402, "0" } });
    QVERIFY2(onTransceiver.rejected.isEmpty(), qPrintable(describe(onTransceiver.rejected)));
}

void TestRegisterImport::emptyMap()
{
    const QMap<int, QString> unmapped { { 0x101, "26" } };
    for (const RegisterImport &imported :
        { importKq3530aRegisters({}, unmapped), importKq3510aRegisters({}, unmapped) }) {
        QVERIFY(imported.settings.isEmpty());
        QVERIFY(imported.rejected.isEmpty());
    }
}

QTEST_MAIN(TestRegisterImport)
#include "test_registerimport.moc"
