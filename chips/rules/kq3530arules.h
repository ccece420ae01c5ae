#pragma once

#include "registerfile.h"

#include <QMap>
#include <QtGlobal>

#include <array>

// Register images and the KQ3530A-only rules. The rules the KQ3530A shares
// with the KQ3510A are in radiorules.h.

// The KQ3510A image; also the KQ3530A image for FSK.
[[nodiscard]] QMap<int, int> kq3510aDefaultImage();
// The KQ3530A image: OOK (modulation non-zero) or FSK.
[[nodiscard]] QMap<int, int> kq3530aDefaultImage(bool ook);

void applyModulation(RegisterFile &regs, int v); // reg 3 bit 1
void applyDataMode(RegisterFile &regs, int v); // reg 23 bit 7 (packet)
void applyPeakDetector(RegisterFile &regs, int v); // reg 14 bit 7

// Data rate for OOK: six bands, each a set of filter and clock settings
// written in a fixed order (reg 28 comes early in the lowest band).
void applyOokRate(RegisterFile &regs, float rateKbps, float crystalMHz);

// Wake-on-radio and duty cycling.
void applyWakeOnRadio(RegisterFile &regs, int v); // reg 3 bits 7..6
void applyWakeUpMode(RegisterFile &regs, quint32 v); // reg 86 bits 1..0
void applyRssiThreshold(RegisterFile &regs, int v); // reg 85, 0.5 dB steps, not reduced
void applyPreambleLength(RegisterFile &regs, int v); // reg 19 bits 7..5
void applyRxWindowExtension(RegisterFile &regs, int v); // reg 86 bit 2
void applySleepAfterRx(RegisterFile &regs, int v); // reg 86 bit 3
void applySleepClockCalibration(RegisterFile &regs, int v); // reg 39 bit 0

// The four duty-cycle periods (ms) share one prescaler in reg 14 bits 3..0.
// Index 0..3: sleep period (reg 10/11), Rx window (reg 12/13), packet
// timeout (reg 87/88), extended Rx window (reg 89/90). A disabled period
// counts as 0 in the prescaler choice and writes no count.
// The count registers of the four periods: the low byte, then the high byte
// at the next address.
constexpr std::array<int, 4> kPeriodCountRegisters { 10, 12, 87, 89 };
struct DutyPeriods
{
    std::array<float, 4> ms {};
    std::array<bool, 4> enabled {};
};
// The prescaler nibble n (prescaler n + 1) the periods need, or -1 when no
// prescaler suits them and reg 14 keeps its nibble.
[[nodiscard]] int periodPrescaler(const DutyPeriods &periods);
// 16-bit count of one period for the prescaler held in reg 14.
[[nodiscard]] quint32 periodCount(float ms, int prescaler);
void applyDutyPeriods(RegisterFile &regs, const DutyPeriods &periods);

// Sync word (reg 24..27, low byte first). reversed: the chip sends the bits
// in the other order, so they are mirrored within the word's length.
[[nodiscard]] quint32 syncWordBits(quint32 word, bool reversed, bool longWord);
void applySyncLength(RegisterFile &regs, int v); // reg 23 bit 6 (32 bits)
void applySyncWord(RegisterFile &regs, quint32 word, bool reversed, bool longWord);

// Packet handler and its UART output.
void applyCrc(RegisterFile &regs, int v); // reg 40 bits 3..2
void applyUartOutput(RegisterFile &regs, int v); // reg 3 bit 0
void applyUartBaud(RegisterFile &regs, int baud, float crystalMHz); // reg 83
void applyUartTxPin(RegisterFile &regs, int v); // routes UART Tx to GPIO1/2/3
void applyLengthMode(RegisterFile &regs, int v); // reg 40 bit 0 (fixed)
void applyPayloadLength(RegisterFile &regs, int v); // reg 38

// Pins.
void applyDirectDataPin(RegisterFile &regs, int v); // data output in direct mode
[[nodiscard]] quint32 gpio1Code(quint32 function);
void applyGpio1(RegisterFile &regs, quint32 function); // reg 36 high nibble
// GPIO2 (low nibble of reg 48, enable bits 50 of reg 46) and GPIO3 (high
// nibble, bits A0). Function 7 turns the clock output on (reg 9 bit 5); it
// stays on while either pin uses it.
enum class PinSlot { Gpio2, Gpio3 };
[[nodiscard]] quint32 gpio23Code(quint32 function);
void applyGpio23(RegisterFile &regs, PinSlot slot, quint32 function, quint32 partnerFunction);
