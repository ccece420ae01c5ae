#pragma once

#include "chipwidget.h"

// The KQ3510A receiver page: the plain page with the receiver's register
// image and rules. Items without a rule contribute nothing.
class KQ3510A : public ChipWidget
{
    Q_OBJECT

public:
    explicit KQ3510A(const ChipInfo &chip, QWidget *parent = nullptr);

    void loadDefaultRegisters() override;
    void editItem2RegData(EditItem *item, const ItemInfo &info) override;
};
