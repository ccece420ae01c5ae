#include "registerwrite.h"

#include <algorithm>

VlcpFrame registerWriteFrame(const RegisterData &data)
{
    VlcpFrame request;
    request.type = kVlcpTypeWrite;
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        request.addWriteItem(
            kVlcpCodeRegisterBase + (it.key() & 0xFF), static_cast<std::uint32_t>(it.value() & 0xFF), 0);
    return request;
}

bool allItemsDone(const VlcpFrame &answer)
{
    return std::all_of(
        answer.items.cbegin(), answer.items.cend(), [](const VlcpItem &item) { return item.status == 0; });
}
