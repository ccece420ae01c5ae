#pragma once

#include "chipwidget.h"

#include <QPointer>

class ArrowWidget;
class QGroupBox;

// The KQ3530A transceiver page. Below the data mode box it shows either the
// model panel (direct mode: the chip and an arrow labelled with the data
// pin) or the packet panel (packet mode: preamble, sync word and payload
// boxes titled with their settings, over buttons that open their tabs). The
// interlocks, the titles and the register rules are the settings model's
// (Kq3530aLogic); the page shows them.
class KQ3530A : public ChipWidget
{
    Q_OBJECT

public:
    explicit KQ3530A(const ChipInfo &chip, QWidget *parent = nullptr);
    explicit KQ3530A(SettingsModel *model, QWidget *parent = nullptr);

    QWidget *createExtraPanel(int index) override;

private slots:
    // Title of packet box which (0 preamble, 1 sync word, 2 payload) or,
    // for which 3, of the arrow; as the model keeps them.
    void updatePacketBoxTitle(int which, const QString &title);

private:
    void followTitles();

    // The container deletes a panel when it asks for the next one; the
    // guarded pointers then read null and the titles are left alone.
    QPointer<QGroupBox> packetBoxes[3];
    QPointer<ArrowWidget> arrow;
};
