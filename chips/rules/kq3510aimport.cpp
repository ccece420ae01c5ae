/*
 * Works back from a KQ3510A register map to the settings that produce it. Settings that depend on
 * the crystal are searched for by trying candidates through the chip's own rule, the others are
 * read straight from register bits. Both go into one page, which is finally converted forward
 * again so that the screen can judge the whole result; registers without a solution are rejected
 * with a reason.
 */
#include "chipitems.h"
#include "itemrules.h"
#include "kq3530arules.h"
#include "radioimport.h"
#include "registerimport.h"

using namespace radioimport;
using namespace kq3530a;

RegisterImport importKq3510aRegisters(const QMap<int, int> &registers, const QMap<int, QString> &unmapped)
{
    RegisterImport result;
    if (registers.isEmpty())
        return result;
    Screen screen(registers, kq3510aDefaultImage(), QStringLiteral("KQ3510A"));
    const QMap<int, int> &t = screen.target();
    ValuePage page;

    const QString crystalText = unmapped.value(Crystal);
    if (isCrystalText(crystalText)) {
        // Must be in the page before the solvers run, since the rules they try read the crystal
        // from it.
        page.values.insert(Crystal, crystalText);
        if (const auto f = solveFrequency(t, kq3510a::convertItem, page, false))
            page.values.insert(Frequency, *f);
        else
            screen.reject(registersOf(kKq3510aRules, { Frequency }, page),
                QStringLiteral("no frequency gives these synthesizer words"));
        // Rate and deviation come from one search but can fail separately, so each has its own
        // rejection.
        const FskRate rate = solveFskRate(t, kq3510a::convertItem, page, true);
        if (rate.rate)
            page.values.insert(DataRate, *rate.rate);
        else
            screen.reject(registersOf(kKq3510aRules, { DataRate }, page),
                QStringLiteral("no data rate gives this clock band and rate word"));
        if (rate.deviation)
            page.values.insert(Deviation, *rate.deviation);
        else
            screen.reject(registersOf(kKq3510aRules, { Deviation }, page),
                QStringLiteral("no deviation gives this divider"));
    } else {
        screen.reject(registersOf(kKq3510aRules, { Frequency, DataRate, Deviation }, page),
            QStringLiteral("needs the crystal (item 0x0101)"));
    }

    page.values.insert(LnaGain, QString::number(t.value(35) == 0x1F ? 1 : 0));
    page.values.insert(FskBandwidth, QString::number(t.value(41) & 0x03));
    // The bit is inverted: reg 29 bit 5 set means option 0, clear means option 1.
    page.values.insert(Afc, QString::number((t.value(29) & 0x20) != 0 ? 0 : 1));
    // Bits 4..3 hold the option: 0x10 gives 2.
    page.values.insert(DataSlicer, QString::number((t.value(9) >> 3) & 0x03));

    // No interlocks: the crystal, which the arithmetic reads, then the rest.
    if (page.values.contains(Crystal))
        result.settings.append({ Crystal, page.values.value(Crystal) });
    for (auto it = page.values.cbegin(); it != page.values.cend(); ++it) {
        if (it.key() != Crystal)
            result.settings.append({ it.key(), it.value() });
    }
    // Comes last because it converts the finished page; a setting left unsolved is absent from it
    // and runs no rule.
    result.rejected = screen.rejected(kKq3510aRules.convertPage(page));
    return result;
}
