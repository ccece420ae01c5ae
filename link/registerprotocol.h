#pragma once

#include "vlcp.h"

#include <QList>
#include <QMap>
#include <QVector>

// Register reads and writes over VLCP: the one place that knows how a register
// becomes an item and how an answer item finds its register again.
//
// A register's item code is 0x1000 + its address; a write item carries one
// data byte, the value's low byte; a read answer carries the value as data.

// Two ways of naming a register in an item code. The register table and
// later tools send the full address. "Set" has always sent only the address's
// low byte, and the board firmware in the field expects exactly that frame.
enum class RegisterAddressing { Full, LowByte };

// Registers one frame may carry so that both the request and the board's
// answer (six bytes an item, one data byte) fit the 2048-byte frame buffers.
inline constexpr int kRegistersPerFrame = (kVlcpMaxFrame - kVlcpFrameOverhead) / (kVlcpItemHeader + 1);

// Addresses an item code can name in full: codes are 16 bits above 0x1000.
inline constexpr int kMaxRegisterAddress = 0xFFFF - kVlcpCodeRegisterBase;

bool isRegisterAddress(int address);
int registerItemCode(int address, RegisterAddressing addressing = RegisterAddressing::Full);
// The register an item code names; -1 for codes below 0x1000 (identification
// and other board parameters).
int registerOfCode(int code);

// One frame's worth of registers and the register of every request item, in
// item order, so that answers can be reported by address.
struct RegisterBatch
{
    VlcpFrame request;
    QVector<int> addresses;
    QVector<int> values; // written values; empty for reads
};

// The write frame of all registers in ascending address order, one data byte
// each, not split.
VlcpFrame registerWriteRequest(
    const QMap<int, int> &registers, RegisterAddressing addressing = RegisterAddressing::Full);
// The read frame of these registers in the order given, not split.
VlcpFrame registerReadRequest(
    const QList<int> &addresses, RegisterAddressing addressing = RegisterAddressing::Full);

// The same, split into frames of at most perFrame registers. Addresses that no
// item code can name go to `invalid` (and into no frame).
QVector<RegisterBatch> planRegisterWrites(const QMap<int, int> &registers, RegisterAddressing addressing,
    QList<int> *invalid = nullptr, int perFrame = kRegistersPerFrame);
QVector<RegisterBatch> planRegisterReads(const QList<int> &addresses, RegisterAddressing addressing,
    QList<int> *invalid = nullptr, int perFrame = kRegistersPerFrame);

// How the board answered one batch. Answer items are paired with request items
// by code, in order, so duplicates and reordering are handled; an item whose
// code no unanswered request item has is unexpected.
struct RegisterAnswer
{
    enum class Item { Done, Rejected, Missing };
    QVector<Item> items; // per request item
    QVector<int> values; // per request item: the value's low byte when Done
    QList<int> unexpectedCodes;

    bool complete() const; // every item answered with status 0, nothing unexpected
};

RegisterAnswer matchRegisterAnswer(const RegisterBatch &batch, const VlcpFrame &answer);

// True when at least one answer item names a request item's code: a frame
// without any is the late answer to another request. For a read, that item
// must carry a value or a refusal: status alone is how a write is
// acknowledged. An empty answer is taken as the (broken) answer to this one.
bool answersRequest(const VlcpFrame &request, const VlcpFrame &answer);
