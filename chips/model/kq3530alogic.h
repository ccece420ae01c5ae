#pragma once

#include "chiplogic.h"

#include <QtGlobal>

// The KQ3530A transceiver: interlocks that keep dependent settings
// consistent, the titles of its panel (the packet boxes in packet mode, the
// arrow in direct mode), its two default register images and its register
// rules.
class Kq3530aLogic : public ChipLogic
{
public:
    void itemChanged(SettingsModel &model, int eid, const QString &text, int index) override;
    void loadDefaultRegisters(SettingsModel &model, Conversion &out) override;
    void convertItem(SettingsModel &model, const SettingItem &item, Conversion &out) override;
    bool hasRules() const override { return true; }

private:
    // Title of packet box which (0 preamble, 1 sync word, 2 payload) in
    // packet mode; in direct mode the title goes above the arrow.
    static void updatePacketBoxTitle(SettingsModel &model, int which, const QString &title);
    static void updateSyncWordTitle(SettingsModel &model);
    static void updatePayloadTitle(SettingsModel &model);
    static void assignUartTx(SettingsModel &model);
    static void applyWakeUpWindowRule(SettingsModel &model, int extension);
};
