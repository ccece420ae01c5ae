#pragma once

#include "dboperator.h"
#include "records.h"
#include "registerdata.h"

#include <QVector>
#include <QWidget>

class ChipWidget;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// The central widget of the main window for one chip: the chip's page with
// its group boxes on top, the tab pages below beside a column of action
// buttons. The shown tab pages follow the page's selector items. "Set"
// writes every register of the page to the board in one exchange and is
// enabled only while a board is connected; "Export" asks the holder
// (exportRequested) to write them to a file.
class ChipsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChipsWidget(const ChipInfo &chip, QWidget *parent = nullptr);
    ~ChipsWidget() override;

    ChipInfo chipInfo() const { return chip; }
    ChipWidget *chipPage() const { return chipWidget; }

    // The register data of the page's enabled items on the shown tab pages
    // and on the boxes, after the model's default registers.
    RegisterData collectRegData();

signals:
    // "Export" was pressed: the holder exports collectRegData() for chipInfo().
    void exportRequested();

private slots:
    void chipTabIndexChangeSlot(int eid, int index);
    void chipTabIndexActiveSlot(int gid);
    void chipTabIndexReplace(int newGid, int oldGid);
    void exportBtnSolt();
    void setBtnSlot();
    void startBtnSlot();
    void burnBtnSlot();
    void downloadBtnSlot();

private:
    struct TabEntry
    {
        int gid = 0;
        QString tabName;
        QWidget *widget = nullptr;
    };

    QWidget *createButtonColumn();
    void showWarning(const QString &text);

    ChipInfo chip;
    QVector<TabEntry> tabs;
    QVector<TabEntry> shownTabs;
    ChipWidget *chipWidget = nullptr;
    QTabWidget *tabWidget = nullptr;
    QWidget *extraPanel = nullptr;
    QVBoxLayout *extraLayout = nullptr;
    QPushButton *setBtn = nullptr;
    DbOperator db;
};
