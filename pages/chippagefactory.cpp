/*
 * Picks the page class by cid in one template, so both overloads share the same switch; each
 * listed class therefore needs a constructor for ChipInfo and one for SettingsModel*, and the
 * model must not be null.
 */
#include "chippagefactory.h"

#include "chipwidget.h"
#include "kq3510a.h"
#include "kq3530a.h"
#include "kq3570.h"
#include "settingsmodel.h"

namespace {
template <typename Source> ChipWidget *pageFor(int cid, Source source)
{
    switch (cid) {
    case 1:
        return new KQ3570(source);
    case 10:
        return new KQ3530A(source);
    case 11:
        return new KQ3510A(source);
    default:
        return new ChipWidget(source);
    }
}
} // namespace

ChipWidget *createChipWidget(const ChipInfo &chip)
{
    return pageFor(chip.cid, chip);
}

ChipWidget *createChipWidget(SettingsModel *model)
{
    return pageFor(model->chip().cid, model);
}
