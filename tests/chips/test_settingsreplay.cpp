// The recorded page replays (data/pagereplay.txt) on the settings model
// alone: no widget, no serial link, no export. The settings part of every
// fingerprint must match what the pages recorded.
#include "modelsupport.h"
#include "pagereplay.h"

#include "dboperator.h"
#include "log.h"
#include "settingsmodel.h"
#include "shippeddatabase.h"

#include <QFile>
#include <QTextStream>
#include <QtTest>

namespace {

// The same text the page replay builds from the widgets, built from the model.
QString settingsState(SettingsModel &model)
{
    QString s;
    QTextStream out(&s);
    // The layout of this text is fixed by the recordings: another separator, field or order would
    // change the fingerprints. Label and unit are included, as the replay repeats the same edits
    // in the same order.
    for (int eid : model.eids()) {
        const SettingItem &item = *model.item(eid);
        // Hex is meant for the eid alone, so 0x102 begins its row with 102. The stream keeps its
        // number base, so it has to be set back to decimal at once.
        out << Qt::hex << eid << Qt::dec << '|' << item.control.listMode << '|' << item.text() << '|'
            << item.value() << '|' << item.enabled << '|' << item.label << '|' << item.unit << '|'
            << item.control.options.join(QLatin1Char(',')) << '|' << item.pattern << '\n';
    }
    const QVector<int> &shown = model.shownTabs();
    // The current tab is a position in the shown list, not a tab id: if it is 1, the second tab
    // shown gets the star.
    for (int i = 0; i < shown.size(); ++i)
        out << "tab " << model.tabName(shown.at(i)) << (i == model.currentTab() ? " *" : "") << '\n';
    const RegisterData data = model.convert();
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        out << it.key() << '=' << it.value() << ' ';
    out << '\n' << data.description;
    return s;
}

// The callbacks keep a reference to the model, so the model must outlive the returned page.
replay::Page modelPage(SettingsModel &model)
{
    replay::Page p;
    p.fields = [&model] {
        QVector<replay::Field> fields;
        for (int eid : model.eids()) {
            const SettingItem &item = *model.item(eid);
            replay::Field f;
            f.eid = eid;
            f.list = item.control.listMode;
            f.options = item.control.options.size();
            f.pattern = item.pattern;
            f.enabled = item.enabled;
            fields.append(f);
        }
        return fields;
    };
    p.choose = [&model](int eid, int index) { model.setValue(eid, index); };
    p.type = [&model](int eid, const QString &text) { model.setText(eid, text); };
    p.settings = [&model] { return settingsState(model); };
    return p;
}

} // namespace

class TestSettingsReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = useShippedDatabase();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        setLogSink([](const QString &) {});
    }

    void modelReplay_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        const QVector<replay::Recorded> recorded = replay::readRecorded(QFINDTESTDATA("data/pagereplay.txt"));
        // Without this check an unreadable recording would give a table with no rows instead of a
        // clear failure.
        QVERIFY(!recorded.isEmpty());
        for (const replay::Row &row : replay::rowsOf(recorded, 10))
            QTest::addRow("%s from %d", qPrintable(row.chip), row.first)
                << row.chip << row.first << row.count;
    }

    void modelReplay()
    {
        QFETCH(QString, chip);
        QFETCH(int, first);
        QFETCH(int, count);
        // The rows carry just chip, first and count, so the recording is read again to find their
        // sequences.
        const QVector<replay::Recorded> recorded = replay::readRecorded(QFINDTESTDATA("data/pagereplay.txt"));
        for (const replay::Recorded &r : replay::sequencesOf(recorded, chip, first, count)) {
            DbOperator db;
            SettingsModel model;
            // Each sequence was recorded from a newly opened page, so it gets its own model,
            // loaded and then started before any edit.
            QVERIFY(model.load(db, findChip(r.chip), false));
            model.start();
            replay::Page page = modelPage(model);
            // The first print is the page before any edit, so 13 recorded prints mean 12 edits,
            // and print 0 in the message below is the untouched page.
            const QStringList prints = replay::run(page, r.seed, r.prints.size() - 1);
            for (int i = 0; i < r.prints.size(); ++i)
                QVERIFY2(replay::sameFingerprint(prints.value(i), r.prints.at(i)),
                    qPrintable(
                        QStringLiteral("%1 seed %2 differs after edit %3").arg(r.chip).arg(r.seed).arg(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsReplay)
#include "test_settingsreplay.moc"
