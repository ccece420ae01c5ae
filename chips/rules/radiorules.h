#pragma once

#include "registerfile.h"

#include <QtGlobal>

// Register arithmetic shared by the KQ3510A receiver and the KQ3530A
// transceiver, which have the same synthesizer and FSK demodulator. Every
// function takes plain numbers, as the page reads them from its items
// (frequencies in MHz, rates in kbps), and writes its fields into a
// RegisterFile. Float-to-integer truncations go through truncToInt32 /
// truncToInt64, so NaN, infinities and out-of-range quotients (a division by
// zero) become the smallest integer and leave 0 in the low byte.

// Offsets added to the carrier before it is divided by the reference: the
// receiver's intermediate frequency. OOK at rates up to 120 kbps uses the
// narrow one.
constexpr quint32 kWideOffsetHz = 340000;
constexpr quint32 kNarrowOffsetHz = 200000;

// The synthesizer words for one carrier frequency.
struct SynthesisWords
{
    bool valid = false; // false: the divisor is 0, nothing may be written
    bool highBand = false; // above 600 MHz: the reference is not halved
    qint32 reference = 0; // crystal in Hz
    qint32 divisor = 0; // reference, halved in the low band
    quint32 n = 0; // carrier plus offset in Hz
    quint32 p = 0; // integer part of n / divisor
    quint32 q = 0; // 17-bit fraction, rounded
};

[[nodiscard]] SynthesisWords synthesisWords(float freqMHz, float crystalMHz, quint32 offsetHz);

// Frequency synthesis: reg 41 bit 3 (set for the wide offset), reg 3 bit 3
// (band), reg 4..6 (fraction and integer part). Returns false and writes
// nothing when the crystal gives a zero divisor (0, empty or far too small).
[[nodiscard]] bool applyFrequencySynthesis(
    RegisterFile &regs, float freqMHz, float crystalMHz, bool narrowOffset);

// Whether the KQ3530A uses the narrow offset: OOK up to 120 kbps.
[[nodiscard]] bool usesNarrowOffset(int modulation, float rateKbps);

// The crystal in Hz (the synthesizer and UART reference) and in kHz (the
// base of the rate and divider arithmetic).
[[nodiscard]] qint32 crystalHz(float crystalMHz);
[[nodiscard]] qint32 crystalKHz(float crystalMHz);

// Data rate for FSK reception: a clock divider band in reg 14 bits 6..4 and
// the rate word in reg 28.
struct RateBand
{
    int divider;
    quint32 bits;
};
[[nodiscard]] RateBand fskRateBand(float rateKbps);
void applyFskRate(RegisterFile &regs, float rateKbps, float crystalMHz);

// Demodulator divider search from the deviation (kHz) and the data rate; it
// reads the clock divider band that reg 14 holds. Writes reg 23 low nibble
// (divider index i) and reg 37 low nibble (prescaler P).
struct DividerChoice
{
    int index;
    qint32 prescaler;
};
[[nodiscard]] DividerChoice dividerChoice(float k);
void applyDividerSearch(RegisterFile &regs, int deviationKHz, float rateKbps, float crystalMHz);

// Single-field rules.
void applyLnaGain(RegisterFile &regs, int v); // reg 35
void applyRxBandwidth(RegisterFile &regs, int v); // reg 41 bits 1..0
void applyAfc(RegisterFile &regs, int v); // reg 29 bit 5 (clear = on)
void applyDataSlicer(RegisterFile &regs, quint32 v); // reg 9 bits 4..3, reg 85
