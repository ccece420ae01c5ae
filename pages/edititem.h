#pragma once

#include "settingitem.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFont;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QMenu;
class QValidator;

// The control of one chip setting: a name, then either a text field or a
// drop-down list, then a unit. A new item is a text field; it becomes a list
// once options are added (or after clear()) and never turns back.
//
// Which of the two is in use is decided by the text field's explicit hide
// flag, not by on-screen visibility: pages read and set items long before the
// page is shown.
//
// Every change, by the user or by code, is reported through editChanged;
// pages rely on that to run their link rules in cascade.
class EditItem : public QWidget
{
    Q_OBJECT

public:
    // The two layouts of an item (layoutKind).
    static constexpr int kRowLayout = 1;
    static constexpr int kStackedLayout = 2;

    // layoutKind 2 stacks the name above the field in an item of fixed
    // size, 170 x 60 or as much larger as its texts and font need; any other
    // kind puts everything on one row without margins. Fields are 120 pixels
    // wide, wider under a large font.
    EditItem(int eid, int layoutKind, QWidget *parent = nullptr);
    EditItem(int eid, const QString &name, int layoutKind, QWidget *parent = nullptr);
    EditItem(int eid, const QString &name, const QString &unit, int layoutKind, QWidget *parent = nullptr);
    EditItem(
        int eid, const QString &name, const QStringList &options, int layoutKind, QWidget *parent = nullptr);
    EditItem(int eid, const QString &name, const QString &unit, const QStringList &options, int layoutKind,
        QWidget *parent = nullptr);

    int eid() const { return itemId; }
    void setEid(int eid) { itemId = eid; }

    void setName(const QString &name);
    QString name() const;
    void setUnit(const QString &unit);
    QString unit() const;

    // Appending a non-empty set of entries switches the item to list mode.
    void addItem(const QString &text);
    void addItems(const QStringList &texts);

    // Installs a validator on the text field; the caller keeps ownership.
    void setValidator(const QValidator *validator);

    // List mode: the selected index (-1 for none). Text mode: -1.
    int currentIndex() const;
    // What link and register rules read. List mode: the selected index as
    // decimal text ("-1" for none). Text mode: the field's text.
    QString value() const;
    // What descriptions and titles show: the entry's text or the field's text.
    QString text() const;
    // List mode: select index v. Text mode: the field shows v in decimal.
    void setValue(int v);
    // Text mode: the field shows s. List mode: select the entry whose text is
    // exactly s; failing that, index s when s is a decimal number; failing
    // that, the list turns editable and shows s.
    void setText(const QString &s);

    bool isListMode() const;
    // The text field and the list, in that order: what takes the focus. Only
    // the one in use is ever shown.
    QVector<QWidget *> fields() const;

    // The width of the text field and the list: 120 pixels, or what twelve
    // digits of that font need.
    static int fieldWidthFor(const QFontMetrics &metrics);
    // A stacked item's size: at least 170 x 60, enough for its name row
    // above its field row.
    static QSize stackedSizeFor(
        const QSize &nameRow, const QSize &fieldRow, const QMargins &margins, int spacing);
    // The size a stacked item of this font takes with this name (bold or
    // not) and unit: a page can hold the room of an item it has not built.
    static QSize stackedSizeFor(const QFont &font, const QString &name, const QString &unit, bool boldName);

    // What the text field and the list hold now.
    ControlState controlState() const;
    // Shows a setting's state (the parts named by SettingsModel::Change
    // flags) without reporting it: the page's settings model changed it.
    void showState(const SettingItem &setting, int changes);
    // Marks the field while its value is not accepted (a frame in a colour
    // that reads on light and dark palettes alike); an empty text clears it.
    void showProblem(const QString &problem);
    bool hasProblem() const { return marked; }
    // A bold name while the value differs from the chip's default.
    void showChanged(bool changedFromDefault);
    bool isChangedFromDefault() const { return changed; }

signals:
    void editChanged(EditItem *item, const QString &text, int index);
    // The user asked for the item's menu at pos (global); the page adds its
    // entries (reset to default) to the field's own.
    void menuRequested(EditItem *item, const QPoint &globalPos, QMenu *menu);
    // The item itself (not its page) was enabled or disabled by a caller.
    void switchedOn(EditItem *item, bool on);

protected:
    void changeEvent(QEvent *event) override;

public slots:
    // Ticks the (hidden) check box and enables or disables the field and list.
    void setChecked(bool checked);
    // Empties the field and the list and leaves the item in list mode.
    void clear();

private slots:
    void editChangeSlot(const QString &text);

private:
    void build(int layoutKind, bool listMode);
    void switchToListIfFilled();
    void fitToFont();
    void fitToTexts();

    QCheckBox *checkBox = nullptr;
    QLabel *nameLabel = nullptr;
    QLineEdit *lineEdit = nullptr;
    QComboBox *comboBox = nullptr;
    QLabel *unitLabel = nullptr;
    int itemId = 0;
    bool stacked = false;
    // showState() is under way: changes are the model's, not the caller's.
    bool showing = false;
    bool lastSwitchedOn = true;
    bool marked = false;
    bool changed = false;
};
