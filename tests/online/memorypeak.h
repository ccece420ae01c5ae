#pragma once

#include <QtGlobal>

// The peak of this process's resident memory, for tests that show a file is
// handled in pieces and never held whole.

// Starts a new peak from the memory in use now; false where the system does
// not allow it.
bool resetMemoryPeak();

// The peak since the last reset, in KiB; -1 when unknown.
qint64 memoryPeakKiB();

// Whether the peak tells anything: the address sanitizer keeps freed memory
// in quarantine, so under it the peak grows with everything ever allocated.
bool memoryPeakIsMeaningful();
