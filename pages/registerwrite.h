#pragma once

#include "registerdata.h"
#include "vlcp.h"

// The request of "Set": a write frame with one item per register in ascending
// address order, code 0x1000 + the address's low byte, one data byte holding
// the value's low byte. The board takes bytes only; the header export keeps
// the full numbers.
VlcpFrame registerWriteFrame(const RegisterData &data);

// The board carried out every item of its answer (status 0 throughout).
bool allItemsDone(const VlcpFrame &answer);
