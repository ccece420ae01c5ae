// A chip added with SQL alone: the SQL blocks of data/ADDING_A_CHIP.md on
// the bare schema give a page that converts as the guide says and exports a
// header. Bad field rows fail the data check and leave a page that shows
// its settings but converts nothing; a database from before
// registerFieldTable converts as it always did.
#include "chipswidget.h"
#include "chipwidget.h"
#include "dboperator.h"
#include "edititem.h"
#include "exportdialog.h"
#include "fieldsource.h"
#include "fixturedatabase.h"
#include "log.h"
#include "taskthread.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// The guide's chip database for one test, which every DbOperator opens.
QString buildDatabase(const QString &sql)
{
    static QTemporaryDir dir;
    FixtureDatabase db(dir.filePath(QStringLiteral("tavro.db")));
    if (!db.build(sql))
        return db.errorString();
    DbOperator::setDatabasePath(db.path());
    return QString();
}
} // namespace

namespace {

using RegMap = QMap<int, int>;

constexpr int kGuideChip = 30;

QStringList logLines;

// Every ```sql block of the guide, in order.
QString guideSql()
{
    QFile guide(qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/data/ADDING_A_CHIP.md"));
    if (!guide.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(guide.readAll());
    QString sql;
    QRegularExpressionMatchIterator blocks = QRegularExpression(
        QStringLiteral("```sql\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption)
                                                 .globalMatch(text);
    while (blocks.hasNext())
        sql += blocks.next().captured(1) + QLatin1Char('\n');
    return sql;
}

ChipInfo guideChip()
{
    DbOperator db;
    QVector<ChipInfo> chips;
    db.findChipsTable(chips, kGuideChip);
    return chips.value(0);
}

QPushButton *button(const QWidget *container, const QString &text)
{
    for (QPushButton *b : container->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Answers the dialogs that open while it lives: the save dialog gets
// savePath, a message box its reject button (so nothing is opened) or its
// only one. Remembers what it saw.
class DialogAnswerer
{
public:
    explicit DialogAnswerer(const QString &savePath = QString())
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, savePath] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                seen << QStringLiteral("save");
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(savePath);
                static_cast<QDialog *>(dialog)->accept();
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            QAbstractButton *answer = box->buttons().value(0);
            for (QAbstractButton *b : box->buttons()) {
                if (box->buttonRole(b) == QMessageBox::RejectRole)
                    answer = b;
            }
            answer->click();
        });
        timer.start();
    }
    QStringList seen;

private:
    QTimer timer;
};

} // namespace

class TestNewChip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { setLogSink(nullptr); }
    void init() { logLines.clear(); }
    void guideChipConvertsAndExports();
    void badRowsStopTheChip();
    void valueBeyondItsFieldIsNotWritten();
    void olderDatabaseConvertsAsBefore();

private:
    QString sql;
};

void TestNewChip::initTestCase()
{
    QVERIFY(writeAppConfig({}).isEmpty());
    // The board search of the chip pages is not what these tests are about.
    TaskThread::shared()->stop();
    sql = guideSql();
    QVERIFY2(sql.contains(QLatin1String("registerFieldTable")), "the guide has no SQL for its example");
    setLogSink([](const QString &text) { logLines.append(text); });
}

void TestNewChip::guideChipConvertsAndExports()
{
    const QString error = buildDatabase(sql);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    {
        DbOperator db;
        QCOMPARE(checkRegisterFields(db), QStringList());
    }

    const ChipInfo chip = guideChip();
    QCOMPARE(chip.name, QStringLiteral("KQ9100"));
    ChipsWidget container(chip);
    ChipWidget *page = container.chipPage();
    QCOMPARE(page->metaObject()->className(), "ChipWidget");
    QCOMPARE(page->editItem(0x100)->toolTip(), QStringLiteral("Writes RATE_H 0x01[1:0], RATE_L 0x02"));

    // What the guide says the defaults and 10 kbps convert to.
    RegisterData data = container.collectRegData();
    QCOMPARE(data.registers, (RegMap { { 0x00, 0x81 }, { 0x01, 0x00 }, { 0x02, 0xFA }, { 0x03, 0x08 } }));
    QCOMPARE(data.description,
        descriptionLine("Chip", "KQ9100", QString()) + descriptionLine("Data rate", "2.5", "kbps")
            + descriptionLine("Tx power", "0 dBm", QString()) + descriptionLine("Beacon", "On", QString()));
    page->editItem(0x100)->setText(QStringLiteral("10"));
    data = container.collectRegData();
    QCOMPARE(data.registers.value(0x01), 0x03);
    QCOMPARE(data.registers.value(0x02), 0xE8);
    QCoreApplication::processEvents();
    QCOMPARE(logLines.filter(QStringLiteral("KQ9100::")), QStringList());

    // "Export" writes a header that a C compiler takes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kq9100.h"));
    DialogAnswerer dialogs(path);
    // "Export" asks the window to export; the window runs the export dialog
    // with the page's register data, as done here.
    QSignalSpy asked(&container, &ChipsWidget::exportRequested);
    button(&container, QStringLiteral("Export"))->click();
    QCOMPARE(asked.count(), 1);
    ExportDialog exporter;
    exporter.exportConfig(container.chipInfo(), container.collectRegData());
    QCOMPARE(dialogs.seen, (QStringList { "save", "Exit|Do you want to open kq9100.h" }));
    QFile header(path);
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(header.readAll());
    QVERIFY(text.contains(QStringLiteral("    {0x01, 0x03},\n    {0x02, 0xE8},\n")));
    const QString cc = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (cc.isEmpty())
        QSKIP("no C compiler (cc) on this system");
    QProcess compiler;
    compiler.start(cc,
        { QStringLiteral("-std=c99"), QStringLiteral("-pedantic"), QStringLiteral("-Werror"),
            QStringLiteral("-fsyntax-only"), path });
    QVERIFY(compiler.waitForFinished(60000));
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
        qPrintable(QString::fromLocal8Bit(compiler.readAllStandardError())));
}

void TestNewChip::badRowsStopTheChip()
{
    const QString bad = QStringLiteral(R"SQL(
INSERT INTO itemsTable VALUES (30, 1, 0x103, 0, 1, 0, 1, 'Channel', '0', '300', '7', '', '');
INSERT INTO registerFieldTable VALUES
 (30, 11, 0x1FF, 0x00, 7, 1, 0, 0, '', 0, 0, 0, 'no such item'),
 (30, 12, 0x102, 0x40, 0, 1, 1, 0, '', 0, 0, 0, 'no such register'),
 (30, 13, 0x101, 0x03, 6, 4, 3, 0, '0,2,5', 0, 0, 0, 'past the register'),
 (30, 14, 0x102, 0x02, 0, 1, 1, 0, '', 0, 0, 0, 'a bit of RATE_L'),
 (30, 15, 0x103, 0x00, 3, 4, 0, 1, '', 1, 0, 0, 'max 300 does not fit four bits'),
 (99, 16, 0x100, 0x00, 0, 1, 0, 0, '', 0, 0, 0, 'no such chip');
)SQL");
    const QString error = buildDatabase(sql + bad);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The data check refuses the database, naming every bad row.
    QStringList refused;
    {
        DbOperator db;
        refused = checkRegisterFields(db);
    }
    QCOMPARE(refused.size(), 6);
    QCOMPARE(refused.first(), QStringLiteral("registerFieldTable row 16: chip 99 is not in chipsTable"));
    const QStringList reasons {
        "row 11 (item 0x01FF, register 0x00): item 0x01FF is not an item of this chip",
        "row 12 (item 0x0102, register 0x40): register 0x40 is not in registerTable",
        "row 13 (item 0x0101, register 0x03): bits [9:6] lie outside the 8-bit register",
        "row 14 (item 0x0102, register 0x02): bits 0x02[0] are written by row 2 (item 0x0100) already",
        "row 15 (item 0x0103, register 0x00): max 300 encodes to 300, which does not fit 4 bits"
    };
    for (int i = 0; i < reasons.size(); ++i)
        QCOMPARE(refused.at(i + 1), QStringLiteral("KQ9100: registerFieldTable ") + reasons.at(i));

    // The page opens with every item, says which rows cannot be used and
    // converts nothing: neither "Set" nor "Export" gives registers from half
    // the rules.
    ChipsWidget container(guideChip());
    QVERIFY(container.chipPage()->editItem(0x103));
    QVERIFY(!container.canConvert());
    QStringList faults;
    for (const QString &reason : reasons)
        faults << QStringLiteral("KQ9100: registerFieldTable ") + reason;
    QCOMPARE(container.model()->dataFaults(), faults);
    const auto *banner = container.findChild<QFrame *>(QStringLiteral("dataFaults"));
    QVERIFY(banner);
    for (const QString &fault : qAsConst(faults))
        QVERIFY(banner->findChildren<QLabel *>().last()->text().contains(fault));
    QVERIFY(!button(&container, QStringLiteral("Export"))->isEnabled());
    QVERIFY(!button(&container, QStringLiteral("Set"))->isEnabled());
    QVERIFY(container.collectRegData().registers.isEmpty());
    DialogAnswerer dialogs;
    QVERIFY(!container.acceptSettings(QStringLiteral("Export")));
    QCOMPARE(dialogs.seen.size(), 1);
    QVERIFY2(dialogs.seen.first().contains(QLatin1String("rows this program cannot use")),
        qPrintable(dialogs.seen.first()));
}

void TestNewChip::valueBeyondItsFieldIsNotWritten()
{
    const QString error = buildDatabase(sql);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ChipsWidget container(guideChip());
    QVERIFY(container.canConvert());
    container.chipPage()->editItem(0x100)->setText(QStringLiteral("12"));
    logLines.clear();
    const RegisterData data = container.collectRegData();
    QCoreApplication::processEvents();
    QCOMPARE(data.registers.value(0x01), 0x00);
    QCOMPARE(data.registers.value(0x02), 0x19);
    QCOMPARE(logLines.filter(QStringLiteral("convertItem")),
        QStringList(QStringLiteral("[error] KQ9100::convertItem() [Eid:0x0100][Name:Data rate] 12 encodes to "
                                   "1200, which does not fit 10 bits\n")));
}

void TestNewChip::olderDatabaseConvertsAsBefore()
{
    const QString error = buildDatabase(sql + QStringLiteral("DROP TABLE registerFieldTable;\n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    {
        DbOperator db;
        QCOMPARE(checkRegisterFields(db), QStringList());
    }

    ChipsWidget container(guideChip());
    QVERIFY(container.chipPage()->editItem(0x100)->toolTip().isEmpty());
    logLines.clear();
    const RegisterData data = container.collectRegData();
    QCoreApplication::processEvents();
    QVERIFY(data.registers.isEmpty());
    QCOMPARE(data.description, descriptionLine("Chip", "KQ9100", QString()));
    QCOMPARE(logLines.filter(QStringLiteral("DbOperator")), QStringList());
    const QStringList lines = logLines.filter(QStringLiteral("KQ9100::"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first(),
        QStringLiteral("[KQ9100::convertItem] : Software not implemented, unable to export configuration "
                       "[Eid:0x0100][Name:Data rate]  \n"));

    // Nothing to export: said so, and no file is asked for.
    DialogAnswerer dialogs;
    // "Export" asks the window to export; the window runs the export dialog
    // with the page's register data, as done here.
    QSignalSpy asked(&container, &ChipsWidget::exportRequested);
    button(&container, QStringLiteral("Export"))->click();
    QCOMPARE(asked.count(), 1);
    ExportDialog exporter;
    exporter.exportConfig(container.chipInfo(), container.collectRegData());
    QCOMPARE(dialogs.seen,
        QStringList(
            QStringLiteral("Tips|The settings of KQ9100 give no registers; there is nothing to export.")));
}

QTEST_MAIN(TestNewChip)
#include "test_newchip.moc"
