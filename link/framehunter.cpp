/*
 * Cuts received bytes into frames, using one buffer whose front is the oldest byte not yet decided
 * on. feed() appends; take() decides, looping until it delivers a frame, runs out of start marks
 * or has to wait for more bytes. Bytes refused at the front go through dropFront(), which counts
 * them and resets the wait and the search. One feed can bring several frames, so take() has to be
 * called until it returns false.
 */
#include "framehunter.h"

namespace {

// Plain char may be signed: without the conversion 0xBB could read as -69 and never equal the
// start mark.
std::uint8_t byteAt(const QByteArray &bytes, int i)
{
    return std::uint8_t(bytes.at(i));
}

} // namespace

// A capacity below an empty frame would make take() refuse every length, so it is raised to that
// size.
FrameHunter::FrameHunter(int capacity, int incompleteWaitMs)
    : capacity(qMax(kVlcpFrameOverhead, capacity))
    , incompleteWaitMs(incompleteWaitMs)
{
}

void FrameHunter::feed(const QByteArray &bytes)
{
    feed(bytes.constData(), bytes.size());
}

void FrameHunter::feed(const char *bytes, int length)
{
    if (length <= 0)
        return;
    held.append(bytes, length);
    if (held.size() > capacity)
        dropFront(held.size() - capacity);
}

void FrameHunter::clear()
{
    held.clear();
    dropped = 0;
    waitingSince = -1;
    searchedSize = -1;
}

qint64 FrameHunter::decisionAt() const
{
    return waitingSince < 0 ? -1 : waitingSince + incompleteWaitMs;
}

void FrameHunter::dropFront(int n)
{
    held.remove(0, n);
    dropped += n;
    // The front is another start mark now (or none): its own wait begins anew.
    waitingSince = -1;
    searchedSize = -1;
}

// The caller makes sure that pos + 3 is held. The field counts the data and the two checksum
// bytes: 00 02 gives 7.
int FrameHunter::announcedLength(int pos) const
{
    return ((byteAt(held, pos + 2) << 8) | byteAt(held, pos + 3)) + 5;
}

int FrameHunter::validFrameAt(int pos) const
{
    if (pos + 4 > held.size() || byteAt(held, pos) != kVlcpStartMark)
        return 0;
    const int need = announcedLength(pos);
    if (need < kVlcpFrameOverhead || need > capacity || pos + need > held.size())
        return 0;
    if (byteAt(held, pos + need - 1) != kVlcpEndMark)
        return 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(held.constData()) + pos;
    const int checksum = (bytes[need - 3] << 8) | bytes[need - 2];
    // In a 10-byte frame the checksum covers bytes 1 to 6 and stands in 7 and 8, before the end
    // mark in 9.
    return crc16(bytes + 1, need - 4, 0xFFFF) == checksum ? need : 0;
}

int FrameHunter::laterValidFrame(int from, int end) const
{
    for (int pos = held.indexOf(char(kVlcpStartMark), from + 1); pos >= 0 && pos < end;
         pos = held.indexOf(char(kVlcpStartMark), pos + 1)) {
        if (validFrameAt(pos) > 0)
            return pos;
    }
    return -1;
}

bool FrameHunter::take(QByteArray &frame, qint64 nowMs)
{
    // Each further pass has removed at least one byte, so the loop ends.
    for (;;) {
        const int start = held.indexOf(char(kVlcpStartMark));
        if (start < 0) {
            if (!held.isEmpty())
                dropFront(held.size());
            return false;
        }
        if (start > 0)
            dropFront(start);
        if (held.size() < 4)
            return false; // the length field has not come yet

        const int need = announcedLength(0);
        if (need < kVlcpFrameOverhead || need > capacity) {
            dropFront(1);
            continue;
        }

        if (held.size() >= need) {
            if (byteAt(held, need - 1) != kVlcpEndMark) {
                dropFront(1);
                continue;
            }
            // A candidate that fails its checksum yields to a valid frame
            // inside it: the start mark was noise, not a corrupt answer.
            if (validFrameAt(0) == 0) {
                const int later = laterValidFrame(0, need);
                if (later > 0) {
                    dropFront(later);
                    continue;
                }
            }
            frame = held.left(need);
            // Not through dropFront(): delivered bytes are not counted as dropped.
            held.remove(0, need);
            waitingSince = -1;
            searchedSize = -1;
            return true;
        }

        // Incomplete: a valid frame further on is not kept waiting behind it.
        if (held.size() != searchedSize) {
            const int later = laterValidFrame(0, held.size());
            if (later > 0) {
                dropFront(later);
                continue;
            }
            searchedSize = held.size();
        }
        if (waitingSince < 0)
            waitingSince = nowMs;
        if (nowMs - waitingSince < incompleteWaitMs)
            return false;
        dropFront(1); // give up on this start mark
    }
}
