#pragma once

#include "chipwidget.h"

#include <QPointer>

class ArrowWidget;
class QGroupBox;

// The KQ3530A transceiver page. Below the data mode box it shows either the
// model panel (direct mode: the chip and an arrow labelled with the data
// pin) or the packet panel (packet mode: preamble, sync word and payload
// boxes titled with their settings, over buttons that open their tabs). Its
// interlocks keep dependent items consistent; its register rules turn the
// items into the chip's register image.
class KQ3530A : public ChipWidget
{
    Q_OBJECT

public:
    explicit KQ3530A(const ChipInfo &chip, QWidget *parent = nullptr);

    QWidget *createExtraPanel(int index) override;
    void itemChanged(EditItem *item, const QString &text, int index) override;
    void loadDefaultRegisters() override;
    void editItem2RegData(EditItem *item, const ItemInfo &info) override;

private slots:
    // Title of packet box which (0 preamble, 1 sync word, 2 payload) in
    // packet mode; in direct mode the title goes above the arrow.
    void updatePacketBoxTitle(int which, const QString &title);

private:
    int intValue(int eid) const;
    quint32 uintValue(int eid) const;
    float floatValue(int eid) const;
    void setItemEnabled(int eid, bool on);
    void applyWakeUpWindowRule(int extension);
    void updateSyncWordTitle();
    void updatePayloadTitle();
    void assignUartTx();

    // The container deletes a panel when it asks for the next one; the
    // guarded pointers then read null and the titles are left alone.
    QPointer<QGroupBox> packetBoxes[3];
    QPointer<ArrowWidget> arrow;
};
