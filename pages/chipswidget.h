#pragma once

#include "answertimeout.h"
#include "records.h"
#include "registeractions.h"
#include "registerdata.h"

#include <QHash>
#include <QVector>
#include <QWidget>

class ChipWidget;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class SettingsModel;

// The central widget of the main window for one chip: the chip's page with
// its group boxes on top, the tab pages below beside a column of action
// buttons. The shown tab pages and the panel follow the page's settings model
// (the selector items' tab links and the chip's interlocks). "Set"
// writes every register of the page to the board in one exchange, reads
// them back in a second one and compares (unless the site settings turn
// that off), and is enabled only while a board is connected; its progress
// and outcome go to the holder by signals, a failure is also said in a box.
// "Export" asks the holder (exportRequested) to write them to a file.
class ChipsWidget : public QWidget
{
    Q_OBJECT

public:
    // Loads the chip's settings from the chip database and runs the link
    // rules for their initial values.
    explicit ChipsWidget(const ChipInfo &chip, QWidget *parent = nullptr);
    // Shows settings loaded and started elsewhere (a settings file); the
    // page becomes the model's parent.
    explicit ChipsWidget(SettingsModel *model, QWidget *parent = nullptr);
    ~ChipsWidget() override;

    ChipInfo chipInfo() const { return chip; }
    ChipWidget *chipPage() const { return chipWidget; }
    SettingsModel *model() const;

    // The register data of the page's enabled items on the shown tab pages
    // and on the boxes, after the model's default registers.
    RegisterData collectRegData();

    // Whether the page's settings may go to the board or into a file: every
    // setting that converts holds a value the page accepts. Otherwise a box
    // titled "Tips" lists each one by its label with what it allows, and the
    // action (named in the box) is refused.
    bool acceptSettings(const QString &action);

    // Whether the page converts at all: false for a chip whose database rows
    // the rules cannot all use (the page then says which, above itself, and
    // keeps "Set" and "Export" off).
    bool canConvert() const;

    // Whether "Set" reads the written registers back and compares: the site
    // setting [link] verifyAfterSet, on unless it says false.
    static bool verifyAfterSet();

signals:
    // "Export" was pressed: the holder exports collectRegData() for chipInfo().
    void exportRequested();
    // "Set" began writing this many registers (and reading them back when
    // verify is true).
    void setStarted(int registers, bool verify);
    // Registers handled so far (written, read back) of the total.
    void setProgress(int done, int total);
    // "Set" ended; the outcome says what the board did.
    void setFinished(const RegisterOutcome &outcome);

private slots:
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

    void build();
    QWidget *createButtonColumn();
    QWidget *createFaultBanner(const QStringList &faults);
    void showWarning(const QString &text, const QString &details = QString());
    // The tab widget and the panel show what the model holds.
    void showTabs();
    void adoptTabPages();
    void applyStyleSheets();
    void showCurrentTab();
    // Builds the tab page in front, if it is not built yet.
    void buildCurrentTab();
    void replacePanel(int index);
    // Tab follows the page as it reads: the boxes' fields group by group
    // (the panel after the box above it), the tab bar, the tab pages' fields,
    // then the buttons.
    void orderTabStops();

    ChipInfo chip;
    QVector<TabEntry> tabs;
    bool showingTabs = false;
    // The link rules replay the initial values: the tabs and the panel wait.
    bool replaying = false;
    ChipWidget *chipWidget = nullptr;
    QTabWidget *tabWidget = nullptr;
    QWidget *extraPanel = nullptr;
    QVBoxLayout *extraLayout = nullptr;
    QPushButton *setBtn = nullptr;
    QPushButton *exportBtn = nullptr;
    QWidget *buttonColumn = nullptr;
    QVector<QPushButton *> actionButtons;
    // The tab order is set once the whole page stands; until then a new
    // panel leaves it alone.
    bool built = false;
    // Holds the tab widget's first place until the shown pages are chosen.
    QWidget *standIn = nullptr;
    // The time each attempt of "Set" waits for the board's answer.
    AnswerTimeoutSetting answerTimeout;
};
