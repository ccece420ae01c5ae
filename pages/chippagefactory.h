#pragma once

#include "records.h"

class ChipWidget;

// The page class of a chip, chosen by its cid; the page has no parent.
ChipWidget *createChipWidget(const ChipInfo &chip);
