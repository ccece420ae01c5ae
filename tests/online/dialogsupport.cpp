/*
 * Supports the dialog tests: answers message boxes, times how long the event loop stands still,
 * prepares database files and waits on what a dialog shows. Database files start as copies of the
 * one under TAVRO_BUILD_DIR, made by makeDataFile(); for the large one a separate sqlite3 process
 * then adds the rows while the tests go on. waitForDataOutcome() keeps the event loop running
 * while it polls.
 */
#include "dialogsupport.h"

#include "appfolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

MessageBoxAnswerer::MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers, QObject *parent)
    : QObject(parent)
    , pending(std::move(answers))
    , watcher([this](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            respond(box);
    })
{
}

void MessageBoxAnswerer::respond(QMessageBox *box)
{
    // With no answers left, a further box is neither recorded nor closed here.
    if (pending.isEmpty())
        return;
    seenTexts.append(box->text());
    seenTitles.append(box->windowTitle());
    // The answer is used up even when the box lacks that button; the box is then rejected.
    QAbstractButton *button = box->button(pending.takeFirst());
    if (button)
        button->click();
    else
        box->reject();
}

StallProbe::StallProbe()
{
    connect(&timer, &QTimer::timeout, this, &StallProbe::tick);
    clock.start();
    timer.start(0);
}

void StallProbe::tick()
{
    const qint64 now = clock.elapsed();
    // Runs at 3, 5 and 240 ms give gaps of 3, 2 and 235, so 235 stays. A gap counts only once the
    // loop runs again, and the first one starts at construction.
    longest = qMax(longest, now - last);
    last = now;
}

namespace {

QString builtDatabase()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/data/tavro.db");
}

bool runStatements(const QString &path, const QStringList &statements)
{
    bool ok = true;
    {
        // The connection and its queries must be gone before removeDatabase(), or Qt warns that it
        // is still in use; hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            ok = ok && q.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

} // namespace

bool makeDataFile(const QString &path, const QStringList &statements)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy() does not overwrite, so an earlier file has to go first.
    QFile::remove(path);
    return QFile::copy(builtDatabase(), path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)
        && runStatements(path, statements);
}

BigDataFile::BigDataFile(const QString &path, int rows)
    : file(path)
{
    if (!makeDataFile(path, {})) {
        qWarning("cannot copy the built database to %s", qPrintable(path));
        failed = true;
        return;
    }
    // With rows at 3 the recursion yields 1, 2, 3 and so three rows; a count below 1 still gives
    // one.
    const QString sql = QStringLiteral(
        "begin; create table filler(a integer, b text, c text); "
        "insert into filler with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select i, hex(randomblob(16)), hex(randomblob(8)) from n; "
        "create index fillerB on filler(b); create index fillerCA on filler(c, a); commit;")
                            .arg(rows);
    maker.start(QStringLiteral(TAVRO_SQLITE3), { QStringLiteral("-bail"), path, sql });
}

BigDataFile::~BigDataFile()
{
    // A suite that ends early leaves no process behind.
    if (maker.state() != QProcess::NotRunning) {
        maker.kill();
        maker.waitForFinished(-1);
    }
}

QString BigDataFile::path()
{
    if (!made && !failed) {
        // No time limit of its own: ctest's ends a run that hangs.
        maker.waitForFinished(-1);
        // A program that could not be started leaves no failing exit code, so error() is checked
        // too; UnknownError is its value when nothing went wrong.
        made = maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0
            && maker.error() == QProcess::UnknownError;
        failed = !made;
        if (failed)
            qWarning("sqlite3 did not make %s: %s %s", qPrintable(file), qPrintable(maker.errorString()),
                maker.readAllStandardError().constData());
    }
    return made ? file : QString();
}

bool installFixtureDatabase(const QString &softwareVersion)
{
    return makeDataFile(appFolder() + QStringLiteral("/data/tavro.db"),
        { QStringLiteral("update mapTable set value='%1' where key='software_ver'").arg(softwareVersion) });
}

QString labelText(QWidget *parent, const QString &name)
{
    auto *label = parent->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

bool waitForDataOutcome(QWidget *dialog)
{
    return QTest::qWaitFor(
        [&] {
            const QString s = labelText(dialog, "statusLabel");
            return s == QLatin1String("Download completed") || s == QLatin1String("Download failed");
        },
        15000);
}

void whenBarMoves(QWidget *dialog, std::function<void()> action)
{
    auto *bar = dialog->findChild<QProgressBar *>();
    // Shared, because the connection outlives this call.
    auto done = std::make_shared<bool>(false);
    QObject::connect(bar, &QProgressBar::valueChanged, dialog, [dialog, action, done](int value) {
        if (*done || value <= 0)
            return;
        *done = true;
        // For bar values 0, 3, 7 this is reached at 3 only. With the dialog as context, the action
        // is dropped if the dialog goes first.
        QTimer::singleShot(0, dialog, action);
    });
}
