#pragma once

#include <QtGlobal>

// Measurements of this process for tests that show a file is handled in
// pieces and never held whole, and that the window keeps painting.

// Starts a new peak from the memory in use now; false where the system does
// not allow it.
bool resetMemoryPeak();

// The peak since the last reset, in KiB; -1 when unknown.
qint64 memoryPeakKiB();

// Whether the address sanitizer runs. Its quarantine keeps freed memory, so
// the memory peak grows with everything ever allocated; and whichever thread
// frees next pays for recycling what all threads freed, so a thread that does
// nothing can stall for a long while. Neither figure says anything then.
bool underAddressSanitizer();
