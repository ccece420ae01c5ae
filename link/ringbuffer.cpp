#include "ringbuffer.h"

#include <QMutexLocker>

#include <cstring>

RingBuffer::RingBuffer(int capacity)
    : buffer(new std::uint8_t[capacity > 0 ? capacity : 1]())
    , capacity(capacity)
{
}

RingBuffer::~RingBuffer()
{
    delete[] buffer;
}

int RingBuffer::size()
{
    QMutexLocker lock(&mutex);
    return count;
}

std::uint8_t RingBuffer::at(int i)
{
    QMutexLocker lock(&mutex);
    if (capacity <= 0 || i < 0)
        return 0;
    return buffer[(readIndex + i) % capacity];
}

std::uint8_t RingBuffer::removeOldest()
{
    const std::uint8_t b = buffer[readIndex];
    buffer[readIndex] = 0;
    --count;
    readIndex = (readIndex + 1) % capacity;
    return b;
}

std::uint8_t RingBuffer::takeByte()
{
    QMutexLocker lock(&mutex);
    if (count <= 0)
        return 0;
    return removeOldest();
}

void RingBuffer::appendByte(std::uint8_t b)
{
    // The full check and the append form one critical section, so the reader
    // cannot empty a slot in between and leave the count wrong.
    QMutexLocker lock(&mutex);
    if (capacity <= 0)
        return;
    if (count >= capacity)
        removeOldest();
    buffer[writeIndex] = b;
    ++count;
    writeIndex = (writeIndex + 1) % capacity;
    grown.wakeAll();
}

void RingBuffer::append(const QByteArray &bytes)
{
    append(bytes.constData(), bytes.size());
}

void RingBuffer::append(const char *bytes, int length)
{
    // One lock per byte: the reader may take bytes while a long chunk goes in.
    for (int i = 0; i < length; ++i)
        appendByte(std::uint8_t(bytes[i]));
}

void RingBuffer::takeAll(std::uint8_t *out, int &length)
{
    length = size();
    for (int i = 0; i < length; ++i)
        out[i] = takeByte();
}

void RingBuffer::clear()
{
    QMutexLocker lock(&mutex);
    if (capacity > 0)
        std::memset(buffer, 0, size_t(capacity));
    writeIndex = 0;
    readIndex = 0;
    count = 0;
}

void RingBuffer::waitForMore(int seen, int timeoutMs)
{
    QMutexLocker lock(&mutex);
    if (count > seen)
        return;
    grown.wait(&mutex, timeoutMs > 0 ? unsigned(timeoutMs) : 0);
}

void RingBuffer::wake()
{
    QMutexLocker lock(&mutex);
    grown.wakeAll();
}
