#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

// VLCP, the framed request/answer protocol spoken with the evaluation board.
//
// Frame on the wire (numbers big-endian):
//   BB | type | length (2) | items... | CRC-16/MCRF4XX (2) | 55
// where length = 2 + the sum of the item length fields (the frame length - 5)
// and the checksum covers every byte from the type to the last item byte.
//
// Item on the wire: length (2) = 5 + data bytes | code (2) | status (1) | data.

// Data bytes one item can hold.
inline constexpr int kVlcpMaxItemData = 1024;
// The largest frame either side handles: the request buffer, and the receive
// ring buffer that bounds an answer.
inline constexpr int kVlcpMaxFrame = 2048;
// Start mark, frame type and length field before the items; checksum and end
// mark after them.
inline constexpr int kVlcpFrameOverhead = 7;
inline constexpr int kVlcpItemHeader = 5;

inline constexpr std::uint8_t kVlcpStartMark = 0xBB;
inline constexpr std::uint8_t kVlcpEndMark = 0x55;

// Frame types and item codes the tool sends.
inline constexpr int kVlcpTypeRead = 1;
inline constexpr int kVlcpTypeWrite = 2;
inline constexpr int kVlcpCodeIdentify = 1;
inline constexpr int kVlcpCodeRegisterBase = 0x1000;

struct VlcpItem
{
    int length = 0; // 5 + number of valid data bytes
    int code = 0; // low 16 bits go on the wire
    int status = 0; // low 8 bits go on the wire; 0xFF in requests, 0 = done in answers
    std::uint8_t data[kVlcpMaxItemData] = {};
};

struct VlcpFrame
{
    int type = 0; // low byte goes on the wire
    QVector<VlcpItem> items;

    // Empties the items; the type stays.
    void clear();
    void addReadItem(int code);
    // Width 0 takes as few bytes as the value needs; 2, 3 and 4 force that many;
    // any other width sends the low byte only.
    void addWriteItem(int code, std::uint32_t value, std::uint16_t width = 0);

    // Writes the wire form into a buffer of at least kVlcpMaxFrame bytes.
    // Refuses (false, nothing usable written) a frame that would not fit or an
    // item whose length field cannot describe its data.
    [[nodiscard]] bool encode(std::uint8_t *buffer, int &length) const;
    // The same into a byte array, refusing frames beyond maxFrame bytes (at
    // most what the 16-bit length field can describe).
    [[nodiscard]] bool encode(QByteArray &out, int maxFrame = kVlcpMaxFrame) const;

    // Reads a received frame into type and items. False for anything that is
    // not exactly one well-formed frame; items read before the failure may
    // stay in items, so callers clear the frame before decoding into it.
    [[nodiscard]] bool decode(const std::uint8_t *bytes, int length);
    [[nodiscard]] bool decode(const QByteArray &bytes);
};

// CRC-16/MCRF4XX update (reflected 0x1021, no final XOR); frames start from 0xFFFF.
std::uint16_t crc16(const std::uint8_t *bytes, int length, std::uint16_t init = 0xFFFF);

// The item's data bytes as an unsigned big-endian number (wrapping beyond 32
// bits); 0 for an item without data.
int itemValue(const VlcpItem &item);
