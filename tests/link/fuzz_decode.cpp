// libFuzzer target for VlcpFrame::decode: whatever arrives on the line, decode
// must stay inside its input and the item records, terminate, and accept only
// frames that encode back to exactly the bytes received.
#include "vlcp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size > 4 * kVlcpMaxFrame)
        return 0;
    VlcpFrame frame;
    if (!frame.decode(data, int(size)))
        return 0;

    std::uint8_t again[kVlcpMaxFrame];
    int length = 0;
    if (size > size_t(kVlcpMaxFrame)) {
        // Well-formed but larger than the tool ever sends: encode must refuse.
        if (frame.encode(again, length))
            std::abort();
        return 0;
    }
    if (!frame.encode(again, length) || size_t(length) != size || std::memcmp(again, data, size) != 0)
        std::abort();
    for (const VlcpItem &item : frame.items)
        (void)itemValue(item);
    return 0;
}
