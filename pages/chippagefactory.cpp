#include "chippagefactory.h"

#include "chipwidget.h"
#include "kq3510a.h"
#include "kq3530a.h"
#include "kq3570.h"

ChipWidget *createChipWidget(const ChipInfo &chip)
{
    switch (chip.cid) {
    case 1:
        return new KQ3570(chip);
    case 10:
        return new KQ3530A(chip);
    case 11:
        return new KQ3510A(chip);
    default:
        return new ChipWidget(chip);
    }
}
