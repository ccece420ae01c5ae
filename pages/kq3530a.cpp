/*
 * Builds the panel shown for the current data mode and keeps its titles in step with the settings
 * model. The constructors subscribe to title changes before a panel exists; a panel reads the
 * model's titles while it is built, and later changes arrive through updatePacketBoxTitle. The
 * buttons ask the model to open a tab and hold no state of their own.
 */
#include "kq3530a.h"

#include "arrowwidget.h"
#include "chipitems.h"
#include "settingsmodel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tab pages the panel buttons open.
constexpr int kModelTab = kq3530a::DirectTab;
constexpr int kPreambleTab = kq3530a::PreambleTab;
constexpr int kSyncWordTab = kq3530a::SyncWordTab;
constexpr int kPayloadTab = kq3530a::PayloadTab;
// The model's title number of the arrow.
constexpr int kArrowTitle = 3;

const char *const kPacketBoxStyle = "QGroupBox{"
                                    "border: solid gray;"
                                    "border-width:1px 1px 0px 1px;"
                                    "margin-top:5px;"
                                    "height:20px;"
                                    "}"
                                    "QGroupBox::title{"
                                    "text-align: center;"
                                    "subcontrol-origin: margin;"
                                    "subcontrol-position: top center;"
                                    "margin-top: -5px;"
                                    "padding: 0 5px;"
                                    "}";

// The button has no parent yet; the layout it is put in hands it to the panel. expandedTo takes
// the larger value per dimension, so a size hint of 190 x 30 gives 190 x 40.
QPushButton *panelButton(const QString &text)
{
    auto *button = new QPushButton(text);
    // Larger where a large font or a long translation needs it.
    button->setFixedSize(QSize(160, 40).expandedTo(button->sizeHint()));
    button->setContentsMargins(0, 0, 0, 0);
    return button;
}

} // namespace

KQ3530A::KQ3530A(const ChipInfo &chip, QWidget *parent)
    : ChipWidget(chip, parent)
{
    followTitles();
}

KQ3530A::KQ3530A(SettingsModel *model, QWidget *parent)
    : ChipWidget(model, parent)
{
    followTitles();
}

void KQ3530A::followTitles()
{
    connect(model(), &SettingsModel::panelTitleChanged, this, &KQ3530A::updatePacketBoxTitle);
}

// Index 0 gives the direct mode panel, any other index the packet panel. The panel is returned
// without a parent, so the caller takes it over.
QWidget *KQ3530A::createExtraPanel(int index)
{
    auto *panel = new QGroupBox;
    panel->setStyleSheet(QStringLiteral("QGroupBox{border:none; height:120px;}"));

    if (index == 0) {
        QPushButton *chipButton = panelButton(QStringLiteral("KQ3530A"));
        connect(chipButton, &QPushButton::clicked, this, [this] { model()->activateTab(kModelTab); });
        arrow = new ArrowWidget;
        // Read here because the signal only tells of changes made after this point.
        arrow->setText(model()->panelTitle(kArrowTitle));
        auto *row = new QHBoxLayout;
        row->addWidget(chipButton);
        row->addWidget(arrow);
        auto *column = new QVBoxLayout(panel);
        column->addLayout(row);
        return panel;
    }

    // tabs, names, packetBoxes and the grid columns share one index: k = 1 is the sync word box
    // above the button that opens kSyncWordTab.
    static const int tabs[3] = { kPreambleTab, kSyncWordTab, kPayloadTab };
    const QString names[3] = { tr("Preamble"), tr("Syncword"), tr("Payload") };
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        packetBoxes[k] = new QGroupBox(model()->panelTitle(k));
        packetBoxes[k]->setStyleSheet(QLatin1String(kPacketBoxStyle));
        QPushButton *button = panelButton(names[k]);
        // Copied into the lambda by value, as it runs long after the loop has ended.
        const int gid = tabs[k];
        connect(button, &QPushButton::clicked, this, [this, gid] { model()->activateTab(gid); });
        grid->addWidget(packetBoxes[k], 0, k);
        grid->addWidget(button, 1, k);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addLayout(grid);
    row->addStretch();
    auto *column = new QVBoxLayout(panel);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    return panel;
}

void KQ3530A::updatePacketBoxTitle(int which, const QString &title)
{
    // Titles may come for the panel that is not shown; its pointers are null then and the title is
    // dropped.
    if (which >= 0 && which < 3) {
        if (packetBoxes[which])
            packetBoxes[which]->setTitle(title);
    } else if (which == kArrowTitle && arrow) {
        arrow->setText(title);
    }
}
