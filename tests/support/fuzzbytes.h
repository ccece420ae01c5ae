#pragma once

#include <cstddef>
#include <cstdint>

// A fuzz input read as a sequence of choices: each byte picks one of a bound
// number of values; past the end every choice is the first.
class FuzzBytes
{
public:
    FuzzBytes(const uint8_t *data, size_t size)
        : data(data)
        , size(size)
    {
    }
    int next(int bound)
    {
        if (bound <= 0)
            return 0;
        const int v = pos < size ? data[pos] : 0;
        ++pos;
        return v % bound;
    }
    template <typename T, size_t N> T pick(const T (&choices)[N]) { return choices[next(int(N))]; }
    bool atEnd() const { return pos >= size; }

private:
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
};
