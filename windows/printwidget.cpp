/*
 * Shows log text in a dock pane, stamps it with the time and follows the end while the reader is
 * near it. The log sink emits print2Signal on the shared instance, which leads to print2Slot,
 * where the writing is done. lastStamp ties one text to the next, so a burst shares one stamp.
 * Once the shared instance is destroyed, the next logged text builds a new one.
 */
#include "printwidget.h"

#include "log.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {
PrintWidget *theConsole = nullptr;

// A text is stamped unless it follows the last stamp within this time.
constexpr qint64 kJoinMs = 200;
// The view follows new text while it is this close to the end.
constexpr int kFollowPixels = 149;
} // namespace

PrintWidget::PrintWidget(QWidget *parent)
    : QDockWidget(parent)
{
    pane = new QTextBrowser;
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    // At the limit the oldest paragraphs are dropped, so a long session does not grow without
    // bound.
    pane->document()->setMaximumBlockCount(100000);
    connect(pane, &QWidget::customContextMenuRequested, this, &PrintWidget::showTextBrowserMenuSlot);

    auto *box = new QGroupBox;
    box->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane);
    setWidget(box);

    setFeatures(QDockWidget::DockWidgetClosable);
    setWindowTitle(tr("Debug"));

    connect(this, &PrintWidget::print2Signal, this, &PrintWidget::print2Slot);
    QTimer::singleShot(50, this, [this] { emit print2Signal(tr("welcome TAVRO system\uFF01\n")); });
}

PrintWidget::~PrintWidget()
{
    // A PrintWidget built directly is not the shared one, and its end must leave the pointer
    // alone.
    if (theConsole == this)
        theConsole = nullptr;
}

PrintWidget *PrintWidget::instance()
{
    if (!theConsole)
        theConsole = new PrintWidget;
    return theConsole;
}

void PrintWidget::installAsLogSink()
{
    setLogSink([](const QString &text) { emit instance()->print2Signal(text); });
}

QSize PrintWidget::sizeHint() const
{
    return QSize(width(), 300);
}

void PrintWidget::print2Slot(const QString &str)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With lastStamp at 1000 ms, text at 1200 joins the paragraph and text at 1201 opens a new
    // one.
    if (now - lastStamp <= kJoinMs) {
        pane->textCursor().insertText(str);
    } else {
        // A new paragraph of plain text: a log line holding "<" must never be
        // taken for markup.
        QTextCursor end(pane->document());
        end.movePosition(QTextCursor::End);
        if (!pane->document()->isEmpty())
            end.insertBlock();
        end.insertText(QStringLiteral("\n[")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
            + QStringLiteral("] ") + str);
    }
    QScrollBar *bar = pane->verticalScrollBar();
    // lastStamp moves only here, together with the cursor: the joining branch writes at the pane's
    // cursor, which moveCursor leaves at the end. While the reader is scrolled further up neither
    // changes, and once kJoinMs has passed each text gets its own stamp.
    if (bar->sliderPosition() + kFollowPixels >= bar->maximum()) {
        lastStamp = QDateTime::currentMSecsSinceEpoch();
        pane->moveCursor(QTextCursor::End);
    }
}

void PrintWidget::showTextBrowserMenuSlot(const QPoint &)
{
    QMenu menu(pane);
    auto add = [this, &menu](const QString &text, QKeySequence::StandardKey key, auto slot) {
        auto *action = new QAction(text, pane);
        if (key != QKeySequence::UnknownKey)
            action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, pane, slot);
        menu.addAction(action);
    };
    add(tr("Undo"), QKeySequence::Undo, &QTextBrowser::undo);
    add(tr("Redo"), QKeySequence::Redo, &QTextBrowser::redo);
    menu.addSeparator();
    add(tr("Cut"), QKeySequence::Cut, &QTextBrowser::cut);
    add(tr("Copy"), QKeySequence::Copy, &QTextBrowser::copy);
    add(tr("Paste"), QKeySequence::Paste, &QTextBrowser::paste);
    add(tr("Clear"), QKeySequence::UnknownKey, &QTextBrowser::clear);
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, &QTextBrowser::selectAll);
    menu.exec(QCursor::pos());
    // The menu frees only its own separators; these actions belong to the pane and would pile up
    // there with each opening.
    for (QAction *action : menu.actions()) {
        if (action->parent() == pane)
            delete action;
    }
}

void PrintWidget::closeEvent(QCloseEvent *event)
{
    emit closeEventSignal();
    event->accept();
    // Deletion waits for the event loop, because this handler still runs inside the widget.
    deleteLater();
}
