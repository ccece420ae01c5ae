/*
 * Shows the settings of a SettingsModel as controls in group boxes and hands the user's edits back
 * to it. The model's signals return through showSetting and showMarks, which bring the controls of
 * an eid up to date. A tab page can start as a box of empty rooms and get its controls later from
 * buildTabGroup, so lookups have to reckon with both forms. A conversion starts in convertItems,
 * runs in the model and calls back into the page through PageHooks. The page is the model's
 * parent, and both constructors connect the signals last.
 */
#include "chipwidget.h"

#include "chiplogic.h"
#include "dboperator.h"
#include "edititem.h"
#include "fieldlogic.h"
#include "fieldrules.h"
#include "log.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {
constexpr int kStackedLayout = EditItem::kStackedLayout;
constexpr int kRowLayout = EditItem::kRowLayout;

// The conversion sequence of the model, run through the page's virtual
// operations so that a page's own overrides take part.
class PageHooks : public SettingsModel::Hooks
{
public:
    explicit PageHooks(ChipWidget *page)
        : page(page)
    {
    }
    void loadDefaultRegisters() override { page->loadDefaultRegisters(); }
    void convertItem(int eid) override { page->convertItem(eid); }

private:
    ChipWidget *page;
};

// The room of an item not built yet: it counts in its grid as the item will.
class ItemRoom : public QSpacerItem
{
public:
    ItemRoom()
        : QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed)
    {
    }
    bool isEmpty() const override { return false; }
};

// A tab page's grid: from the top left, its items side by side without gaps.
QGridLayout *shapeTabGrid(QWidget *box)
{
    // The cast is unchecked: the box must already have a QGridLayout, as both callers give it.
    auto *grid = static_cast<QGridLayout *>(box->layout());
    grid->setOriginCorner(Qt::TopLeftCorner);
    grid->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    return grid;
}

// A chip whose register rules are code (not field rows of the database):
// only a conversion tells which registers a setting writes.
bool rulesAreCode(const ChipLogic *logic)
{
    return logic->hasRules() && !dynamic_cast<const FieldChipLogic *>(logic);
}
} // namespace

// Returns indexes into places, not the places themselves, and drops those whose group is not in
// groupOrder. With groupOrder {3, 5} and places of gid 5, gid 3 row 1, gid 3 row 0 and gid 7, the
// ranks are 1, 0, 0 and -1, and the result is 2, 1, 0.
QVector<int> readingOrder(const QVector<FieldPlace> &places, const QVector<int> &groupOrder)
{
    QVector<int> rank(places.size());
    QVector<int> order;
    for (int i = 0; i < places.size(); ++i) {
        rank[i] = groupOrder.indexOf(places.at(i).gid);
        if (rank.at(i) >= 0)
            order.append(i);
    }
    // Rank comes first, then row, column and eid; places equal in all four keep the order they had
    // in places.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const FieldPlace &p = places.at(a);
        const FieldPlace &q = places.at(b);
        return std::tie(rank.at(a), p.row, p.column, p.eid) < std::tie(rank.at(b), q.row, q.column, q.eid);
    });
    return order;
}

ChipWidget::ChipWidget(const ChipInfo &chipInfo, QWidget *parent)
    : QWidget(parent)
    , settings(new SettingsModel(this))
{
    DbOperator db;
    // A failed load does not stop the construction: the page stands with whatever the model holds,
    // and loaded and loadFailure keep the result.
    loaded = settings->load(db, chipInfo, &loadFailure);
    if (!loaded)
        logText(QStringLiteral("[error] ChipWidget: the settings of %1 cannot be read: %2\n")
                    .arg(chipInfo.name, loadFailure));
    connectModel();
}

ChipWidget::ChipWidget(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , settings(model)
    , loaded(true)
{
    settings->setParent(this);
    connectModel();
}

// The destroyed handlers of controls and pending boxes change members such as items, placed and
// rooms. Those members are gone by the time QWidget's destructor deletes the children, so the
// handlers must be cut off here.
ChipWidget::~ChipWidget()
{
    // The controls and boxes go with the page's children, after its own
    // members.
    for (EditItem *control : qAsConst(controls))
        control->disconnect(this);
    for (QWidget *box : qAsConst(pendingBoxes))
        box->disconnect(this);
}

void ChipWidget::connectModel()
{
    connect(settings, &SettingsModel::itemChanged, this, &ChipWidget::showSetting);
    connect(settings, &SettingsModel::restored, this, [this] {
        for (int eid : pageEids())
            showSetting(eid, SettingsModel::AllChanges);
    });
    // New defaults move no value, but they decide the changed mark, the tooltip and the size of a
    // room, so the marks are enough.
    connect(settings, &SettingsModel::defaultsTaken, this, [this] {
        for (int eid : pageEids())
            showMarks(eid);
    });
    connect(settings, &SettingsModel::packetIndexChange, this, &ChipWidget::packetIndexChange);
    // The page asks for tab pages as the chip model's interlocks do; the
    // model keeps which ones are on show.
    connect(this, &ChipWidget::tabIndexActive, settings, &SettingsModel::activateTab);
    connect(this, &ChipWidget::tabIndexReplace, settings, &SettingsModel::replaceTab);
}

bool ChipWidget::showItemId() const
{
    return settings->showItemId();
}

bool ChipWidget::hasControl(int eid) const
{
    return items.contains(eid) || rooms.contains(eid);
}

// The same eid can have a control on one page and a room on another; the set folds these into one
// entry. Sorting makes the order independent of the set's own, which is unspecified.
QList<int> ChipWidget::pageEids() const
{
    QSet<int> eids;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        eids.insert(it.key());
    for (auto it = rooms.cbegin(); it != rooms.cend(); ++it)
        eids.insert(it.key());
    QList<int> sorted = eids.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Whether the setting differs from its default is part of the size, so a room has to be measured
// again when that changes. An unknown eid gives an invalid size.
QSize ChipWidget::roomSize(int eid, const QWidget *box) const
{
    const SettingItem *setting = settings->item(eid);
    if (!setting)
        return QSize();
    return EditItem::stackedSizeFor(box->font(), setting->label, setting->unit, !settings->isDefault(eid));
}

void ChipWidget::fitRooms(int eid)
{
    const auto range = rooms.equal_range(eid);
    for (auto it = range.first; it != range.second; ++it) {
        const QSize size = roomSize(eid, it->grid->parentWidget());
        if (it->spacer->sizeHint() == size)
            continue;
        // A spacer does not tell its layout about a new size; without the invalidate the grid
        // would go on using the cached one.
        it->spacer->changeSize(size.width(), size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
        it->grid->invalidate();
    }
}

void ChipWidget::showSetting(int eid, int changes)
{
    const SettingItem *setting = settings->item(eid);
    if (!setting)
        return;
    const auto range = controls.equal_range(eid);
    for (auto it = range.first; it != range.second; ++it) {
        if ((changes & SettingsModel::PatternChange) && !setting->pattern.isEmpty())
            it.value()->setValidator(validatorFor(setting->pattern));
        it.value()->showState(*setting, changes);
    }
    showMarks(eid);
}

void ChipWidget::showMarks(int eid)
{
    const SettingItem *setting = settings->item(eid);
    if (!setting)
        return;
    // An item not built yet has only its room to follow; its marks are
    // worked out when it is built.
    fitRooms(eid);
    // With no control to mark, the one thing left is to refresh the written texts, and that is
    // needed only where the logic describes no fields itself.
    if (!controls.contains(eid)) {
        if (settings->logic()->describedFields(eid).isEmpty())
            queueWrittenTexts();
        return;
    }
    // A switched-off setting shows no problem, whatever text it holds.
    const QString problem = setting->enabled ? settings->problem(eid) : QString();
    const bool changed = !settings->isDefault(eid);
    QStringList tip;
    if (!problem.isEmpty())
        tip << tr("Not accepted: %1. Allowed: %2.").arg(problem, settings->allowed(eid));
    QString fields = settings->logic()->describedFields(eid);
    const bool rulesInCode = fields.isEmpty() && rulesAreCode(settings->logic());
    if (rulesInCode) {
        // What the setting wrote in the last conversion; a setting that
        // wrote nothing there (on a hidden tab, or idle in this mode) has
        // the database's note on its registers.
        fields = writtenTexts.value(eid);
        queueWrittenTexts();
    }
    if (!fields.isEmpty())
        tip << tr("Writes %1").arg(fields);
    else if (rulesInCode && !setting->info.remark.isEmpty())
        tip << tr("Register notes: %1").arg(setting->info.remark);
    if (changed)
        tip << tr("Default: %1").arg(settings->defaultText(eid));
    const auto range = controls.equal_range(eid);
    for (auto it = range.first; it != range.second; ++it) {
        it.value()->showProblem(problem);
        it.value()->showChanged(changed);
        it.value()->setToolTip(tip.join(QLatin1Char('\n')));
    }
}

// Two flags bound the work. writtenQueued folds the requests of one event loop turn into a single
// conversion, and showingWritten ignores the requests that showMarks makes while
// refreshWrittenTexts is calling it; otherwise each refresh that changed a text would queue the
// next one.
void ChipWidget::queueWrittenTexts()
{
    // A change cascades through many settings; one conversion once it has
    // settled serves them all.
    if (writtenQueued || showingWritten || !rulesAreCode(settings->logic()))
        return;
    writtenQueued = true;
    QTimer::singleShot(0, this, &ChipWidget::refreshWrittenTexts);
}

void ChipWidget::refreshWrittenTexts()
{
    // Cleared before the conversion, so a change that comes up during it can queue another
    // refresh.
    writtenQueued = false;
    convertItems(settings->takingPartGroups());
    // Also for the items of pages not built yet: they show the texts when
    // they are built.
    const QList<int> eids = pageEids();
    QHash<int, QString> texts;
    for (int eid : eids) {
        const QString text = writtenBitsText(settings->writtenBy(eid), settings->registers());
        if (!text.isEmpty())
            texts.insert(eid, text);
    }
    // A missing entry reads as an empty string, so a setting that wrote bits before and writes
    // none now counts as changed and loses its old text.
    QSet<int> changed;
    for (int eid : eids) {
        if (texts.value(eid) != writtenTexts.value(eid))
            changed.insert(eid);
    }
    // Stored before the loop because showMarks reads the new texts from this member.
    writtenTexts = texts;
    showingWritten = true;
    for (int eid : qAsConst(changed))
        showMarks(eid);
    showingWritten = false;
}

void ChipWidget::addItemMenu(EditItem *item, QMenu *menu)
{
    const int eid = item->eid();
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction *reset = menu->addAction(tr("Reset to Default (%1)").arg(settings->defaultText(eid)));
    reset->setEnabled(!settings->isDefault(eid) && item->isEnabled());
    // The handler captures the eid rather than the control, so it does not depend on the control
    // still existing when the action fires.
    connect(reset, &QAction::triggered, this, [this, eid] { settings->resetToDefault(eid); });
}

// Keeps one validator per pattern, so controls with the same pattern share it. The reference
// points into the map: the first lookup inserts a null entry, which the new validator then fills.
// The page is the parent, so no control may delete a validator it was given.
const QValidator *ChipWidget::validatorFor(const QString &pattern)
{
    QValidator *&validator = validators[pattern];
    if (!validator)
        validator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
    return validator;
}

// The box is returned without a parent; the caller places it in a layout or a tab widget, which
// then owns it. Building the items also registers their settings in the model where they are not
// there yet.
QWidget *ChipWidget::createGroup(int gid, int layoutKind, bool compact)
{
    auto *box = new QGroupBox;
    auto *grid = new QGridLayout(box);
    for (const ItemInfo &info : settings->groupItems(gid)) {
        EditItem *item = createEditItem(info, layoutKind);
        if (compact)
            item->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(item, info.row, info.column,
            compact ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment(Qt::AlignLeft));
    }
    return box;
}

QWidget *ChipWidget::createGridGroup(int gid)
{
    return createGroup(gid, kStackedLayout, false);
}

QWidget *ChipWidget::createCompactGroup(int gid)
{
    QWidget *box = createGroup(gid, kRowLayout, true);
    box->layout()->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    box->setStyleSheet(ChipWidget::kBorderlessBox);
    return box;
}

// The index has no effect here: each call gives a new empty box, which the caller places and later
// deletes when the panel is replaced.
QWidget *ChipWidget::createExtraPanel(int index)
{
    Q_UNUSED(index)
    auto *box = new QGroupBox;
    box->setStyleSheet(ChipWidget::kBorderlessBox);
    return box;
}

QWidget *ChipWidget::createTabGroup(int gid)
{
    QWidget *box = createGroup(gid, kStackedLayout, false);
    shapeTabGrid(box);
    return box;
}

// Makes the tab page's box with a room in place of each control, so its layout already has the
// right extent. buildTabGroup later swaps the rooms for controls in the same cells.
QWidget *ChipWidget::createDeferredTabGroup(int gid)
{
    auto *box = new QGroupBox;
    new QGridLayout(box);
    QGridLayout *grid = shapeTabGrid(box);
    for (const ItemInfo &info : settings->groupItems(gid)) {
        // The setting exists from now on, as a control built now would make it.
        if (!settings->hasItem(info.eid))
            settings->addItem(info);
        auto *room = new ItemRoom;
        grid->addItem(room, info.row, info.column, 1, 1, Qt::AlignLeft);
        // Must come before fitRooms, which finds the room through this map; until then the spacer
        // measures 0 x 0.
        rooms.insert(info.eid, Room { room, grid });
        fitRooms(info.eid);
    }
    pendingBoxes.insert(gid, box);
    // A box deleted before it is built takes its rooms along (its layout
    // owns them): the page only forgets them.
    connect(box, &QObject::destroyed, this, [this, gid, grid] {
        // The grid may be gone already when this runs, so its pointer is only compared, never
        // followed.
        pendingBoxes.remove(gid);
        for (auto it = rooms.begin(); it != rooms.end();)
            it = it->grid == grid ? rooms.erase(it) : std::next(it);
    });
    return box;
}

// Taking the box out of pendingBoxes makes this a one-time step: a second call, or a gid that was
// never deferred, returns false and changes nothing.
bool ChipWidget::buildTabGroup(int gid)
{
    QWidget *box = pendingBoxes.take(gid);
    if (!box)
        return false;
    // From here on the box has controls instead of rooms, so the handler that forgets rooms is no
    // longer wanted.
    box->disconnect(this);
    auto *grid = static_cast<QGridLayout *>(box->layout());
    for (auto it = rooms.begin(); it != rooms.end();) {
        if (it->grid != grid) {
            ++it;
            continue;
        }
        // removeItem takes the spacer out of the grid without deleting it, which leaves the
        // deletion to this loop. Rooms of other grids stay, even those for the same eid.
        grid->removeItem(it->spacer);
        delete it->spacer;
        it = rooms.erase(it);
    }
    QVector<EditItem *> built;
    // Tells createEditItem that this group may come out of table order, which changes who gets the
    // entry in items.
    buildingLate = true;
    for (const ItemInfo &info : settings->groupItems(gid)) {
        EditItem *item = createEditItem(info, kStackedLayout);
        grid->addWidget(item, info.row, info.column, Qt::AlignLeft);
        built.append(item);
    }
    buildingLate = false;
    // Items that join a page on screen would be shown on the event loop's
    // next turn, after the page had been painted without them.
    if (box->isVisible()) {
        for (EditItem *item : qAsConst(built))
            item->show();
    }
    // Sent once the controls are in place, since ChipsWidget reacts by collecting the page's
    // fields for the Tab chain.
    emit tabGroupBuilt(gid);
    return true;
}

void ChipWidget::buildAllTabGroups()
{
    for (const GroupInfo &group : settings->groups())
        buildTabGroup(group.gid);
}

void ChipWidget::itemChanged(EditItem *item, const QString &text, int index)
{
    settings->logic()->itemChanged(*settings, item->eid(), text, index);
}

QRegularExpression ChipWidget::validatorPattern(int oid)
{
    return QRegularExpression(settings->validatorPattern(oid));
}

void ChipWidget::loadDefaultRegisters()
{
    settings->logic()->loadDefaultRegisters(*settings, settings->conversion());
}

// By default the conversion reads the model's setting, not the control; the control only supplies
// the eid.
void ChipWidget::editItem2RegData(EditItem *item, const ItemInfo &info)
{
    Q_UNUSED(info)
    if (const SettingItem *setting = settings->item(item->eid()))
        settings->logic()->convertItem(*settings, *setting, settings->conversion());
}

void ChipWidget::regData2editItem(const RegisterData &data, EditItem *item)
{
    Q_UNUSED(data)
    logFormat(
        "[%s::%s] : [Eid:0x%04X] Software not implemented, configuration cannot be updated to control\n",
        chipInfo().name.toUtf8().constData(), "regData2editItem", item->eid());
}

// Creates the control for an item and enters it in three places: items holds one control per eid,
// controls holds them all, and placed records the cell of each for the Tab order.
EditItem *ChipWidget::createEditItem(const ItemInfo &info, int layoutKind)
{
    if (!settings->hasItem(info.eid))
        settings->addItem(info);
    const SettingItem *setting = settings->item(info.eid);
    // A list is made a list from the start: switching it over later would
    // show, and so polish, its drop-down list at once.
    auto *item = setting->control.listMode && !setting->control.options.isEmpty()
        ? new EditItem(info.eid, setting->label, setting->unit, setting->control.options, layoutKind)
        : new EditItem(info.eid, setting->label, setting->unit, layoutKind);
    if (!setting->pattern.isEmpty())
        item->setValidator(validatorFor(setting->pattern));
    item->showState(*setting, SettingsModel::AllChanges);
    // Connected last: filling the control reaches no rule.
    connect(item, &EditItem::editChanged, this, &ChipWidget::editItemEditChangedSlot);
    connect(item, &EditItem::switchedOn, this,
        [this](EditItem *control, bool on) { settings->viewEnabled(control->eid(), on); });
    connect(item, &EditItem::menuRequested, this,
        [this](EditItem *control, const QPoint &, QMenu *menu) { addItemMenu(control, menu); });
    // As if every page had been built in table order: a page built late
    // does not take an id from a later group.
    EditItem *earlier = items.value(info.eid);
    // The control of the group furthest down the table holds the entry. If groups of rank 2 and 4
    // share an eid and rank 4 is built first, building rank 2 late finds 4 <= 2 false and leaves
    // the entry alone; in the other order 2 <= 4 holds and rank 4 takes it over.
    if (!buildingLate || !earlier || groupRank(placeOf(earlier).gid) <= groupRank(info.gid))
        items.insert(info.eid, item);
    controls.insert(info.eid, item);
    placed.append({ item, FieldPlace { info.gid, info.row, info.column, info.eid } });
    showMarks(info.eid);
    // Keeps the lookups free of pointers to deleted controls. The entry in items goes only if it
    // is this control, as another one with the same eid may hold it.
    connect(item, &QObject::destroyed, this, [this, item, eid = info.eid] {
        controls.remove(eid, item);
        placed.erase(std::remove_if(placed.begin(), placed.end(),
                         [item](const QPair<EditItem *, FieldPlace> &p) { return p.first == item; }),
            placed.end());
        if (items.value(eid) == item)
            items.remove(eid);
    });
    return item;
}

void ChipWidget::applyItemsLink(EditItem *target, const ItemsLinkInfo &link)
{
    settings->applyItemsLink(target->eid(), link);
}

// Nothing else on the page is changed here: other controls follow when the model reports their
// settings through itemChanged.
void ChipWidget::editItemEditChangedSlot(EditItem *item, const QString &text, int index)
{
    settings->viewEdited(item->eid(), item->controlState(), text, index);
}

void ChipWidget::initItemsLinks()
{
    settings->initItemsLinks();
}

void ChipWidget::initTabLinks()
{
    settings->initTabLinks();
}

// May build a whole tab page, and so emit tabGroupBuilt, to be able to return a control. An eid
// without one gives nullptr.
EditItem *ChipWidget::editItem(int eid)
{
    if (!pendingBoxes.isEmpty()) {
        if (const SettingItem *setting = settings->item(eid))
            buildTabGroup(setting->gid());
    }
    return items.value(eid, nullptr);
}

// Builds the pending tab pages first, so the map is complete but the saving of deferred pages is
// lost.
const QMap<int, EditItem *> &ChipWidget::editItems()
{
    buildAllTabGroups();
    return items;
}

// The position in the model's group table, or -1 for an unknown gid, which therefore ranks before
// the known groups.
int ChipWidget::groupRank(int gid) const
{
    const QVector<GroupInfo> &groups = settings->groups();
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i).gid == gid)
            return i;
    }
    return -1;
}

FieldPlace ChipWidget::placeOf(const EditItem *item) const
{
    for (const auto &p : placed) {
        if (p.first == item)
            return p.second;
    }
    return FieldPlace();
}

// places runs parallel to placed, so the positions from readingOrder index both. Rooms have no
// entry there: a deferred page adds no fields until it is built.
QVector<QWidget *> ChipWidget::tabStops(const QVector<int> &groupOrder) const
{
    QVector<FieldPlace> places;
    places.reserve(placed.size());
    for (const auto &p : placed)
        places.append(p.second);
    QVector<QWidget *> stops;
    for (int position : readingOrder(places, groupOrder))
        stops += placed.at(position).first->fields();
    return stops;
}

ItemInfo ChipWidget::itemInfo(int eid) const
{
    return hasControl(eid) ? settings->itemInfo(eid) : ItemInfo();
}

// This and the helpers down to regData() work on the model's single conversion, so registers set
// by a page's own rules land beside those the chip logic writes.
void ChipWidget::clearRegData()
{
    settings->conversion().clear();
}

void ChipWidget::appendDescription(const QString &label, const QString &value, const QString &unit)
{
    settings->conversion().appendDescription(label, value, unit);
}

// The value is the text the control shows, so this needs a built control.
void ChipWidget::appendItemDescription(EditItem *item)
{
    appendDescription(itemInfo(item->eid()).name, item->text(), item->unit());
}

quint8 ChipWidget::regValue(int address) const
{
    return settings->conversion().regValue(address);
}

void ChipWidget::setRegValue(int address, int value)
{
    settings->conversion().setRegValue(address, value);
}

RegisterData ChipWidget::regData() const
{
    return settings->conversion().data();
}

// The hooks live on the stack and serve this one call; the model must not keep the pointer.
RegisterData ChipWidget::convertItems(const QSet<int> &groups)
{
    PageHooks hooks(this);
    return settings->convert(groups, &hooks);
}

void ChipWidget::convertItem(int eid)
{
    // Looks in items directly, because editItem() would build the pending tab page in the middle
    // of a conversion.
    if (EditItem *item = items.value(eid)) {
        editItem2RegData(item, itemInfo(eid));
        return;
    }
    // The same rules editItem2RegData runs by default; an id without a
    // control anywhere on the page converts nothing, as before.
    const SettingItem *setting = settings->item(eid);
    if (setting && rooms.contains(eid))
        settings->logic()->convertItem(*settings, *setting, settings->conversion());
}
