#include "vlcp.h"

namespace {

int dataBytes(const VlcpItem &item)
{
    return item.length > kVlcpItemHeader ? item.length - kVlcpItemHeader : 0;
}

int readWord(const std::uint8_t *p)
{
    return (p[0] << 8) | p[1];
}

void writeWord(std::uint8_t *p, int value)
{
    p[0] = std::uint8_t(value >> 8);
    p[1] = std::uint8_t(value);
}

} // namespace

void VlcpFrame::clear()
{
    items.clear();
}

void VlcpFrame::addReadItem(int code)
{
    VlcpItem item;
    item.length = kVlcpItemHeader;
    item.code = code;
    item.status = 0xFF;
    items.append(item);
}

void VlcpFrame::addWriteItem(int code, std::uint32_t value, std::uint16_t width)
{
    int k = 1;
    if (width == 0)
        k = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : 4;
    else if (width >= 2 && width <= 4)
        k = width;

    VlcpItem item;
    item.length = kVlcpItemHeader + k;
    item.code = code;
    item.status = 0xFF;
    for (int i = 0; i < k; ++i)
        item.data[i] = std::uint8_t(value >> (8 * (k - 1 - i)));
    items.append(item);
}

namespace {

// Size of the wire form; 0 when the frame exceeds maxFrame or an item's length
// field cannot describe its data (below the header it would disagree with the
// five header bytes written, beyond the data array it would read past it).
int encodedSize(const QVector<VlcpItem> &items, int maxFrame)
{
    int total = kVlcpFrameOverhead;
    for (const VlcpItem &item : items) {
        if (item.length < kVlcpItemHeader || item.length > kVlcpItemHeader + kVlcpMaxItemData)
            return 0;
        total += item.length;
        if (total > maxFrame)
            return 0;
    }
    return total;
}

void encodeInto(std::uint8_t *buffer, int type, const QVector<VlcpItem> &items, int total)
{
    buffer[0] = kVlcpStartMark;
    buffer[1] = std::uint8_t(type);
    writeWord(buffer + 2, total - 5);
    int p = 4;
    for (const VlcpItem &item : items) {
        writeWord(buffer + p, item.length);
        writeWord(buffer + p + 2, item.code);
        buffer[p + 4] = std::uint8_t(item.status);
        p += kVlcpItemHeader;
        const int n = dataBytes(item);
        for (int i = 0; i < n; ++i)
            buffer[p++] = item.data[i];
    }
    // The checksum leaves out the start mark so that it covers exactly the
    // bytes the length field describes plus the type.
    writeWord(buffer + p, crc16(buffer + 1, p - 1, 0xFFFF));
    buffer[p + 2] = kVlcpEndMark;
}

} // namespace

bool VlcpFrame::encode(std::uint8_t *buffer, int &length) const
{
    // Check the size first: the buffer is only kVlcpMaxFrame bytes long.
    const int total = encodedSize(items, kVlcpMaxFrame);
    if (total == 0)
        return false;
    encodeInto(buffer, type, items, total);
    length = total;
    return true;
}

bool VlcpFrame::encode(QByteArray &out, int maxFrame) const
{
    const int total = encodedSize(items, qMin(maxFrame, 0xFFFF + 5));
    if (total == 0)
        return false;
    QByteArray bytes(total, Qt::Uninitialized);
    encodeInto(reinterpret_cast<std::uint8_t *>(bytes.data()), type, items, total);
    out = bytes;
    return true;
}

bool VlcpFrame::decode(const std::uint8_t *bytes, int len)
{
    if (len <= 5 || bytes[0] != kVlcpStartMark)
        return false;
    type = bytes[1];
    if (readWord(bytes + 2) != len - 5)
        return false;

    const int checksumAt = len - 3;
    int p = 4;
    while (p < checksumAt) {
        // Every item needs its whole header and data before the checksum; a
        // length below the header could never move the walk on.
        if (p + kVlcpItemHeader > checksumAt)
            return false;
        const int itemLength = readWord(bytes + p);
        if (itemLength < kVlcpItemHeader || itemLength - kVlcpItemHeader > kVlcpMaxItemData
            || p + itemLength > checksumAt)
            return false;
        VlcpItem item;
        item.length = itemLength;
        item.code = readWord(bytes + p + 2);
        item.status = bytes[p + 4];
        for (int i = 0; i < itemLength - kVlcpItemHeader; ++i)
            item.data[i] = bytes[p + kVlcpItemHeader + i];
        items.append(item);
        p += itemLength;
    }
    if (p != checksumAt)
        return false;
    if (crc16(bytes + 1, len - 4, 0xFFFF) != readWord(bytes + checksumAt))
        return false;
    return bytes[len - 1] == kVlcpEndMark;
}

bool VlcpFrame::decode(const QByteArray &bytes)
{
    return decode(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size());
}

std::uint16_t crc16(const std::uint8_t *bytes, int length, std::uint16_t init)
{
    std::uint16_t c = init;
    for (int i = 0; i < length; ++i) {
        std::uint8_t b = bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            c = ((c ^ b) & 1) ? std::uint16_t((c >> 1) ^ 0x8408) : std::uint16_t(c >> 1);
            b >>= 1;
        }
    }
    return c;
}

int itemValue(const VlcpItem &item)
{
    if (item.length < 6)
        return 0;
    const int n = qMin(item.length - kVlcpItemHeader, kVlcpMaxItemData);
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = value * 256 + item.data[i];
    return int(value);
}
