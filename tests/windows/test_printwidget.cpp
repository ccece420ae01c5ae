#include "log.h"
#include "printwidget.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QThread>
#include <QtTest>

class TestPrintWidget : public QObject
{
    Q_OBJECT

    // Texts join the last stamp's entry within 200 ms; waits that must end
    // past that window take longer, never shorter, on a busy machine.
    static constexpr int kPastJoinMs = 250;

    static QString plain() { return PrintWidget::instance()->textBrowser()->toPlainText(); }

    // Consoles that exist, counted without instance(), which would make one.
    static int consoles()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<PrintWidget *>(w) != nullptr;
        return n;
    }

    static int stamps(const QString &text)
    {
        static const QRegularExpression stamp(
            QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
        int n = 0;
        for (auto it = stamp.globalMatch(text); it.hasNext(); it.next())
            ++n;
        return n;
    }

private slots:
    void initTestCase() { PrintWidget::installAsLogSink(); }

    void init()
    {
        // A fresh console for every case, its welcome line shown and cleared
        // away, and long enough ago that the next text is stamped: the wait
        // only ever errs on the long side.
        delete PrintWidget::instance();
        PrintWidget::instance();
        QTRY_VERIFY_WITH_TIMEOUT(plain().contains(QStringLiteral("welcome TAVRO system\uFF01")), 30000);
        QTest::qWait(kPastJoinMs);
        PrintWidget::instance()->textBrowser()->clear();
    }

    void firstTextIsStampedAndABurstJoins()
    {
        // Texts right after each other, far inside the 200 ms.
        logText(QStringLiteral("one\n"));
        logText(QStringLiteral("two\n"));
        const QString text = plain();
        QCOMPARE(stamps(text), 1);
        QVERIFY(text.contains(QStringLiteral("one\ntwo\n")));
        QVERIFY(text.startsWith(QStringLiteral("\n[")));
    }

    void textsAfterAPauseAreStamped()
    {
        logText(QStringLiteral("one\n"));
        QTest::qWait(kPastJoinMs);
        logText(QStringLiteral("two\n"));
        QCOMPARE(stamps(plain()), 2);
    }

    void markupIsShownAsText()
    {
        logText(QStringLiteral("<b>x</b> & y\n"));
        QVERIFY(plain().contains(QStringLiteral("<b>x</b> & y")));
    }

    void scrolledUpViewStaysAndEveryTextIsStamped()
    {
        PrintWidget *console = PrintWidget::instance();
        console->resize(400, 300);
        console->show();
        for (int i = 0; i < 300; ++i)
            logText(QStringLiteral("line %1\n").arg(i));
        QScrollBar *bar = console->textBrowser()->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        bar->setValue(0);
        QTest::qWait(kPastJoinMs);
        // Right after each other, yet each stamped: scrolled up, the last
        // stamp is not renewed.
        const int before = stamps(plain());
        logText(QStringLiteral("a\n"));
        logText(QStringLiteral("b\n"));
        QCOMPARE(stamps(plain()), before + 2);
        QCOMPARE(bar->value(), 0);
    }

    void clearEmptiesTheLog()
    {
        logText(QStringLiteral("old\n"));
        PrintWidget::instance()->textBrowser()->clear();
        logText(QStringLiteral("new\n"));
        QVERIFY(!plain().contains(QStringLiteral("old")));
        QVERIFY(plain().contains(QStringLiteral("new")));
    }

    void blockLimit()
    {
        QCOMPARE(PrintWidget::instance()->textBrowser()->document()->maximumBlockCount(), 100000);
    }

    void closingDestroysAndTheNextTextMakesAHiddenConsole()
    {
        QMainWindow window;
        QPointer<PrintWidget> first = PrintWidget::instance();
        window.addDockWidget(Qt::BottomDockWidgetArea, first);
        window.show();
        first->close();
        QTRY_VERIFY(first.isNull());
        QCOMPARE(consoles(), 0);
        logText(QStringLiteral("after close\n"));
        QCOMPARE(consoles(), 1);
        QVERIFY(!PrintWidget::instance()->isVisible());
        QVERIFY(plain().contains(QStringLiteral("after close")));
    }

    void workerThreadNeverCreatesTheConsole()
    {
        delete PrintWidget::instance();
        QCOMPARE(consoles(), 0);
        QThread *worker = QThread::create([] { logText(QStringLiteral("from worker\n")); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        // Nothing was created by the worker; the GUI thread does it when the
        // queued text arrives.
        QCOMPARE(consoles(), 0);
        QTRY_COMPARE(consoles(), 1);
        QCOMPARE(PrintWidget::instance()->thread(), qApp->thread());
        QVERIFY(plain().contains(QStringLiteral("from worker")));
    }

    void welcomeLineAfter50ms()
    {
        delete PrintWidget::instance();
        PrintWidget::instance();
        QTRY_VERIFY_WITH_TIMEOUT(plain().contains(QStringLiteral("welcome TAVRO system\uFF01")), 30000);
    }
};

QTEST_MAIN(TestPrintWidget)
#include "test_printwidget.moc"
