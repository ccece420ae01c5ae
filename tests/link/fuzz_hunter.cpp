// libFuzzer target for FrameHunter: the input is cut into chunks fed at
// advancing times. Whatever arrives, every frame taken starts and ends with
// the marks and matches its length field, at most `capacity` bytes are held,
// and the hunter never sits on a complete, valid frame: a false start mark
// never delays a good one.
#include "framehunter.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kCapacity = 256;

// A complete frame at pos whose length, end mark and checksum check out.
bool validAt(const QByteArray &bytes, int pos)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData()) + pos;
    const int left = bytes.size() - pos;
    if (left < kVlcpFrameOverhead || p[0] != kVlcpStartMark)
        return false;
    const int need = ((p[2] << 8) | p[3]) + 5;
    if (need < kVlcpFrameOverhead || need > kCapacity || need > left || p[need - 1] != kVlcpEndMark)
        return false;
    return crc16(p + 1, need - 4) == ((p[need - 3] << 8) | p[need - 2]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    FrameHunter hunter(kCapacity);
    QByteArray stream; // everything fed; the hunter holds a suffix of it
    qint64 now = 0;
    size_t i = 0;
    while (i < size) {
        // One control byte: chunk length (low 6 bits) and time step (high 2).
        const int length = data[i] & 0x3F;
        now += (data[i] >> 6) * 70;
        ++i;
        const int n = int(qMin<size_t>(size_t(length), size - i));
        hunter.feed(reinterpret_cast<const char *>(data + i), n);
        stream.append(reinterpret_cast<const char *>(data + i), n);
        i += size_t(n);

        QByteArray frame;
        while (hunter.take(frame, now)) {
            const auto *f = reinterpret_cast<const std::uint8_t *>(frame.constData());
            if (frame.size() < kVlcpFrameOverhead || frame.size() > kCapacity || f[0] != kVlcpStartMark
                || f[frame.size() - 1] != kVlcpEndMark || ((f[2] << 8) | f[3]) + 5 != frame.size())
                std::abort();
        }
        if (hunter.size() > kCapacity || hunter.size() > stream.size())
            std::abort();
        const QByteArray held = stream.right(hunter.size());
        for (int pos = 0; pos < held.size(); ++pos)
            if (validAt(held, pos))
                std::abort();
        if (hunter.decisionAt() > now + kIncompleteFrameWaitMs)
            std::abort();
        stream = held;
    }
    return 0;
}
