/*
 * Tests the update of the data file from the check of an SQLite file through its installation with
 * a backup to the dialog that downloads, checks and installs it. A dialog case builds a file,
 * starts an UpdateServer, points NetworkParams at it and opens the dialog, then compares the
 * installed database with the served bytes or with those it had before. The installed database,
 * the network parameters and the settings file outlive a case, so init resets the first two, and a
 * case that sets a size limit removes it itself. Two late cases share one big file whose making
 * starts up front.
 */
#include "appfolder.h"
#include "datafilecheck.h"
#include "dialogsupport.h"
#include "log.h"
#include "measurement.h"
#include "networkparams.h"
#include "updatedatadialog.h"
#include "updateserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened reads as empty, the same as one without content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder first, since QFile does not, and replaces what the file held.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QString installedDb()
{
    return appFolder() + "/data/tavro.db";
}

// A download that stays under way until the client ends it: ten small pieces
// of the file (a copy of the built database, 48 KiB) over half a second, then
// nothing. The network layer reports progress at most every 100 ms, so the
// bar moves while the pieces come.
const QStringList kHeldDownload { "--piece-size", "4096", "--chunk-delay", "0.05", "--hold-after", "40960" };

// An empty text removes the key, so the program's own limit applies again. The QSettings object
// writes its changes out at the latest when it is destroyed, so the file is up to date once this
// returns.
void setDataFileLimitMB(const QString &mb)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    if (mb.isEmpty())
        settings.remove("update/maxDataFileMB");
    else
        settings.setValue("update/maxDataFileMB", mb);
}

} // namespace

class TestUpdateDataDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void dataFileCheck_data();
    void dataFileCheck();
    void installKeepsBackup();
    void installStreams();

    void success();
    void noServerFailsAtOnce();
    void rejectedFile();
    void cancelClosesAndKeepsData_data();
    void cancelClosesAndKeepsData();
    void deletedOnClose();
    void progress();
    void refusedOverLimit_data();
    void refusedOverLimit();
    void bigFileCheckedInBackground();
    void deletedWhileChecking();

private:
    // A served database whose check takes about a second.
    QString bigDataFile() { return bigFile->path(); }

    QTemporaryDir dir;
    // Destroyed before dir, because members go in reverse order; the folder its file lies in still
    // exists then.
    std::unique_ptr<BigDataFile> bigFile;
};

void TestUpdateDataDialog::initTestCase()
{
    // Made while the cases before the ones that need it run.
    bigFile = std::make_unique<BigDataFile>(dir.filePath("served/big.db"), 150000);
}

// Runs before each case and each row of a table. With the parameters emptied, a dialog knows no
// server until a case calls pointNetworkParamsAt, which noServerFailsAtOnce relies on.
void TestUpdateDataDialog::init()
{
    QVERIFY(installFixtureDatabase("V2.5"));
    NetworkParams *params = NetworkParams::instance();
    for (const QString &key :
        { NetworkKey::webUrl, NetworkKey::fileUrl, NetworkKey::status, NetworkKey::auth })
        params->setValue(key, QString());
}

void TestUpdateDataDialog::dataFileCheck_data()
{
    // The SQL statements alter a freshly built database, rawFile is written as it stands instead,
    // and an empty reason means that the file must be accepted.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QByteArray>("rawFile");
    QTest::addColumn<QString>("reason");

    QTest::newRow("built database") << QStringList() << QByteArray() << "";
    QTest::newRow("extra table and column")
        << QStringList { "create table extra(a)", "alter table mapTable add column note text" }
        << QByteArray() << "";
    // Renaming band is tolerated, while the row further down that renames eid is refused: for some
    // columns the name matters, for others it does not.
    QTest::newRow("other names for plain columns")
        << QStringList { "alter table chipsTable rename column band to frequencyBand" } << QByteArray() << "";
    QTest::newRow("missing table") << QStringList { "drop table registerTable" } << QByteArray()
                                   << "lacks the table registerTable";
    QTest::newRow("missing column") << QStringList { "create table t2(cid integer, id integer, eid integer)",
        "drop table tabLinkTable", "alter table t2 rename to tabLinkTable" }
                                    << QByteArray() << "tabLinkTable of the data file lacks columns";
    // Five columns are still too few, so the check does not stop at the three of the row above.
    // The name index is an SQL keyword and needs the quotes.
    QTest::newRow("one column short") << QStringList {
        "create table t2(cid integer, id integer, eid integer, \"index\" integer, gid integer)",
        "drop table tabLinkTable", "alter table t2 rename to tabLinkTable"
    } << QByteArray() << "tabLinkTable of the data file lacks columns";
    QTest::newRow("renamed filter column")
        << QStringList { "alter table itemsTable rename column eid to itemId" } << QByteArray()
        << "lacks the column eid";
    QTest::newRow("not sqlite") << QStringList() << QByteArray("<html>Not found</html>")
                                << "not an SQLite database";
    // SQLite itself opens a file of zero bytes as an empty database, so this refusal has to come
    // from the check.
    QTest::newRow("empty file") << QStringList() << QByteArray("") << "not an SQLite database";
}

void TestUpdateDataDialog::dataFileCheck()
{
    QFETCH(QStringList, statements);
    QFETCH(QByteArray, rawFile);
    QFETCH(QString, reason);
    const QString path = dir.filePath(QString("check/%1.db").arg(QTest::currentDataTag()));
    // Rows without statements write rawFile, except the plain built database, which is told apart
    // by its tag. A new row without statements therefore gets a real database only if its name
    // starts with "built".
    if (statements.isEmpty() && !QByteArray(QTest::currentDataTag()).startsWith("built"))
        writeFile(path, rawFile);
    else
        QVERIFY(makeDataFile(path, statements));

    const DataFileCheck check = checkDataFile(path);
    QCOMPARE(check.ok, reason.isEmpty());
    // Every text contains the empty one, so for accepted files only the comparison of ok above
    // decides.
    QVERIFY2(check.reason.contains(reason), qPrintable(check.reason));
}

void TestUpdateDataDialog::installKeepsBackup()
{
    // A file whose pages are damaged past its header fails the integrity check.
    const QString damaged = dir.filePath("damaged.db");
    QVERIFY(makeDataFile(damaged, {}));
    QByteArray bytes = readFile(damaged);
    // The first 4096 bytes stay as they are, and the SQLite header takes up the first 100 of them.
    // The file still looks like a database, so a look at the header alone would let it pass.
    for (int i = 4096; i < bytes.size(); i += 7)
        bytes[i] = char(0xA5);
    writeFile(damaged, bytes);
    QVERIFY(!checkDataFile(damaged).ok);
    QVERIFY(!checkDataFile(dir.filePath("missing.db")).ok);

    const QString target = dir.filePath("install/tavro.db");
    writeFile(target, "old");
    writeFile(dir.filePath("install/new.db"), "new");
    QString reason;
    // The text "new" is no database, yet it is installed: installDataFile does not check the
    // content, so its caller has to run checkDataFile first.
    QVERIFY(installDataFile(dir.filePath("install/new.db"), target, &reason));
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(readFile(target + ".bak"), QByteArray("old"));

    // A source that does not exist must leave the target as it was and give a reason.
    QVERIFY(!installDataFile(dir.filePath("install/none.db"), target, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readFile(target), QByteArray("new"));
}

void TestUpdateDataDialog::installStreams()
{
    // A file far larger than what the copy may hold in memory at once.
    constexpr qint64 size = 128 * 1024 * 1024;
    const QString source = dir.filePath("stream/new.db");
    const QString target = dir.filePath("stream/tavro.db");
    writeFile(target, "old");
    QDir().mkpath(QFileInfo(source).absolutePath());
    {
        // The inner scope closes the file, so that its bytes are written out before the copy
        // starts.
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
        QVERIFY(f.seek(size - 4));
        f.write("tail");
    }
    // The peak of a process does not fall by itself; without the reset, a higher one from an
    // earlier case would hide what this copy takes.
    if (!resetMemoryPeak())
        QSKIP("this system cannot reset the memory peak of a process");
    const qint64 before = memoryPeakKiB();
    QString reason;
    QVERIFY2(installDataFile(source, target, &reason), qPrintable(reason));
    // Taken before any file is read back, as readFile loads a whole file into memory and would
    // count as growth.
    const qint64 grown = memoryPeakKiB() - before;
    QCOMPARE(QFileInfo(target).size(), size);
    QCOMPARE(readFile(target + ".bak"), QByteArray("old"));
    // The allowance of 16 MiB is an eighth of the file, so a copy that loads the 128 MiB at once
    // goes far beyond it.
    QVERIFY2(grown < 16 * 1024, qPrintable(QString("the peak grew by %1 KiB").arg(grown)));
    QFile::remove(source);
    QFile::remove(target);
}

void TestUpdateDataDialog::success()
{
    const QString served = dir.filePath("served/tavro.db");
    // The extra row makes the served file differ from the installed one; otherwise the comparison
    // below would hold even if nothing had been installed.
    QVERIFY(makeDataFile(served, { "insert into mapTable values('data_marker', 'from server', '')" }));
    const QByteArray before = readFile(installedDb());
    writeFile(appFolder() + "/tempFile/old-package.zip", "undelivered package");
    UpdateServer server;
    QVERIFY(server.start({ "--data", served }));
    pointNetworkParamsAt(server);

    UpdateDataDialog dialog;
    dialog.open();
    QVERIFY(waitForDataOutcome(&dialog));
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download completed"));
    QVERIFY(labelText(&dialog, "noteLabel").contains("next start"));
    QCOMPARE(readFile(installedDb()), readFile(served));
    QCOMPARE(readFile(installedDb() + ".bak"), before);
    // The package left over from before is gone, while the downloaded file stays in the folder
    // next to the installed copy.
    QCOMPARE(QDir(appFolder() + "/tempFile").entryList(QDir::Files), QStringList { "tavro.db" });
    QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 100);

    // The note of several lines fits into the dialog, which grows for it.
    auto *note = dialog.findChild<QLabel *>("noteLabel");
    QVERIFY(note->isVisible());
    // heightForWidth gives the height the wrapped text needs at the label's present width;
    // anything less would cut off lines.
    QVERIFY2(note->height() >= note->heightForWidth(note->width()),
        qPrintable(QString("%1 < %2").arg(note->height()).arg(note->heightForWidth(note->width()))));
    QVERIFY(dialog.rect().contains(note->geometry()));
}

void TestUpdateDataDialog::noServerFailsAtOnce()
{
    const QString log = dir.filePath("noserver.log");
    UpdateServer server;
    // The server runs, but the network parameters are not pointed at it. Its log must stay without
    // requests, which shows that the dialog fails without asking.
    QVERIFY(server.start({ "--log", log }));
    const QByteArray before = readFile(installedDb());

    UpdateDataDialog dialog;
    dialog.open();
    QVERIFY(waitForDataOutcome(&dialog));
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QVERIFY(server.requestBodies(log).isEmpty());
    QCOMPARE(readFile(installedDb()), before);
}

void TestUpdateDataDialog::rejectedFile()
{
    const QString served = dir.filePath("served/bad.db");
    // Still a readable SQLite database, so the download itself succeeds and it is the check that
    // refuses it; the note must name the table.
    QVERIFY(makeDataFile(served, { "drop table optionTable" }));
    const QByteArray before = readFile(installedDb());
    UpdateServer server;
    QVERIFY(server.start({ "--data", served }));
    pointNetworkParamsAt(server);

    UpdateDataDialog dialog;
    dialog.open();
    QVERIFY(waitForDataOutcome(&dialog));
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QVERIFY2(
        labelText(&dialog, "noteLabel").contains("optionTable"), qPrintable(labelText(&dialog, "noteLabel")));
    QCOMPARE(readFile(installedDb()), before);
}

void TestUpdateDataDialog::cancelClosesAndKeepsData_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("escape") << 1;
    QTest::newRow("title bar close") << 2;
}

void TestUpdateDataDialog::cancelClosesAndKeepsData()
{
    QFETCH(int, how);
    const QString served = dir.filePath("served/slow.db");
    QVERIFY(makeDataFile(served, {}));
    const QByteArray before = readFile(installedDb());
    UpdateServer server;
    QVERIFY(server.start(QStringList { "--data", served } + kHeldDownload));
    pointNetworkParamsAt(server);

    UpdateDataDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    // The download runs in a nested event loop; the click comes in between,
    // once the bar has moved (the rest of the file never comes).
    QString statusAtCancel;
    // Starts as true, so the case also fails if the callback never runs.
    bool visibleAfterCancel = true;
    whenBarMoves(&dialog, [&] {
        statusAtCancel = labelText(&dialog, "statusLabel");
        if (how == 0)
            dialog.findChild<QPushButton *>("cancelButton")->click();
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        // Read inside the callback, while the download's nested loop is still active: the dialog
        // has to vanish at once and not only when the transfer has ended.
        visibleAfterCancel = dialog.isVisible();
    });
    QVERIFY(waitForDataOutcome(&dialog));
    QCOMPARE(statusAtCancel, QStringLiteral("Downloading..."));
    QVERIFY(!visibleAfterCancel);
    // Closing the dialog and the end of the download both lead towards finishing it, but the
    // signal must come once.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QCOMPARE(readFile(installedDb()), before);
}

void TestUpdateDataDialog::deletedOnClose()
{
    const QString served = dir.filePath("served/slow2.db");
    QVERIFY(makeDataFile(served, {}));
    const QByteArray before = readFile(installedDb());
    UpdateServer server;
    QVERIFY(server.start(QStringList { "--data", served } + kHeldDownload));
    pointNetworkParamsAt(server);

    // Made with new because WA_DeleteOnClose deletes the dialog, which must not happen to an
    // object on the stack. The QPointer turns null at that moment and so shows the deletion.
    QPointer<UpdateDataDialog> dialog = new UpdateDataDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    whenBarMoves(dialog, [&] { dialog->close(); });
    // Seen from this loop, so the nested one of the download has returned.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    QCOMPARE(readFile(installedDb()), before);
}

void TestUpdateDataDialog::progress()
{
    UpdateDataDialog dialog;
    auto *bar = dialog.findChild<QProgressBar *>();
    QCOMPARE(bar->minimumWidth(), 320);
    dialog.updateDownloadProgressSlot(25.0f);
    QCOMPARE(bar->value(), 25);
    // The fraction is cut off and not rounded, so the bar does not show 100 before the download is
    // complete.
    dialog.updateDownloadProgressSlot(99.9f);
    QCOMPARE(bar->value(), 99);
}

void TestUpdateDataDialog::refusedOverLimit_data()
{
    QTest::addColumn<QStringList>("options");
    // The pieces are an hour apart, so a refusal within the wait has to come from the announced
    // 5,000,000 bytes and not from counting what arrives.
    QTest::newRow("announced size") << QStringList { "--body-size", "5000000", "--chunk-delay", "3600" };
    QTest::newRow("received bytes") << QStringList { "--fault", "endless" };
}

void TestUpdateDataDialog::refusedOverLimit()
{
    // The site allows 1 MB; the server offers more.
    QFETCH(QStringList, options);
    setDataFileLimitMB("1");
    const QByteArray before = readFile(installedDb());
    UpdateServer server;
    QVERIFY(server.start(options));
    pointNetworkParamsAt(server);

    UpdateDataDialog dialog;
    dialog.open();
    QVERIFY(waitForDataOutcome(&dialog));
    // Removed before the comparisons, because a failed one returns from the function and would
    // leave the limit in force for later cases.
    setDataFileLimitMB(QString());
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QVERIFY2(labelText(&dialog, "noteLabel").contains("larger than the allowed 1 MB"),
        qPrintable(labelText(&dialog, "noteLabel")));
    QCOMPARE(readFile(installedDb()), before);

    // A file that came some other way is held to the limit as well.
    const DataFileCheck check = checkDataFile(installedDb(), 1024);
    QVERIFY(!check.ok);
    QVERIFY2(check.reason.contains("larger than the allowed"), qPrintable(check.reason));
    // To the byte: a file of the limit's size is taken, one byte over is not.
    const qint64 size = QFileInfo(installedDb()).size();
    const DataFileCheck atLimit = checkDataFile(installedDb(), size);
    QVERIFY2(atLimit.ok, qPrintable(atLimit.reason));
    const DataFileCheck overLimit = checkDataFile(installedDb(), size - 1);
    QVERIFY2(overLimit.reason.contains("larger than the allowed"), qPrintable(overLimit.reason));
}

void TestUpdateDataDialog::bigFileCheckedInBackground()
{
    const QString served = bigDataFile();
    QVERIFY(!served.isEmpty());
    UpdateServer server;
    QVERIFY(server.start({ "--data", served }));
    pointNetworkParamsAt(server);
    UpdateDataDialog dialog;
    dialog.open();
    QVERIFY(QTest::qWaitFor(
        [&] { return labelText(&dialog, "statusLabel") == QLatin1String("Checking the data file..."); },
        30000));
    // While the check runs the bar shows that something is going on, and the
    // window keeps painting.
    auto *bar = dialog.findChild<QProgressBar *>();
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // percentage. The range must be back to 100 once the check is over.
    QCOMPARE(bar->maximum(), 0);
    StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor(
        [&] { return labelText(&dialog, "statusLabel") != QLatin1String("Checking the data file..."); },
        60000));
    const qint64 checkMs = clock.elapsed();
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download completed"));
    QCOMPARE(readFile(installedDb()), readFile(served));
    QCOMPARE(bar->maximum(), 100);
    // The check's time is what the window would stand still for if it ran on
    // the window's thread.
    qInfo(
        "the check took %lld ms, the longest stall of the window was %lld ms", checkMs, probe.longestGapMs());
    // The check takes about a second, so on the window's thread it would exceed 500 ms. The
    // sanitizer slows everything down, so the limit is not applied there.
    if (!underAddressSanitizer())
        QVERIFY2(probe.longestGapMs() < 500, qPrintable(QString("%1 ms").arg(probe.longestGapMs())));
}

void TestUpdateDataDialog::deletedWhileChecking()
{
    const QString served = bigDataFile();
    QVERIFY(!served.isEmpty());
    const QByteArray before = readFile(installedDb());
    UpdateServer server;
    QVERIFY(server.start({ "--data", served }));
    pointNetworkParamsAt(server);
    QStringList logged;
    // The sink holds a reference to the local list, so it has to be replaced before this function
    // ends. Once the dialog is gone, the log is the only sign the case has that the check has
    // finished.
    setLogSink([&](const QString &text) { logged << text; });

    QPointer<UpdateDataDialog> dialog = new UpdateDataDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QVERIFY(QTest::qWaitFor(
        [&] { return labelText(dialog, "statusLabel") == QLatin1String("Checking the data file..."); },
        30000));
    dialog->close();
    QTRY_VERIFY(dialog.isNull());
    // The check runs to its end on its own and installs nothing.
    QVERIFY(
        QTest::qWaitFor([&] { return logged.join(QString()).contains("data file check cancelled"); }, 60000));
    setLogSink({});
    // Compared only after the check has reported its end; any earlier, a late installation would
    // go unnoticed.
    QCOMPARE(readFile(installedDb()), before);
}

// Widgets need a QApplication, which this macro creates, unlike the guiless variant.
QTEST_MAIN(TestUpdateDataDialog)
#include "test_updatedatadialog.moc"
