/*
 * Turns the result of a register write into text for the user. statusLine tests the outcome's
 * fields in a fixed order and returns at the first that applies, while details walks through them
 * and gathers a paragraph for each that applies. Both name registers through registerText, and
 * details lists them through registerList, which caps the list and can add a suffix to each line.
 * Nothing is kept between calls: the texts depend on the outcome, the name lookup and the loaded
 * translation.
 */
#include "setoutcome.h"

#include "registeractions.h"

#include <QStringList>

namespace {

// Builds one indented line per address up to kListedRegisters, then a line counting the rest: 15
// addresses give 12 lines and "and 3 more". An empty nameOf leaves the bare address. The suffix
// receives the position in the list, not the address, so a caller can look up data held in a
// parallel list.
QString registerList(const QList<int> &addresses, const SetOutcomeText::NameOf &nameOf,
    const std::function<QString(int index)> &suffix = {})
{
    QStringList lines;
    const int shown = qMin(int(addresses.size()), SetOutcomeText::kListedRegisters);
    for (int i = 0; i < shown; ++i) {
        const int address = addresses.at(i);
        QString line = QStringLiteral("  ")
            + SetOutcomeText::registerText(address, nameOf ? nameOf(address) : QString());
        if (suffix)
            line += suffix(i);
        lines << line;
    }
    if (addresses.size() > shown)
        lines << QStringLiteral("  ") + SetOutcomeText::tr("and %1 more").arg(addresses.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

// Keeps the low byte, so the text always has two hex digits: 0x1A5 shows as 0xA5.
QString hexByte(int value)
{
    return QString::asprintf("0x%02X", unsigned(value & 0xFF));
}

} // namespace

// Two digits are a minimum, not a cut: address 5 gives "0x05", while 0x105 would give "0x105".
QString SetOutcomeText::registerText(int address, const QString &name)
{
    const QString hex = QString::asprintf("0x%02X", unsigned(address));
    return name.isEmpty() ? hex : hex + QLatin1Char(' ') + name;
}

// Divides as floating point, so that parts of a second survive: 70 ms gives "0.07", where an
// integer division would give 0.
QString SetOutcomeText::secondsText(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2);
}

// The order of the tests ranks the causes: an outcome with both a lost port and unanswered
// requests is told as the lost port. A failure that sets none of these fields still gets the plain
// "Set failed".
QString SetOutcomeText::statusLine(const RegisterOutcome &o)
{
    if (o.success) {
        const QString seconds = secondsText(o.elapsedMs);
        // One register has its own sentence because the word changes with the count. The verified
        // flag picks between "written and verified" and "not read back".
        if (o.verified)
            return o.done == 1
                ? tr("Set: 1 register written and verified in %1 s").arg(seconds)
                : tr("Set: %1 registers written and verified in %2 s").arg(o.done).arg(seconds);
        return o.done == 1 ? tr("Set: 1 register written in %1 s (not read back)").arg(seconds)
                           : tr("Set: %1 registers written in %2 s (not read back)").arg(o.done).arg(seconds);
    }
    if (o.notConnected)
        return tr("Set failed: no board connected");
    if (o.portLost)
        return tr("Set failed: the board was lost during the exchange");
    if (o.unanswered > 0)
        return tr("Set failed: no answer from the board after %1 attempts").arg(o.attempts);
    // A single rejected register is named by address alone, since this function has no name
    // lookup; from two on, the line gives their number.
    if (!o.rejected.isEmpty())
        return o.rejected.size() == 1
            ? tr("Set failed: the board rejected register %1")
                  .arg(registerText(o.rejected.first(), QString()))
            : tr("Set failed: the board rejected %1 registers").arg(o.rejected.size());
    if (!o.mismatches.isEmpty())
        return o.mismatches.size() == 1
            ? tr("Set failed: register %1 read back differently")
                  .arg(registerText(o.mismatches.first().address, QString()))
            : tr("Set failed: %1 registers read back differently").arg(o.mismatches.size());
    if (!o.missing.isEmpty() || !o.unexpectedCodes.isEmpty())
        return tr("Set failed: the board's answer did not match the request");
    if (!o.invalid.isEmpty())
        return tr("Set failed: registers without an item code");
    return tr("Set failed");
}

// Unlike statusLine, this does not stop at the first cause: an outcome with rejected and
// mismatched registers yields both paragraphs, separated by a blank line. A failure with none of
// these fields set gives an empty text, as a success does.
QString SetOutcomeText::details(const RegisterOutcome &o, const NameOf &nameOf)
{
    if (o.success)
        return QString();
    QStringList parts;
    if (o.notConnected)
        parts << tr("No board is connected, or another exchange with it was under way: nothing was sent.");
    if (o.portLost)
        parts << tr("The serial port went away during the exchange: the board was unplugged or its adapter "
                    "failed.");
    if (o.unanswered > 0) {
        QString text = tr("The board did not answer after %1 attempts.").arg(o.attempts);
        // The count of registers already written is added only when frames is above 0: done 40 and
        // requested 60 give "40 of 60 registers had been written before."
        if (o.frames > 0)
            text += QLatin1Char(' ')
                + tr("%1 of %2 registers had been written before.").arg(o.done).arg(o.requested);
        parts << text + QLatin1Char(' ')
                + tr("Check that the board is powered and connected, then set again.");
    }
    if (o.brokenAnswers > 0)
        parts << tr("%1 answers from the board were broken (wrong checksum or frame).").arg(o.brokenAnswers);
    if (!o.rejected.isEmpty())
        parts << tr("The board rejected these registers:") + QLatin1Char('\n')
                + registerList(o.rejected, nameOf);
    // The addresses are copied out in the order of the mismatches, so index i in the suffix finds
    // the values of the register on that line, for example "0x05: wrote 0x1F, read 0x0F".
    if (!o.mismatches.isEmpty()) {
        QList<int> addresses;
        for (const RegisterMismatch &m : o.mismatches)
            addresses << m.address;
        const QVector<RegisterMismatch> mismatches = o.mismatches;
        parts << tr("These registers read back differently than written:") + QLatin1Char('\n')
                + registerList(addresses, nameOf, [&mismatches](int i) {
                      return QStringLiteral(": ")
                          + tr("wrote %1, read %2")
                                .arg(hexByte(mismatches.at(i).written), hexByte(mismatches.at(i).read));
                  });
    }
    if (!o.missing.isEmpty())
        parts << tr("The board's answer left out these registers:") + QLatin1Char('\n')
                + registerList(o.missing, nameOf);
    if (!o.unexpectedCodes.isEmpty()) {
        QStringList codes;
        for (int code : o.unexpectedCodes)
            codes << QString::asprintf("0x%04X", unsigned(code));
        parts << tr("The board answered items that were not asked for (codes %1).")
                     .arg(codes.join(QLatin1String(", ")));
    }
    if (!o.invalid.isEmpty())
        parts << tr("These registers have no item code and were not sent:") + QLatin1Char('\n')
                + registerList(o.invalid, nameOf);
    return parts.join(QLatin1String("\n\n"));
}
