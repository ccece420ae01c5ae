#include "edititem.h"

#include "settingsmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kFieldWidth = 120;

// A drop-down list that builds its popup when it is first opened. On a style
// change (a style sheet above the item, set or inherited while the page is
// put together) QComboBox builds its popup at once, only to pick the popup's
// delegate; a page of many lists would build them all for nothing. As long
// as the list has neither been polished nor built its popup, the change
// carries nothing else: the popup picks its delegate when it is built, and
// the list's sizes are worked out after it is polished.
class ItemComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void changeEvent(QEvent *event) override
    {
        // The popup is the list's only frame child.
        if (event->type() == QEvent::StyleChange && !testAttribute(Qt::WA_WState_Polished)
            && !findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly)) {
            QWidget::changeEvent(event);
            return;
        }
        QComboBox::changeEvent(event);
    }
};
constexpr int kStackedWidth = 170;
constexpr int kStackedHeight = 60;
// A field holds at least a frequency in hertz (nine digits): the 120
// pixels do at the usual desktop fonts, larger fonts widen it.
constexpr int kFieldDigits = 9;
constexpr int kFieldFrame = 12;
// Above and below the name and the field, and between them: the style's
// own margins (11 pixels) would leave a 60 pixel item too little room for
// a field at any desktop font.
constexpr int kStackedMargin = 3;
constexpr int kStackedSpacing = 2;
// A field's frame and margins around its line of text, and a label's room
// for the overhang of its first and last letters.
constexpr int kFieldChrome = 10;
constexpr int kTextSlack = 2;

QSize textSize(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(text) + kTextSlack, metrics.height());
}

// A stacked item's size from its texts and fonts alone: the controls' own
// size hints would polish them long before the page is styled and shown.
QSize stackedSize(const QFont &nameFont, const QFont &unitFont, const QFont &itemFont, const QString &name,
    const QString &unit, int fieldWidth, const QMargins &margins, int spacing, int unitSpacing)
{
    const bool hasUnit = !unit.isEmpty();
    const QSize unitSize = hasUnit ? textSize(unitFont, unit) : QSize(0, 0);
    const int fieldHeight = qMax(QFontMetrics(itemFont).height() + kFieldChrome, unitSize.height());
    const int fieldRow = fieldWidth + (hasUnit ? unitSpacing + unitSize.width() : 0);
    return EditItem::stackedSizeFor(textSize(nameFont, name), QSize(fieldRow, fieldHeight), margins, spacing);
}
} // namespace

int EditItem::fieldWidthFor(const QFontMetrics &metrics)
{
    return qMax(kFieldWidth, kFieldDigits * metrics.horizontalAdvance(QLatin1Char('0')) + kFieldFrame);
}

QSize EditItem::stackedSizeFor(
    const QSize &nameRow, const QSize &fieldRow, const QMargins &margins, int spacing)
{
    const QSize content(qMax(nameRow.width(), fieldRow.width()) + margins.left() + margins.right(),
        nameRow.height() + spacing + fieldRow.height() + margins.top() + margins.bottom());
    return QSize(kStackedWidth, kStackedHeight).expandedTo(content);
}

QSize EditItem::stackedSizeFor(const QFont &font, const QString &name, const QString &unit, bool boldName)
{
    // As build() and fitToTexts() work it out for an item of that font.
    const QStyle *style = QApplication::style();
    QFont nameFont = font;
    nameFont.setBold(boldName);
    const QMargins margins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), kStackedMargin,
        style->pixelMetric(QStyle::PM_LayoutRightMargin), kStackedMargin);
    return stackedSize(nameFont, font, font, name, unit, fieldWidthFor(QFontMetrics(font)), margins,
        kStackedSpacing, qMax(0, style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)));
}

EditItem::EditItem(int eid, int layoutKind, QWidget *parent)
    : QWidget(parent)
    , itemId(eid)
{
    build(layoutKind, false);
}

EditItem::EditItem(int eid, const QString &name, int layoutKind, QWidget *parent)
    : EditItem(eid, layoutKind, parent)
{
    setName(name);
}

EditItem::EditItem(int eid, const QString &name, const QString &unit, int layoutKind, QWidget *parent)
    : EditItem(eid, layoutKind, parent)
{
    setName(name);
    setUnit(unit);
}

EditItem::EditItem(int eid, const QString &name, const QStringList &options, int layoutKind, QWidget *parent)
    : QWidget(parent)
    , itemId(eid)
{
    build(layoutKind, !options.isEmpty());
    setName(name);
    addItems(options);
}

EditItem::EditItem(int eid, const QString &name, const QString &unit, const QStringList &options,
    int layoutKind, QWidget *parent)
    : QWidget(parent)
    , itemId(eid)
{
    build(layoutKind, !options.isEmpty());
    setName(name);
    setUnit(unit);
    addItems(options);
}

void EditItem::build(int layoutKind, bool listMode)
{
    checkBox = new QCheckBox;
    checkBox->hide();
    connect(checkBox, &QCheckBox::clicked, this, &EditItem::setChecked);

    nameLabel = new QLabel;

    lineEdit = new QLineEdit;
    connect(lineEdit, &QLineEdit::textChanged, this, &EditItem::editChangeSlot);

    // Only the field not in use is hidden: showing one later would polish it
    // at once, long before the page is shown.
    comboBox = new ItemComboBox;
    if (listMode)
        lineEdit->hide();
    else
        comboBox->hide();
    // The index signal carries the new entry's text, as the text signal would.
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { editChangeSlot(comboBox->itemText(index)); });

    unitLabel = new QLabel;
    // The name labels the field in use, for assistive technology and for
    // its mnemonic.
    nameLabel->setBuddy(listMode ? static_cast<QWidget *>(comboBox) : lineEdit);

    // The page adds its own entries to the field's menu.
    auto menuAt = [this](QWidget *source, const QPoint &pos) {
        QMenu *menu = nullptr;
        if (auto *edit = qobject_cast<QLineEdit *>(source))
            menu = edit->createStandardContextMenu();
        else
            menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPoint global = source->mapToGlobal(pos);
        emit menuRequested(this, global, menu);
        if (menu->actions().isEmpty())
            delete menu;
        else
            menu->popup(global);
    };
    for (QWidget *w : { static_cast<QWidget *>(lineEdit), static_cast<QWidget *>(comboBox),
             static_cast<QWidget *>(this) }) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
            [menuAt, w](const QPoint &pos) { menuAt(w, pos); });
    }

    auto *rowA = new QHBoxLayout;
    rowA->addWidget(checkBox);
    rowA->addWidget(nameLabel);
    auto *rowB = new QHBoxLayout;
    rowB->addWidget(lineEdit);
    rowB->addWidget(comboBox);
    rowB->addWidget(unitLabel);

    stacked = layoutKind == kStackedLayout;
    if (stacked) {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), kStackedMargin,
            style()->pixelMetric(QStyle::PM_LayoutRightMargin), kStackedMargin);
        box->setSpacing(kStackedSpacing);
        // The unit keeps its usual distance from the field.
        rowB->setSpacing(qMax(0, style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)));
        box->addLayout(rowA);
        box->addLayout(rowB);
    } else {
        auto *box = new QHBoxLayout(this);
        box->setSpacing(0);
        box->setContentsMargins(0, 0, 0, 0);
        box->addLayout(rowA);
        box->addLayout(rowB);
    }
    fitToFont();
}

void EditItem::fitToFont()
{
    const int field = fieldWidthFor(fontMetrics());
    lineEdit->setFixedWidth(field);
    comboBox->setFixedWidth(field);
    fitToTexts();
}

void EditItem::fitToTexts()
{
    if (!stacked)
        return;
    // 170 x 60 holds a short name and a unit; a longer one, a bold one or a
    // larger font widens the item instead of cutting its text.
    const QBoxLayout *box = static_cast<QBoxLayout *>(layout());
    const int unitSpacing = qMax(0, static_cast<QBoxLayout *>(box->itemAt(1)->layout())->spacing());
    setFixedSize(
        stackedSize(nameLabel->font(), unitLabel->font(), font(), nameLabel->text(), unitLabel->text(),
            lineEdit->maximumWidth(), box->contentsMargins(), qMax(0, box->spacing()), unitSpacing));
}

void EditItem::setName(const QString &name)
{
    if (nameLabel->text() == name)
        return;
    nameLabel->setText(name);
    setAccessibleName(name);
    lineEdit->setAccessibleName(name);
    comboBox->setAccessibleName(name);
    fitToTexts();
}

QString EditItem::name() const
{
    return nameLabel->text();
}

void EditItem::setUnit(const QString &unit)
{
    if (unitLabel->text() == unit)
        return;
    unitLabel->setText(unit);
    lineEdit->setAccessibleDescription(unit);
    comboBox->setAccessibleDescription(unit);
    fitToTexts();
}

QString EditItem::unit() const
{
    return unitLabel->text();
}

void EditItem::switchToListIfFilled()
{
    if (comboBox->count() > 0) {
        if (comboBox->isHidden())
            comboBox->show();
        lineEdit->hide();
        nameLabel->setBuddy(comboBox);
    }
}

void EditItem::addItem(const QString &text)
{
    comboBox->addItem(text);
    switchToListIfFilled();
}

void EditItem::addItems(const QStringList &texts)
{
    comboBox->addItems(texts);
    switchToListIfFilled();
}

void EditItem::setValidator(const QValidator *validator)
{
    lineEdit->setValidator(validator);
}

bool EditItem::isListMode() const
{
    return lineEdit->isHidden();
}

QVector<QWidget *> EditItem::fields() const
{
    return { lineEdit, comboBox };
}

int EditItem::currentIndex() const
{
    return isListMode() ? comboBox->currentIndex() : -1;
}

QString EditItem::value() const
{
    return isListMode() ? QString::number(comboBox->currentIndex()) : lineEdit->text();
}

QString EditItem::text() const
{
    return isListMode() ? comboBox->currentText() : lineEdit->text();
}

void EditItem::setValue(int v)
{
    if (isListMode())
        comboBox->setCurrentIndex(v);
    else
        lineEdit->setText(QString::number(v));
}

void EditItem::setText(const QString &s)
{
    if (!isListMode()) {
        lineEdit->setText(s);
        return;
    }
    comboBox->setEditable(false);
    for (int i = 0; i < comboBox->count(); ++i) {
        if (comboBox->itemText(i) == s) {
            comboBox->setCurrentIndex(i);
            return;
        }
    }
    bool isNumber = false;
    const int n = s.toInt(&isNumber, 10);
    if (isNumber) {
        comboBox->setCurrentIndex(n);
        return;
    }
    comboBox->setEditable(true);
    comboBox->setEditText(s);
}

void EditItem::setChecked(bool checked)
{
    checkBox->setChecked(checked);
    lineEdit->setEnabled(checked);
    comboBox->setEnabled(checked);
}

void EditItem::clear()
{
    lineEdit->clear();
    comboBox->clear();
    lineEdit->hide();
    if (comboBox->isHidden())
        comboBox->show();
    nameLabel->setBuddy(comboBox);
}

void EditItem::editChangeSlot(const QString &text)
{
    emit editChanged(this, text, currentIndex());
}

ControlState EditItem::controlState() const
{
    ControlState c;
    c.listMode = isListMode();
    for (int i = 0; i < comboBox->count(); ++i)
        c.options << comboBox->itemText(i);
    c.index = comboBox->currentIndex();
    c.editable = comboBox->isEditable();
    c.editText = c.editable ? comboBox->currentText() : QString();
    c.lineText = lineEdit->text();
    return c;
}

void EditItem::showState(const SettingItem &setting, int changes)
{
    showing = true;
    const QSignalBlocker lineBlock(lineEdit);
    const QSignalBlocker comboBlock(comboBox);
    if (changes & SettingsModel::LabelChange)
        setName(setting.label);
    if (changes & SettingsModel::ControlChange) {
        const ControlState &c = setting.control;
        QStringList options;
        for (int i = 0; i < comboBox->count(); ++i)
            options << comboBox->itemText(i);
        if (options != c.options) {
            comboBox->clear();
            comboBox->addItems(c.options);
        }
        if (comboBox->isEditable() != c.editable)
            comboBox->setEditable(c.editable);
        comboBox->setCurrentIndex(c.index);
        if (c.editable && comboBox->currentText() != c.editText)
            comboBox->setEditText(c.editText);
        if (lineEdit->text() != c.lineText)
            lineEdit->setText(c.lineText);
        if (c.listMode != isListMode()) {
            QWidget *used = c.listMode ? static_cast<QWidget *>(comboBox) : lineEdit;
            QWidget *unused = c.listMode ? static_cast<QWidget *>(lineEdit) : comboBox;
            unused->hide();
            if (used->isHidden())
                used->show();
            nameLabel->setBuddy(used);
        }
    }
    if (changes & SettingsModel::EnabledChange)
        setEnabled(setting.enabled);
    lastSwitchedOn = !testAttribute(Qt::WA_ForceDisabled);
    showing = false;
}

void EditItem::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToFont();
    if (event->type() != QEvent::EnabledChange || showing)
        return;
    // Only the item's own flag counts: a page disabled for the length of an
    // exchange does not switch its settings off.
    const bool on = !testAttribute(Qt::WA_ForceDisabled);
    if (on != lastSwitchedOn) {
        lastSwitchedOn = on;
        emit switchedOn(this, on);
    }
}

void EditItem::showProblem(const QString &problem)
{
    const bool mark = !problem.isEmpty();
    if (mark == marked)
        return;
    marked = mark;
    // Only the marked fields get a style sheet of their own: the rest keep
    // the application's style untouched.
    const QString frame = mark ? QStringLiteral("border: 2px solid #e5484d; border-radius: 3px;") : QString();
    lineEdit->setStyleSheet(frame.isEmpty() ? QString() : QStringLiteral("QLineEdit{%1}").arg(frame));
    comboBox->setStyleSheet(frame.isEmpty() ? QString() : QStringLiteral("QComboBox{%1}").arg(frame));
}

void EditItem::showChanged(bool changedFromDefault)
{
    if (changedFromDefault == changed)
        return;
    changed = changedFromDefault;
    QFont font = nameLabel->font();
    font.setBold(changed);
    nameLabel->setFont(font);
    fitToTexts();
}
