/*
 * Turns carrier frequency, crystal, data rate and deviation into register fields for the
 * synthesizer and the demodulator, and sets a few single fields besides. The crystal is first
 * truncated to whole Hz or kHz, and the divisions start from that integer. The functions keep no
 * state of their own, but the RegisterFile they are given links two of them: applyDividerSearch
 * reads the band bits that applyFskRate puts into register 14, so the rate has to be applied
 * first.
 */
#include "radiorules.h"

#include "regmath.h"

#include <algorithm>

namespace {

// The item values arrive as floats; products are formed in float, as the
// chip's reference tool does, so results match its register images.
float megaToUnit(float mega)
{
    const float kilo = mega * 1000.0f;
    return kilo * 1000.0f;
}

} // namespace

SynthesisWords synthesisWords(float freqMHz, float crystalMHz, quint32 offsetHz)
{
    SynthesisWords w;
    w.reference = crystalHz(crystalMHz);
    w.highBand = freqMHz > 600.0f;
    w.divisor = w.highBand ? w.reference : w.reference / 2;
    if (w.divisor == 0)
        return w;
    w.valid = true;
    // With 434 MHz, a 26 MHz crystal and the 200000 Hz offset, n is 434200000 and the halved
    // divisor 13000000. The quotient 33.4 gives p = 33 and q = 0.4 * 131072, rounded to 52429.
    w.n = static_cast<quint32>(truncToInt64(megaToUnit(freqMHz))) + offsetHz;
    w.p = w.n / static_cast<quint32>(w.divisor);
    const float fraction
        = (static_cast<float>(w.n) / static_cast<float>(w.divisor) - static_cast<float>(w.p)) * 131072.0f;
    w.q = static_cast<quint32>(truncToInt32(static_cast<double>(fraction) + 0.5));
    return w;
}

bool applyFrequencySynthesis(RegisterFile &regs, float freqMHz, float crystalMHz, bool narrowOffset)
{
    const SynthesisWords w
        = synthesisWords(freqMHz, crystalMHz, narrowOffset ? kNarrowOffsetHz : kWideOffsetHz);
    if (!w.valid)
        return false;
    if (narrowOffset)
        regs.update(41, 0xF7, 0x00);
    else
        regs.update(41, 0xFF, 0x08);
    if (w.highBand)
        regs.update(3, 0xFF, 0x08);
    else
        regs.update(3, 0xF7, 0x00);
    // Low byte first: p = 33 and q = 52429 (0xCCCD) give 0xCD, 0xCC and 0x84.
    regs.set(4, static_cast<int>(w.q & 0xFF));
    regs.set(5, static_cast<int>((w.q >> 8) & 0xFF));
    regs.set(6, static_cast<int>(((w.p << 2) | (w.q >> 16)) & 0xFF));
    return true;
}

bool usesNarrowOffset(int modulation, float rateKbps)
{
    return modulation != 0 && !(rateKbps > 120.0f);
}

qint32 crystalHz(float crystalMHz)
{
    return truncToInt32(megaToUnit(crystalMHz));
}

qint32 crystalKHz(float crystalMHz)
{
    return truncToInt32(crystalMHz * 1000.0f);
}

RateBand fskRateBand(float rateKbps)
{
    // The limits are exclusive, so exactly 3 kbps already takes the 128 band.
    if (rateKbps < 3.0f)
        return { 256, 0x50 };
    if (rateKbps < 5.0f)
        return { 128, 0x40 };
    if (rateKbps < 10.0f)
        return { 64, 0x30 };
    if (rateKbps < 20.0f)
        return { 32, 0x20 };
    return { 16, 0x10 };
}

void applyFskRate(RegisterFile &regs, float rateKbps, float crystalMHz)
{
    const RateBand band = fskRateBand(rateKbps);
    const qint32 l = crystalKHz(crystalMHz);
    regs.update(14, 0x8F, band.bits);
    // At 2.4 kbps and 26 MHz, 26000 / 256 is 101 in integers and 101 / 2.4 truncates to 42, stored
    // as 0x2A.
    regs.set(28, truncToInt32(static_cast<float>(l / band.divider) / rateKbps) & 0xFF);
}

DividerChoice dividerChoice(float k)
{
    qint32 p = 0;
    for (int i = 7; i <= 15; ++i) {
        // The divisor is i + 1. For k = 130, 130 / 8 gives 16, which is out of range, and 130 / 9
        // gives 14, so the choice is { 8, 14 }.
        p = truncToInt32(k / static_cast<float>(i + 1));
        if (p >= 2 && p <= 15)
            return { i, p };
    }
    // No divider brings the prescaler into range: the last one, with what it
    // gave (the caller clamps it to the nibble).
    return { 15, p };
}

void applyDividerSearch(RegisterFile &regs, int deviationKHz, float rateKbps, float crystalMHz)
{
    const qint32 l = crystalKHz(crystalMHz);
    const int band = (regs.value(14) >> 4) & 7;
    // Undoes the coding of fskRateBand: 0x50 in register 14 is band 5, and 8 << 5 is its divider
    // 256.
    const float clock = static_cast<float>(l / (8 << band));
    const float ratio = static_cast<float>(static_cast<qint64>(deviationKHz) * 8) / rateKbps;
    const DividerChoice c = dividerChoice(clock * ratio * 0.00390625f);
    regs.update(23, 0xF0, static_cast<quint32>(c.index));
    regs.update(37, 0xF0, static_cast<quint32>(std::min(c.prescaler, 15)));
}

void applyLnaGain(RegisterFile &regs, int v)
{
    regs.set(35, v != 0 ? 0x1F : 0x3F);
}

void applyRxBandwidth(RegisterFile &regs, int v)
{
    // v has to fit in two bits, because update() ORs it in without masking it to the field.
    regs.update(41, 0xFC, static_cast<quint32>(v));
}

void applyAfc(RegisterFile &regs, int v)
{
    if (v != 0)
        regs.update(29, 0xDF, 0x00);
    else
        regs.update(29, 0xFF, 0x20);
}

void applyDataSlicer(RegisterFile &regs, quint32 v)
{
    regs.update(9, 0xE7, v << 3);
    if (v == 1)
        regs.set(85, 0xC0);
}
