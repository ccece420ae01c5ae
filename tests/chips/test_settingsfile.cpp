// Settings files: what a page saves opens to the same page, and a file that
// is damaged, foreign or out of bounds is refused whole with a reason.
#include "modelsupport.h"
#include "pagereplay.h"

#include "dboperator.h"
#include "log.h"
#include "settingsfile.h"
#include "settinglookup.h"
#include "settingsmodel.h"
#include "shippeddatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every setting's value and enabled flag, the tabs on show and what the page
// converts to. (Labels are left out: a link may rename a setting and no
// later link names it back, so a label can depend on the way a page was
// edited, not on its values.)
QString pageState(SettingsModel &model)
{
    QString s;
    // The eid is written in decimal, so the row of setting 0x100 begins with 256. Text and value
    // both go in, so a list setting whose text and index drift apart is noticed as well.
    for (int eid : model.eids()) {
        const SettingItem &item = *model.item(eid);
        s += QStringLiteral("%1|%2|%3|%4\n").arg(eid).arg(item.text(), item.value()).arg(item.enabled);
    }
    for (int gid : model.shownTabs())
        s += QStringLiteral("tab %1\n").arg(gid);
    // The result is held in a local because both iterators of the loop must come from the same
    // container.
    const RegisterData data = model.convert();
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        s += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value());
    return s + data.description;
}

// The base of the damaged files comes from the real writer, not from a stored sample. A file made
// from it therefore differs from one that opens in just the member the test changed.
QJsonObject defaultFile()
{
    auto model = freshModel(QStringLiteral("KQ3530A"));
    return QJsonDocument::fromJson(settingsJson(*model)).object();
}

// The default KQ3530A file with one setting's member changed.
QByteArray withEntry(int eid, const QString &member, const QJsonValue &value)
{
    // QJsonObject and QJsonArray hand out copies, so a change has to be carried back step by step:
    // the entry into the array, the array into the root. If no entry has the given eid, the file
    // comes back unchanged.
    QJsonObject root = defaultFile();
    QJsonArray settings = root.value(QStringLiteral("settings")).toArray();
    for (int i = 0; i < settings.size(); ++i) {
        QJsonObject entry = settings.at(i).toObject();
        if (entry.value(QStringLiteral("eid")).toInt() != eid)
            continue;
        // An undefined value stands for a member that is absent, which lets the same helper build
        // the "list without index" row.
        if (value.isUndefined())
            entry.remove(member);
        else
            entry.insert(member, value);
        // Without this line only the local copy of the entry would change.
        settings[i] = entry;
    }
    root.insert(QStringLiteral("settings"), settings);
    return QJsonDocument(root).toJson();
}

// The member is replaced whole, not merged: passing a chip object with just a name leaves a file
// whose chip has no cid.
QByteArray withRoot(const QString &member, const QJsonValue &value)
{
    QJsonObject root = defaultFile();
    root.insert(member, value);
    return QJsonDocument(root).toJson();
}

} // namespace

// QtTest runs the private slots in the order they are declared, and feeds a test from the slot of
// the same name ending in _data. The tests share the database and log sink set up in initTestCase;
// models and DbOperator objects are made afresh in each, so an edit in one can't reach another.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. A failure here stops the whole class, since no chip model can be
    // built without the database.
    void initTestCase()
    {
        const QString error = useShippedDatabase();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Log lines are dropped so that the test output holds the results alone.
        setLogSink([](const QString &) {});
    }

    void savedPagesOpenAlike_data()
    {
        QTest::addColumn<QString>("chip");
        for (const char *chip : { "KQ3530A", "KQ3510A", "KQ3570", "KQ2110T", "KQ2210R" })
            QTest::newRow(chip) << chip;
    }

    // Random pages (valid or not: a file keeps what the page shows) saved and
    // opened again: the same settings, tabs, registers and description.
    void savedPagesOpenAlike()
    {
        QFETCH(QString, chip);
        int warned = 0;
        // The variable lets a longer run be asked for without a rebuild; the seeds are counted
        // from 0 for every chip.
        const quint32 seeds = qEnvironmentVariableIsSet("TAVRO_FILE_SEEDS")
            ? qEnvironmentVariableIntValue("TAVRO_FILE_SEEDS")
            : 40;
        for (quint32 seed = 0; seed < seeds; ++seed) {
            auto model = freshModel(chip);
            QVERIFY(model);
            replay::Page page;
            // The page is a set of callbacks on the model. They capture it by reference, which
            // holds because the model is declared first and outlives the page within each round.
            // The fields are read anew on every call, as an edit can change which settings exist,
            // their options or their enabled flags.
            page.fields = [&model] {
                QVector<replay::Field> fields;
                for (int eid : model->eids()) {
                    const SettingItem &item = *model->item(eid);
                    fields.append({ eid, item.control.listMode, int(item.control.options.size()),
                        item.pattern, item.enabled });
                }
                return fields;
            };
            page.choose = [&model](int eid, int index) { model->setValue(eid, index); };
            page.type = [&model](int eid, const QString &text) { model->setText(eid, text); };
            // This test compares whole pages itself, so the state text that the replay would take
            // after each edit is left empty and the result of run is ignored.
            page.settings = [] { return QString(); };
            // Makes 12 edits picked from the seed. A failure message names the seed, so the same
            // page can be built again.
            replay::run(page, seed, 12);
            // Only pages the page itself accepts are saved.
            if (!model->problems().isEmpty())
                continue;

            DbOperator db;
            QString error;
            QStringList warnings;
            auto opened = openSettingsBytes(db, settingsJson(*model), false, &error, &warnings);
            QVERIFY2(opened, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(error)));
            // An enabled state that only a certain order of edits reaches is
            // said, not hidden: the page opens and differs exactly then.
            if (warnings.isEmpty()) {
                QCOMPARE(pageState(*opened), pageState(*model));
            } else {
                // A warning has to be true: one given for a page that opened exactly alike fails
                // here.
                QVERIFY(pageState(*opened) != pageState(*model));
                ++warned;
            }
            // Filling the page from the file must not count as an edit by the user.
            QVERIFY(!opened->isModified());
        }
        // Rare: a few pages in a thousand.
        QVERIFY2(warned * 100 <= int(seeds),
            qPrintable(QStringLiteral("%1 of %2 pages differ").arg(warned).arg(seeds)));
        // The bound above is one page in a hundred. With the default 40 seeds a single warning
        // already fails, as 1 * 100 is more than 40; one is tolerated from 100 seeds on.
        if (warned)
            qInfo("%d of %u saved pages opened with a warning", warned, seeds);
    }

    // Flags no order of edits reaches (changed by hand, every one of them):
    // the page opens with the file's values, and every flag it could not
    // bring back is said.
    void flagsChangedByHandAreSaid()
    {
        auto model = freshModel(QStringLiteral("KQ3530A"));
        QJsonObject root = QJsonDocument::fromJson(settingsJson(*model)).object();
        QJsonArray entries = root.value(QStringLiteral("settings")).toArray();
        for (int i = 0; i < entries.size(); ++i) {
            QJsonObject entry = entries.at(i).toObject();
            // Turns every flag round while text and index stay as saved, so the flags are the sole
            // thing wrong with the file.
            entry.insert(QStringLiteral("enabled"), !entry.value(QStringLiteral("enabled")).toBool());
            entries.replace(i, entry);
        }
        root.insert(QStringLiteral("settings"), entries);

        DbOperator db;
        QString error;
        QStringList warnings;
        auto opened = openSettingsBytes(db, QJsonDocument(root).toJson(), false, &error, &warnings);
        QVERIFY2(opened, qPrintable(error));
        // Frequency is enabled on a fresh page, so the file now says off, and the opened page
        // still has it on.
        QVERIFY(warnings.contains(
            QStringLiteral("Frequency (0x0100) is switched on; it was saved switched off")));
        int differing = 0;
        // Counts the flags that differ from the file and checks that each text did arrive. The
        // count must equal the number of flag warnings, so neither a silent difference nor a
        // surplus warning passes.
        for (const QJsonValue &value : qAsConst(entries)) {
            const QJsonObject entry = value.toObject();
            const int eid = entry.value(QStringLiteral("eid")).toInt();
            QCOMPARE(opened->text(eid), entry.value(QStringLiteral("text")).toString());
            differing += opened->isEnabled(eid) != entry.value(QStringLiteral("enabled")).toBool() ? 1 : 0;
        }
        QCOMPARE(warnings.filter(QStringLiteral("it was saved switched")).size(), differing);
        QVERIFY(differing > 0);
    }

    // The caller names no chip; openSettingsFile has to take it from the file.
    void fileOfAnotherChipOpensThatChip()
    {
        auto model = freshModel(QStringLiteral("KQ3510A"));
        model->setText(0x100, QStringLiteral("868.3"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("receiver.tavro"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settingsJson(*model));
        // Closing writes out what QFile still buffers, so the reader below sees the complete file.
        file.close();

        DbOperator db;
        QString error;
        auto opened = openSettingsFile(db, path, false, &error);
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(opened->chip().name, QStringLiteral("KQ3510A"));
        QCOMPARE(opened->text(0x100), QStringLiteral("868.3"));
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        // The table builds default files itself and so needs the database. QtTest can call a data
        // slot without initTestCase, as it does when it lists the data tags.
        QVERIFY(useShippedDatabase().isEmpty());
        const QByteArray good = QJsonDocument(defaultFile()).toJson();
        QTest::newRow("not JSON") << QByteArray("frequency=433.92\n") << "not readable JSON";
        QTest::newRow("truncated") << good.left(good.size() / 2) << "not readable JSON";
        QTest::newRow("empty") << QByteArray() << "not readable JSON";
        QTest::newRow("array") << QByteArray("[1,2]") << "not a TAVRO settings file";
        QTest::newRow("other format") << withRoot("format", "something") << "not a TAVRO settings file";
        QTest::newRow("newer format") << withRoot("version", 2) << "newer TAVRO";
        QTest::newRow("version as text") << withRoot("version", "1") << "no valid format version";
        QTest::newRow("unknown chip")
            << withRoot("chip", QJsonObject { { "name", "KQ9999" } }) << "not in the catalogue";
        // The name is a known one here; the refusal comes from an id that doesn't belong to it.
        QTest::newRow("chip id differs")
            << withRoot("chip", QJsonObject { { "name", "KQ3530A" }, { "cid", 11 } }) << "has the id 11";
        QTest::newRow("settings not a list") << withRoot("settings", 5) << "no list of settings";
        QTest::newRow("unknown eid") << withEntry(0x100, "eid", 0x7777) << "not a setting of KQ3530A";
        // 256 is the right number for 0x100, but as a JSON string it is the wrong type.
        QTest::newRow("eid as text") << withEntry(0x100, "eid", "256") << "no valid \"eid\"";
        // JSON has one number type for whole numbers and fractions, so the reader must check for a
        // whole number itself.
        QTest::newRow("eid with a fraction") << withEntry(0x100, "eid", 256.5) << "no valid \"eid\"";
        QTest::newRow("text as number") << withEntry(0x100, "text", 433.92) << "has no text";
        QTest::newRow("frequency below its bounds")
            << withEntry(0x100, "text", "12") << "Frequency(127~1020)";
        QTest::newRow("not a frequency") << withEntry(0x100, "text", "fast") << "Frequency(127~1020)";
        // Setting 0x102 offers FSK and OOK, so index 7 lies past the end of its list.
        QTest::newRow("option index out of range") << withEntry(0x102, "index", 7) << "do not keep";
        QTest::newRow("negative option index") << withEntry(0x102, "index", -1) << "0 or more";
        QTest::newRow("list without index")
            << withEntry(0x102, "index", QJsonValue(QJsonValue::Undefined)) << "a list";
        QTest::newRow("text that is no option") << withEntry(0x102, "text", "ASK") << "do not keep";

        // A second entry for 0x100 is spliced into the text, since withEntry can only change
        // entries that exist. The pattern depends on the indented layout of toJson, with one space
        // after the colon.
        QByteArray twice = good;
        twice.replace("\"settings\": [", "\"settings\": [ {\"eid\": 256, \"text\": \"433.92\"},");
        QTest::newRow("eid twice") << twice << "appears twice";
        // Two MiB of blanks would also fail as JSON, so the expected reason shows that the size is
        // checked before parsing.
        QTest::newRow("huge") << QByteArray(2 * 1024 * 1024, ' ') << "larger than a settings file";
        // The brackets balance and the 200000 bytes are well below the size of the row above, so
        // the depth is what gets refused.
        QTest::newRow("deeply nested")
            << QByteArray(100000, '[') + QByteArray(100000, ']') << "not readable JSON";
    }

    void badFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        DbOperator db;
        QString error;
        const auto model = openSettingsBytes(db, bytes, false, &error);
        QVERIFY(!model);
        // The reason is checked too, or a row refused for some other fault would still pass.
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void unreadableFileIsNamed()
    {
        DbOperator db;
        QString error;
        QVERIFY(!openSettingsFile(db, QStringLiteral("/nonexistent/page.tavro"), false, &error));
        QVERIFY2(error.contains(QLatin1String("/nonexistent/page.tavro")), qPrintable(error));
    }

    void settingsByNameOrId_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("eid");
        QTest::addColumn<QString>("reason");
        QTest::newRow("name") << "Frequency" << 0x100 << "";
        QTest::newRow("name in other case") << "data MODE" << 0x1000 << "";
        QTest::newRow("decimal id") << "256" << 0x100 << "";
        QTest::newRow("hex id") << "0x2403" << 0x2403 << "";
        // Two settings carry this name, so none is chosen: the result is 0 and the message lists
        // the ids to pick from.
        QTest::newRow("shared name") << "IF bandwidth" << 0 << "0x2001, 0x2101";
        QTest::newRow("shared name 2") << "Preamble length" << 0 << "0x2203, 0x2301";
        QTest::newRow("unknown name") << "Colour" << 0 << "no setting named";
        QTest::newRow("unknown id") << "0x9999" << 0 << "no setting 0x9999";
    }

    void settingsByNameOrId()
    {
        QFETCH(QString, name);
        QFETCH(int, eid);
        QFETCH(QString, reason);
        auto model = freshModel(QStringLiteral("KQ3530A"));
        QString error;
        // An eid of 0 in a row means that nothing was found.
        QCOMPARE(findSetting(*model, name, &error), eid);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void setSettingChecksAsThePage_data()
    {
        QTest::addColumn<int>("eid");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("frequency") << 0x100 << "868.3"
                                   << "";
        QTest::newRow("frequency too low") << 0x100 << "12"
                                           << "127 to 1020";
        QTest::newRow("option by text") << 0x102 << "OOK"
                                        << "";
        QTest::newRow("option by index") << 0x102 << "1"
                                         << "";
        QTest::newRow("no such option") << 0x102 << "ASK"
                                        << "FSK, OOK";
        QTest::newRow("option index out of range") << 0x102 << "5"
                                                   << "FSK, OOK";
        QTest::newRow("sync word not hex") << 0x2403 << "XYZ"
                                           << "not accepted";
    }

    void setSettingChecksAsThePage()
    {
        QFETCH(int, eid);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        auto model = freshModel(QStringLiteral("KQ3530A"));
        QString error;
        // The expected result follows from the row: one that gives a reason must be refused, one
        // without must be accepted.
        QCOMPARE(setSetting(*model, eid, value, &error), reason.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

// The guiless main creates no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
