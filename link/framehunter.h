#pragma once

#include "vlcp.h"

#include <QByteArray>

// An incomplete frame behind a start mark is waited for this long before the
// hunter gives up on that start mark: 21 steps of 10 ms, enough for the
// largest frame at 115200 baud (2048 bytes take 178 ms), short enough that a
// stray 0xBB in noise costs little when nothing better follows it.
inline constexpr int kIncompleteFrameWaitMs = 21 * 10;

// Finds VLCP frames in a stream of received bytes. Pure: bytes and a clock go
// in, complete frames come out; no thread, no port, no sleeping. Both sides of
// the line use it, the program's serial link and the board emulator.
//
// Rules, in order, for the oldest bytes held:
// - Bytes before a start mark are noise and dropped.
// - A start mark whose length field announces less than an empty frame or more
//   than `capacity` bytes can never be a frame here: dropped at once.
// - A complete frame whose end mark is right is delivered; its checksum is the
//   decoder's to judge, so a corrupt answer is reported as such. Only when a
//   valid frame starts inside a candidate that fails its checksum is the
//   candidate a false start, and the valid frame goes out instead.
// - A complete candidate with a wrong end mark: its start mark was false.
// - An incomplete frame: when a complete, valid frame (start, length, end mark
//   and checksum) starts later in the bytes held, the false start is dropped and
//   that frame goes out at once. Otherwise the start mark is waited for, up to
//   `incompleteWaitMs` from when the hunter first found it incomplete.
//
// At most `capacity` bytes are held; beyond that the oldest are dropped, as the
// receive buffer does.
class FrameHunter
{
public:
    explicit FrameHunter(int capacity = kVlcpMaxFrame, int incompleteWaitMs = kIncompleteFrameWaitMs);

    void feed(const QByteArray &bytes);
    void feed(const char *bytes, int length);

    // The next frame, if one can be decided on at nowMs (any monotonic clock in
    // milliseconds, the same for every call).
    [[nodiscard]] bool take(QByteArray &frame, qint64 nowMs);

    // When take() will give up on the incomplete frame it waits for, if no
    // byte arrives before; -1 when it waits for nothing in particular.
    qint64 decisionAt() const;

    int size() const { return held.size(); }
    // Bytes dropped as noise or false starts since construction or clear().
    qint64 droppedBytes() const { return dropped; }
    void clear();

private:
    void dropFront(int n);
    // Length of a complete frame starting at pos whose length field, end mark
    // and checksum check out; 0 otherwise.
    int validFrameAt(int pos) const;
    // The first start mark after `from` and before `end` at which a valid
    // frame starts; -1 when there is none.
    int laterValidFrame(int from, int end) const;
    int announcedLength(int pos) const;

    int capacity;
    int incompleteWaitMs;
    QByteArray held;
    qint64 dropped = 0;
    // Start of the wait for the incomplete frame at the front; -1 when none.
    qint64 waitingSince = -1;
    // Bytes held when the search behind that frame last found nothing: the
    // search is repeated only when more have come.
    int searchedSize = -1;
};
