/*
 * Plays the board's part in an exchange: answer walks the request's items in order, turns each
 * code into a register address, and appends one answer item per request item. Reads and writes
 * share one array of register values, which setRegister can fill beforehand. The sets filled
 * through the header's setters decide which registers refuse, read back another value or answer
 * under another code.
 */
#include "board.h"

#include "registerprotocol.h"

namespace {
constexpr int kRefused = 1;
constexpr int kWrongCodeOffset = 0x8000;
} // namespace

Board::Board()
    : registers(0x10000, 0)
{
}

void Board::setRegister(int address, int value)
{
    // The masks keep any address inside the 0x10000 entries and any value within 8 bits: 0x1FF is
    // stored as 0xFF.
    registers[address & 0xFFFF] = value & 0xFF;
}

int Board::registerValue(int address) const
{
    return registers[address & 0xFFFF];
}

VlcpFrame Board::answer(const VlcpFrame &request, QStringList &writes)
{
    VlcpFrame reply;
    reply.type = request.type;
    for (const VlcpItem &item : request.items) {
        const int address = registerOfCode(item.code);
        const bool isRegister = address >= 0;
        VlcpItem out;
        out.length = kVlcpItemHeader;
        out.code = item.code;
        // Each item starts out refused with no data, so a case that none of the branches below
        // accepts needs no code.
        out.status = kRefused;

        if (request.type == kVlcpTypeRead && item.code == kVlcpCodeIdentify) {
            VlcpFrame value;
            value.addWriteItem(item.code, std::uint32_t(identification));
            out = value.items.first();
            out.status = 0;
        } else if (request.type == kVlcpTypeRead && isRegister && !failing.contains(address)) {
            out.length = kVlcpItemHeader + 1;
            out.data[0] = std::uint8_t(readBack.value(address & 0xFFFF, registerValue(address)));
            out.status = 0;
        } else if (request.type == kVlcpTypeWrite && isRegister && !failing.contains(address)
            && item.length > kVlcpItemHeader) {
            setRegister(address, itemValue(item));
            writes << QStringLiteral("WRITE 0x%1 0x%2")
                          .arg(address, 4, 16, QLatin1Char('0'))
                          .arg(registerValue(address), 2, 16, QLatin1Char('0'))
                          .toUpper()
                          .replace(QLatin1String("0X"), QLatin1String("0x"));
            out.status = 0;
        }
        if (isRegister && wrongCode.contains(address))
            out.code = (item.code + kWrongCodeOffset) & 0xFFFF;
        reply.items.append(out);
    }
    return reply;
}
