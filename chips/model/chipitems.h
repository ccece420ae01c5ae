#pragma once

// The item ids (itemsTable eid) that the hand-written rules of the KQ3530A
// and KQ3510A name; the receiver uses the same ids for the settings it
// shares with the transceiver. The database supplies names, options and
// defaults; these are only the keys.
namespace kq3530a {

enum Item : int {
    // RF settings
    Frequency = 0x100,
    Crystal = 0x101,
    Modulation = 0x102, // 0 FSK, 1 OOK
    DataRate = 0x103,
    SupplyVoltage = 0x104,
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
    WorPreambleLength = 0x2203,
    LongRxWindow = 0x2204,
    SleepAfterPacket = 0x2205,
    SleepClockCalibration = 0x2206,
    SleepTime = 0x2207,
    RxWindow = 0x2208,
    PacketTimeout = 0x2209,
    LongRxTime = 0x220A,
    // Packet: preamble, sync word, payload
    PreambleLength = 0x2301,
    SyncWordLength = 0x2401, // 0 16 bits, 1 32 bits
    BitOrder = 0x2402,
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

// Tab pages (groupTable gid) the page's rules and buttons name.
enum Tab : int {
    FskTab = 32,
    OokTab = 33,
    PreambleTab = 35,
    SyncWordTab = 36,
    PayloadTab = 37,
    DirectTab = 39,
};

} // namespace kq3530a
