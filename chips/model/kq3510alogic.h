#pragma once

#include "chiplogic.h"

// The KQ3510A receiver: the FSK image and the rules it shares with the
// transceiver. Settings it has no register for convert to nothing.
class Kq3510aLogic : public ChipLogic
{
public:
    void loadDefaultRegisters(SettingsModel &model, Conversion &out) override;
    void convertItem(SettingsModel &model, const SettingItem &item, Conversion &out) override;
    bool hasRules() const override { return true; }
};
