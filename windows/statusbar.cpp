/*
 * Puts the board connection into words and shows it in a status bar beside the outcome of the
 * latest operation. LinkStatusText builds the texts from status and search reports, and
 * MainStatusBar asks for them when the SerialManager signals a change. The member shown keeps the
 * last status, which is how a lost board is told from other changes. setStarted brings up the busy
 * bar, setProgress moves it and setFinished hides it; a lost board writes to the same outcome
 * label.
 */
#include "statusbar.h"

#include "registeractions.h"
#include "serialmanager.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTime>
#include <QToolButton>

#include <utility>

namespace {
constexpr int kIconSize = 16;
constexpr int kBusyWidth = 160;
} // namespace

QString LinkStatusText::state(const LinkStatus &status)
{
    switch (status.state) {
    case LinkStatus::State::Searching:
        return tr("Searching for the board…");
    case LinkStatus::State::Connected:
        return tr("Board %1 on %2").arg(status.boardId).arg(status.port);
    case LinkStatus::State::NoBoard:
        return tr("No board found");
    }
    // Reached only by a state value that no case above handles.
    return QString();
}

QString LinkStatusText::search(const BoardSearchReport &report)
{
    // A successful search is told in one line; the ports that failed before it are not listed.
    if (report.found())
        return tr("Board %1 found on %2.").arg(report.boardId).arg(report.port);
    QStringList lines;
    for (const PortTrial &trial : report.trials) {
        switch (trial.result) {
        case PortTrial::Result::Found:
            lines << tr("%1: board %2").arg(trial.port).arg(trial.answeredId);
            break;
        case PortTrial::Result::CannotOpen:
            // The arg() overload with two texts fills both places in one pass, so a percent sign
            // in the port name or the error is not taken for a placeholder.
            lines << (trial.error.isEmpty() ? tr("%1: cannot be opened").arg(trial.port)
                                            : tr("%1: cannot be opened (%2)").arg(trial.port, trial.error));
            break;
        case PortTrial::Result::NoAnswer:
            lines << tr("%1: no answer").arg(trial.port);
            break;
        case PortTrial::Result::WrongAnswer:
            // A negative answeredId means there is no number to show, so the text leaves it out.
            lines << (trial.answeredId >= 0
                    ? tr("%1: answered %2, not the board's identification")
                          .arg(trial.port)
                          .arg(trial.answeredId)
                    : tr("%1: answered, but not the board's identification").arg(trial.port));
            break;
        case PortTrial::Result::BrokenAnswer:
            lines << tr("%1: broken answer").arg(trial.port);
            break;
        }
    }
    for (const QString &port : report.skipped)
        lines << tr("%1: failed before, not tried again").arg(port);
    // Skipped ports count as lines too, so "No serial ports were found." appears only when the
    // report holds neither trials nor skipped ports.
    QString text = lines.isEmpty() ? tr("No serial ports were found.")
                                   : tr("Ports tried:") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    return text + QLatin1Char('\n') + tr("\"Search Again\" tries every port again.");
}

QString LinkStatusText::lost(const QString &port, bool unplugged)
{
    return unplugged ? tr("The board on %1 was unplugged").arg(port)
                     : tr("The connection to the board on %1 was closed").arg(port);
}

MainStatusBar::MainStatusBar(SerialManager *serial, QWidget *parent)
    : QStatusBar(parent)
    , link(serial)
{
    setObjectName(QStringLiteral("mainStatusBar"));
    // The widgets are created without a parent; addWidget and addPermanentWidget make them
    // children of the bar, which then deletes them.
    outcomeIcon = new QLabel;
    outcomeIcon->setFixedSize(kIconSize, kIconSize);
    outcomeLabel = new QLabel;
    outcomeLabel->setObjectName(QStringLiteral("outcomeLabel"));
    busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("busyBar"));
    busy->setMaximumWidth(kBusyWidth);
    busy->setTextVisible(false);
    busy->hide();
    addWidget(outcomeIcon);
    // The stretch of 1 gives the spare width to the outcome text, while the icon and the busy bar
    // take only what they need.
    addWidget(outcomeLabel, 1);
    addWidget(busy);

    linkLabel = new QLabel;
    linkLabel->setObjectName(QStringLiteral("linkLabel"));
    searchButton = new QToolButton;
    searchButton->setObjectName(QStringLiteral("searchAgain"));
    searchButton->setText(tr("Search Again"));
    searchButton->setToolTip(tr("Close the port and search every serial port for the board again"));
    searchButton->setAutoRaise(true);
    // Permanent widgets sit at the right end, where the status bar's temporary messages do not
    // cover them.
    addPermanentWidget(linkLabel);
    addPermanentWidget(searchButton);

    // Without a link the bar still shows outcomes, but the link label stays empty and the button
    // does nothing.
    if (link) {
        connect(searchButton, &QToolButton::clicked, link, &SerialManager::reconnect);
        connect(link, &SerialManager::statusChanged, this, &MainStatusBar::showLinkStatus);
        connect(link, &SerialManager::searchFinished, this, &MainStatusBar::showSearch);
        // Signals sent before these connections were made are not repeated, so the current status
        // and the last search are fetched once here.
        shown = link->status();
        linkLabel->setText(LinkStatusText::state(shown));
        showSearch(link->lastSearch());
    }
}

QString MainStatusBar::outcomeText() const
{
    return outcomeLabel->text();
}

QString MainStatusBar::linkText() const
{
    return linkLabel->text();
}

void MainStatusBar::showLinkStatus(const LinkStatus &status)
{
    // Stores the new status and returns the old one in a single step. Both are needed below: going
    // from Connected to NoBoard reports a loss, going from Searching to NoBoard only changes the
    // label.
    const LinkStatus before = std::exchange(shown, status);
    linkLabel->setText(LinkStatusText::state(status));
    if (before.state == LinkStatus::State::Connected && status.state != LinkStatus::State::Connected) {
        // Said where the last operation's outcome stands: losing the board
        // is the newest thing that happened to it.
        const bool unplugged = link && !link->availablePortNames().contains(before.port);
        // The port comes from the old status, since the new one need not name it. If the link is
        // gone, unplugged is false and the text says that the connection was closed.
        showOutcome(LinkStatusText::lost(before.port, unplugged), QString(), true);
    }
}

void MainStatusBar::showSearch(const BoardSearchReport &report)
{
    // A search that never ran (nothing tried, nothing found) has nothing to tell.
    if (!report.found() && report.trials.isEmpty() && report.skipped.isEmpty()) {
        linkLabel->setToolTip(tr("\"Search Again\" tries every port again."));
        return;
    }
    linkLabel->setToolTip(LinkStatusText::search(report));
}

void MainStatusBar::setStarted(int registers, bool verify)
{
    // Icon and tooltip of the previous outcome go first, so that old failure details do not stand
    // beside the new operation.
    outcomeIcon->clear();
    outcomeLabel->setToolTip(QString());
    outcomeLabel->setText(verify ? tr("Set: writing and verifying %1 registers…").arg(registers)
                                 : tr("Set: writing %1 registers…").arg(registers));
    busy->setRange(0, 0); // no step known yet: a busy bar
    busy->show();
}

void MainStatusBar::setProgress(int done, int total)
{
    // A total of 0 would set the range to 0 and 0, which means a busy bar without steps, so such a
    // report leaves the bar as it is.
    if (total <= 0)
        return;
    busy->setRange(0, total);
    // QProgressBar ignores a value outside its range. With the limit, 12 of 10 shows a full bar
    // instead of leaving the old position.
    busy->setValue(qBound(0, done, total));
}

void MainStatusBar::setFinished(const RegisterOutcome &outcome, const SetOutcomeText::NameOf &nameOf)
{
    // Hidden on success and failure alike, and the next setStarted resets the range before showing
    // it again.
    busy->hide();
    showOutcome(
        SetOutcomeText::statusLine(outcome), SetOutcomeText::details(outcome, nameOf), !outcome.success);
}

void MainStatusBar::showOutcome(const QString &text, const QString &details, bool failed)
{
    const QStyle::StandardPixmap icon = failed ? QStyle::SP_MessageBoxWarning : QStyle::SP_DialogApplyButton;
    outcomeIcon->setPixmap(style()->standardIcon(icon).pixmap(kIconSize, kIconSize));
    outcomeLabel->setText(text);
    // When it happened, and on a failure what happened in detail.
    const QString when = tr("At %1").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    // A lost board passes no details, so its tooltip holds the time alone; otherwise the details
    // follow after a blank line.
    outcomeLabel->setToolTip(details.isEmpty() ? when : when + QStringLiteral("\n\n") + details);
}
