// The chip's settings as a document in the main window: save and open,
// another chip's file, a bad file, the modified mark, leaving a changed page,
// undo and redo, and refusing to export a page with a value it does not take.
#include "appfolder.h"
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "dialoganswerer.h"
#include "edititem.h"
#include "emulatorprocess.h"
#include "exportdialog.h"
#include "fixturedatabase.h"
#include "listwidget.h"
#include "log.h"
#include "mainwindow.h"
#include "registeractions.h"
#include "serialmanager.h"
#include "settingsfile.h"
#include "settingsmodel.h"
#include "shippeddatabase.h"
#include "sitesetting.h"
#include "taskthread.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Looks through the menu bar for an entry by its menu's title and its own text, both without the
// '&' that marks a shortcut key, so "E&xit" is found as "Exit". It searches direct entries only,
// not submenus. The result is nullptr when nothing matches, and the tests use it unchecked, so
// both texts must match exactly, including the dots of "Save Settings As...".
QAction *action(QMainWindow *window, const QString &menu, const QString &text)
{
    for (QAction *m : window->menuBar()->actions()) {
        // text() returns a copy, so remove() changes that copy and the real menu keeps its
        // shortcut mark.
        if (m->text().remove(QLatin1Char('&')) != menu)
            continue;
        for (QAction *a : m->menu()->actions())
            if (a->text().remove(QLatin1Char('&')) == text)
                return a;
    }
    return nullptr;
}

ChipsWidget *chipsOf(QMainWindow *window)
{
    return window->findChild<ChipsWidget *>();
}

// Reads the tab titles in their order on screen. Tests call it again after an edit, because the
// chosen values decide which tabs are there.
QStringList tabTexts(QMainWindow *window)
{
    QStringList texts;
    const auto *tabs = chipsOf(window)->findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Lists the visible top-level windows of one type. The visibility check leaves out windows that
// were never shown, or were closed but still wait for deletion. The guarded pointers turn null if
// a window goes while the caller holds the list.
template <typename Window> QList<QPointer<Window>> openWindows()
{
    QList<QPointer<Window>> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
            found << window;
    return found;
}

} // namespace

// Each test builds its own windows, drives them through menu actions and reads the result from
// titles, edit items and the model. Answers to dialogs are queued in a DialogAnswerer before the
// action that opens them. The tests share the temporary directory, so files need distinct names or
// must be removed first, and they share the one SerialManager, so a test that opens its port
// closes it again.
class TestSettingsDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // The message "Import Header..." shows for a header file of these bytes,
    // on a fresh KQ3530A window (after the file dialog).
    QString importMessage(const QString &name, const QByteArray &header)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // A failed write comes back as the message text, so the caller's check fails and prints
        // the reason instead of testing a missing file.
        if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
            return QStringLiteral("cannot write ") + path;
        // Closing flushes the bytes to disk before the import reads the same path.
        file.close();
        MainWindow window(QStringLiteral("KQ3530A"));
        DialogAnswerer dialogs;
        // The answer must be queued before trigger(), which returns only after the slot and its
        // dialogs are done.
        dialogs.chooseFile(path);
        action(&window, QStringLiteral("Operation"), QStringLiteral("Import Header..."))->trigger();
        // The first entry seen is the file dialog and the second is the message. Any other count
        // gives a text that the callers' checks can print.
        if (dialogs.seen().size() != 2)
            return QStringLiteral("%1 dialogs instead of the file dialog and the message")
                .arg(dialogs.seen().size());
        return dialogs.seen().at(1).text;
    }

private slots:
    // Runs once before the tests, and a failed check here keeps Qt Test from running any of them.
    // The helpers return an error text that is empty on success.
    void initTestCase()
    {
        QVERIFY2(writeAppConfig({}).isEmpty(), "config");
        const QString error = useShippedDatabase();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TaskThread::shared()->stop();
        // An empty sink drops the log lines, so they do not mix with the test output.
        setLogSink([](const QString &) {});
    }

    // Qt Test calls this after each test function, also when a failed check ended it early. A
    // window left open would otherwise be counted by openWindows() in a later test.
    void cleanup()
    {
        // Windows left by a test go without asking. Closing a window
        // deletes its menus, which are top-level widgets too: guarded
        // pointers first.
        QList<QPointer<MainWindow>> windows;
        // Hidden windows are collected too, unlike in openWindows(), since several tests never
        // show theirs.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<MainWindow *>(w))
                windows << window;
        for (const QPointer<MainWindow> &window : windows) {
            if (!window)
                continue;
            // With the model marked clean, closing does not ask about changed settings. Only the
            // exit question can remain, and the queued "OK" answers it.
            window->findChild<ChipsWidget *>()->model()->setClean();
            DialogAnswerer dialogs;
            dialogs.answer(QStringLiteral("OK"));
            window->close();
        }
        // deleteLater() takes effect only when its event is delivered. Sending those events here
        // makes the windows disappear now and not in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void saveAndOpenAgain()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("KQ3530A"));
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("TAVRO (KQ3530A)"));

        ChipWidget *page = chipsOf(window)->chipPage();
        // Three edits of different kinds: a typed text and two list choices. As checked further
        // down, value 1 of 0x102 reads "OOK" and value 0 of 0x1000 reads "Direct".
        page->editItem(0x100)->setText(QStringLiteral("868.3"));
        page->editItem(0x102)->setValue(1);
        page->editItem(0x1000)->setValue(0);
        QCOMPARE(window->windowTitle(), QStringLiteral("*TAVRO (KQ3530A)"));

        // The name has no suffix on purpose: choosing "page" must produce "page.tavro".
        const QString path = dir.filePath(QStringLiteral("page"));
        DialogAnswerer dialogs;
        dialogs.chooseFile(path);
        action(window, QStringLiteral("System"), QStringLiteral("Save Settings"))->trigger();
        // The file dialog proposed the chip's name; the suffix is added.
        QCOMPARE(dialogs.seen().value(0).kind, QStringLiteral("file"));
        QVERIFY(QFile::exists(path + QStringLiteral(".tavro")));
        // Saving removes the star of the modified mark and puts the file's name, without its
        // folder, into the title.
        QCOMPARE(window->windowTitle(), QStringLiteral("TAVRO (KQ3530A) \u2014 page.tavro"));

        // Back to the defaults, and the file brings the edits back.
        action(window, QStringLiteral("System"), QStringLiteral("Reset to Defaults"))->trigger();
        // The page is looked up again after the reset and after opening the file, so the test does
        // not depend on the old widget surviving either step.
        page = chipsOf(window)->chipPage();
        QCOMPARE(page->editItem(0x100)->text(), QStringLiteral("433.92"));
        QVERIFY(window->openSettings(path + QStringLiteral(".tavro")));
        page = chipsOf(window)->chipPage();
        QCOMPARE(page->editItem(0x100)->text(), QStringLiteral("868.3"));
        QCOMPARE(page->editItem(0x102)->text(), QStringLiteral("OOK"));
        QCOMPARE(page->editItem(0x1000)->text(), QStringLiteral("Direct"));
        // The first two tabs follow the choices at 0x102 and 0x1000, so this shows that the file
        // restored the page's layout as well as its values.
        QCOMPARE(tabTexts(window), (QStringList { "OOK", "Direct", "WOR", "GPIO" }));
        QCOMPARE(window->windowTitle(), QStringLiteral("TAVRO (KQ3530A) \u2014 page.tavro"));
    }

    void anotherChipsFileOpensItsWindow()
    {
        QPointer<MainWindow> receiver = new MainWindow(QStringLiteral("KQ3510A"));
        chipsOf(receiver)->chipPage()->editItem(0x100)->setText(QStringLiteral("915"));
        const QString path = dir.filePath(QStringLiteral("receiver.tavro"));
        DialogAnswerer dialogs;
        dialogs.chooseFile(path);
        action(receiver, QStringLiteral("System"), QStringLiteral("Save Settings As..."))->trigger();
        QVERIFY(QFile::exists(path));
        // The file now stands alone: with the receiver's window gone, a KQ3510A window found later
        // can only come from opening the file.
        delete receiver;

        QPointer<MainWindow> window = new MainWindow(QStringLiteral("KQ3530A"));
        window->show();
        QVERIFY(window->openSettings(path));
        // No question: the page was not changed.
        QVERIFY(dialogs.seen().size() == 1);
        // The old window is deleted through the event loop. QTRY_VERIFY keeps the loop running
        // until the guarded pointer turns null.
        QTRY_VERIFY(!window);
        const auto windows = openWindows<MainWindow>();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->windowTitle(), QStringLiteral("TAVRO (KQ3510A) \u2014 receiver.tavro"));
        QCOMPARE(chipsOf(windows.first())->chipPage()->editItem(0x100)->text(), QStringLiteral("915"));
    }

    void badFileLeavesThePage()
    {
        const QString path = dir.filePath(QStringLiteral("bad.tavro"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The format name is right and only the version is too high, so the refusal has to come
        // from the version check.
        file.write("{\"format\": \"tavro-settings\", \"version\": 9}");
        file.close();

        MainWindow window(QStringLiteral("KQ3530A"));
        ChipWidget *page = chipsOf(&window)->chipPage();
        // 500 differs from the default 433.92, so the last check tells a page left alone from one
        // that was reset.
        page->editItem(0x100)->setText(QStringLiteral("500"));
        // Without this, the edit could bring up the question about changed settings, and the
        // single dialog counted below would not have to be the refusal.
        window.findChild<ChipsWidget *>()->model()->setClean();
        DialogAnswerer dialogs;
        QVERIFY(!window.openSettings(path));
        QCOMPARE(dialogs.seen().size(), 1);
        QVERIFY(dialogs.seen().first().text.contains(QLatin1String("newer TAVRO")));
        // The same pointer means that the page was not even rebuilt.
        QCOMPARE(chipsOf(&window)->chipPage(), page);
        QCOMPARE(page->editItem(0x100)->text(), QStringLiteral("500"));
    }

    void startWithAFile_data()
    {
        // "file" selects how the test prepares start.tavro and is not a file name. "box" holds
        // only the start of the expected title and text, because the end varies, for example with
        // the register named.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("box");

        const QString refused = QStringLiteral("Tips|The settings file cannot be opened.\n\n");
        QTest::newRow("a pipe nobody writes")
            << "pipe" << false
            << refused + dir.filePath("start.tavro") + " cannot be read: it is a pipe (FIFO), not a file";
        QTest::newRow("a file that is none") << "not a settings file" << false << refused + "start.tavro: ";
        QTest::newRow("registers that differ") << "registers that differ" << true
                                               << "Tips|The settings were opened with these "
                                                  "differences:\n\nthe settings now convert to other values "
                                                  "than when they were saved, in the registers 0x";
    }

    // A file the program is started with (a file manager's "Open With")
    // says what "Open Settings..." says, in the same box: a file manager shows
    // no standard error. A refused file gives the start without it.
    void startWithAFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, opened);
        QFETCH(QString, box);
        const QString path = dir.filePath(QStringLiteral("start.tavro"));
        // All rows use the same path. mkfifo() fails on an existing path, and opening a leftover
        // pipe for writing would block with no reader.
        QFile::remove(path);
        if (file == QLatin1String("pipe")) {
            // A plain open for reading blocks on a pipe without a writer, so this row also shows
            // that the start does not hang.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // By default the file has the format name but nothing else, which must be refused.
            QByteArray bytes = "{\"format\": \"tavro-settings\"}";
            if (file == QLatin1String("registers that differ")) {
                // As saved before a data update changed what a setting writes.
                MainWindow source(QStringLiteral("KQ3530A"));
                QJsonObject saved
                    = QJsonDocument::fromJson(settingsJson(*chipsOf(&source)->model())).object();
                QJsonObject registers = saved.value(QStringLiteral("registers")).toObject();
                // keys() is sorted, so the same register is picked on each run. Which one it is
                // does not matter, as the box is compared only up to "0x".
                const QString first = registers.keys().value(0);
                // Drops the "0x" and parses the rest as hex. For example "0xA7" gives 167, and
                // flipping all eight bits gives 0x58, written back as "0x58". The flip cannot
                // yield the old value, so a difference is certain.
                const int value = registers.value(first).toString().mid(2).toInt(nullptr, 16);
                registers.insert(first, QStringLiteral("0x%1").arg(value ^ 0xFF, 2, 16, QLatin1Char('0')));
                saved.insert(QStringLiteral("registers"), registers);
                bytes = QJsonDocument(saved).toJson();
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }

        DialogAnswerer dialogs;
        QString error;
        QStringList warnings;
        QPointer<QWidget> without;
        // The callback makes the window for a start without the file and records it in "without".
        // Whether that pointer is set later tells which way the start went.
        QPointer<QWidget> window = MainWindow::openAtStart(
            path, [&without] { return without = new ListWidget; }, &error, &warnings);
        QVERIFY(window);
        // The box may appear only after openAtStart() has returned, so the test waits for it
        // before counting.
        QVERIFY(dialogs.waitForSeen(1));
        QCOMPARE(dialogs.seen().size(), 1);
        QVERIFY2(dialogs.seen().first().titleAndText().startsWith(box),
            qPrintable(dialogs.seen().first().titleAndText()));
        if (opened) {
            QVERIFY(!without);
            auto *main = qobject_cast<MainWindow *>(window);
            QVERIFY(main);
            QCOMPARE(main->settingsFile(), path);
            QVERIFY(error.isEmpty());
            // The caller gets the same text as the user: the box ends with the one warning here,
            // and with the error in the refused case.
            QCOMPARE(warnings.size(), 1);
            QVERIFY(dialogs.seen().first().text.endsWith(warnings.first()));
        } else {
            QCOMPARE(window, without);
            QVERIFY(dialogs.seen().first().text.endsWith(error));
            // cleanup() looks for MainWindow objects only, so this ListWidget has to be deleted
            // here.
            delete window;
        }
    }

    void leavingAChangedPageAsks()
    {
        QPointer<MainWindow> window = new MainWindow(QStringLiteral("KQ3530A"));
        window->show();
        chipsOf(window)->chipPage()->editItem(0x100)->setText(QStringLiteral("868"));

        DialogAnswerer dialogs;
        dialogs.answer(QStringLiteral("Cancel"));
        action(window, QStringLiteral("System"), QStringLiteral("Select Chips"))->trigger();
        // After "Cancel" the window must still exist and still be shown, since hiding it would
        // also count as leaving.
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(dialogs.seen().value(0).text.contains(QLatin1String("have changed")));

        // Discard, then the usual question before leaving the program.
        dialogs.answer(QStringLiteral("Discard"));
        // Answers are used in the order they were queued: "Discard" for the changed settings, then
        // "OK" for the exit question. With the cancelled dialog from before, that makes three.
        dialogs.answer(QStringLiteral("OK"));
        window->close();
        QCOMPARE(dialogs.seen().size(), 3);
        QCOMPARE(dialogs.seen().at(2).titleAndText(), QStringLiteral("Exit|Are you sure to exit"));
        QTRY_VERIFY(!window);
    }

    void undoAndRedoFollowTheRules()
    {
        MainWindow window(QStringLiteral("KQ3530A"));
        ChipWidget *page = chipsOf(&window)->chipPage();
        QAction *undo = action(&window, QStringLiteral("Operation"), QStringLiteral("Undo"));
        QAction *redo = action(&window, QStringLiteral("Operation"), QStringLiteral("Redo"));
        // A fresh page has no history, so filling in the defaults must not count as an edit.
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());

        // OOK replaces the FSK tab and the rate's range; undo takes both back.
        page->editItem(0x102)->setValue(1);
        QCOMPARE(tabTexts(&window).first(), QStringLiteral("OOK"));
        QCOMPARE(page->editItem(0x103)->name(), QStringLiteral("Data rate(0.5~250)"));
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(page->editItem(0x102)->text(), QStringLiteral("FSK"));
        QCOMPARE(tabTexts(&window).first(), QStringLiteral("FSK"));
        QCOMPARE(page->editItem(0x103)->name(), QStringLiteral("Data rate(0.5~300)"));
        // The mode, the tab and the rate's range came back with one undo, and nothing is left to
        // undo: the whole effect of the choice is a single step.
        QVERIFY(!undo->isEnabled() && redo->isEnabled());
        // Undoing back to the starting state also clears the modified mark, without a save.
        QVERIFY(!chipsOf(&window)->model()->isModified());
        redo->trigger();
        QCOMPARE(page->editItem(0x102)->text(), QStringLiteral("OOK"));
        QCOMPARE(tabTexts(&window).first(), QStringLiteral("OOK"));
    }

    void exportRefusesValuesThePageDoesNotTake()
    {
        MainWindow window(QStringLiteral("KQ3530A"));
        ChipWidget *page = chipsOf(&window)->chipPage();
        // 300 kbps is fine for FSK; OOK allows 250 at most, checked at once.
        page->editItem(0x103)->setText(QStringLiteral("300"));
        QVERIFY(!page->editItem(0x103)->hasProblem());
        page->editItem(0x102)->setValue(1);
        // The rate's text was not touched. Changing the mode alone narrowed its range from 300 to
        // 250 and made 300 a problem.
        QVERIFY(page->editItem(0x103)->hasProblem());
        page->editItem(0x100)->setText(QString());
        QVERIFY(page->editItem(0x100)->hasProblem());

        DialogAnswerer dialogs;
        action(&window, QStringLiteral("Operation"), QStringLiteral("Export"))->trigger();
        // One box, no file dialog.
        QCOMPARE(dialogs.seen().size(), 1);
        const QString text = dialogs.seen().first().text;
        // The one box must list both problems, each by the name the field shows now. The rate
        // therefore appears with the OOK limit of 250 and not the 300 it had when typed.
        QVERIFY2(text.contains(QLatin1String("Frequency(127~1020)")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Data rate(0.5~250)")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("0.5 to 250")), qPrintable(text));
    }

    void importHeaderFillsThePage()
    {
        // A header exported from an edited page...
        RegisterData exported;
        {
            MainWindow source(QStringLiteral("KQ3530A"));
            ChipWidget *page = chipsOf(&source)->chipPage();
            page->editItem(0x100)->setText(QStringLiteral("868.3"));
            page->editItem(0x1000)->setValue(0);
            // The registers are kept outside the block, so they outlive the source window and can
            // be compared with the importing one.
            exported = chipsOf(&source)->collectRegData();
            chipsOf(&source)->model()->setClean();
        }
        const QString path = dir.filePath(QStringLiteral("rf_config.h"));
        ExportDialog writer;
        QVERIFY(writer.writeHeaderFile(path, exported));

        // ...fills a fresh page so that it converts to the same registers.
        MainWindow window(QStringLiteral("KQ3530A"));
        DialogAnswerer dialogs;
        dialogs.chooseFile(path);
        action(&window, QStringLiteral("Operation"), QStringLiteral("Import Header..."))->trigger();
        QCOMPARE(dialogs.seen().size(), 1); // the file dialog only: nothing left over
        ChipWidget *page = chipsOf(&window)->chipPage();
        QCOMPARE(page->editItem(0x100)->text(), QStringLiteral("868.3"));
        QCOMPARE(page->editItem(0x1000)->text(), QStringLiteral("Direct"));
        // Comparing all the registers also catches settings that the two text checks above do not
        // look at.
        QCOMPARE(chipsOf(&window)->collectRegData().registers, exported.registers);
        // One edit: undo gives the page back.
        action(&window, QStringLiteral("Operation"), QStringLiteral("Undo"))->trigger();
        QCOMPARE(page->editItem(0x100)->text(), QStringLiteral("433.92"));
    }

    void importListsWhatThePageCannotShow()
    {
        // Register 0x30 holds bits no setting writes.
        const QString text = importMessage(QStringLiteral("edited.h"),
            "const unsigned char rf_config[][2] = \n{\n    {0x00, 0x55},\n    {0x30, 0x5A},\n}; \n");
        // The file does give a value for 0x30, so the register can only be named here for its
        // bits, not as one left out. The space after "0x00" matches how the message lists a
        // register, as in "0x01 SYS_CFG1".
        QVERIFY2(text.contains(QLatin1String("0x30")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("0x00 ")), qPrintable(text));
    }

    // A header of some registers, saved with CR line ends: the page takes
    // what it holds, and the message lists the registers it left out with
    // the values the page keeps there.
    void importListsTheRegistersTheFileLeavesOut()
    {
        // With bare CR line ends, a reader that splits at LF would see the whole header as one
        // line. Register 0x30 is 0x00 this time, so it has no bits that the page cannot show.
        const QString text = importMessage(QStringLiteral("some.h"),
            "const unsigned char rf_config[][2] = {\r    {0x00, 0x55},\r    {0x30, 0x00},\r};\r");
        // The list starts at 0x01 because the file supplies 0x00. The value 0xA7 is the page's
        // own, not one from the file.
        QVERIFY2(text.startsWith(QLatin1String("No value came from some.h for these registers; they keep the "
                                               "page's values:\n\n0x01 SYS_CFG1 = 0xA7\n")),
            qPrintable(text));
        // The line breaks on both sides make this match a complete line of the list.
        QVERIFY2(text.contains(QLatin1String("\n0x18 SYNC0 = 0xD4\n")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("0x00 ")) && !text.contains(QLatin1String("0x30 ")),
            qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("cannot represent")), qPrintable(text));
    }

    void importRefusesAFileThatIsNoHeader()
    {
        const QString path = dir.filePath(QStringLiteral("notes.h"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("int main(void) { return 0; }\n");
        file.close();
        MainWindow window(QStringLiteral("KQ3530A"));
        chipsOf(&window)->chipPage()->editItem(0x100)->setText(QStringLiteral("500"));
        DialogAnswerer dialogs;
        dialogs.chooseFile(path);
        action(&window, QStringLiteral("Operation"), QStringLiteral("Import Header..."))->trigger();
        QCOMPARE(dialogs.seen().size(), 2);
        QVERIFY(dialogs.seen().at(1).text.contains(QLatin1String("cannot be imported")));
        // Neither the default 433.92 nor any imported value: the refused import left the edit in
        // place.
        QCOMPARE(chipsOf(&window)->chipPage()->editItem(0x100)->text(), QStringLiteral("500"));
        chipsOf(&window)->model()->setClean();
    }

    void loadFromBoard()
    {
        // A board holding the registers of an edited page.
        SettingsModel edited;
        {
            DbOperator db;
            QVector<ChipInfo> chips;
            db.findChipsTable(chips, 0, QStringLiteral("KQ3530A"));
            QVERIFY(edited.load(db, chips.value(0), false));
        }
        // The model is edited and converted without a window, which gives the expected registers
        // independently of the page tested below.
        edited.start();
        edited.setText(0x100, QStringLiteral("915"));
        edited.setValue(0x102, 1);
        const QMap<int, int> registers = edited.convert().registers;

        EmulatorProcess board;
        // The emulator gets the same database as this process, so both work from the same chip
        // data.
        QVERIFY(board.start({ QStringLiteral("--db"), DbOperator::databasePath(), QStringLiteral("--cid"),
            QStringLiteral("10") }));
        SerialManager *link = SerialManager::instance();
        QVERIFY(link->openPort(board.portPath()));
        // The write runs to its end on the shared link before the window exists, so the board
        // already holds the edited registers when the page reads them.
        RegisterWriteAction write(link, registers, RegisterAction::Options());
        QVERIFY(write.run().success);

        MainWindow window(QStringLiteral("KQ3530A"));
        DialogAnswerer dialogs;
        action(&window, QStringLiteral("Operation"), QStringLiteral("Load from Board"))->trigger();
        // A successful load shows no dialog. If one appears, its text is printed as the reason for
        // the failure.
        QVERIFY2(dialogs.seen().isEmpty(), qPrintable(dialogs.titlesAndTexts().join('\n')));
        ChipWidget *page = chipsOf(&window)->chipPage();
        QCOMPARE(page->editItem(0x100)->text(), QStringLiteral("915"));
        QCOMPARE(page->editItem(0x102)->text(), QStringLiteral("OOK"));
        QCOMPARE(chipsOf(&window)->collectRegData().registers, registers);
        link->closePort();
        chipsOf(&window)->model()->setClean();
    }

    // The read waits for the board as long as the site allows
    // ([link] answerTimeoutMs), not a fixed second.
    void loadFromABoardSlowerThanTheSiteAllows()
    {
        const SiteSetting answerTime(QStringLiteral("link/answerTimeoutMs"), 20);
        // It answers within the default, never within 20 ms.
        EmulatorProcess board;
        // 600 ms lies between the 20 ms set above and a fixed second. A read that ignored the
        // setting would succeed, so the error below proves that the setting is used.
        QVERIFY(board.start({ QStringLiteral("--reply-delay"), QStringLiteral("600") }));
        SerialManager *link = SerialManager::instance();
        QVERIFY(link->openPort(board.portPath()));

        MainWindow window(QStringLiteral("KQ3530A"));
        DialogAnswerer dialogs;
        action(&window, QStringLiteral("Operation"), QStringLiteral("Load from Board"))->trigger();
        QVERIFY2(dialogs.titlesAndTexts().value(0).startsWith(
                     QLatin1String("Tips|The registers could not be read from the board: ")),
            qPrintable(dialogs.titlesAndTexts().join('\n')));
        // A failed read must not leave the page partly filled or marked as changed.
        QVERIFY(!chipsOf(&window)->model()->isModified());
        link->closePort();
    }

    void changedSettingsAreMarkedAndReset()
    {
        MainWindow window(QStringLiteral("KQ3530A"));
        EditItem *frequency = chipsOf(&window)->chipPage()->editItem(0x100);
        QVERIFY(!frequency->isChangedFromDefault());
        frequency->setText(QStringLiteral("868"));
        QVERIFY(frequency->isChangedFromDefault());
        QVERIFY(frequency->toolTip().contains(QLatin1String("Default: 433.92")));
        // The reset goes through the model and not the edit item, so the checks below also show
        // that the item follows the model.
        chipsOf(&window)->model()->resetToDefault(0x100);
        QCOMPARE(frequency->text(), QStringLiteral("433.92"));
        QVERIFY(!frequency->isChangedFromDefault());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it has to
// stay, because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestSettingsDocument)
#include "test_settingsdocument.moc"
