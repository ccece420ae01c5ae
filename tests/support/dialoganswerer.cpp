/*
 * Answers modal message boxes and file dialogs during a test, so that no person is needed. An
 * application-wide event filter notices a dialog being shown and queues a call; that call takes
 * the next waiting answer, records what the dialog said and closes it. Boxes and file dialogs draw
 * from separate queues, and an answer has to be waiting before the queued call runs.
 */
#include "dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

ShownDialogWatcher::ShownDialogWatcher(std::function<void(QWidget *)> shown, QObject *parent)
    : QObject(parent)
    , shown(std::move(shown))
{
    qApp->installEventFilter(this);
}

ShownDialogWatcher::~ShownDialogWatcher()
{
    qApp->removeEventFilter(this);
}

bool ShownDialogWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show
        && (qobject_cast<QMessageBox *>(watched) || qobject_cast<QFileDialog *>(watched))) {
        // exec() shows the dialog before it enters its loop: an answer given
        // now would close it before the loop starts, and the loop would then
        // wait for ever. Queued, it runs inside that loop.
        QPointer<QWidget> dialog = static_cast<QWidget *>(watched);
        QMetaObject::invokeMethod(
            this,
            [this, dialog] {
                // By the time this runs, the dialog may have been deleted, which clears the
                // guarded pointer, or hidden again; neither is reported.
                if (dialog && dialog->isVisible())
                    shown(dialog);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

DialogAnswerer::DialogAnswerer(QObject *parent)
    : QObject(parent)
    , watcher([this](QWidget *dialog) { respond(dialog); })
{
}

DialogAnswerer::~DialogAnswerer() = default;

void DialogAnswerer::answer(const QString &buttonText)
{
    buttonTexts.enqueue(buttonText);
}

void DialogAnswerer::chooseFile(const QString &path)
{
    fileNames.enqueue(path);
}

QStringList DialogAnswerer::titlesAndTexts() const
{
    QStringList texts;
    for (const Seen &s : shown)
        texts << (s.kind == QLatin1String("file") ? QStringLiteral("save|") + s.title : s.titleAndText());
    return texts;
}

bool DialogAnswerer::waitForSeen(int count, int timeoutMs)
{
    // The count runs from construction, not from this call. qWaitFor() keeps processing events, so
    // dialogs can show and be answered meanwhile.
    return QTest::qWaitFor([this, count] { return shown.size() >= count; }, timeoutMs);
}

void DialogAnswerer::respond(QWidget *dialog)
{
    if (inspector)
        inspector(dialog);
    Seen s;
    s.title = dialog->windowTitle();
    if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
        s.kind = QStringLiteral("file");
        s.nameFilter = files->selectedNameFilter();
        s.answer = fileNames.isEmpty() ? QString() : fileNames.dequeue();
        shown << s;
        if (s.answer.isEmpty()) {
            files->reject();
        } else {
            // The name field decides; selectFile() only fills it once the
            // dialog has loaded its folder.
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(s.answer);
            // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(files)->accept();
        }
        emit answered();
        return;
    }

    auto *box = static_cast<QMessageBox *>(dialog);
    s.kind = QStringLiteral("box");
    s.text = box->text();
    s.icon = box->icon();
    const QString wanted = buttonTexts.isEmpty() ? QString() : buttonTexts.dequeue();
    const QList<QAbstractButton *> buttons = box->buttons();
    auto plain = [](QAbstractButton *b) { return b->text().remove(QLatin1Char('&')); };
    QAbstractButton *pressed = nullptr;
    for (QAbstractButton *b : buttons) {
        if (!wanted.isEmpty() && plain(b) == wanted)
            pressed = b;
    }
    // Only a box with no answer waiting comes here. Of Yes and No, No is pressed for its role; a
    // lone OK is pressed as the only button. A wanted text that no button carries is recorded as
    // missing and the box rejected.
    if (!pressed && wanted.isEmpty()) {
        for (QAbstractButton *b : buttons) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (!pressed
                && (role == QMessageBox::RejectRole || role == QMessageBox::NoRole
                    || plain(b) == QLatin1String("Cancel")))
                pressed = b;
        }
        if (!pressed && buttons.size() == 1)
            pressed = buttons.first();
    }
    s.answer = pressed ? plain(pressed) : QStringLiteral("<no button %1>").arg(wanted);
    // Recorded before the click: a slot run by click() may open another dialog, whose entry then
    // follows this one.
    shown << s;
    if (pressed)
        pressed->click();
    else
        box->reject();
    emit answered();
}
