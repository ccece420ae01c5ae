#pragma once

#include "linkreport.h"
#include "setoutcome.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>

class QLabel;
class QProgressBar;
class QToolButton;
class SerialManager;
struct RegisterOutcome;

// The words in which the board connection is told (plain functions).
class LinkStatusText
{
    Q_DECLARE_TR_FUNCTIONS(LinkStatusText)

public:
    // "Searching for the board…", "Board 5 on /dev/ttyUSB0", "No board found".
    static QString state(const LinkStatus &status);
    // What the last search did, one line a port, and how to search again.
    static QString search(const BoardSearchReport &report);
    // A board that was connected is not any more: unplugged (the port left
    // the system's list) or its port closed.
    static QString lost(const QString &port, bool unplugged);
};

// The status bar of the main window: on the left the last operation's
// outcome (or what is under way, with a busy bar), on the right the board
// connection as the link reports it, with the last search as its tooltip
// and a button that searches every port again.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit MainStatusBar(SerialManager *link, QWidget *parent = nullptr);

    QString outcomeText() const;
    QString linkText() const;

public slots:
    void showLinkStatus(const LinkStatus &status);
    void showSearch(const BoardSearchReport &report);
    // "Set" of the chip page: begun, going on, ended.
    void setStarted(int registers, bool verify);
    void setProgress(int done, int total);

public:
    // Registers in the details (tooltip) are named by nameOf.
    void setFinished(const RegisterOutcome &outcome, const SetOutcomeText::NameOf &nameOf);

private:
    void showOutcome(const QString &text, const QString &details, bool failed);

    QPointer<SerialManager> link;
    QLabel *outcomeIcon = nullptr;
    QLabel *outcomeLabel = nullptr;
    QProgressBar *busy = nullptr;
    QLabel *linkLabel = nullptr;
    QToolButton *searchButton = nullptr;
    LinkStatus shown;
};
