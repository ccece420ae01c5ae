#include "answertimeout.h"

#include "appfolder.h"
#include "log.h"

#include <QSettings>
#include <QVariant>

namespace {
const char *const kKey = "link/answerTimeoutMs";
} // namespace

AnswerTimeout answerTimeoutFrom(const QVariant &value)
{
    AnswerTimeout timeout;
    if (!value.isValid())
        return timeout;
    // A value with commas arrives as a list; joined, it is refused as what
    // the file says.
    timeout.text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                        : value.toString();
    bool ok = false;
    const int ms = timeout.text.trimmed().toInt(&ok);
    if (ok && ms >= AnswerTimeout::kMinMs && ms <= AnswerTimeout::kMaxMs)
        timeout.ms = ms;
    else
        timeout.refused = true;
    return timeout;
}

int AnswerTimeoutSetting::read()
{
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const AnswerTimeout timeout = answerTimeoutFrom(settings.value(QLatin1String(kKey)));
    if (!timeout.refused) {
        // A refused value put back later is said again.
        reported = false;
    } else if (!(reported && timeout.text == reportedText)) {
        reported = true;
        reportedText = timeout.text;
        // One pass of arg(): a % in the file's text is not taken for a marker.
        logText(QStringLiteral("[error] AnswerTimeoutSetting::read() %1: [link] answerTimeoutMs=\"%2\" "
                               "is not a whole number from %3 to %4; the default of %5 ms is used\n")
                    .arg(settingsFilePath(), timeout.text, QString::number(AnswerTimeout::kMinMs),
                        QString::number(AnswerTimeout::kMaxMs), QString::number(AnswerTimeout::kDefaultMs)));
    }
    return timeout.ms;
}
