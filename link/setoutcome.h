#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

struct RegisterOutcome;

// The words in which the outcome of "Set" (a register write action) is told
// to the user: one line for a status bar, and what happened in detail below
// the warning of a failed "Set". Registers are named by address and, where
// the chip database has one, by name. Plain functions of the outcome.
class SetOutcomeText
{
    Q_DECLARE_TR_FUNCTIONS(SetOutcomeText)

public:
    // The name of a register address; empty when it has none.
    using NameOf = std::function<QString(int address)>;

    // Registers listed one a line; more are counted, not listed, so that a
    // board refusing everything still gives a box that fits the screen.
    static constexpr int kListedRegisters = 12;

    // "Set: 60 registers written and verified in 0.07 s", or what failed
    // first ("Set failed: the board rejected 2 registers").
    static QString statusLine(const RegisterOutcome &outcome);
    // One paragraph per kind of failure; empty for a success.
    static QString details(const RegisterOutcome &outcome, const NameOf &nameOf);
    // "0x05 PKT_CFG", or "0x05" without a name.
    static QString registerText(int address, const QString &name);
    // Seconds with two decimals: "0.07".
    static QString secondsText(qint64 ms);
};
