#pragma once

// The item ids (itemsTable eid) of the KQ3530A and the KQ3510A, one name per
// setting, as data/kq3530a.sql and data/kq3510a.sql define them. The
// receiver uses the transceiver's ids for the settings of its receive path
// (0x100, 0x101, 0x103, 0x105, 0x2001..0x2007) and has no others. The
// database supplies labels, options and defaults; these are only the keys
// the rules, their reverse and the interlocks name.
namespace kq3530a {

enum Item : int {
    // RF settings
    Frequency = 0x100,
    Crystal = 0x101, // no register: the reference the arithmetic divides
    Modulation = 0x102, // 0 FSK, 1 OOK
    DataRate = 0x103,
    SupplyVoltage = 0x104, // no register: noted in the exported header
    LnaGain = 0x105,
    // The data mode selector; its tab links choose the tab pages and panel
    DataMode = 0x1000, // 0 direct, 1 packet
    // FSK demodulator
    FskBandwidth = 0x2001,
    Afc = 0x2002,
    Deviation = 0x2003,
    DataSlicer = 0x2007,
    // OOK demodulator
    OokBandwidth = 0x2101,
    PeakDetector = 0x2104,
    // Wake on radio
    WakeOnRadio = 0x2200,
    WakeUpCondition = 0x2201,
    RssiThreshold = 0x2202,
    WorPreambleLength = 0x2203, // PreambleLength, shown again on this tab
    RxWindowExtension = 0x2204, // on: the long Rx window replaces the Rx window
    SleepAfterPacket = 0x2205,
    SleepClockCalibration = 0x2206,
    // The four duty periods (ms), in this order
    SleepTime = 0x2207,
    RxWindow = 0x2208,
    PacketTimeout = 0x2209,
    LongRxTime = 0x220A, // the long Rx window, while the extension is on
    // Packet: preamble, sync word, payload
    PreambleLength = 0x2301,
    SyncWordLength = 0x2401, // 0 16 bits, 1 32 bits
    BitOrder = 0x2402, // no register: applied to the sync word
    SyncWord = 0x2403,
    Crc = 0x2501,
    UartOutput = 0x2502,
    BaudRate = 0x2503,
    UartTxPin = 0x2504,
    LengthMode = 0x2505,
    PayloadLength = 0x2506,
    // Direct mode and pins
    DataOutputPin = 0x2701,
    Gpio1 = 0x2801,
    Gpio2 = 0x2802,
    Gpio3 = 0x2803,
};

// Groups (groupTable gid). Tab pages are the groups from 32 on.
enum Tab : int {
    RfGroup = 1,
    DataModeGroup = 16,
    FskTab = 32,
    OokTab = 33,
    WorTab = 34,
    PreambleTab = 35,
    SyncWordTab = 36,
    PayloadTab = 37,
    DirectTab = 39,
    GpioTab = 40,
};

// An item's group is the high byte of its id on both chips.
constexpr int groupOf(int eid)
{
    return eid >> 8;
}

} // namespace kq3530a
