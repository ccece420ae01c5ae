#pragma once

// Helpers shared by the window tests: a chip database built from the real
// schema plus a few rows, and answering modal dialogs from a timer so that no
// box is ever left waiting.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testhelp {

inline QString fixtureDbPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/tavro.db");
}

// Writes a database (by default <appdir>/data/tavro.db) from data/schema.sql
// and the given statements. Returns an error text, empty on success.
inline QString writeFixtureDb(const QStringList &statements, const QString &path = fixtureDbPath())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QFile schema(qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/data/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + schema.fileName();
    QStringList all;
    for (const QString &line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            all << line;
    }
    QStringList sql = all.join(QLatin1Char('\n')).split(QLatin1Char(';'));
    sql << statements;

    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        for (const QString &s : qAsConst(sql)) {
            if (s.trimmed().isEmpty())
                continue;
            if (!q.exec(s)) {
                error = s + QStringLiteral(": ") + q.lastError().text();
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return error;
}

// Calls act with the first modal widget that shows up within timeoutMs, once.
// The act must close the widget (answer the box, accept the dialog).
// The returned timer may be deleted to stop waiting.
inline QPointer<QTimer> onNextModal(std::function<void(QWidget *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (deadline.hasExpired())
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start(20);
    return timer;
}

// Presses the button with the given text, or the default button when there
// is none such. Returns the pressed button's text.
inline QString pressButton(QMessageBox *box, const QString &buttonText)
{
    QAbstractButton *button = box->defaultButton();
    for (QAbstractButton *b : box->buttons()) {
        if (!buttonText.isEmpty() && b->text().remove(QLatin1Char('&')) == buttonText)
            button = b;
    }
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
    if (!button) {
        box->close();
        return QString();
    }
    button->click();
    return button->text().remove(QLatin1Char('&'));
}

struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box by pressing the button whose text is
// buttonText (empty: the default button) and records what it said.
inline QPointer<QTimer> answerNextBox(
    SeenBox *seen, const QString &buttonText = QString(), int timeoutMs = 10000)
{
    return onNextModal(
        [seen, buttonText](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            if (seen) {
                seen->shown = true;
                seen->title = box->windowTitle();
                seen->text = box->text();
                seen->icon = box->icon();
            }
            pressButton(box, buttonText);
        },
        timeoutMs);
}

} // namespace testhelp
