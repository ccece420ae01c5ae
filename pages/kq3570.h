#pragma once

#include "chipwidget.h"

// The KQ3570 page: the plain page, with a panel below the compact group that
// follows the packet index announced by the chip's tab-link selector. Its
// registers convert by the chip's field rows, as on any plain page.
class KQ3570 : public ChipWidget
{
    Q_OBJECT

public:
    using ChipWidget::ChipWidget;

    QWidget *createExtraPanel(int index) override;
};
