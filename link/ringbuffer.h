#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <cstdint>

// Byte queue between the serial port (writer, GUI thread) and the frame reader
// (the serial worker thread). Every operation takes the mutex for itself; none
// holds it across calls, so the count may grow between two calls.
//
// A full buffer never refuses input: it drops its oldest byte and keeps the
// most recent `capacity` bytes.
class RingBuffer
{
public:
    explicit RingBuffer(int capacity);
    ~RingBuffer();
    RingBuffer(const RingBuffer &) = delete;
    RingBuffer &operator=(const RingBuffer &) = delete;

    int size();
    // The byte i positions after the oldest one; removes nothing. Positions at
    // or beyond size() read as 0 or as stale bytes.
    std::uint8_t at(int i);
    // Removes and returns the oldest byte; 0 when empty.
    std::uint8_t takeByte();
    void appendByte(std::uint8_t b);
    void append(const QByteArray &bytes);
    void append(const char *bytes, int length);
    // Moves every byte held, oldest first, into out (at least size() bytes).
    void takeAll(std::uint8_t *out, int &length);
    void clear();

    // Lets the reader sleep until a writer appends: returns once more than
    // `seen` bytes are held or after timeoutMs, whichever comes first.
    void waitForMore(int seen, int timeoutMs);
    // Ends a reader's waitForMore() early, though nothing came.
    void wake();

private:
    std::uint8_t removeOldest(); // caller holds the mutex

    std::uint8_t *buffer;
    int capacity;
    int writeIndex = 0;
    int readIndex = 0;
    int count = 0;
    QMutex mutex;
    QWaitCondition grown;
};
