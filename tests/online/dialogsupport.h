#pragma once

#include "dialoganswerer.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the message boxes that come up while a test runs, in order, as
// soon as each is shown, so no modal box is ever left waiting.
class MessageBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers, QObject *parent = nullptr);

    QStringList seenTexts;
    QStringList seenTitles;

private:
    void respond(QMessageBox *box);

    QList<QMessageBox::StandardButton> pending;
    ShownDialogWatcher watcher;
};

// The longest time the event loop of this thread went without running while
// the probe lived: a zero-interval timer notes the gaps between its runs. It
// sees nested event loops too, so it measures what the window feels.
class StallProbe : public QObject
{
    Q_OBJECT

public:
    StallProbe();
    qint64 longestGapMs() const { return longest; }

private:
    void tick();

    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// Puts a copy of the built chip database at <application folder>/data/tavro.db
// with the given "software_ver".
bool installFixtureDatabase(const QString &softwareVersion);

// A copy of the built chip database at path, changed by the SQL statements.
bool makeDataFile(const QString &path, const QStringList &statements);

// A chip database with the right tables and a large indexed table besides,
// whose integrity check takes long (about a second for 150000 rows). Making
// it takes a while as well, so the sqlite3 program makes it in a process of
// its own from construction on: a suite starts it first, and the cases that
// come before the one that needs it run meanwhile, neither slowed nor
// measured with its memory.
class BigDataFile
{
public:
    BigDataFile(const QString &path, int rows);
    ~BigDataFile();
    BigDataFile(const BigDataFile &) = delete;
    BigDataFile &operator=(const BigDataFile &) = delete;

    // Waits until the file is made; its path, or empty when it could not be
    // made (the reason went to the test's log).
    QString path();

private:
    QString file;
    QProcess maker;
    bool made = false;
    bool failed = false;
};

// The text of a child label found by object name.
QString labelText(QWidget *parent, const QString &name);

// Waits until the data update dialog says how its download ended, completed
// or failed.
bool waitForDataOutcome(QWidget *dialog);

// Runs action once, from the event loop, when the dialog's progress bar first
// shows more than 0: a download's first piece has come, or the animation of
// a query under way has ticked. The transfer then waits in its nested loop.
void whenBarMoves(QWidget *dialog, std::function<void()> action);
