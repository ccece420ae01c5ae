#pragma once

#include "chipwidget.h"

// The KQ3510A receiver page: the plain page. Its register image and rules
// are the settings model's (Kq3510aLogic); settings without a rule
// contribute nothing.
class KQ3510A : public ChipWidget
{
    Q_OBJECT

public:
    using ChipWidget::ChipWidget;
};
