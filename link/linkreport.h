#pragma once

#include "vlcp.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// How one VLCP exchange went.
struct ExchangeOutcome
{
    enum class Result {
        Answered, // a well-formed answer to this request came
        NotOpen, // no port open: nothing was sent
        Busy, // another exchange was running: nothing was sent
        TooLarge, // the request does not fit into a frame: nothing was sent
        NoAnswer, // no well-formed answer after every attempt
        PortClosed, // the port closed (unplugged, program quitting) during it
    };

    int id = 0; // as returned by SerialManager::startExchange
    Result result = Result::NoAnswer;
    VlcpFrame answer; // valid when result is Answered
    int attempts = 0; // requests sent
    int timeouts = 0; // attempts that found no complete frame in time
    int brokenAnswers = 0; // complete frames that did not decode
    int staleAnswers = 0; // well-formed answers to another request, passed over
    qint64 elapsedMs = 0;

    bool ok() const { return result == Result::Answered; }
};

// One port tried by a board search.
struct PortTrial
{
    enum class Result {
        Found,
        CannotOpen,
        NoAnswer, // nothing came within the identification time
        WrongAnswer, // a valid answer, but not the board's identification
        BrokenAnswer, // only answers that did not decode
    };
    QString port;
    Result result = Result::NoAnswer;
    int answeredId = -1; // the identification value answered, -1 when none
    QString error; // CannotOpen: why, as the system said it
    int waitedMs = 0; // how long the identification waited for the answer
};

// One port of the window's search report as its log line says it; a port
// that did not answer names the wait and the site setting that sets it.
QString portTrialText(const PortTrial &trial);

// Board identification: a read of item 1 in one attempt, given as long as any
// other answer (a board behind a slow adapter is slow to every request); the
// evaluation board answers 5.
inline constexpr int kBoardIdentification = 5;
VlcpFrame identificationRequest();
// How an identification exchange went: Found when an answer item 1 carries
// status 0 and the expected value. answeredId: the value item 1 answered, -1
// when none did.
PortTrial::Result identificationResult(const ExchangeOutcome &outcome, int expected, int &answeredId);

// One pass of the board search (automatic or a port chosen by hand).
struct BoardSearchReport
{
    QVector<PortTrial> trials; // in the order tried
    QStringList skipped; // failed before and still listed: not tried again
    QString port; // where the board was found; empty when none
    int boardId = 0; // its identification value

    bool found() const { return !port.isEmpty(); }
    // One line naming every port tried and why it failed, and how to search
    // again; empty when the board was found.
    QString failureText() const;
};

// What a status display shows about the link.
struct LinkStatus
{
    enum class State { Searching, Connected, NoBoard };
    State state = State::Searching;
    QString port; // when connected
    int boardId = 0; // when connected

    bool operator==(const LinkStatus &other) const
    {
        return state == other.state && port == other.port && boardId == other.boardId;
    }
    bool operator!=(const LinkStatus &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ExchangeOutcome)
Q_DECLARE_METATYPE(BoardSearchReport)
Q_DECLARE_METATYPE(LinkStatus)
