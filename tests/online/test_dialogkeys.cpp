// The update dialogs by keyboard: Enter presses the main button, Escape
// closes as the close or cancel button would, asking first while an update
// is under way; and a large font clips nothing.
#include "appfolder.h"
#include "dialoganswerer.h"
#include "dialogsupport.h"
#include "networkparams.h"
#include "updatedatadialog.h"
#include "updatedialog.h"
#include "updateserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kQuestion = QStringLiteral("Are you interrupt the update and exit");
// A download that would take minutes, in pieces a fifth of a second apart:
// it shows progress at once and only the dialog can end it in time.
const QString kSlowBody = QStringLiteral("4000000");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

// Presses a key where the user's key would go: the focused widget, or the
// dialog when nothing in it has the focus.
void press(QDialog *dialog, Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, key);
}

bool waitForQuery(QWidget *dialog)
{
    return QTest::qWaitFor(
        [&] {
            const QString status = labelText(dialog, "statusLabel");
            return !status.isEmpty() ? status != QLatin1String("Checking...")
                                     : !labelText(dialog, "newestVersionLabel").isEmpty();
        },
        10000);
}

// Runs once, on the first progress a download shows.
void onFirstProgress(QProgressBar *bar, std::function<void()> work)
{
    auto once = std::make_shared<bool>(false);
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [once, work](int value) {
        if (value > 0 && !*once) {
            *once = true;
            work();
        }
    });
}

// What a widget needs to show its text whole.
QSize needed(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w))
        return w->sizeHint();
    return w->minimumSizeHint();
}

} // namespace

class TestDialogKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void updateByEnterEscapeAsks();
    void updateDialogIdleKeys_data();
    void updateDialogIdleKeys();
    void dataDialogKeys_data();
    void dataDialogKeys();
    void largeFontAndNames_data();
    void largeFontAndNames();

private:
    QTemporaryDir dir;
};

void TestDialogKeys::initTestCase()
{
    QVERIFY(installFixtureDatabase("V2.5"));
}

void TestDialogKeys::init()
{
    NetworkParams *params = NetworkParams::instance();
    for (const QString &key :
        { NetworkKey::webUrl, NetworkKey::fileUrl, NetworkKey::status, NetworkKey::auth })
        params->setValue(key, QString());
}

void TestDialogKeys::updateByEnterEscapeAsks()
{
    const QString releases = dir.filePath("releases");
    writeFile(releases + "/V2.6/notes.txt", "notes");
    writeFile(releases + "/V2.6/pkg.zip", "zip");
    UpdateServer server;
    QVERIFY(server.start({ "--releases", releases, "--body-size", kSlowBody, "--chunk-delay", "0.2" }));
    pointNetworkParamsAt(server);

    UpdateDialog dialog;
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(waitForQuery(&dialog));
    QPushButton *update = button(&dialog, "updateButton");
    QVERIFY(update->isEnabled());
    QVERIFY(update->isDefault());

    DialogAnswerer answers;
    answers.answer(QStringLiteral("No"));
    answers.answer(QStringLiteral("Yes"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QString statusWhileDownloading;
    bool openAfterNo = false;
    onFirstProgress(dialog.findChild<QProgressBar *>(), [&] {
        statusWhileDownloading = labelText(&dialog, "statusLabel");
        press(&dialog, Qt::Key_Escape);
        openAfterNo = dialog.isVisible() && finished.isEmpty();
        press(&dialog, Qt::Key_Escape);
    });
    // Returns once the download has ended.
    press(&dialog, Qt::Key_Return);

    QCOMPARE(statusWhileDownloading, QStringLiteral("Downloading"));
    QCOMPARE(answers.seen().size(), 2);
    QCOMPARE(answers.seen().at(0).titleAndText(), QStringLiteral("Tips|") + kQuestion);
    QCOMPARE(answers.seen().at(1).text, kQuestion);
    QVERIFY(openAfterNo);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    // "Yes" ended the download; nothing is handed over.
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
}

void TestDialogKeys::updateDialogIdleKeys_data()
{
    QTest::addColumn<int>("key");
    // Nothing is offered: Escape, and Enter on the focused Close, close at
    // once, without a question.
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("enter") << int(Qt::Key_Return);
}

void TestDialogKeys::updateDialogIdleKeys()
{
    QFETCH(int, key);
    UpdateDialog dialog; // no server was found: the query fails at once
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(waitForQuery(&dialog));
    QVERIFY(!button(&dialog, "updateButton")->isEnabled());

    DialogAnswerer answers;
    QSignalSpy finished(&dialog, &QDialog::finished);
    press(&dialog, Qt::Key(key));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(answers.seen().isEmpty());
}

void TestDialogKeys::dataDialogKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("whileDownloading");
    QTest::newRow("enter while downloading") << int(Qt::Key_Return) << true;
    QTest::newRow("escape while downloading") << int(Qt::Key_Escape) << true;
    QTest::newRow("enter when done") << int(Qt::Key_Return) << false;
    QTest::newRow("escape when done") << int(Qt::Key_Escape) << false;
}

void TestDialogKeys::dataDialogKeys()
{
    QFETCH(int, key);
    QFETCH(bool, whileDownloading);
    const QString installed = appFolder() + "/data/tavro.db";
    const QByteArray before = readFile(installed);
    UpdateServer server;
    if (whileDownloading) {
        QVERIFY(server.start({ "--body-size", kSlowBody, "--chunk-delay", "0.2" }));
        pointNetworkParamsAt(server);
    }

    UpdateDataDialog dialog;
    QVERIFY(button(&dialog, "cancelButton")->isDefault());
    QSignalSpy finished(&dialog, &QDialog::finished);
    QString statusAtKey;
    onFirstProgress(dialog.findChild<QProgressBar *>(), [&] {
        statusAtKey = labelText(&dialog, "statusLabel");
        press(&dialog, Qt::Key(key));
    });
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(waitForDataOutcome(&dialog));
    if (whileDownloading) {
        QCOMPARE(statusAtKey, QStringLiteral("Downloading..."));
    } else {
        QVERIFY(finished.isEmpty());
        press(&dialog, Qt::Key(key));
    }

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(labelText(&dialog, "statusLabel"), QStringLiteral("Download failed"));
    QCOMPARE(readFile(installed), before);
}

void TestDialogKeys::largeFontAndNames_data()
{
    QTest::addColumn<bool>("dataDialog");
    QTest::newRow("update") << false;
    QTest::newRow("data update") << true;
}

void TestDialogKeys::largeFontAndNames()
{
    QFETCH(bool, dataDialog);
    std::unique_ptr<QDialog> dialog;
    if (dataDialog)
        dialog = std::make_unique<UpdateDataDialog>();
    else
        dialog = std::make_unique<UpdateDialog>();
    QFont font = dialog->font();
    font.setPixelSize(40);
    dialog->setFont(font);
    // The longest texts the dialogs show on their own.
    dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->setText(QStringLiteral("Download completed"));
    if (!dataDialog)
        dialog->findChild<QLabel *>(QStringLiteral("newestVersionLabel"))
            ->setText(QStringLiteral("V12.34.56"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    if (!dataDialog) {
        const QSize size = UpdateDialog::preferredSizeFor(QFontMetrics(font));
        QVERIFY2(size.width() > 726 && size.height() > 448,
            qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(dialog->sizeHint().expandedTo(size), dialog->sizeHint());
        // At the font of the usual desktop the preferred size stays as it was.
        QCOMPARE(UpdateDialog::preferredSizeFor(QFontMetrics(QApplication::font())), QSize(726, 448));
    }
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        const bool shown = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QProgressBar *>(w) || qobject_cast<QTextBrowser *>(w);
        if (!shown || !w->isVisible())
            continue;
        // The dialog's own first step may change a text while it is shown (no
        // network here); the layout follows on its next turn.
        const auto fits = [w] {
            const QSize need = needed(w);
            return w->width() >= need.width() && w->height() >= need.height();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(fits(),
            qPrintable(QStringLiteral("%1 \"%2\": %3 x %4 of %5 x %6")
                           .arg(w->objectName(), w->property("text").toString())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(needed(w).width())
                           .arg(needed(w).height())),
            5000);
        QVERIFY2(!w->accessibleName().isEmpty() || qobject_cast<QLabel *>(w), qPrintable(w->objectName()));
    }
}

QTEST_MAIN(TestDialogKeys)
#include "test_dialogkeys.moc"
