#include "kq3570.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

QWidget *KQ3570::createExtraPanel(int index)
{
    static const char *const kPanelTexts[] = {
        "0000000000",
        "11111111111111111",
        "22222222222222222",
        "33333333333333333333333333333333",
        "4444444444444",
    };
    constexpr unsigned kPanelCount = sizeof(kPanelTexts) / sizeof(kPanelTexts[0]);
    // What goes on air for each packet type, as the chip database's field
    // rows and tab links configure it. The title carries it, so the panel
    // keeps its one label.
    const QString layouts[kPanelCount] = {
        tr("Raw: preamble, then the payload as it comes"),
        tr("Fixed length: preamble, sync word, payload of the set length"),
        tr("Variable length: preamble, sync word, length byte, payload"),
        tr("Variable + address: preamble, sync word, length byte, address byte, payload"),
        tr("Whitened: preamble, sync word, whitened payload of the set length"),
    };

    auto *box = new QGroupBox;
    box->setStyleSheet(QStringLiteral("QGroupBox{border:none}"));
    // Taken as unsigned, so a negative index is out of range too.
    const unsigned which = static_cast<unsigned>(index);
    if (which < kPanelCount) {
        box->setTitle(layouts[which]);
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(QString::fromLatin1(kPanelTexts[which])));
    }
    return box;
}
