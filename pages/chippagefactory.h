#pragma once

#include "records.h"

class ChipWidget;
class SettingsModel;

// The page class of a chip, chosen by its cid (1 KQ3570, 10 KQ3530A,
// 11 KQ3510A, else ChipWidget); the page has no parent. The first form loads
// the chip's settings from the database, the second shows a loaded model.
ChipWidget *createChipWidget(const ChipInfo &chip);
ChipWidget *createChipWidget(SettingsModel *model);
