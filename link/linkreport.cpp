/*
 * Words the results of a board search and judges the identification exchange behind them.
 * identificationRequest() builds the request, identificationResult() sorts its outcome into a
 * PortTrial result, and portTrialText() words one trial; failureText() joins those texts into one
 * line. Nothing here keeps state or touches a port.
 */
#include "linkreport.h"

QString portTrialText(const PortTrial &trial)
{
    switch (trial.result) {
    case PortTrial::Result::Found:
        return QStringLiteral("%1: board %2").arg(trial.port).arg(trial.answeredId);
    case PortTrial::Result::CannotOpen:
        // Both texts go in with one arg() call, so a % in the system's error text is not taken for
        // a marker.
        return trial.error.isEmpty()
            ? QStringLiteral("%1: cannot be opened").arg(trial.port)
            : QStringLiteral("%1: cannot be opened (%2)").arg(trial.port, trial.error);
    case PortTrial::Result::NoAnswer:
        // The window's search waits the site's answer time: the line names
        // the setting a slow adapter needs raised.
        return trial.waitedMs > 0
            ? QStringLiteral("%1: no answer within %2 ms (site setting [link] answerTimeoutMs)")
                  .arg(trial.port)
                  .arg(trial.waitedMs)
            : QStringLiteral("%1: no answer").arg(trial.port);
    case PortTrial::Result::WrongAnswer:
        return trial.answeredId >= 0
            ? QStringLiteral("%1: wrong answer (identification %2)").arg(trial.port).arg(trial.answeredId)
            : QStringLiteral("%1: wrong answer (no identification)").arg(trial.port);
    case PortTrial::Result::BrokenAnswer:
        return QStringLiteral("%1: broken answer").arg(trial.port);
    }
    return trial.port;
}

QString BoardSearchReport::failureText() const
{
    if (found())
        return QString();
    QStringList parts;
    for (const PortTrial &trial : trials)
        parts << portTrialText(trial);
    if (!skipped.isEmpty())
        parts << QStringLiteral("not tried again: %1").arg(skipped.join(QLatin1String(", ")));
    if (parts.isEmpty())
        parts << QStringLiteral("no serial ports");
    return QStringLiteral("no board found (%1); a port that failed is tried again once it has been "
                          "plugged in again, or after Devices > Serial Port > \"Auto Connect\"")
        .arg(parts.join(QLatin1String("; ")));
}

VlcpFrame identificationRequest()
{
    VlcpFrame request;
    request.type = kVlcpTypeRead;
    request.addReadItem(kVlcpCodeIdentify);
    return request;
}

PortTrial::Result identificationResult(const ExchangeOutcome &outcome, int expected, int &answeredId)
{
    answeredId = -1;
    // An exchange that sent nothing, because no port was open or the link was busy, also ends as
    // NoAnswer when it counts no broken answers.
    if (!outcome.ok())
        return outcome.brokenAnswers > 0 ? PortTrial::Result::BrokenAnswer : PortTrial::Result::NoAnswer;
    for (const VlcpItem &item : outcome.answer.items) {
        if (item.code != kVlcpCodeIdentify)
            continue;
        // Set before the check, so that a wrong answer is still reported with its value: 7 where 5
        // is expected gives WrongAnswer with answeredId 7.
        answeredId = itemValue(item);
        if (item.status == 0 && answeredId == expected)
            return PortTrial::Result::Found;
    }
    return PortTrial::Result::WrongAnswer;
}
