#include "chipwidget.h"

#include "appconfig.h"
#include "edititem.h"
#include "fieldsource.h"
#include "itemlabel.h"
#include "log.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRegExpValidator>

#include <algorithm>

namespace {
// Option ids up to this name drop-down lists; above it, validator patterns.
constexpr int kLastListOid = 0xEFFF;
constexpr int kStackedLayout = 2;
constexpr int kRowLayout = 1;
const QString kBorderless = QStringLiteral("QGroupBox{border:none}");

bool isListOid(int oid)
{
    return oid >= 1 && oid <= kLastListOid;
}

// The item's own enabled flag: a page or container that is disabled for the
// length of an exchange must not make its items count as switched off.
bool isSwitchedOn(const QWidget *item)
{
    return !item->testAttribute(Qt::WA_ForceDisabled);
}
} // namespace

ChipWidget::ChipWidget(const ChipInfo &chipInfo, QWidget *parent)
    : QWidget(parent)
    , chip(chipInfo)
{
}

ChipWidget::~ChipWidget() = default;

bool ChipWidget::showItemId() const
{
    return AppConfig::instance()->showItemId;
}

QWidget *ChipWidget::createGroup(int gid, int layoutKind, bool compact)
{
    QVector<ItemInfo> infos;
    db.findItemsTable(infos, chip.cid, gid, 0);

    auto *box = new QGroupBox;
    auto *grid = new QGridLayout(box);
    for (const ItemInfo &info : infos) {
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
    box->setStyleSheet(kBorderless);
    return box;
}

QWidget *ChipWidget::createExtraPanel(int index)
{
    Q_UNUSED(index)
    auto *box = new QGroupBox;
    box->setStyleSheet(kBorderless);
    return box;
}

QWidget *ChipWidget::createTabGroup(int gid)
{
    QWidget *box = createGroup(gid, kStackedLayout, false);
    auto *grid = static_cast<QGridLayout *>(box->layout());
    grid->setOriginCorner(Qt::TopLeftCorner);
    grid->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

void ChipWidget::itemChanged(EditItem *item, const QString &text, int index)
{
    Q_UNUSED(item)
    Q_UNUSED(text)
    Q_UNUSED(index)
}

QRegExp ChipWidget::validatorPattern(int oid)
{
    if (oid <= kLastListOid)
        return QRegExp();
    QVector<OptionInfo> options;
    db.findOptionTable(options, oid);
    return QRegExp(options.isEmpty() ? QString() : options.first().pattern);
}

void ChipWidget::loadDefaultRegisters()
{
    // Register fields from the chip database: a chip described there starts
    // from its reset image; its unusable rows are reported once per
    // conversion, and the usable ones serve the items that follow.
    const ChipFieldData fields = readChipFields(db, chip.cid);
    const CheckedFieldRows checked = checkFieldRows(fields);
    fieldDescribed = !fields.rows.isEmpty();
    fieldRows = checked.good;
    if (!fieldDescribed)
        return;
    for (const QString &error : checked.errors)
        logText(QStringLiteral("[error] %1::loadDefaultRegisters() registerFieldTable %2\n")
                    .arg(chip.name, error));
    registers = defaultRegisterImage(fields.registers);
}

void ChipWidget::editItem2RegData(EditItem *item, const ItemInfo &info)
{
    // Register fields from the chip database; an item without rows of a
    // described chip has no register and only adds its line.
    if (fieldDescribed) {
        const ItemFieldWrites writes = encodeItemFields(item->value(), rowsOfItem(fieldRows, info.eid));
        if (!writes.error.isEmpty())
            logText(QStringLiteral("[error] %1::editItem2RegData() %2\n")
                        .arg(chip.name, fieldItemError(info, writes.error)));
        applyFieldWrites(registers, writes.writes);
        appendItemDescription(item);
        return;
    }
    logFormat("[%s::%s] : Software not implemented, unable to export configuration [Eid:0x%04X][Name:%s]  \n",
        chip.name.toUtf8().constData(), "editItem2RegData", item->eid(), info.name.toUtf8().constData());
}

void ChipWidget::regData2editItem(const RegisterData &data, EditItem *item)
{
    Q_UNUSED(data)
    logFormat(
        "[%s::%s] : [Eid:0x%04X] Software not implemented, configuration cannot be updated to control\n",
        chip.name.toUtf8().constData(), "regData2editItem", item->eid());
}

EditItem *ChipWidget::createEditItem(const ItemInfo &info, int layoutKind)
{
    QVector<OptionInfo> options;
    db.findOptionTable(options, info.oid);

    const QString label = itemLabel(info.name, info.min, info.max, info.eid, showItemId());
    auto *item = new EditItem(info.eid, label, info.unit, layoutKind);
    for (const OptionInfo &option : qAsConst(options)) {
        if (isListOid(option.oid))
            item->addItem(option.text);
    }
    item->setEnabled(info.enabled != 0);
    if (!info.defValue.isEmpty())
        item->setText(info.defValue);

    const QRegExp pattern = validatorPattern(info.oid);
    if (!pattern.isEmpty())
        item->setValidator(new QRegExpValidator(pattern, this));

    // Register fields from the chip database: the item names what it writes.
    QVector<RegisterFieldInfo> fieldRows;
    db.findRegisterFieldTable(fieldRows, chip.cid, info.eid);
    fieldRows = rowsOfItem(fieldRows, info.eid);
    if (!fieldRows.isEmpty()) {
        QVector<RegisterInfo> chipRegisters;
        db.findRegTable(chipRegisters, chip.cid, 0);
        item->setToolTip(tr("Writes %1").arg(itemFieldText(fieldRows, chipRegisters)));
    }

    // Connected last: the initial filling above reaches no link rule.
    connect(item, &EditItem::editChanged, this, &ChipWidget::editItemEditChangedSlot);
    items.insert(info.eid, item);
    itemInfos.insert(info.eid, info);
    return item;
}

void ChipWidget::applyItemsLink(EditItem *target, const ItemsLinkInfo &link)
{
    target->setEnabled(link.enabled != 0);

    if (isListOid(link.oid)) {
        QVector<OptionInfo> options;
        db.findOptionTable(options, link.oid);
        target->clear();
        for (const OptionInfo &option : qAsConst(options))
            target->addItem(option.text);
    }

    const QRegExp pattern = validatorPattern(link.oid);
    if (!pattern.isEmpty())
        target->setValidator(new QRegExpValidator(pattern, this));

    QString label = link.name.isEmpty() ? itemInfo(target->eid()).name : link.name;
    label += rangeSuffix(link.min, link.max);
    if (!label.isEmpty()) {
        if (showItemId())
            label += idSuffix(target->eid());
        target->setName(label);
    }

    if (!link.defValue.isEmpty())
        target->setText(link.defValue);
}

void ChipWidget::editItemEditChangedSlot(EditItem *item, const QString &text, int index)
{
    const int eid = item->eid();
    if (index >= 0) {
        QVector<TabLinkInfo> tabLinks;
        db.findTabLinkTable(tabLinks, chip.cid, eid);
        const bool selector = std::any_of(
            tabLinks.cbegin(), tabLinks.cend(), [eid](const TabLinkInfo &link) { return link.eid == eid; });
        if (selector)
            emit packetIndexChange(eid, index);
    }

    QVector<ItemsLinkInfo> links;
    db.findItemsLinkTable(links, chip.cid, eid);
    for (const ItemsLinkInfo &link : qAsConst(links)) {
        if (link.activeEid != eid || index < 0 || link.activeIndex != index)
            continue;
        if (EditItem *target = editItem(link.eid))
            applyItemsLink(target, link);
    }

    itemChanged(item, text, index);
}

void ChipWidget::initItemsLinks()
{
    QVector<ItemsLinkInfo> links;
    db.findItemsLinkTable(links, chip.cid, 0);
    QSet<int> sourceSet;
    for (const ItemsLinkInfo &link : qAsConst(links))
        sourceSet.insert(link.activeEid);
    QList<int> sources = sourceSet.values();
    std::sort(sources.begin(), sources.end());

    for (int eid : qAsConst(sources)) {
        EditItem *item = editItem(eid);
        if (!item || !isSwitchedOn(item))
            continue;
        emit item->editChanged(item, item->text(), item->value().toInt());
    }
}

void ChipWidget::initTabLinks()
{
    QVector<TabLinkInfo> links;
    db.findTabLinkTable(links, chip.cid, 0);
    QSet<int> selectorSet;
    for (const TabLinkInfo &link : qAsConst(links))
        selectorSet.insert(link.eid);
    QList<int> selectors = selectorSet.values();
    std::sort(selectors.begin(), selectors.end());

    for (int eid : qAsConst(selectors)) {
        if (EditItem *item = editItem(eid))
            emit packetIndexChange(eid, item->value().toInt());
    }
}

EditItem *ChipWidget::editItem(int eid) const
{
    return items.value(eid, nullptr);
}

ItemInfo ChipWidget::itemInfo(int eid) const
{
    return itemInfos.value(eid);
}

void ChipWidget::clearRegData()
{
    description.clear();
    registers.clear();
}

void ChipWidget::appendDescription(const QString &label, const QString &value, const QString &unit)
{
    description += descriptionLine(label, value, unit);
}

void ChipWidget::appendItemDescription(EditItem *item)
{
    appendDescription(itemInfo(item->eid()).name, item->text(), item->unit());
}

quint8 ChipWidget::regValue(int address) const
{
    return static_cast<quint8>(registers.value(address, 0) & 0xFF);
}

void ChipWidget::setRegValue(int address, int value)
{
    registers.insert(address, value);
}

RegisterData ChipWidget::regData() const
{
    return RegisterData { description, registers };
}

RegisterData ChipWidget::convertItems(const QSet<int> &groups)
{
    clearRegData();
    appendDescription(QStringLiteral("Chip"), chip.name, QString());
    loadDefaultRegisters();
    // Ascending item id: a rule may read registers that rules of lower ids
    // have already written.
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        EditItem *item = it.value();
        const ItemInfo info = itemInfo(it.key());
        if (isSwitchedOn(item) && groups.contains(info.gid))
            editItem2RegData(item, info);
    }
    return regData();
}
