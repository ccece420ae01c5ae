// A chip database that is missing, damaged or held by another program: the
// windows say so, naming the file, without freezing, and nothing creates an
// empty database in place of a missing one.
#include "dboperator.h"
#include "dialoganswerer.h"
#include "fixturedatabase.h"
#include "listwidget.h"
#include "log.h"
#include "mainwindow.h"
#include "taskthread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestDatabaseProblems : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(writeAppConfig({}).isEmpty());
        // Stopped before a window exists, so that the shared thread's search of the ports does not
        // run beside these cases.
        TaskThread::shared()->stop();
        setLogSink([](const QString &) {});
    }

    void chipListSaysWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "";
        // SQLite accepts a file of zero bytes as a database without tables, so this fault differs
        // from the next row, whose 4096 bytes lack the SQLite file header.
        QTest::newRow("empty file") << QByteArray("") << "";
        QTest::newRow("garbage") << QByteArray(4096, 'x') << "";
    }

    void chipListSaysWhatIsWrong()
    {
        QFETCH(QByteArray, content);
        const QString path = dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()));
        // The row's name decides whether a file is made, since the contents of "missing" and
        // "empty file" would both write zero bytes.
        if (QTest::currentDataTag() != QLatin1String("missing")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        DbOperator::setDatabasePath(path);
        // Set up before the list, so that a box raised as early as the constructor finds its
        // answerer.
        DialogAnswerer dialogs;
        ListWidget list;
        QVERIFY(dialogs.waitForSeen(1));
        QVERIFY2(dialogs.seen().first().text.contains(path), qPrintable(dialogs.seen().first().text));
        // SQLite by default creates a missing file when it opens one; looking at a missing
        // database must not leave one behind.
        if (QTest::currentDataTag() == QLatin1String("missing"))
            QVERIFY(!QFile::exists(path));
    }

    void lockedDatabaseIsSaidNotWaitedFor()
    {
        FixtureDatabase db(dir.filePath(QStringLiteral("locked.db")));
        QVERIFY2(db.copyShipped(), qPrintable(db.errorString()));
        DbOperator::setDatabasePath(db.path());
        {
            // A second connection under its own name plays the other program. The inner block ends
            // the query and the connection object before removeDatabase, which warns about a
            // connection still in use.
            QSqlDatabase other
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(db.path());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            // EXCLUSIVE takes the lock at once instead of at the first write, so the window meets
            // it from its first query on.
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

            DialogAnswerer dialogs;
            QElapsedTimer timer;
            timer.start();
            auto *window = new MainWindow(QStringLiteral("KQ3530A"));
            // Each query gives up after a quarter of a second: the window is
            // there in moments, not after half a minute.
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
            QVERIFY(dialogs.waitForSeen(1));
            QVERIFY2(dialogs.seen().first().text.contains(QLatin1String("locked")),
                qPrintable(dialogs.seen().first().text));
            QVERIFY(dialogs.seen().first().text.contains(db.path()));
            // The window is deleted by hand here; with the attribute off, closing it cannot
            // schedule a second delete.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window;
            // Released after the window is gone, so the lock holds for the window's whole life.
            lock.exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
};

QTEST_MAIN(TestDatabaseProblems)
#include "test_databaseproblems.moc"
