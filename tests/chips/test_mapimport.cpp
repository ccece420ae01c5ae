// Register maps turned back into settings on the settings model. The
// property, on seeded random pages of every catalogue chip: what a page
// converts to imports onto a fresh page that converts to the same registers,
// with nothing reported. Known cases: what cannot be represented is reported
// by address, register name and reason; the registers a map leaves out are
// listed with what the page gives them; the settings that write no register
// come from the caller's page; a page the user edited never leaks in.
//
// TAVRO_MAPIMPORT_SEEDS=n runs n pages per chip.
#include "modelsupport.h"
#include "pagereplay.h"

#include "dboperator.h"
#include "fixturedatabase.h"
#include "mapimport.h"
#include "settingsmodel.h"

#include <QTemporaryDir>
#include <QtTest>

using RegMap = QMap<int, int>;

namespace {

// Opens its own DbOperator on each call. With current left null the import has no caller's page to
// draw on, and settings that write no register keep their catalogue defaults.
MapImport import(const QString &chip, const RegMap &registers, const SettingsModel *current = nullptr)
{
    DbOperator db;
    return importRegisterMap(db, findChip(chip), registers, current);
}

// Gives entries such as "0x12 PA_LEVEL: reason" with two hexadecimal digits. Name and reason are
// put in by one arg call, so a percent sign in the name cannot be taken for a placeholder.
QString describe(const QVector<UnrepresentedRegister> &registers)
{
    QStringList out;
    for (const UnrepresentedRegister &r : registers)
        out << QStringLiteral("0x%1 %2: %3").arg(r.address, 2, 16, QLatin1Char('0')).arg(r.name, r.reason);
    return out.join(QStringLiteral("; "));
}

// absent() compares this text as a whole, so its format is part of the expected data: "0x05 SYNC_H
// 0xd3", or "0x01 MODE -" when the value is negative because no setting gives the register.
QString describe(const QVector<AbsentRegister> &registers)
{
    QStringList out;
    for (const AbsentRegister &r : registers)
        out << QStringLiteral("0x%1 %2 %3")
                   .arg(r.address, 2, 16, QLatin1Char('0'))
                   .arg(r.name)
                   .arg(r.value < 0 ? QStringLiteral("-")
                                    : QStringLiteral("0x%1").arg(r.value, 2, 16, QLatin1Char('0')));
    return out.join(QStringLiteral("; "));
}

// Goes through the addresses of both maps, so a register that only one side has is shown too, with
// -1 on the other side. With 5 wanted at 0x12 and nothing there, the text is "0x12: want 5 got
// -1".
QString differences(const RegMap &want, const RegMap &got)
{
    QStringList out;
    QList<int> addresses = want.keys() + got.keys();
    // The joined key lists hold common addresses twice. std::unique drops only neighbours that are
    // equal, so the sort has to come first.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    for (int a : qAsConst(addresses))
        if (want.value(a, -1) != got.value(a, -1))
            out << QStringLiteral("0x%1: want %2 got %3")
                       .arg(a, 2, 16)
                       .arg(want.value(a, -1))
                       .arg(got.value(a, -1));
    return out.join(QStringLiteral(", "));
}

} // namespace

// The tests share one read-only setup, the database from initTestCase, and build fresh models from
// it, so no test depends on the edits of another.
class TestMapImport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The shipped catalogue, and a chip with neither rules nor fields.
        FixtureDatabase db(dir.filePath(QStringLiteral("tavro.db")));
        // KQ9000 gets two registers with names and defaults but nothing that ties its Gain setting
        // to them. Its page therefore converts to an empty map, a case the tests for unrepresented
        // and absent registers handle separately.
        QVERIFY2(
            db.copyShipped(QStringLiteral(
                "INSERT INTO chipsTable VALUES (7, 1, 'KQ9000', '', '', '', '', '', 3, '', '');"
                "INSERT INTO groupTable VALUES (7, 1, 1, 'Box', '', '');"
                "INSERT INTO itemsTable VALUES (7, 1, 0x100, 0, 0, 0, 1, 'Gain', '', '', '3', '', '');"
                "INSERT INTO registerTable VALUES (7, 1, 0x00, 0x12, 'GAIN'), (7, 2, 0x01, 0x34, 'MODE');")),
            qPrintable(db.errorString()));
        // Has to happen before the first model is made, since the tests open their databases
        // through DbOperator without naming a path.
        DbOperator::setDatabasePath(db.path());
    }

    // KQ9000 has no place in this list: its page converts to no registers, so there would be
    // nothing to carry round.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("chip");
        for (const char *chip : { "KQ3530A", "KQ3510A", "KQ3570", "KQ2110T", "KQ2210R" })
            QTest::newRow(chip) << QString::fromLatin1(chip);
    }

    // convert -> import -> convert gives the same registers, on pages as a
    // user edits them (those the page accepts; seed 0 is the page as built).
    void roundTrip()
    {
        QFETCH(QString, chip);
        const quint32 seeds = qEnvironmentVariableIsSet("TAVRO_MAPIMPORT_SEEDS")
            ? qEnvironmentVariableIntValue("TAVRO_MAPIMPORT_SEEDS")
            : 25;
        int checked = 0;
        for (quint32 seed = 0; seed < seeds; ++seed) {
            // A new model for each seed keeps the edits of one random page out of the next, so a
            // failing seed can be repeated by itself.
            auto model = freshModel(chip);
            QVERIFY(model);
            replay::Page page;
            // The replay sees the model only through these callbacks. The list is built anew at
            // each call, because an edit can switch settings on or off, refill lists or change
            // which groups take part.
            page.fields = [&model] {
                QVector<replay::Field> fields;
                const QSet<int> taking = model->takingPartGroups();
                for (int eid : model->eids()) {
                    const SettingItem &item = *model->item(eid);
                    // A field counts as editable only when it is enabled and its group takes part,
                    // which keeps the random edits to what a user could reach on the page.
                    fields.append({ eid, item.control.listMode, int(item.control.options.size()),
                        item.pattern, item.enabled && taking.contains(item.gid()) });
                }
                return fields;
            };
            page.choose = [&model](int eid, int index) { model->setValue(eid, index); };
            page.type = [&model](int eid, const QString &text) { model->setText(eid, text); };
            page.settings = [] { return QString(); };
            // Seed 0 makes no edits and so tests the page as built; the other seeds make 20 each.
            replay::run(page, seed, seed == 0 ? 0 : 20);
            // A user puts back what the page refuses before exporting.
            for (int round = 0; round < 3 && !model->problems().isEmpty(); ++round)
                for (const SettingsModel::Problem &p : model->problems())
                    model->setText(p.eid, model->defaultText(p.eid));
            // Putting one setting back can leave or raise a problem in another, hence the three
            // rounds above. A page that is still refused after them is skipped and not counted as
            // checked.
            if (!model->problems().isEmpty())
                continue;
            ++checked;

            const RegMap registers = model->convert().registers;
            // The edited page goes along as the caller's page, because a setting such as the
            // crystal leaves no trace in the registers and could not be recovered from them.
            const MapImport imported = import(chip, registers, model.get());
            const QString context = QStringLiteral("%1 seed %2: ").arg(chip).arg(seed);
            // Comes first because the later checks use imported.model, which is null when the
            // import fails as a whole.
            QVERIFY2(imported.model, qPrintable(context + imported.error));
            QVERIFY2(
                imported.unrepresented.isEmpty(), qPrintable(context + describe(imported.unrepresented)));
            QVERIFY2(imported.problems.isEmpty(), qPrintable(context + imported.problems.join('\n')));
            QVERIFY2(imported.absent.isEmpty(), qPrintable(context + describe(imported.absent)));
            const RegMap again = imported.model->convert().registers;
            QVERIFY2(again == registers, qPrintable(context + differences(registers, again)));
            // The imported page may differ from the defaults, yet it has to count as unmodified:
            // what the import set is its starting state.
            QVERIFY(!imported.model->isModified());
        }
        // Guards against a test that passes because nearly every page was skipped. With 25 seeds
        // at least 13 must be valid, since 12 * 2 = 24 falls short.
        QVERIFY2(
            checked * 2 >= int(seeds), qPrintable(QStringLiteral("only %1 pages were valid").arg(checked)));
    }

    void unrepresented_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<RegMap>("edits"); // on the chip's default registers
        QTest::addColumn<QStringList>("reported"); // "address name: part of the reason"

        // Both registers are reported, even 0x00, whose 0x12 equals its default in registerTable:
        // without rules no setting can produce either value.
        QTest::newRow("no rules, no fields") << "KQ9000" << RegMap { { 0x00, 0x12 }, { 0x01, 0x35 } }
                                             << QStringList { "0x00 GAIN: KQ9000 has no register rules",
                                                    "0x01 MODE: KQ9000 has no register rules" };
        // Three faults in one map, expected in address order and not in the order of the edits.
        // 0xEA splits into 0xE0, which no setting writes, and 0x0A in the low five bits, which is
        // not reported. 0x40 has no name, hence the blank before its colon.
        QTest::newRow("bits no field writes, outside the chip, not a byte")
            << "KQ3570" << RegMap { { 0x12, 0xEA }, { 0x40, 0x01 }, { 0x07, 0x120 } }
            << QStringList { "0x07 PAYLOAD_LEN: 0x120 is not a byte",
                   "0x12 PA_LEVEL: bits 0xE0 are written by no setting",
                   "0x40 : KQ3570 has no register at this address" };
        // 0x05 fits the five bits of the field, so the fault is not one of range: no choice of the
        // setting leads to that number.
        QTest::newRow("a field no option gives")
            << "KQ3570" << RegMap { { 0x12, 0x05 } }
            << QStringList {
                   "0x12 PA_LEVEL: no value of Tx power (0x0102) that the page accepts gives 0x12[4:0]"
               };
        QTest::newRow("a setting on a tab page not on show")
            << "KQ3570" << RegMap { { 0x03, 0x21 } }
            << QStringList {
                   "0x03 PKT_CFG: Whitening (0x0700), which writes it, is on a tab page not on show"
               };
        QTest::newRow("a setting switched off")
            << "KQ2110T" << RegMap { { 0x06, 0x50 } }
            << QStringList { "0x06 FDEV: Deviation (0x0104), which writes it, is switched off" };
        // 86 is 0x56. The expected text stops after the address because only the beginning is
        // compared, so the name and reason are left open here.
        QTest::newRow("hand-written rules: bits no item writes")
            << "KQ3530A" << RegMap { { 86, 0x80 } } << QStringList { "0x56 " };
    }

    void unrepresented()
    {
        QFETCH(QString, chip);
        QFETCH(RegMap, edits);
        QFETCH(QStringList, reported);
        auto fresh = freshModel(chip);
        QVERIFY(fresh);
        RegMap registers = fresh->convert().registers;
        // Only a chip without rules gets here. Its map then starts from the two defaults that
        // initTestCase stored for KQ9000.
        if (registers.isEmpty())
            registers = { { 0x00, 0x12 }, { 0x01, 0x34 } };
        for (auto it = edits.cbegin(); it != edits.cend(); ++it)
            registers.insert(it.key(), it.value());

        const MapImport imported = import(chip, registers);
        // Registers that cannot be represented do not make the import fail; a model has to come
        // back with the rest applied.
        QVERIFY2(imported.model, qPrintable(imported.error));
        QStringList got;
        for (const UnrepresentedRegister &r : imported.unrepresented) {
            got << QStringLiteral("0x%1 %2: %3")
                       .arg(r.address, 2, 16, QLatin1Char('0'))
                       .arg(r.name, r.reason);
            // The report has to carry the value as the map had it, even 0x120, which does not fit
            // a byte.
            QCOMPARE(r.value, registers.value(r.address));
        }
        // The number of reports must match exactly, so an extra one fails as well. The loop after
        // it compares pair by pair and therefore relies on the order.
        QCOMPARE(got.size(), reported.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(got.at(i).startsWith(reported.at(i), Qt::CaseInsensitive), qPrintable(got.join('\n')));
        // What can be represented is: the rest converts as the map says.
        const RegMap again = imported.model->convert().registers;
        for (auto it = registers.cbegin(); it != registers.cend(); ++it)
            if (!imported.unrepresentedAddresses().contains(it.key()))
                QCOMPARE(again.value(it.key(), -1), it.value());
    }

    void absent_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("frequency"); // typed on the page the map comes from
        QTest::addColumn<QVector<int>>("left_out"); // of the page's registers
        QTest::addColumn<QString>("absent"); // "address name value; ..."

        // The control case: with nothing left out, the list of absent registers has to be empty.
        QTest::newRow("every register") << "KQ3570"
                                        << "480" << QVector<int>() << "";
        QTest::newRow("fields: a header of some registers")
            << "KQ3570"
            << "480" << QVector<int> { 0x05, 0x06, 0x17 }
            << "0x05 SYNC_H 0xd3; 0x06 SYNC_L 0x91; 0x17 STATUS 0x00";
        QTest::newRow("hand-written rules: a board that left some out")
            << "KQ3530A"
            << "868.3" << QVector<int> { 0x00, 0x18, 0x19 }
            << "0x00 SYS_CFG0 0x55; 0x18 SYNC0 0xd4; 0x19 SYNC1 0x2d";
        // With no frequency to type, this row ends at the early return in the test. The dash
        // stands for a register that no setting gives a value.
        QTest::newRow("no rules: no setting gives them") << "KQ9000"
                                                         << "" << QVector<int> { 0x01 } << "0x01 MODE -";
    }

    // A map that leaves registers of the chip out still imports; those
    // registers are listed with what the page gives them instead.
    void absent()
    {
        QFETCH(QString, chip);
        QFETCH(QString, frequency);
        QFETCH(QVector<int>, left_out);
        QFETCH(QString, absent);
        auto source = freshModel(chip);
        QVERIFY(source);
        // Item 0x100 is the frequency on these chips. Typing one moves the map away from the
        // defaults, so an import that ignored the map would be noticed.
        if (!frequency.isEmpty())
            source->setText(0x100, frequency);
        RegMap registers = source->convert().registers;
        if (registers.isEmpty())
            registers = { { 0x00, 0x12 }, { 0x01, 0x34 } };
        for (int address : qAsConst(left_out))
            registers.remove(address);

        const MapImport imported = import(chip, registers);
        QVERIFY2(imported.model, qPrintable(imported.error));
        QCOMPARE(describe(imported.absent), absent);
        const RegMap again = imported.model->convert().registers;
        // The listed value has to be what the new page really converts to. For KQ9000 both sides
        // are -1, as its page converts to nothing.
        for (const AbsentRegister &r : imported.absent)
            QCOMPARE(again.value(r.address, -1), r.value);
        // KQ9000 stops here: the register left in its map cannot be represented, so the checks
        // below would not hold for it.
        if (frequency.isEmpty())
            return;
        // The registers the map holds import as before.
        QVERIFY2(imported.unrepresented.isEmpty(), qPrintable(describe(imported.unrepresented)));
        QCOMPARE(imported.model->text(0x100), frequency);
        for (auto it = registers.cbegin(); it != registers.cend(); ++it)
            QCOMPARE(again.value(it.key(), -1), it.value());
    }

    // The crystal writes no register: a map made with another crystal
    // imports through the caller's crystal, and only through it.
    void settingsWithoutRegistersComeFromTheCallersPage()
    {
        auto board = freshModel(QStringLiteral("KQ3530A"));
        QVERIFY(board);
        board->setText(0x101, QStringLiteral("27.12"));
        board->setText(0x100, QStringLiteral("868.3"));
        // The map is only a fair input when the page accepts both typed values, so this is settled
        // before converting.
        QVERIFY(board->problems().isEmpty());
        const RegMap registers = board->convert().registers;

        // The same registers are imported twice. With the board's page the crystal 27.12 is taken
        // over and the frequency comes back as typed.
        const MapImport withCrystal = import(QStringLiteral("KQ3530A"), registers, board.get());
        QVERIFY2(withCrystal.unrepresented.isEmpty(), qPrintable(describe(withCrystal.unrepresented)));
        QCOMPARE(withCrystal.model->text(0x101), QStringLiteral("27.12"));
        QCOMPARE(withCrystal.model->text(0x100), QStringLiteral("868.3"));

        // Without a caller's page the crystal is the catalogue's 26. The frequency is not checked
        // here, because the registers were made for another crystal.
        const MapImport withDefaults = import(QStringLiteral("KQ3530A"), registers);
        QCOMPARE(withDefaults.model->text(0x101), QStringLiteral("26"));
    }

    // The import starts from the catalogue's page, never from the caller's
    // edits: a map of defaults gives the defaults back.
    void editsOfTheCallersPageStayOut()
    {
        for (const QString &chip : { QStringLiteral("KQ3570"), QStringLiteral("KQ3510A") }) {
            auto defaults = freshModel(chip);
            auto edited = freshModel(chip);
            edited->setText(0x100, QStringLiteral("480"));
            // The map comes from the defaults while the caller's page holds 480, so a frequency of
            // 480 in the result could only have leaked from that page.
            const MapImport imported = import(chip, defaults->convert().registers, edited.get());
            QVERIFY2(imported.unrepresented.isEmpty(), qPrintable(describe(imported.unrepresented)));
            QCOMPARE(imported.model->text(0x100), defaults->text(0x100));
            // The import also has to leave the caller's page as it was.
            QCOMPARE(edited->text(0x100), QStringLiteral("480"));
        }
    }

    void decodeTexts_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("options");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("rounding");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("text");

        // For encoding 0 the result is a position in the option list, not the number itself: 6 is
        // the fourth entry of 0,1,2,6,9, so counting from 0 gives "3".
        QTest::newRow("option by its field value") << 0 << "0,1,2,6,9" << 0.0 << 0.0 << 0 << qint64(6) << ""
                                                   << "3";
        // 5 is not among the options, so there is no text at all; the test turns the missing
        // result into an empty string to compare it.
        QTest::newRow("no option has it")
            << 0 << "3,10,16,31" << 0.0 << 0.0 << 0 << qint64(5) << "" << QString();
        // 433.92 * 65536 / 26 is about 1093745.43, which rounds to 1093745. The exact quotient has
        // many more digits; the shorter text that gives the same number is wanted.
        QTest::newRow("roundest decimal") << 1 << "" << 65536.0 / 26 << 0.0 << 0 << qint64(1093745) << ""
                                          << "433.92";
        // -100 * 0.5 + 55 = 5, so the text already on the page gives the number and is kept.
        // Nearby texts such as -99.9 round to 5 as well.
        QTest::newRow("the current text when it gives it")
            << 1 << "" << 0.5 << 55.0 << 0 << qint64(5) << "-100"
            << "-100";
        // Rounding down changes which text is short enough: 433.9 * 64 = 27769.6 would drop to
        // 27769, so a second decimal is needed, and 433.91 * 64 = 27770.24 gives 27770.
        QTest::newRow("rounded down") << 1 << "" << 64.0 << 0.0 << 1 << qint64(27770) << ""
                                      << "433.91";
        QTest::newRow("hexadecimal") << 2 << "" << 1.0 << 0.0 << 0 << qint64(0x2DD4) << ""
                                     << "2DD4";
    }

    void decodeTexts()
    {
        QFETCH(int, encoding);
        QFETCH(QString, options);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(int, rounding);
        QFETCH(qint64, number);
        QFETCH(QString, current);
        QFETCH(QString, text);
        RegisterFieldInfo row;
        row.width = 8;
        row.encoding = encoding;
        row.options = options;
        row.scale = scale;
        row.offset = offset;
        row.rounding = rounding;
        // The copies are made after the shared properties are set, so the three pieces differ only
        // in register and position. Together they hold 24 bits; 1093745 is 0x10B071 and needs all
        // three.
        RegisterFieldInfo high = row;
        high.valueLsb = 8;
        high.rid = 1;
        RegisterFieldInfo top = row;
        top.valueLsb = 16;
        top.rid = 2;
        // The callback accepts any text, so the outcome depends on the number and the field rows
        // alone and not on what a page would allow.
        const std::optional<QString> decoded
            = decodeFieldText({ row, high, top }, number, current, 5, [](const QString &) { return true; });
        QCOMPARE(decoded.value_or(QString()), text);
    }

    // The field's number from its pieces, wherever they lie.
    void fieldNumber()
    {
        RegisterFieldInfo low;
        low.rid = 4;
        low.width = 8;
        RegisterFieldInfo high;
        high.rid = 3;
        high.lsb = 0;
        high.width = 2;
        high.valueLsb = 8;
        // Register 3 gives only its low two bits: 0xFE & 3 = 2, moved up by 8 to 0x200. Register 4
        // adds 0x18, which makes 0x218; the upper six bits of 0xFE must not get in.
        QCOMPARE(fieldNumberOf({ low, high }, { { 3, 0xFE }, { 4, 0x18 } }), qint64(0x218));
        // A register missing from the map counts as 0 and is not an error.
        QCOMPARE(fieldNumberOf({ low, high }, {}), qint64(0));
    }
};

// Only models are used here, no widgets, so a main function without a GUI application is enough
// and the test needs no display.
QTEST_GUILESS_MAIN(TestMapImport)
#include "test_mapimport.moc"
