/*
 * Tests the export of a register map as a C header or as a binary image, from the text and bytes
 * up to the dialogs a user meets. The lower cases call the writers directly and compare what lands
 * on disk, including after refused and failed writes. The upper ones run the whole export with a
 * DialogAnswerer that picks the file and answers the box that may follow. The chip's cid selects
 * the format: 11 gives the image, the other ids used here the header. All cases share one scratch
 * folder and the database set at the start.
 */
#include "dboperator.h"
#include "dialoganswerer.h"
#include "exportdialog.h"
#include "exportformat.h"
#include "fixturedatabase.h"
#include "records.h"
#include "registerdata.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using RegMap = QMap<int, int>;

// The registers are listed out of order, and one has an address and a value wider than two hex
// digits, so that sorting and padding both show in the written header.
RegisterData sampleData()
{
    RegisterData data;
    data.description
        = QStringLiteral(" * Chip                                                    = KQ3530A\n"
                         " * Frequency                                               = 433.92MHz\n");
    data.registers = { { 0x1A, 0x3F }, { 0x00, 0x55 }, { 0x100, 0x1234 } };
    return data;
}

// A file that cannot be opened reads as empty, the same as an empty file; where that matters the
// caller checks for it separately.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The date line changes with every export; pin it to a fixed text.
QByteArray maskDate(QByteArray header)
{
    // The label is captured and put back, while the line break is matched and written anew. A
    // stamp such as "2026-01-02 03:04:05.006" becomes "<date>"; one in another form stays as it is
    // and fails the comparison.
    static const QRegularExpression dateLine(
        QStringLiteral(R"(( \* @date    \t: )\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\n)"));
    QString text = QString::fromLocal8Bit(header);
    text.replace(dateLine, QStringLiteral("\\1<date>\n"));
    return text.toLocal8Bit();
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // The folder of the last export is kept in the test's own settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        FixtureDatabase db(dir.filePath(QStringLiteral("chips.db")));
        QVERIFY2(db.build(QStringLiteral("INSERT INTO mapTable VALUES('software_ver','V2.5','');")),
            qPrintable(db.errorString()));
        DbOperator::setDatabasePath(db.path());
    }

    void headerMatchesExpectedFile()
    {
        const QString path = dir.filePath(QStringLiteral("rfconfig.h"));
        ExportDialog dialog;
        QVERIFY(dialog.writeHeaderFile(path, sampleData()));

        const QByteArray written = readFile(path);
        // readFile opens without text translation, so carriage returns added by a text mode write
        // on Windows would show here.
        QVERIFY(!written.contains('\r'));
        const QByteArray expected = readFile(QFINDTESTDATA(QStringLiteral("data/rfconfig_expected.h")));
        // A reference file that is not found would read as empty; this tells that apart from a
        // real difference in the header.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(maskDate(written), expected);
    }

    void headerLines_data()
    {
        QTest::addColumn<RegMap>("registers");
        QTest::addColumn<QString>("body");
        QTest::newRow("empty") << RegMap() << QStringLiteral("{\n}; \n");
        // QMap iterates by key, so 0x00 comes out before 0x1A although it was given second.
        QTest::newRow("ascending") << RegMap { { 0x1A, 0x3F }, { 0x00, 0x55 } }
                                   << QStringLiteral("{\n    {0x00, 0x55},\n    {0x1A, 0x3F},\n}; \n");
        // Addresses and values are padded to at least two digits and never cut: 0x5 becomes 0x05,
        // while 0x100 and 0x1234 keep their full width.
        QTest::newRow("wide values") << RegMap { { 0x100, 0x1234 }, { 0x5, 0xA } }
                                     << QStringLiteral("{\n    {0x05, 0x0A},\n    {0x100, 0x1234},\n}; \n");
    }

    void headerLines()
    {
        QFETCH(RegMap, registers);
        QFETCH(QString, body);
        RegisterData data;
        data.registers = registers;
        // File name, version and date are passed in, so this text depends on neither the clock nor
        // a file and needs no masking.
        const QString text = rfConfigHeaderText(QStringLiteral("a.h"), QStringLiteral("V2.5"),
            QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)), data);
        QVERIFY2(text.contains(QStringLiteral("const unsigned char rf_config[][2] = \n") + body),
            qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("}; \n\n#endif \n")));
        // The indexes count from zero and pin the position of each line as well as its text,
        // trailing spaces included; a line added above them breaks these checks.
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.at(1), QStringLiteral(" * @file     \t: a.h"));
        QCOMPARE(lines.at(3), QStringLiteral(" * @version \t: V2.5 "));
        QCOMPARE(lines.at(4), QStringLiteral(" * @date    \t: 2026-01-02 03:04:05.006"));
        QCOMPARE(lines.at(10), QStringLiteral("#define __RFCONFIG__ "));
    }

    void sbin_data()
    {
        QTest::addColumn<RegMap>("registers");
        QTest::addColumn<QByteArray>("bytes");
        // Each register gives two bytes, the low byte of its value and then a zero, in ascending
        // order of address. The addresses are not stored and gaps are not filled: 0x00 and 0x1A
        // end up side by side as 55 00 3f 00.
        QTest::newRow("two") << RegMap { { 0x1A, 0x3F }, { 0x00, 0x55 } } << QByteArray::fromHex("55003f00");
        // 0x1234 is stored as 34 00: the high byte 0x12 is dropped, not written in the second
        // place.
        QTest::newRow("low byte only") << RegMap { { 0x12, 0x1234 } } << QByteArray::fromHex("3400");
    }

    void sbin()
    {
        QFETCH(RegMap, registers);
        QFETCH(QByteArray, bytes);
        RegisterData data;
        data.registers = registers;
        const QString path = dir.filePath(QStringLiteral("rfconfig.sbin"));
        ExportDialog dialog;
        QVERIFY(dialog.writeSbinFile(path, data));
        QCOMPARE(readFile(path), bytes);
    }

    // An empty initialiser list does not compile and an empty image sets
    // nothing: both writers refuse, and an older file stays as it was.
    void emptyRegistersAreRefused()
    {
        const QString header = dir.filePath(QStringLiteral("old.h"));
        const QString sbin = dir.filePath(QStringLiteral("old.sbin"));
        ExportDialog dialog;
        QVERIFY(dialog.writeHeaderFile(header, sampleData()));
        QVERIFY(dialog.writeSbinFile(sbin, sampleData()));
        const QByteArray oldHeader = readFile(header);
        const QByteArray oldSbin = readFile(sbin);

        // Only the registers are cleared; the description stays, so the refusal must come from the
        // empty map.
        RegisterData empty = sampleData();
        empty.registers.clear();
        QVERIFY(!dialog.writeHeaderFile(header, empty));
        QCOMPARE(dialog.errorString(), QStringLiteral("there are no registers to write"));
        QVERIFY(!dialog.writeSbinFile(sbin, empty));
        QCOMPARE(dialog.errorString(), QStringLiteral("there are no registers to write"));
        QCOMPARE(readFile(header), oldHeader);
        QCOMPARE(readFile(sbin), oldSbin);

        // With no older file in place, a refusal must not leave an empty one behind either.
        const QString fresh = dir.filePath(QStringLiteral("never.sbin"));
        QVERIFY(!dialog.writeSbinFile(fresh, empty));
        QVERIFY(!QFile::exists(fresh));
    }

    void failedWriteLeavesOldFile()
    {
        // The target is a folder in place of a file: nothing can be written
        // there, and a good file elsewhere must survive a failed attempt.
        const QString blocked = dir.filePath(QStringLiteral("blocked.h"));
        QVERIFY(QDir().mkpath(blocked));
        ExportDialog dialog;
        QVERIFY(!dialog.writeHeaderFile(blocked, sampleData()));
        QVERIFY(!dialog.errorString().isEmpty());

        // The parent folders do not exist, and the writer is expected to fail, not to create them.
        const QString missingDir = dir.filePath(QStringLiteral("no/such/folder/x.sbin"));
        QVERIFY(!dialog.writeSbinFile(missingDir, sampleData()));
        QVERIFY(!QFile::exists(missingDir));

        const QString good = dir.filePath(QStringLiteral("good.h"));
        QVERIFY(dialog.writeHeaderFile(good, sampleData()));
        // The same dialog has failed twice by now, so an empty text shows that a successful write
        // clears the earlier error.
        QVERIFY(dialog.errorString().isEmpty());
    }

    void exportConfig_data()
    {
        QTest::addColumn<int>("cid");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("header asks to open") << 10 << "a.h" << true << "Exit"
                                             << "Do you want to open a.h";
        // An empty title means that no box may follow the file dialog: a written image is not
        // offered for opening.
        QTest::newRow("sbin asks nothing") << 11 << "b.sbin" << true << ""
                                           << "";
        // The folder "missing" is never created, so the write fails. The user then gets one box
        // naming the file, and no question about opening it.
        QTest::newRow("failed header names the file") << 10 << "missing/c.h" << false << "Exit"
                                                      << "missing/c.h could not be written";
        QTest::newRow("failed sbin names the file") << 11 << "missing/d.sbin" << false << "Exit"
                                                    << "missing/d.sbin could not be written";
    }

    void exportConfig()
    {
        QFETCH(int, cid);
        QFETCH(QString, fileName);
        QFETCH(bool, writable);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);

        const QString path = dir.filePath(fileName);
        QFile::remove(path);
        DialogAnswerer dialogs;
        // Typed as a user would: an absolute path in the name field. Whatever
        // box comes next is answered with Cancel, so no desktop viewer is
        // started. Escape answers the open question with "Cancel".
        dialogs.chooseFile(path);
        dialogs.answer(QStringLiteral("Cancel"));
        bool escapeCancels = false;
        // The file dialog and the failure boxes pass through untouched. For the open question the
        // flag turns true only if Escape by itself hid the box and QMessageBox reports Cancel as
        // the button clicked.
        dialogs.setInspector([&escapeCancels](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->text().startsWith(QLatin1String("Do you want"))) {
                QTest::keyClick(box, Qt::Key_Escape);
                escapeCancels = !box->isVisible() && box->clickedButton()
                    && box->clickedButton()->text() == QLatin1String("Cancel");
            }
        });

        ChipInfo chip;
        chip.cid = cid;
        ExportDialog dialog;
        dialog.exportConfig(chip, sampleData());

        QVERIFY(!dialogs.seen().isEmpty());
        const QString filter = dialogs.seen().first().nameFilter;
        // Entry 0 is the file dialog. If no box followed, value(1) yields a default Seen with
        // empty texts, which is what the silent sbin row expects; at(1) would assert there.
        const DialogAnswerer::Seen seen = dialogs.seen().value(1);
        QCOMPARE(dialogs.seen().size(), boxTitle.isEmpty() ? 1 : 2);
        QCOMPARE(filter, cid == 11 ? QStringLiteral(".sbin(*.sbin)") : QStringLiteral(".h(*.h)"));
        QCOMPARE(QFile::exists(path), writable);
        QCOMPARE(seen.title, boxTitle);
        // The box may show the path with the platform's separators, while the expected text uses
        // forward slashes.
        QVERIFY2(QDir::fromNativeSeparators(seen.text).contains(boxText), qPrintable(seen.text));
        // Also fails if the question turns up in a row that does not expect it.
        QCOMPARE(escapeCancels, boxText.startsWith(QLatin1String("Do you want")));
    }

    void exportNames_data()
    {
        QTest::addColumn<int>("cid");
        QTest::addColumn<QString>("chipName");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("header") << 10 << "KQ3530A"
                                << "kq3530a_rf_config.h";
        QTest::newRow("sbin") << 11 << "KQ3510A"
                              << "kq3510a_rf_config.sbin";
        // The name is put in lower case and characters unfit for a file name become underscores:
        // "KQ 9/0" gives "kq_9_0".
        QTest::newRow("odd characters") << 7 << "KQ 9/0"
                                        << "kq_9_0_rf_config.h";
        // An empty name also drops the joining underscore, so the proposal does not start with
        // one.
        QTest::newRow("unknown chip") << 0 << ""
                                      << "rf_config.h";
    }

    void exportNames()
    {
        QFETCH(int, cid);
        QFETCH(QString, chipName);
        QFETCH(QString, proposed);
        ChipInfo chip;
        chip.cid = cid;
        chip.name = chipName;
        QCOMPARE(ExportDialog::proposedExportName(chip), proposed);

        // The name typed without an extension gets the format's; one with an
        // extension (any) keeps it.
        const QString suffix = cid == 11 ? QStringLiteral(".sbin") : QStringLiteral(".h");
        QCOMPARE(ExportDialog::withExportSuffix(QStringLiteral("/tmp/out/board"), chip),
            QStringLiteral("/tmp/out/board") + suffix);
        // The typed extension wins over the format, so even the chip with cid 11 keeps ".txt"
        // here.
        QCOMPARE(ExportDialog::withExportSuffix(QStringLiteral("/tmp/out/board.txt"), chip),
            QStringLiteral("/tmp/out/board.txt"));
    }

    void exportProposesLastFolder()
    {
        // Earlier cases have exported too and may have left their folder in the settings.
        QSettings().remove(QLatin1String(kExportFolderKey));
        const QString folder = dir.filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(folder));
        ChipInfo chip;
        chip.cid = 10;
        chip.name = QStringLiteral("KQ3530A");
        QStringList proposed;
        DialogAnswerer dialogs;
        // Notes the full path each file dialog proposes, taken from the name field of Qt's own
        // dialog; message boxes fail the cast and add nothing.
        dialogs.setInspector([&proposed](QWidget *w) {
            if (auto *files = qobject_cast<QFileDialog *>(w))
                proposed << QDir(files->directory())
                                .filePath(
                                    files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text());
        });
        // Typed without an extension: written as a header with ".h".
        dialogs.chooseFile(QDir(folder).filePath(QStringLiteral("board")));
        dialogs.answer(QStringLiteral("Cancel"));
        // Each export uses a new ExportDialog, so the folder can reach the second one only through
        // what outlives the object, not through a member.
        ExportDialog().exportConfig(chip, sampleData());
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("board.h"))));
        QCOMPARE(dialogs.seen().value(1).text, QStringLiteral("Do you want to open board.h"));

        // The next export starts in that folder, with the chip's name.
        ExportDialog().exportConfig(chip, sampleData());
        // One entry for each export. Only the file name of the first is compared, because with the
        // key removed its folder is not fixed by this test.
        QCOMPARE(proposed.size(), 2);
        QCOMPARE(QFileInfo(proposed.at(0)).fileName(), QStringLiteral("kq3530a_rf_config.h"));
        // The folder is remembered but the typed name "board" is not: the proposal goes back to
        // the chip's own name.
        QCOMPARE(proposed.at(1), QDir(folder).filePath(QStringLiteral("kq3530a_rf_config.h")));
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
