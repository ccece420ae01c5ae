/*
 * Checks the about box against a small database built for each data row: the first line of text
 * must carry the version held in mapTable, and a click on the button must close and destroy the
 * dialog.
 */
#include "aboutdialog.h"
#include "dboperator.h"
#include "fixturedatabase.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void versionLine_data()
    {
        QTest::addColumn<QString>("mapRows");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("stamped") << "('software_ver','V2.5','')"
                                 << "TAVRO V2.5\n";
        // Without a software_ver row the line keeps the product name and the space after it, and
        // the version is simply empty.
        QTest::newRow("absent") << "('other','x','')"
                                << "TAVRO \n";
    }

    void versionLine()
    {
        QFETCH(QString, mapRows);
        QFETCH(QString, firstLine);
        FixtureDatabase db(dir.filePath(QTest::currentDataTag() + QStringLiteral(".db")));
        QVERIFY2(db.build(QStringLiteral("INSERT INTO mapTable VALUES %1;").arg(mapRows)),
            qPrintable(db.errorString()));
        DbOperator::setDatabasePath(db.path());

        // QPointer turns null once the dialog is destroyed. WA_DeleteOnClose does that through a
        // deferred delete, so the last check retries while events run.
        QPointer<AboutDialog> about = new AboutDialog;
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
        const auto labels = about->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QVERIFY2(texts.contains(firstLine), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(about->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(about->windowFlags() & Qt::WindowContextHelpButtonHint));

        QTest::mouseClick(about->findChild<QPushButton *>(), Qt::LeftButton);
        QTRY_VERIFY(about.isNull());
    }
};

QTEST_MAIN(TestAboutDialog)
#include "test_aboutdialog.moc"
