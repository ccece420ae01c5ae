#pragma once

#include <QtGlobal>

// Float-to-integer truncation for register rules. A plain cast of NaN, an
// infinity or a value outside the target range is undefined behaviour; these
// yield the smallest integer of the target type instead (as the hardware
// conversion does), so a division by zero in a rule makes its field 0 once
// the low byte is taken. Finite values in range are truncated towards zero.
[[nodiscard]] qint32 truncToInt32(double value);

// The same for rules that truncate frequencies in Hz, which exceed 32 bits.
[[nodiscard]] qint64 truncToInt64(double value);
