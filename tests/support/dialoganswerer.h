#pragma once

#include <QMessageBox>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// Calls `shown` for every message box and file dialog shown while it lives,
// once the dialog is inside its own event loop, so whatever `shown` does
// (press a button, close it) ends that loop instead of coming before it.
class ShownDialogWatcher : public QObject
{
public:
    explicit ShownDialogWatcher(std::function<void(QWidget *)> shown, QObject *parent = nullptr);
    ~ShownDialogWatcher() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> shown;
};

// Answers message boxes and file dialogs while it lives, as each one shows,
// and records what they said. Answers are taken in order; a box or dialog
// with no answer waiting gets the cautious one (a box: its reject, "No" or
// "Cancel" button; a file dialog: cancel), so nothing ever waits for a
// person. The answer runs from the dialog's own event loop: a test that
// starts a modal box finds it answered and recorded once the call returns.
//
//     DialogAnswerer dialogs;
//     dialogs.answer("Cancel");
//     exit->trigger();
//     QCOMPARE(dialogs.seen().value(0).text, "Are you sure to exit");
class DialogAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString kind; // "box" or "file"
        QString title;
        QString text; // a box's text; empty for a file dialog
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString answer; // the pressed button's text, or the chosen file ("" for cancel)
        QString nameFilter; // a file dialog's selected filter

        QString titleAndText() const { return title + QLatin1Char('|') + text; }
    };

    explicit DialogAnswerer(QObject *parent = nullptr);
    ~DialogAnswerer() override;

    // The next box is answered with the button of this text (without '&').
    void answer(const QString &buttonText);
    // The next file dialog is accepted with this file name.
    void chooseFile(const QString &path);
    // Called with every box or dialog just before it is answered, for checks
    // that need it open.
    void setInspector(std::function<void(QWidget *)> inspect) { inspector = std::move(inspect); }

    const QList<Seen> &seen() const { return shown; }
    QStringList titlesAndTexts() const;
    // Waits until `count` boxes or dialogs have been answered.
    [[nodiscard]] bool waitForSeen(int count, int timeoutMs = 15000);

signals:
    void answered();

private:
    void respond(QWidget *dialog);

    ShownDialogWatcher watcher;

    QQueue<QString> buttonTexts;
    QQueue<QString> fileNames;
    QList<Seen> shown;
    std::function<void(QWidget *)> inspector;
};
