/*
 * Builds the request that writes a register set and judges the board's answer by its item
 * statuses.
 */
#include "registerwrite.h"

#include "registerprotocol.h"

#include <algorithm>

VlcpFrame registerWriteFrame(const RegisterData &data)
{
    return registerWriteRequest(data.registers, RegisterAddressing::LowByte);
}

bool allItemsDone(const VlcpFrame &answer)
{
    // An answer without items counts as done.
    return std::all_of(
        answer.items.cbegin(), answer.items.cend(), [](const VlcpItem &item) { return item.status == 0; });
}
