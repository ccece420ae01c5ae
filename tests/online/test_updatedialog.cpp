#include "appfolder.h"
#include "dialogsupport.h"
#include "log.h"
#include "measurement.h"
#include "networkparams.h"
#include "packagebuilder.h"
#include "packagecheck.h"
#include "updatedialog.h"
#include "updateserver.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

// Named rather than file-local: the test object holds one of these types,
// and a member of a file-local type is a warning once the file is compiled
// inside another (the build's batches).
namespace updatedialogtest {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

QProgressBar *bar(QWidget *w)
{
    return w->findChild<QProgressBar *>(QStringLiteral("progressBar"));
}

// Waits until the first version query of the dialog is over.
bool waitForQuery(UpdateDialog *dialog)
{
    const auto answered = [dialog] {
        return labelText(dialog, "statusLabel") != QLatin1String("Checking...")
            && !labelText(dialog, "newestVersionLabel").isEmpty();
    };
    // A wait of the caller's may have seen the whole query already.
    if (answered())
        return true;
    QSignalSpy finished(dialog, &UpdateDialog::versionQueryFinished);
    return finished.wait(10000) && answered();
}

// Whether the hand-over to the updater (a single shot a while after a good
// download) is still to come: nothing else can change the dialog once it is
// not.
bool handOverPending(QWidget *dialog)
{
    const auto *timer = dialog->findChild<QTimer *>(QStringLiteral("handOverTimer"));
    return timer && timer->isSingleShot() && timer->isActive();
}

// Where a test goes through with the hand-over, it need not wait the second
// a user gets to change their mind.
constexpr int kShortHandOverMs = 50;

// Waits until the downloaded package has been checked in the background.
bool waitForPackageCheck(QWidget *dialog)
{
    return QTest::qWaitFor(
        [&] { return labelText(dialog, "statusLabel") != QLatin1String("Checking the package..."); }, 30000);
}

struct SignedPackage
{
    QString path; // empty when it could not be made
    QByteArray publicKey;
    QString error;
};

// What a package of the given version holds: a note, and as many zeros as
// asked for (the archive stays small, reading it back does not).
bool writeContent(const QString &version, const QString &workDir, qint64 bigFileSize, QString &error)
{
    writeFile(workDir + "/content/document/whatsnew.txt", version.toUtf8());
    if (bigFileSize > 0) {
        QDir().mkpath(workDir + "/content/data");
        QFile big(workDir + "/content/data/big.bin");
        if (!big.open(QIODevice::WriteOnly) || !big.resize(bigFileSize)) {
            error = big.errorString();
            return false;
        }
    }
    return true;
}

// A small package of the given version signed with a new key.
SignedPackage buildSignedPackage(const QString &version, const QString &outZip, const QString &workDir)
{
    SignedPackage made;
    KeyPair keys;
    if (!generateKeyPair(keys)) {
        made.error = QStringLiteral("no key pair");
        return made;
    }
    QDir().mkpath(QFileInfo(outZip).absolutePath());
    if (writeContent(version, workDir, 0, made.error)
        && buildPackage(
            { "tavro", version, workDir + "/content", QString() }, keys.seed, outZip, made.error)) {
        made.path = outZip;
        made.publicKey = keys.publicKey;
    }
    return made;
}

// A package signed with a new key, built by the package tool in a process of
// its own: a large one takes seconds, so a suite starts it first and has it
// made beside the cases that come before the ones that need it. A run that
// ends before it is needed ends its making too.
class PackageMaker
{
public:
    PackageMaker() = default;
    ~PackageMaker()
    {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(-1);
        }
    }
    PackageMaker(const PackageMaker &) = delete;
    PackageMaker &operator=(const PackageMaker &) = delete;

    void start(const QString &version, const QString &outZip, const QString &workDir, qint64 bigFileSize)
    {
        KeyPair keys;
        if (!generateKeyPair(keys)) {
            made.error = QStringLiteral("no key pair");
            return;
        }
        const QString secret = workDir + "/secret.key";
        writeFile(secret, keys.seed.toHex() + '\n');
        QDir().mkpath(QFileInfo(outZip).absolutePath());
        if (!writeContent(version, workDir, bigFileSize, made.error))
            return;
        made.path = outZip;
        made.publicKey = keys.publicKey;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(qEnvironmentVariable("TAVRO_BUILD_DIR") + "/tools/tavro-package",
            { "build", "--key", secret, "--product", "tavro", "--version", version, "--from",
                workDir + "/content", "--out", outZip });
    }

    // Waits until the package is made.
    SignedPackage result()
    {
        if (!waited && !made.path.isEmpty()) {
            // No time limit of its own: ctest's ends a run that hangs.
            tool.waitForFinished(-1);
            if (tool.error() != QProcess::UnknownError || tool.exitStatus() != QProcess::NormalExit
                || tool.exitCode() != 0) {
                made.error = tool.errorString() + ": " + QString::fromLocal8Bit(tool.readAll());
                made.path.clear();
            }
        }
        waited = true;
        return made;
    }

private:
    QProcess tool;
    SignedPackage made;
    bool waited = false;
};

// The package's key becomes the key of the site settings.
bool trustPackage(const SignedPackage &package)
{
    if (package.path.isEmpty()) {
        qWarning("no package: %s", qPrintable(package.error));
        return false;
    }
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue("update/publicKey", QString::fromLatin1(package.publicKey.toHex()));
    return true;
}

// A package of the given version signed with a new key, which becomes the
// key of the site settings.
bool makeSignedPackage(const QString &version, const QString &outZip, const QString &workDir)
{
    return trustPackage(buildSignedPackage(version, outZip, workDir));
}

} // namespace updatedialogtest

using namespace updatedialogtest;

class TestUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void versions_data();
    void versions();
    void queryFailure_data();
    void queryFailure();
    void progressAnimation();
    void downloadProgress();
    void closeQuestionWhileDownloading();
    void downloadFailureKeepsButtonsDisabled();
    void refusedPackage_data();
    void refusedPackage();
    void handOver();
    void deletedOnCloseWhileWaiting_data();
    void deletedOnCloseWhileWaiting();
    void updaterMissing();
    void packageOverLimit();
    void bigPackageCheckedInBackground();
    void deletedWhileCheckingPackage();

private:
    // A signed package whose check takes a second or more, with its key made
    // the key of the site settings.
    QString bigPackage();
    QTemporaryDir dir;
    QString releases;
    // Declared after dir, so that the making has ended before dir is removed.
    PackageMaker bigPackageMaker;
};

void TestUpdateDialog::initTestCase()
{
    QVERIFY(installFixtureDatabase("V2.5"));
    QCOMPARE(installedSoftwareVersion(), QStringLiteral("V2.5"));

    // The size is for the stall measured in the normal build: the check must
    // take far longer than the stall allowed. The sanitizer build does not
    // measure it, and a smaller package shows it the same paths. It is made
    // while the cases before the ones that need it run, most of them waiting
    // for the server.
    const qint64 megabytes = underAddressSanitizer() ? 64 : 200;
    bigPackageMaker.start(
        "V2.6", dir.filePath("big/tavro-V2.6.zip"), dir.filePath("big-work"), megabytes * 1024 * 1024);
}

void TestUpdateDialog::init()
{
    releases = dir.filePath(QString("rel-%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
    NetworkParams *params = NetworkParams::instance();
    for (const QString &key :
        { NetworkKey::webUrl, NetworkKey::fileUrl, NetworkKey::status, NetworkKey::auth })
        params->setValue(key, QString());
}

void TestUpdateDialog::versions_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<bool>("offered");
    QTest::newRow("V2.6") << "V2.6" << true;
    QTest::newRow("V2.10") << "V2.10" << true;
    QTest::newRow("V3.0") << "V3.0" << true;
    QTest::newRow("V2.5") << "V2.5" << false;
    QTest::newRow("V2.5.0") << "V2.5.0" << false;
    QTest::newRow("V2.4") << "V2.4" << false;
    QTest::newRow("V1.99") << "V1.99" << false;
}

void TestUpdateDialog::versions()
{
    QFETCH(QString, newest);
    QFETCH(bool, offered);
    writeFile(releases + "/" + newest + "/notes.txt", "Release notes of " + newest.toUtf8());
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases }));
    pointNetworkParamsAt(server);

    // The main window's use: ask first, and show the dialog only on a newer version.
    UpdateDialog dialog;
    QCOMPARE(dialog.checkNewVersion(), offered);
    QCOMPARE(dialog.sizeHint(), QSize(726, 448));

    QVERIFY(waitForQuery(&dialog));
    QCOMPARE(labelText(&dialog, "newestVersionLabel"), newest);
    QCOMPARE(labelText(&dialog, "currentVersionLabel"), QStringLiteral("V2.5"));
    QCOMPARE(labelText(&dialog, "statusLabel"), QString());
    QCOMPARE(button(&dialog, "updateButton")->isEnabled(), offered);
    QVERIFY(dialog.findChild<QTextBrowser *>()->toPlainText().contains("Release notes of " + newest));
    QCOMPARE(bar(&dialog)->value(), 0);
}

void TestUpdateDialog::queryFailure_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("networkUp");
    QTest::addColumn<QString>("status");
    QTest::newRow("no server probed") << QStringList() << false << "Please check the network";
    QTest::newRow("http error") << QStringList { "--fault", "http-error", "--status", "500" } << true
                                << "Internal Server Error";
    QTest::newRow("no version known") << QStringList() << true << "";
}

void TestUpdateDialog::queryFailure()
{
    QFETCH(QStringList, options);
    QFETCH(bool, networkUp);
    QFETCH(QString, status);
    QDir().mkpath(releases);
    UpdateServer server;
    QVERIFY(server.start(QStringList { "--releases", releases } + options));
    if (networkUp)
        pointNetworkParamsAt(server);

    UpdateDialog dialog;
    QSignalSpy queried(&dialog, &UpdateDialog::versionQueryFinished);
    QVERIFY(!dialog.checkNewVersion());
    // The asking above waits in an event loop of its own, where the dialog's
    // query may already have begun and ended.
    QVERIFY(!queried.isEmpty() || queried.wait(10000));
    if (status.isEmpty())
        QCOMPARE(labelText(&dialog, "statusLabel"), QString());
    else
        QVERIFY2(labelText(&dialog, "statusLabel").contains(status),
            qPrintable(labelText(&dialog, "statusLabel")));
    QVERIFY(!button(&dialog, "updateButton")->isEnabled());
    QCOMPARE(bar(&dialog)->value(), 0);
}

void TestUpdateDialog::progressAnimation()
{
    UpdateDialog dialog;
    QProgressBar *progress = bar(&dialog);
    int previous = 0;
    for (int i = 0; i < 400; ++i) {
        dialog.updateProgressTimerSlot();
        QVERIFY(progress->value() >= previous);
        QVERIFY(progress->value() <= 99);
        previous = progress->value();
    }
    // Above 98 it stops rising.
    progress->setValue(99);
    dialog.updateProgressTimerSlot();
    QCOMPARE(progress->value(), 99);
}

void TestUpdateDialog::downloadProgress()
{
    UpdateDialog dialog;
    dialog.updateDownloadProgressSlot(25.0f);
    QCOMPARE(bar(&dialog)->value(), 25);
    dialog.updateDownloadProgressSlot(99.9f);
    QCOMPARE(bar(&dialog)->value(), 99);
}

void TestUpdateDialog::closeQuestionWhileDownloading()
{
    writeFile(releases + "/V2.6/notes.txt", "notes");
    writeFile(releases + "/V2.6/pkg.zip", QByteArray(1024 * 1024, 'z'));
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases, "--chunk-delay", "0.1" }));
    pointNetworkParamsAt(server);

    UpdateDialog dialog;
    dialog.open();
    QVERIFY(waitForQuery(&dialog));
    QVERIFY(button(&dialog, "updateButton")->isEnabled());

    MessageBoxAnswerer answerer({ QMessageBox::No, QMessageBox::Yes });
    bool visibleAfterNo = false;
    QString statusWhileDownloading;
    whenBarMoves(&dialog, [&] {
        statusWhileDownloading = labelText(&dialog, "statusLabel");
        dialog.close();
        visibleAfterNo = dialog.isVisible();
        // The second close, once the next piece has come and gone on the bar.
        connect(bar(&dialog), &QProgressBar::valueChanged, &dialog, [&] {
            QTimer::singleShot(0, &dialog, [&] {
                if (dialog.isVisible())
                    dialog.close();
            });
        });
    });
    QElapsedTimer clock;
    clock.start();
    button(&dialog, "updateButton")->click(); // returns when the download ends

    QCOMPARE(statusWhileDownloading, QStringLiteral("Downloading"));
    QCOMPARE(answerer.seenTexts,
        (QStringList { "Are you interrupt the update and exit", "Are you interrupt the update and exit" }));
    QCOMPARE(answerer.seenTitles.value(0), QStringLiteral("Tips"));
    QVERIFY(visibleAfterNo);
    QVERIFY(!dialog.isVisible());
    // "Yes" ended the download well before the server would have sent it all.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QVERIFY(!handOverPending(&dialog));
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
}

void TestUpdateDialog::downloadFailureKeepsButtonsDisabled()
{
    writeFile(releases + "/V2.6/notes.txt", "notes");
    writeFile(releases + "/V2.6/pkg.zip", "zip");
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases, "--fault", "http-error", "--fault-cmd", "33" }));
    pointNetworkParamsAt(server);

    UpdateDialog dialog;
    dialog.open();
    QVERIFY(waitForQuery(&dialog));
    button(&dialog, "updateButton")->click();
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QVERIFY(!button(&dialog, "updateButton")->isEnabled());
    QVERIFY(!button(&dialog, "closeButton")->isEnabled());

    // Still updating: Escape and the title bar's close ask first.
    MessageBoxAnswerer answerer({ QMessageBox::No, QMessageBox::Yes });
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QTRY_COMPARE(answerer.seenTexts.size(), 1);
    QVERIFY(dialog.isVisible());
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    QVERIFY(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    QCOMPARE(answerer.seenTexts.size(), 2);
    QCOMPARE(finished.size(), 1);
}

void TestUpdateDialog::refusedPackage_data()
{
    QTest::addColumn<bool>("signedPackage");
    QTest::addColumn<QString>("servedName");
    // Not signed, not even an archive.
    QTest::newRow("not a package") << false << QString();
    // Signed, but under a name the updater passes over.
    QTest::newRow("upper-case extension") << true << "tavro-V2.6.ZIP";
}

void TestUpdateDialog::refusedPackage()
{
    // The updater would not install it, so the program says why and keeps
    // running.
    QFETCH(bool, signedPackage);
    QFETCH(QString, servedName);
    writeFile(releases + "/V2.6/notes.txt", "notes");
    if (signedPackage)
        QVERIFY(makeSignedPackage("V2.6", releases + "/V2.6/pkg.zip", dir.filePath("signed-refused")));
    else
        writeFile(releases + "/V2.6/pkg.zip", "not a package");
    UpdateServer server;
    QStringList options { "--releases", releases };
    if (!servedName.isEmpty())
        options << "--filename" << servedName;
    QVERIFY(server.start(options));
    pointNetworkParamsAt(server);

    UpdateDialog dialog;
    dialog.open();
    QVERIFY(waitForQuery(&dialog));
    button(&dialog, "updateButton")->click();
    QVERIFY(waitForPackageCheck(&dialog));
    QVERIFY2(labelText(&dialog, "statusLabel").startsWith("The package was refused"),
        qPrintable(labelText(&dialog, "statusLabel")));
    QVERIFY(!handOverPending(&dialog));
    QVERIFY(labelText(&dialog, "statusLabel").startsWith("The package was refused"));
    QSettings(settingsFilePath(), QSettings::IniFormat).remove("update");
}

void TestUpdateDialog::handOver()
{
    // A package the updater would accept: the hand-over follows one second
    // later, unless the user closes the dialog first.
    QVERIFY(makeSignedPackage("V2.6", releases + "/V2.6/tavro-V2.6.zip", dir.filePath("signed")));
    writeFile(releases + "/V2.6/notes.txt", "notes");
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases }));
    pointNetworkParamsAt(server);

    for (const bool closeFirst : { true, false }) {
        UpdateDialog dialog;
        if (!closeFirst)
            dialog.setHandOverDelay(kShortHandOverMs);
        dialog.open();
        QVERIFY(waitForQuery(&dialog));
        button(&dialog, "updateButton")->click();
        QVERIFY(waitForPackageCheck(&dialog));
        QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download completed"));
        QVERIFY(QFile::exists(appFolder() + "/tempFile/tavro-V2.6.zip"));
        if (closeFirst) {
            MessageBoxAnswerer answerer({ QMessageBox::Yes });
            QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
            QVERIFY(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
            QVERIFY(!handOverPending(&dialog));
            QCOMPARE(answerer.seenTexts.size(), 1);
            QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download completed"));
        } else {
            // This test's application folder has no updater to hand over to.
            QVERIFY(QTest::qWaitFor(
                [&] { return labelText(&dialog, "statusLabel") == "The updater could not be started"; },
                3000));
            QVERIFY(button(&dialog, "closeButton")->isEnabled());
        }
    }
    QSettings(settingsFilePath(), QSettings::IniFormat).remove("update");
}

void TestUpdateDialog::deletedOnCloseWhileWaiting_data()
{
    QTest::addColumn<bool>("downloading");
    QTest::newRow("version query") << false;
    QTest::newRow("download") << true;
}

void TestUpdateDialog::deletedOnCloseWhileWaiting()
{
    // The main window deletes its dialogs on close; a close that comes while
    // a transfer waits deletes the dialog under the waiting slot.
    QFETCH(bool, downloading);
    writeFile(releases + "/V2.6/notes.txt", "notes");
    writeFile(releases + "/V2.6/pkg.zip", QByteArray(1024 * 1024, 'z'));
    UpdateServer server;
    const QStringList fault
        = downloading ? QStringList { "--chunk-delay", "0.1" } : QStringList { "--fault", "hang" };
    QVERIFY(server.start(QStringList { "--releases", releases } + fault));
    pointNetworkParamsAt(server);

    QPointer<UpdateDialog> dialog = new UpdateDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    MessageBoxAnswerer answerer({ QMessageBox::Yes });
    if (downloading) {
        QVERIFY(waitForQuery(dialog));
        QMetaObject::invokeMethod(dialog, &UpdateDialog::updateBtnSlot, Qt::QueuedConnection);
    }
    // Closed once the transfer is surely waiting: the query's animation has
    // ticked, or the first piece of the download has come.
    whenBarMoves(dialog, [&] { dialog->close(); });
    QElapsedTimer clock;
    clock.start();
    // Seen from this loop, so the waiting slot has returned.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    QCOMPARE(answerer.seenTexts.size(), downloading ? 1 : 0);
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!QFile::exists(appFolder() + "/tempFile/pkg.zip"));
}

void TestUpdateDialog::updaterMissing()
{
    // This test's application folder has no updater.
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/update/update"));
    UpdateDialog dialog;
    dialog.open();
    dialog.updatePrepareSlot();
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("The updater could not be started"));
    QVERIFY(button(&dialog, "closeButton")->isEnabled());
    // Not updating any more: closing does not ask.
    dialog.close();
    QVERIFY(!dialog.isVisible());
}

QString TestUpdateDialog::bigPackage()
{
    const SignedPackage made = bigPackageMaker.result();
    return trustPackage(made) ? made.path : QString();
}

void TestUpdateDialog::packageOverLimit()
{
    writeFile(releases + "/V2.6/notes.txt", "notes");
    QSettings(settingsFilePath(), QSettings::IniFormat).setValue("update/maxPackageMB", 1);
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases, "--body-size", "300000000", "--chunk-delay", "3600" }));
    pointNetworkParamsAt(server);

    UpdateDialog dialog;
    dialog.open();
    QVERIFY(waitForQuery(&dialog));
    button(&dialog, "updateButton")->click();
    QSettings(settingsFilePath(), QSettings::IniFormat).remove("update");
    QCOMPARE(labelText(&dialog, "statusLabel"),
        QStringLiteral("The file on the server (286.1 MB) is larger than the allowed 1 MB"));
    QVERIFY(QDir(appFolder() + "/tempFile").isEmpty());
}

void TestUpdateDialog::bigPackageCheckedInBackground()
{
    const QString package = bigPackage();
    QVERIFY(!package.isEmpty());
    writeFile(releases + "/V2.6/notes.txt", "notes");
    QVERIFY(QFile::copy(package, releases + "/V2.6/tavro-V2.6.zip"));
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases }));
    pointNetworkParamsAt(server);

    UpdateDialog dialog;
    dialog.setHandOverDelay(kShortHandOverMs);
    dialog.open();
    QVERIFY(waitForQuery(&dialog));
    QList<int> shownWhileChecking;
    connect(bar(&dialog), &QProgressBar::valueChanged, this, [&](int value) {
        if (labelText(&dialog, "statusLabel") == QLatin1String("Checking the package..."))
            shownWhileChecking << value;
    });
    button(&dialog, "updateButton")->click();
    // The download is over; the check runs while the window keeps painting.
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Checking the package..."));
    StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(waitForPackageCheck(&dialog));
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download completed"));
    // The check's time is what the window would stand still for if it ran on
    // the window's thread.
    qInfo("the check took %lld ms, the longest stall of the window was %lld ms", clock.elapsed(),
        probe.longestGapMs());
    // Generous: the check alone takes well over a second.
    if (!underAddressSanitizer())
        QVERIFY2(probe.longestGapMs() < 500, qPrintable(QString("%1 ms").arg(probe.longestGapMs())));
    // The bar went from the start to the end of the check in steps.
    QVERIFY2(shownWhileChecking.size() >= 10, qPrintable(QString::number(shownWhileChecking.size())));
    QCOMPARE(shownWhileChecking.last(), 100);

    // The hand-over comes a moment later; this folder has no updater.
    QVERIFY(QTest::qWaitFor(
        [&] { return labelText(&dialog, "statusLabel") == "The updater could not be started"; }, 5000));
}

void TestUpdateDialog::deletedWhileCheckingPackage()
{
    const QString package = bigPackage();
    QVERIFY(!package.isEmpty());
    writeFile(releases + "/V2.6/notes.txt", "notes");
    QVERIFY(QFile::copy(package, releases + "/V2.6/tavro-V2.6.zip"));
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases }));
    pointNetworkParamsAt(server);
    QStringList logged;
    setLogSink([&](const QString &text) { logged << text; });

    QPointer<UpdateDialog> dialog = new UpdateDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QVERIFY(waitForQuery(dialog));
    button(dialog, "updateButton")->click();
    QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Checking the package..."));
    MessageBoxAnswerer answerer({ QMessageBox::Yes });
    QTimer::singleShot(0, dialog, [&] { dialog->close(); });
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(answerer.seenTexts.size(), 1);
    // The check stops soon after, and nothing else happens.
    QVERIFY(
        QTest::qWaitFor([&] { return logged.join(QString()).contains("package check cancelled"); }, 30000));
    setLogSink({});
}

QTEST_MAIN(TestUpdateDialog)
#include "test_updatedialog.moc"
