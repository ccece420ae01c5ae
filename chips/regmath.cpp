#include "regmath.h"

#include <cmath>
#include <limits>

qint32 truncToInt32(double value)
{
    // Compare before casting: both bounds are exactly representable, and a
    // NaN fails every comparison.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

qint64 truncToInt64(double value)
{
    // 2^63 is exact as a double; -2^63 itself is representable and in range.
    constexpr double limit = 9223372036854775808.0;
    if (!(value >= -limit && value < limit))
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}
