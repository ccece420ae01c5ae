/*
 * Turns register addresses and values into VLCP request frames and pairs the items of an answer
 * with the registers that were asked for. The plan functions drop addresses that cannot be named,
 * then cut the rest into batches that keep addresses beside request items, index for index.
 * matchRegisterAnswer relies on that order to report a result per item, while answersRequest
 * judges earlier, for a whole frame, whether it belongs to the request at all. Nothing here keeps
 * state between calls.
 */
#include "registerprotocol.h"

#include "records.h"

#include <QHash>
#include <QQueue>
#include <QSet>
#include <algorithm>

// A chip database may name exactly the registers an item code can address.
static_assert(kMaxChipRegisterAddress == kMaxRegisterAddress);

namespace {

// Calls add once per index, in order, on the newest batch. With count 5 and perFrame 2, batches
// open at 0, 2 and 4 and hold 2, 2 and 1 registers; a count of 0 gives no batch.
template <typename Add> QVector<RegisterBatch> split(int count, int perFrame, int type, Add add)
{
    QVector<RegisterBatch> batches;
    // A perFrame of zero or less would break the modulo below, so it counts as 1.
    const int step = qMax(1, perFrame);
    for (int i = 0; i < count; ++i) {
        if (i % step == 0) {
            batches.append(RegisterBatch {});
            batches.last().request.type = type;
        }
        add(batches.last(), i);
    }
    return batches;
}

} // namespace

bool isRegisterAddress(int address)
{
    return address >= 0 && address <= kMaxRegisterAddress;
}

int registerItemCode(int address, RegisterAddressing addressing)
{
    // Address 0x0234 becomes 0x1234 in full but 0x1034 by its low byte, so low-byte codes of
    // different registers can coincide.
    return kVlcpCodeRegisterBase + (addressing == RegisterAddressing::LowByte ? address & 0xFF : address);
}

int registerOfCode(int code)
{
    return code >= kVlcpCodeRegisterBase ? code - kVlcpCodeRegisterBase : -1;
}

VlcpFrame registerWriteRequest(const QMap<int, int> &registers, RegisterAddressing addressing)
{
    VlcpFrame request;
    request.type = kVlcpTypeWrite;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it)
        request.addWriteItem(registerItemCode(it.key(), addressing), std::uint32_t(it.value() & 0xFF), 0);
    return request;
}

VlcpFrame registerReadRequest(const QList<int> &addresses, RegisterAddressing addressing)
{
    VlcpFrame request;
    request.type = kVlcpTypeRead;
    for (int address : addresses)
        request.addReadItem(registerItemCode(address, addressing));
    return request;
}

QVector<RegisterBatch> planRegisterWrites(
    const QMap<int, int> &registers, RegisterAddressing addressing, QList<int> *invalid, int perFrame)
{
    // Filtering comes before splitting, so a dropped address leaves no gap in a frame and i means
    // the same register in both lists.
    QVector<int> addresses;
    QVector<int> values;
    for (auto it = registers.cbegin(); it != registers.cend(); ++it) {
        // Low-byte codes name every address; full ones only up to 0xEFFF.
        if (addressing == RegisterAddressing::Full && !isRegisterAddress(it.key())) {
            if (invalid)
                invalid->append(it.key());
            continue;
        }
        addresses << it.key();
        values << (it.value() & 0xFF);
    }
    return split(addresses.size(), perFrame, kVlcpTypeWrite, [&](RegisterBatch &batch, int i) {
        batch.request.addWriteItem(registerItemCode(addresses[i], addressing), std::uint32_t(values[i]), 0);
        batch.addresses << addresses[i];
        batch.values << values[i];
    });
}

QVector<RegisterBatch> planRegisterReads(
    const QList<int> &addresses, RegisterAddressing addressing, QList<int> *invalid, int perFrame)
{
    // Order and duplicates are kept: an address listed twice is read twice.
    QVector<int> valid;
    for (int address : addresses) {
        if (addressing == RegisterAddressing::Full && !isRegisterAddress(address)) {
            if (invalid)
                invalid->append(address);
            continue;
        }
        valid << address;
    }
    return split(valid.size(), perFrame, kVlcpTypeRead, [&](RegisterBatch &batch, int i) {
        batch.request.addReadItem(registerItemCode(valid[i], addressing));
        batch.addresses << valid[i];
    });
}

bool RegisterAnswer::complete() const
{
    // all_of holds for an empty list, so an empty batch with an empty answer counts as complete.
    return unexpectedCodes.isEmpty()
        && std::all_of(items.cbegin(), items.cend(), [](Item item) { return item == Item::Done; });
}

RegisterAnswer matchRegisterAnswer(const RegisterBatch &batch, const VlcpFrame &answer)
{
    const QVector<VlcpItem> &asked = batch.request.items;
    RegisterAnswer result;
    result.items.fill(RegisterAnswer::Item::Missing, asked.size());
    result.values.fill(0, asked.size());

    QHash<int, QQueue<int>> open; // code -> request items not answered yet, in order
    for (int i = 0; i < asked.size(); ++i)
        open[asked[i].code & 0xFFFF].enqueue(i);
    for (const VlcpItem &item : answer.items) {
        auto it = open.find(item.code & 0xFFFF);
        // A used-up queue stays in the hash, so both tests are needed: if a code was asked twice,
        // its third answer is unexpected.
        if (it == open.end() || it->isEmpty()) {
            result.unexpectedCodes << item.code;
            continue;
        }
        const int i = it->dequeue();
        if (item.status == 0) {
            result.items[i] = RegisterAnswer::Item::Done;
            result.values[i] = itemValue(item) & 0xFF;
        } else {
            result.items[i] = RegisterAnswer::Item::Rejected;
        }
    }
    return result;
}

bool answersRequest(const VlcpFrame &request, const VlcpFrame &answer)
{
    // Accepting it ends the wait for this request; matchRegisterAnswer then leaves every item
    // Missing.
    if (answer.items.isEmpty())
        return true;
    QSet<int> codes;
    for (const VlcpItem &item : request.items)
        codes.insert(item.code & 0xFFFF);
    // A write is acknowledged by status alone; a read is answered with the
    // value. With the same codes for both (0x1000 + a low address), a late
    // acknowledgement of a write would otherwise pass for the read-back that
    // follows it, every register reading 0.
    const bool read = request.type == kVlcpTypeRead;
    return std::any_of(answer.items.cbegin(), answer.items.cend(), [&](const VlcpItem &item) {
        if (!codes.contains(item.code & 0xFFFF))
            return false;
        // A refused read passes without data, so the refusal is reported instead of being waited
        // out as a timeout.
        return !read || item.status != 0 || item.length > kVlcpItemHeader;
    });
}
