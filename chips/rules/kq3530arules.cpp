/*
 * Turns settings of a radio chip into register bits. The image functions supply start values by
 * address, and each apply function changes the RegisterFile it is given. Several rules share a
 * register, so writes that must spare other bits go through update(address, keep, set): keep masks
 * the bits to preserve, set holds the bits to add. Helpers such as gpio1Code and periodCount only
 * compute what the apply functions write. No state is kept here, so where rules touch the same
 * bits the last call wins.
 */
#include "kq3530arules.h"

#include "radiorules.h"
#include "regmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Addresses 0..48 and 80..90, in that order.
QMap<int, int> imageFrom(const int (&values)[60])
{
    // Entry 49 goes to address 80 and entry 59 to address 90; earlier entries keep their index as
    // address.
    QMap<int, int> image;
    for (int i = 0; i < 60; ++i)
        image.insert(i < 49 ? i : 80 + (i - 49), values[i]);
    return image;
}

void setBit(RegisterFile &regs, int address, quint32 mask, bool on)
{
    // The mask may cover several bits, which change together, as applyWakeOnRadio does with 0xC0.
    if (on)
        regs.update(address, 0xFF, mask);
    else
        regs.update(address, ~mask & 0xFF, 0x00);
}

} // namespace

QMap<int, int> kq3510aDefaultImage()
{
    static const int values[60] = {
        0x55, 0xA7, 0xC8, 0xF4, 0x2A, 0xCF, 0x84, 0xB8, // 0
        0x88, 0x40, 0x01, 0x00, 0xFF, 0xFF, 0x42, 0x70, // 8
        0x93, 0x16, 0x00, 0x88, 0x0A, 0xF0, 0x28, 0xD4, // 16
        0xD4, 0x2D, 0xD4, 0x2D, 0x33, 0x00, 0x7F, 0xC8, // 24
        0x80, 0xBC, 0x00, 0x00, 0x00, 0x27, 0x20, 0x83, // 32
        0xF0, 0x68, 0x80, 0xB5, 0x60, 0x35, 0x55, 0x00, // 40
        0x00, // 48
        0x00, 0x04, 0x00, 0xE5, 0x02, 0xC0, 0x00, 0xFF, // 80
        0xFF, 0xFF, 0xFF, // 88
    };
    return imageFrom(values);
}

QMap<int, int> kq3530aDefaultImage(bool ook)
{
    // FSK shares the KQ3510A table, so an edit there changes this chip's FSK image too.
    if (!ook)
        return kq3510aDefaultImage();
    static const int values[60] = {
        0x55, 0xA7, 0xC8, 0x37, 0xA6, 0xC9, 0x84, 0xB8, // 0
        0x88, 0xC0, 0x00, 0x00, 0x09, 0x3D, 0xD2, 0xA0, // 8
        0xC8, 0x52, 0x03, 0x8C, 0x58, 0xF0, 0x32, 0xD7, // 16
        0xD4, 0x2D, 0xD4, 0x2D, 0x29, 0x00, 0x77, 0xC8, // 24
        0x80, 0xBC, 0x00, 0x1F, 0x00, 0x27, 0x20, 0x03, // 32
        0xF1, 0x64, 0x80, 0xB5, 0x60, 0x35, 0x05, 0x00, // 40
        0x00, // 48
        0x00, 0x04, 0x00, 0xE5, 0x02, 0xC0, 0x00, 0x7F, // 80
        0x00, 0xFF, 0x00, // 88
    };
    return imageFrom(values);
}

void applyModulation(RegisterFile &regs, int v)
{
    setBit(regs, 3, 0x02, v != 0);
}

void applyDataMode(RegisterFile &regs, int v)
{
    setBit(regs, 23, 0x80, v != 0);
}

void applyPeakDetector(RegisterFile &regs, int v)
{
    setBit(regs, 14, 0x80, v != 0);
}

void applyOokRate(RegisterFile &regs, float r, float crystalMHz)
{
    const qint32 l = crystalKHz(crystalMHz);
    // Filter settings per band: reg 19 bits 4..2, then reg 18, 17, 16.
    struct Filter
    {
        quint32 r19, r18, r17, r16;
    };
    auto writeFilter = [&regs](const Filter &f) {
        // The first step replaces bits 4..2, the second clears bits 1..0. Both spare bits 7..5,
        // the preamble length of applyPreambleLength.
        regs.update(19, 0xE3, f.r19);
        regs.update(19, 0xFC, 0x00);
        regs.set(18, static_cast<int>(f.r18));
        regs.set(17, static_cast<int>(f.r17));
        regs.set(16, static_cast<int>(f.r16));
    };
    // The integer division drops its remainder before the division by r: l = 26000, divider 64 and
    // r = 10 give 406, then 40.6, then 40.
    auto rateWord = [l, r](int divider) { return truncToInt32(static_cast<float>(l / divider) / r) & 0xFF; };

    if (r < 2.0f) {
        regs.update(23, 0xCF, 0x20);
        regs.update(15, 0x1F, 0x00);
        regs.update(9, 0xFF, 0xC0);
        // The factor keeps the count of this slow band within a byte: with l = 26000 and r = 1,
        // 406 * 0.125 = 50.75 is stored as 50.
        regs.set(28, truncToInt32(static_cast<float>(l / 64) / r * 0.125) & 0xFF);
        writeFilter({ 0x18, 0x03, 0x52, 0xC8 });
        return;
    }
    regs.update(23, 0xCF, 0x10);
    if (r < 15.0f) {
        regs.update(15, 0x1F, 0x60);
        regs.update(9, 0xFF, 0xC0);
        writeFilter({ 0x18, 0x03, 0x52, 0xC8 });
        regs.set(28, rateWord(64));
    } else if (r < 30.0f) {
        regs.update(15, 0x1F, 0x60);
        regs.update(9, 0x3F, 0x80);
        writeFilter({ 0x0C, 0x00, 0x69, 0xF6 });
        regs.set(28, rateWord(32));
    } else if (r < 60.0f) {
        regs.update(15, 0x1F, 0x60);
        regs.update(9, 0x3F, 0x40);
        writeFilter({ 0x04, 0x00, 0x0D, 0x3B });
        regs.set(28, rateWord(16));
    } else if (r < 120.0f) {
        regs.update(15, 0x1F, 0x60);
        regs.update(9, 0x3F, 0x00);
        writeFilter({ 0x00, 0x00, 0x01, 0x99 });
        regs.set(28, rateWord(8));
    } else {
        regs.update(15, 0x1F, r < 200.0f ? 0x20 : 0x00);
        regs.update(9, 0x3F, 0x00);
        writeFilter({ 0x00, 0x00, 0x02, 0xCB });
        regs.set(28, rateWord(8));
    }
}

void applyWakeOnRadio(RegisterFile &regs, int v)
{
    setBit(regs, 3, 0xC0, v != 0);
}

void applyWakeUpMode(RegisterFile &regs, quint32 v)
{
    // v is not masked, so it must be 0..3; more would reach the bits of applyRxWindowExtension and
    // applySleepAfterRx.
    regs.update(86, 0xFC, v);
}

void applyRssiThreshold(RegisterFile &regs, int v)
{
    // The magnitude in half decibels; the catalogue bounds it to a byte.
    regs.set(85, static_cast<int>(2 * std::llabs(static_cast<long long>(v))));
}

void applyPreambleLength(RegisterFile &regs, int v)
{
    const quint32 length = (2u * static_cast<quint32>(v) + 2u) & 0xFFu;
    regs.update(19, 0x1F, std::min(length, 7u) << 5);
}

void applyRxWindowExtension(RegisterFile &regs, int v)
{
    setBit(regs, 86, 0x04, v != 0);
}

void applySleepAfterRx(RegisterFile &regs, int v)
{
    setBit(regs, 86, 0x08, v != 0);
}

void applySleepClockCalibration(RegisterFile &regs, int v)
{
    setBit(regs, 39, 0x01, v != 0);
}

int periodPrescaler(const DutyPeriods &periods)
{
    // Takes the smallest n that puts the count of each enabled, non-zero period in 2..65534. For
    // 3000 ms, n = 0 gives 96000, too large, and n = 1 gives 48000. With no such period the result
    // is 0, not -1.
    for (int n = 0; n <= 15; ++n) {
        bool fits = true;
        for (int k = 0; k < 4 && fits; ++k) {
            const float t = periods.enabled[k] ? periods.ms[k] : 0.0f;
            if (t == 0.0f)
                continue;
            const qint32 count = truncToInt32(t * 32.0f / static_cast<float>(n + 1));
            fits = count >= 2 && count <= 65534;
        }
        if (fits)
            return n;
    }

    // No prescaler keeps every count in range: take the one that represents
    // the shortest period within 10 %, counting from the largest.
    bool any = false;
    float shortest = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float t = periods.enabled[k] ? periods.ms[k] : 0.0f;
        if (t != 0.0f && (!any || t < shortest)) {
            shortest = t;
            any = true;
        }
    }
    if (!any)
        return -1;
    // Shifting count * p right by 5 gives back whole milliseconds. For 10 ms, p = 16 gives count
    // 20 and 320 / 32 = 10, so 15 is returned. A shortest period below 1 ms comes back as 0 and
    // ends in -1.
    for (int p = 16; p >= 1; --p) {
        const qint64 count = truncToInt32(32.0f * shortest / static_cast<float>(p));
        const float represented = static_cast<float>((count * p) >> 5);
        if (std::fabs(represented - shortest) < 0.1f * shortest)
            return p - 1;
    }
    return -1;
}

quint32 periodCount(float ms, int prescaler)
{
    // The stored count is one less than the ticks: 3000 ms with prescaler 1 gives 96000 / 2 - 1 =
    // 47999. Counts too large for the register pair stop at 0xFFFF.
    const quint32 count
        = static_cast<quint32>(truncToInt32(ms * 32.0f / static_cast<float>(prescaler + 1) - 1.0f));
    return count > 0xFFFF ? 0xFFFF : count;
}

void applyDutyPeriods(RegisterFile &regs, const DutyPeriods &periods)
{
    const int n = periodPrescaler(periods);
    if (n >= 0)
        regs.update(14, 0xF0, static_cast<quint32>(n));
    // Read back rather than taken from n: when n is -1 the old nibble stays, and the counts must
    // match it.
    const int prescaler = regs.value(14) & 0x0F;
    for (int k = 0; k < 4; ++k) {
        if (!periods.enabled[k])
            continue;
        const quint32 count = periodCount(periods.ms[k], prescaler);
        regs.set(kPeriodCountRegisters[k], static_cast<int>(count & 0xFF));
        regs.set(kPeriodCountRegisters[k] + 1, static_cast<int>(count >> 8));
    }
}

quint32 syncWordBits(quint32 word, bool reversed, bool longWord)
{
    if (!reversed)
        return word;
    const int width = longWord ? 32 : 16;
    quint32 bits = 0;
    // Bit i moves to width - 1 - i: 0x1234 becomes 0x2C48 as a short word and 0x2C480000 as a long
    // one. A short word loses its upper 16 bits here.
    for (int i = 0; i < width; ++i) {
        if (word & (1u << i))
            bits |= 1u << (width - 1 - i);
    }
    return bits;
}

void applySyncLength(RegisterFile &regs, int v)
{
    setBit(regs, 23, 0x40, v != 0);
}

void applySyncWord(RegisterFile &regs, quint32 word, bool reversed, bool longWord)
{
    const quint32 bits = syncWordBits(word, reversed, longWord);
    regs.set(24, static_cast<int>(bits & 0xFF));
    regs.set(25, static_cast<int>((bits >> 8) & 0xFF));
    regs.set(26, static_cast<int>((bits >> 16) & 0xFF));
    regs.set(27, static_cast<int>(bits >> 24));
}

void applyCrc(RegisterFile &regs, int v)
{
    regs.update(40, 0xF3, static_cast<quint32>(v) << 2);
}

void applyUartOutput(RegisterFile &regs, int v)
{
    setBit(regs, 3, 0x01, v != 0);
}

void applyUartBaud(RegisterFile &regs, int baud, float crystalMHz)
{
    const double reference = crystalHz(crystalMHz);
    // With a reference of 26000000 and 115200 baud this is 26500000 / 115200 - 1 = 229.03, stored
    // as 229.
    regs.set(83, truncToInt32((reference + 500000.0) / baud - 1.0) & 0xFF);
}

void applyUartTxPin(RegisterFile &regs, int v)
{
    // Each pin gets code 8. GPIO2 and GPIO3 also need their enable bits in reg 46, the same ones
    // applyGpio23 sets.
    if (v == 0) {
        regs.update(36, 0x0F, 0x80);
    } else if (v == 1) {
        regs.update(46, 0xFF, 0x50);
        regs.update(48, 0xF0, 0x08);
    } else {
        regs.update(46, 0xFF, 0xA0);
        regs.update(48, 0x0F, 0x80);
    }
}

void applyLengthMode(RegisterFile &regs, int v)
{
    setBit(regs, 40, 0x01, v != 0);
}

void applyPayloadLength(RegisterFile &regs, int v)
{
    regs.set(38, v & 0xFF);
}

void applyDirectDataPin(RegisterFile &regs, int v)
{
    if (v == 0) {
        regs.update(36, 0x0F, 0x00);
    } else if (v == 1) {
        // This replaces the whole byte, so the GPIO3 nibble becomes 3 as well; a GPIO3 choice has
        // to come after it to last.
        regs.set(48, 0x30);
        regs.update(46, 0xFF, 0x50);
    } else {
        regs.update(48, 0x0F, 0x00);
        regs.update(46, 0xFF, 0xA0);
    }
}

quint32 gpio1Code(quint32 function)
{
    if (function == 0)
        return 0;
    if (function <= 4)
        return function + 2;
    if (function == 5)
        return 0x9;
    if (function == 6)
        return 0xE;
    if (function == 7)
        return 0xF;
    return (function + 8) & 0xF;
}

void applyGpio1(RegisterFile &regs, quint32 function)
{
    regs.update(36, 0x0F, gpio1Code(function) << 4);
}

quint32 gpio23Code(quint32 function)
{
    // The codes differ from those of GPIO1: 2..5 give 3..6, 6 and 7 give 9 and 0xA, 8 and 9 give
    // 0xE and 0xF.
    if (function <= 1)
        return 0;
    if (function <= 5)
        return function + 1;
    if (function <= 7)
        return function + 3;
    return (function + 6) & 0xF;
}

void applyGpio23(RegisterFile &regs, PinSlot slot, quint32 function, quint32 partnerFunction)
{
    const bool low = slot == PinSlot::Gpio2;
    const quint32 code = gpio23Code(function);
    if (low)
        regs.update(48, 0xF0, code);
    else
        regs.update(48, 0x0F, code << 4);
    const quint32 enable = low ? 0x50 : 0xA0;
    // Functions 0 and 1 share code 0; they differ here, where 0 clears the enable bits and 1 sets
    // them.
    if (function == 0)
        regs.update(46, ~enable & 0xFF, 0x00);
    else
        regs.update(46, 0xFF, enable);

    if (function == 7) {
        regs.update(9, 0xFF, 0x20); // clock output on
        return;
    }
    // Both pins share the clock bit, so partnerFunction must be the other pin's current choice, or
    // its clock would be cut off.
    if (partnerFunction != 7)
        regs.update(9, 0xDF, 0x00);
}
