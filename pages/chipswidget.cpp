#include "chipswidget.h"

#include "appfolder.h"
#include "chippagefactory.h"
#include "chipwidget.h"
#include "edititem.h"
#include "registeractions.h"
#include "serialmanager.h"
#include "setoutcome.h"
#include "settingsmodel.h"
#include "taskthread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPlacementGrid = 1;
constexpr int kPlacementCompact = 2;
constexpr int kPlacementTab = 3;

constexpr int kSetAttempts = 3;

// A damaged database may hold thousands of unusable rows; the page names the
// first ones, the log every one.
constexpr int kShownFaults = 8;

QString faultLines(const QStringList &faults)
{
    QStringList lines = faults.mid(0, kShownFaults);
    if (faults.size() > kShownFaults)
        lines
            << ChipsWidget::tr("... and %1 more (the log lists every one)").arg(faults.size() - kShownFaults);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

ChipsWidget::ChipsWidget(const ChipInfo &chipInfo, QWidget *parent)
    : QWidget(parent)
    , chip(chipInfo)
{
    chipWidget = createChipWidget(chip);
    // The replays below may set the shown tab pages and the panel anew for
    // every selector they pass; the widgets follow once, when they are done.
    replaying = true;
    build();
    // Once for the initial values, so the tabs and the panel already follow
    // the selectors when the window first shows.
    chipWidget->initItemsLinks();
    chipWidget->initTabLinks();
    replaying = false;
    replacePanel(chipWidget->model()->panelIndex());
    showTabs();
    chipWidget->model()->markStarted();
    orderTabStops();
}

ChipsWidget::ChipsWidget(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , chip(model->chip())
{
    chipWidget = createChipWidget(model);
    build();
    orderTabStops();
}

void ChipsWidget::build()
{
    SettingsModel *settings = chipWidget->model();
    auto *main = new QVBoxLayout;
    // In its place from the start and styled before any page is added: each
    // page then takes the style on its way in, before anything of it is
    // polished, and the styled tab widget never moves again (a styled tree
    // that moves is polished anew as a whole).
    tabWidget = new QTabWidget(chipWidget);
    tabWidget->setStyleSheet(QStringLiteral("QTabBar::tab { height: 32px; }"));

    for (const GroupInfo &group : settings->groups()) {
        switch (group.page) {
        case kPlacementGrid: {
            auto *box = chipWidget->createGridGroup(group.gid);
            if (auto *groupBox = qobject_cast<QGroupBox *>(box))
                groupBox->setTitle(group.title);
            main->addWidget(box, 1);
            break;
        }
        case kPlacementCompact: {
            auto *box = chipWidget->createCompactGroup(group.gid);
            if (auto *groupBox = qobject_cast<QGroupBox *>(box))
                groupBox->setTitle(group.title);
            auto *boxRow = new QHBoxLayout;
            boxRow->addWidget(box);

            extraLayout = new QVBoxLayout;
            // While replaying, the panel is made once the replays are done.
            if (!replaying) {
                extraPanel = chipWidget->createExtraPanel(qMax(0, settings->panelIndex()));
                extraLayout->addWidget(extraPanel);
            }
            auto *panelRow = new QHBoxLayout;
            panelRow->addStretch();
            panelRow->addLayout(extraLayout);
            panelRow->addStretch();

            auto *frame = new QGroupBox;
            auto *frameLayout = new QVBoxLayout(frame);
            frameLayout->addLayout(boxRow);
            frameLayout->addLayout(panelRow);
            main->addWidget(frame, 1);
            break;
        }
        case kPlacementTab: {
            // A tab page's items are built when it is first in front: most
            // of the items live on tab pages, and only one is seen at a time.
            auto *box = chipWidget->createDeferredTabGroup(group.gid);
            if (auto *groupBox = qobject_cast<QGroupBox *>(box))
                groupBox->setTitle(group.title);
            tabs.append(TabEntry { group.gid, group.tabName, box });
            break;
        }
        default:
            break;
        }
    }

    if (tabs.isEmpty())
        tabWidget->hide();
    else
        adoptTabPages();
    if (!replaying)
        showTabs();
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int position) {
        if (showingTabs)
            return;
        chipWidget->model()->setCurrentTab(position);
        buildCurrentTab();
    });
    // A page built late, in front or asked for, joins the Tab chain.
    connect(chipWidget, &ChipWidget::tabGroupBuilt, this, [this] {
        if (built)
            orderTabStops();
    });

    auto *lower = new QHBoxLayout;
    lower->addWidget(tabWidget);
    lower->addWidget(createButtonColumn());
    main->addLayout(lower, 3);
    chipWidget->setLayout(main);

    connect(settings, &SettingsModel::tabsReset, this, &ChipsWidget::showTabs);
    connect(settings, &SettingsModel::restored, this, &ChipsWidget::showTabs);
    connect(settings, &SettingsModel::currentTabChanged, this, &ChipsWidget::showCurrentTab);
    connect(settings, &SettingsModel::panelReplaced, this, &ChipsWidget::replacePanel);

    auto *own = new QVBoxLayout(this);
    own->setSpacing(0);
    own->setContentsMargins(0, 0, 0, 0);
    if (!canConvert())
        own->addWidget(createFaultBanner(settings->dataFaults()));
    own->addWidget(chipWidget);
    applyStyleSheets();

    // One ticker and one search for the whole process, however many chip
    // windows come and go.
    SerialManager *serial = SerialManager::instance();
    connect(
        TaskThread::shared(), &TaskThread::task, serial, &SerialManager::autoConnect, Qt::UniqueConnection);
    connect(
        serial, &SerialManager::connected, this, [this](bool ok) { setBtn->setEnabled(ok && canConvert()); });
    // A board found while an earlier chip window was open is still there.
    setBtn->setEnabled(!serial->portName().isEmpty() && canConvert());
    exportBtn->setEnabled(canConvert());
}

bool ChipsWidget::canConvert() const
{
    return chipWidget->model()->dataFaults().isEmpty();
}

QWidget *ChipsWidget::createFaultBanner(const QStringList &faults)
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("dataFaults"));
    banner->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(banner);
    auto *icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(tr("The chip database describes the registers of %1 in rows this program cannot "
                               "use, so nothing of this page is converted: \"Set\" and \"Export\" stay off "
                               "until the data file is repaired or updated.\n%2")
                                .arg(chip.name, faultLines(faults)));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    return banner;
}

SettingsModel *ChipsWidget::model() const
{
    return chipWidget->model();
}

ChipsWidget::~ChipsWidget() = default;

QWidget *ChipsWidget::createButtonColumn()
{
    struct Button
    {
        int bit;
        QString text;
        void (ChipsWidget::*slot)();
        bool enabled;
    };
    const Button buttons[] = {
        { 0x01, tr("Export"), &ChipsWidget::exportBtnSolt, true },
        { 0x02, tr("Set"), &ChipsWidget::setBtnSlot, false },
        { 0x04, tr("Start"), &ChipsWidget::startBtnSlot, false },
        { 0x08, tr("Burn"), &ChipsWidget::burnBtnSlot, false },
        { 0x10, tr("Download"), &ChipsWidget::downloadBtnSlot, false },
    };

    auto *column = new QGroupBox;
    buttonColumn = column;
    auto *layout = new QVBoxLayout(column);
    layout->addStretch();
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.text, column);
        // Larger where a large font or a long translation needs it.
        button->setFixedSize(QSize(120, 40).expandedTo(button->sizeHint()));
        button->setEnabled(b.enabled);
        connect(button, &QPushButton::clicked, this, b.slot);
        actionButtons.append(button);
        if (b.bit == 0x01)
            exportBtn = button;
        if (b.bit == 0x02) {
            setBtn = button;
            // Enabled and shown buttons only take their shortcut.
            button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
            button->setToolTip(tr("Write the settings to the board (%1, %2)")
                                   .arg(button->shortcut().toString(QKeySequence::NativeText),
                                       QKeySequence(Qt::Key_F5).toString(QKeySequence::NativeText)));
            auto *again = new QShortcut(QKeySequence(Qt::Key_F5), this);
            connect(again, &QShortcut::activated, this, [this] {
                if (setBtn->isEnabled() && setBtn->isVisibleTo(this) && isEnabled())
                    setBtn->click();
            });
        }
        if (chip.buttonMask & b.bit) {
            layout->addWidget(button);
            layout->addSpacing(10);
        } else {
            // Owned by the column but never shown.
            button->hide();
        }
    }
    return column;
}

void ChipsWidget::adoptTabPages()
{
    // Every tab page belongs to the tab widget from the start, on show or
    // not, and never moves to another parent: a styled tree that moves is
    // polished anew as a whole. A page takes the tab widget's style on its
    // way in, before anything of it is polished, and then keeps its own
    // style sheet as a mere text; only a page that is already polished
    // would be polished again by it. The first page added would be shown,
    // and so polished, at once: a stand-in takes that place until the shown
    // pages are chosen.
    standIn = new QWidget;
    tabWidget->addTab(standIn, QString());
    for (const TabEntry &entry : qAsConst(tabs)) {
        tabWidget->addTab(entry.widget, entry.tabName);
        entry.widget->setStyleSheet(ChipWidget::kBorderlessBox);
        // The box alone re-reads its rules, which the text alone does not
        // make it do, and lays out its frame and title by them.
        entry.widget->style()->unpolish(entry.widget);
        entry.widget->style()->polish(entry.widget);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(entry.widget, &styleChange);
    }
}

void ChipsWidget::applyStyleSheets()
{
    // Set once the column holds its buttons: they take it unpolished.
    buttonColumn->setStyleSheet(ChipWidget::kBorderlessBox);
}

void ChipsWidget::showTabs()
{
    if (replaying)
        return;
    QVector<const TabEntry *> wanted;
    for (int gid : chipWidget->model()->shownTabs()) {
        for (const TabEntry &entry : qAsConst(tabs)) {
            // A page can be on show only once.
            if (entry.gid == gid && !wanted.contains(&entry)) {
                wanted.append(&entry);
                break;
            }
        }
    }
    // The pages that stay in front keep their places. Pages go from the
    // back: taking away the current page would show (and so polish) the one
    // behind it, page by page.
    int keep = 0;
    while (keep < wanted.size() && keep < tabWidget->count()
        && tabWidget->widget(keep) == wanted.at(keep)->widget)
        ++keep;
    showingTabs = true;
    for (int i = tabWidget->count() - 1; i >= keep; --i)
        tabWidget->removeTab(i);
    for (int i = keep; i < wanted.size(); ++i)
        tabWidget->addTab(wanted.at(i)->widget, wanted.at(i)->tabName);
    delete standIn;
    standIn = nullptr;
    showingTabs = false;
    showCurrentTab();
}

void ChipsWidget::showCurrentTab()
{
    const int position = chipWidget->model()->currentTab();
    if (position >= 0 && position < tabWidget->count() && position != tabWidget->currentIndex()) {
        showingTabs = true;
        tabWidget->setCurrentIndex(position);
        showingTabs = false;
    }
    buildCurrentTab();
}

void ChipsWidget::buildCurrentTab()
{
    // Only the page that stays in front: pages passed on the way while the
    // shown ones are chosen stay as they are.
    QWidget *current = tabWidget->currentWidget();
    for (const TabEntry &entry : qAsConst(tabs)) {
        if (entry.widget == current)
            chipWidget->buildTabGroup(entry.gid);
    }
}

void ChipsWidget::replacePanel(int index)
{
    if (!extraLayout || replaying)
        return;
    delete extraPanel;
    extraPanel = chipWidget->createExtraPanel(index);
    extraLayout->addWidget(extraPanel);
    // The new panel's buttons came last in the focus chain.
    if (built)
        orderTabStops();
}

void ChipsWidget::orderTabStops()
{
    // Every built tab page's fields are in the chain: the stack hides all
    // pages but the current one, and Qt passes over hidden and disabled
    // fields, so the chain holds whichever tabs are on show. A new panel,
    // whose buttons join at the end of the chain, and a tab page built late
    // ask for it to be set anew.
    built = true;
    const QVector<GroupInfo> &groups = chipWidget->model()->groups();
    // The panel sits below the last compact box, which holds the panel's layout.
    int panelGroup = -1;
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i).page == kPlacementCompact)
            panelGroup = i;
    }
    QVector<QWidget *> chain;
    QVector<int> tabGroups;
    for (int i = 0; i < groups.size(); ++i) {
        const GroupInfo &group = groups.at(i);
        if (group.page == kPlacementTab) {
            tabGroups.append(group.gid);
            continue;
        }
        if (group.page != kPlacementGrid && group.page != kPlacementCompact)
            continue;
        chain += chipWidget->tabStops({ group.gid });
        if (i == panelGroup && extraPanel) {
            // In the panel's own order: the model page builds it as it reads.
            for (QWidget *w : extraPanel->findChildren<QWidget *>()) {
                if (w->focusPolicy() & Qt::TabFocus)
                    chain.append(w);
            }
        }
    }
    if (!tabs.isEmpty())
        chain.append(tabWidget->tabBar());
    chain += chipWidget->tabStops(tabGroups);
    for (QPushButton *button : qAsConst(actionButtons))
        chain.append(button);
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

RegisterData ChipsWidget::collectRegData()
{
    return chipWidget->convertItems(chipWidget->model()->takingPartGroups());
}

void ChipsWidget::exportBtnSolt()
{
    // The window that holds the page does the export, the same one as its
    // own export action.
    emit exportRequested();
}

bool ChipsWidget::acceptSettings(const QString &action)
{
    if (!canConvert()) {
        showWarning(tr("%1 is refused: the chip database describes the registers of %2 in rows this program "
                       "cannot use.")
                        .arg(action, chip.name),
            faultLines(chipWidget->model()->dataFaults()));
        return false;
    }
    const QVector<SettingsModel::Problem> problems = chipWidget->model()->problems();
    if (problems.isEmpty())
        return true;
    QStringList lines;
    for (const SettingsModel::Problem &p : problems)
        lines << tr("%1: \"%2\" (allowed: %3)").arg(p.label, p.text, p.allowed);
    showWarning(tr("%1 is refused: these settings hold values the page does not accept.\n\n%2")
                    .arg(action, lines.join(QLatin1Char('\n'))));
    return false;
}

bool ChipsWidget::verifyAfterSet()
{
    // Some boards read certain registers back differently by design (status
    // bits, self-clearing commands); their sites switch the comparison off.
    return QSettings(settingsFilePath(), QSettings::IniFormat)
        .value(QStringLiteral("link/verifyAfterSet"), true)
        .toBool();
}

void ChipsWidget::setBtnSlot()
{
    // Nothing goes to the board from a page with a value it would not take.
    if (!acceptSettings(setBtn->text()))
        return;
    const RegisterData data = collectRegData();
    // A chip without register rules has nothing to write; an empty write
    // frame would look like a successful "Set".
    if (data.registers.isEmpty()) {
        showWarning(tr("The settings of %1 cannot be written to the board yet.").arg(chip.name));
        return;
    }

    RegisterAction::Options options;
    options.attempts = kSetAttempts;
    options.timeoutMs = answerTimeout.read();
    // The board expects the registers of "Set" named by their low byte.
    options.addressing = RegisterAddressing::LowByte;
    // The read-back is an exchange of its own after the write frame, which
    // goes out exactly as before.
    options.verify = verifyAfterSet();
    RegisterWriteAction write(SerialManager::instance(), data.registers, options);
    connect(&write, &RegisterAction::progress, this, &ChipsWidget::setProgress);
    // Disabled while the exchanges wait in a local event loop, so neither
    // "Set" nor the page can start another one.
    setEnabled(false);
    emit setStarted(data.registers.size(), options.verify);
    // The local event loop may delete the window around this page while it
    // waits; nothing of it may be touched afterwards then.
    const QPointer<ChipsWidget> alive(this);
    const RegisterOutcome outcome = write.run();
    if (!alive)
        return;
    setEnabled(true);
    emit setFinished(outcome);

    if (!outcome.success) {
        const SettingsModel *settings = chipWidget->model();
        showWarning(setBtn->text() + tr(" is failed,please try again later！"),
            SetOutcomeText::details(
                outcome, [settings](int address) { return settings->registerName(address); }));
    }
}

void ChipsWidget::showWarning(const QString &text, const QString &details)
{
    if (details.isEmpty()) {
        QMessageBox::warning(this, tr("Tips"), text, QMessageBox::Ok);
        return;
    }
    // The fixed text stays the box's text; what happened goes below it.
    QMessageBox box(QMessageBox::Warning, tr("Tips"), text, QMessageBox::Ok, this);
    box.setInformativeText(details);
    box.exec();
}

void ChipsWidget::startBtnSlot() { }

void ChipsWidget::burnBtnSlot() { }

void ChipsWidget::downloadBtnSlot() { }
