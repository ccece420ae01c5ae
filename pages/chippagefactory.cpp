#include "chippagefactory.h"

#include "chipwidget.h"
#include "kq3570.h"

ChipWidget *createChipWidget(const ChipInfo &chip)
{
    switch (chip.cid) {
    case 1:
        return new KQ3570(chip);
    default:
        return new ChipWidget(chip);
    }
}
