#pragma once

#include "chipitems.h"
#include "registerfile.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <initializer_list>

// Each chip's register rules by setting: which arithmetic of radiorules.h and
// kq3530arules.h a setting runs, with which of the other settings, and which
// groups of a page convert. This is the one place that ties the KQ3530A's and
// KQ3510A's settings to registers: the settings model converts a page through
// it (Kq3530aLogic, Kq3510aLogic), and the reverse conversion
// (registerimport.h) tries its candidates and checks its whole result through
// it, so the two cannot drift apart.

// The settings of a page as a rule reads them. The settings model gives its
// settings (itemvalues.h); the reverse conversion gives the page it is
// building (ValuePage).
class PageValues
{
public:
    virtual ~PageValues();

    // What the rules read: a list's option index as decimal text, a field's
    // text; empty for a setting the page does not have.
    virtual QString value(int eid) const = 0;
    // Whether the setting is switched on; one the page does not have is not.
    virtual bool isOn(int eid) const = 0;

    // value() as a decimal integer, an unsigned number or a float ("." as
    // separator); a text that does not convert reads as 0.
    int toInt(int eid) const { return value(eid).toInt(); }
    quint32 toUInt(int eid) const { return value(eid).toUInt(); }
    float toFloat(int eid) const { return value(eid).toFloat(); }
};

// A page as plain values: the settings it holds and which of them are
// switched off.
class ValuePage : public PageValues
{
public:
    QMap<int, QString> values;
    QSet<int> off;

    QString value(int eid) const override { return values.value(eid); }
    bool isOn(int eid) const override { return values.contains(eid) && !off.contains(eid); }
};

// A page with one setting's value put in and switched on: a candidate for
// that setting, without copying the page.
class WithValue : public PageValues
{
public:
    WithValue(const PageValues &page, int eid, const QString &text)
        : page(page)
        , eid(eid)
        , text(text)
    {
    }

    QString value(int e) const override { return e == eid ? text : page.value(e); }
    bool isOn(int e) const override { return e == eid || page.isOn(e); }

private:
    const PageValues &page;
    int eid;
    QString text;
};

// What running one setting's rule did.
enum class ItemRule {
    Converted, // the rule ran; it may write nothing (the crystal, the supply)
    NoDivisor, // the frequency: the crystal gives a zero divisor, nothing written
    NoRule, // the chip has no rule for this setting
};

// One setting's rule as a chip gives it.
using ItemRuleFunction = ItemRule (*)(int eid, const PageValues &page, RegisterFile &regs);

namespace kq3530a {

// Runs the rule of setting eid on regs, with the page's values. The rules of
// lower ids have run before (ascending eid), so a rule may read what they
// wrote: the divider search reads the clock band of the data rate.
[[nodiscard]] ItemRule convertItem(int eid, const PageValues &page, RegisterFile &regs);
// The image the settings convert onto: OOK image A or FSK image B.
[[nodiscard]] QMap<int, int> defaultImage(const PageValues &page);
// The groups whose settings convert: RF settings, the data mode, wake-on-radio
// and the pins always; the demodulator tab of the modulation; the packet tabs
// in packet mode, the direct tab in direct mode. The settings model takes its
// tab pages from the database's tab links and the modulation interlock;
// test_registerimport checks that the two agree in every mode.
[[nodiscard]] QSet<int> shownGroups(const PageValues &page);

} // namespace kq3530a

namespace kq3510a {

// The receiver's settings run the transceiver's rules: it has no modulation
// setting, which reads as 0 (FSK), so its frequency takes the wide offset and
// its data rate the FSK bands. Other ids have no rule.
[[nodiscard]] ItemRule convertItem(int eid, const PageValues &page, RegisterFile &regs);
[[nodiscard]] QMap<int, int> defaultImage(const PageValues &page);
// RF settings and the FSK demodulator, always.
[[nodiscard]] QSet<int> shownGroups(const PageValues &page);

} // namespace kq3510a

// The functions above for one chip.
struct ChipRules
{
    ItemRuleFunction convertItem;
    QMap<int, int> (*defaultImage)(const PageValues &page);
    QSet<int> (*shownGroups)(const PageValues &page);

    // The whole conversion of a page: the image, then every setting the page
    // holds that is switched on and in a shown group, in ascending eid, as the
    // settings model converts.
    [[nodiscard]] QMap<int, int> convertPage(const ValuePage &page) const;
    // The registers the rules of these settings write on this page,
    // ascending: each run once, in the order given, on the page's image. Most
    // rules write the same registers whatever their value; those that do not:
    // the frequency writes none when the crystal cannot divide, the duty
    // periods the counts of the periods switched on (and the prescaler when
    // one suits them), the data slicer reg 85 only in its mode 1, the pins
    // the registers of their functions.
    [[nodiscard]] QVector<int> writtenRegisters(
        std::initializer_list<int> eids, const PageValues &page) const;
};

extern const ChipRules kKq3530aRules;
extern const ChipRules kKq3510aRules;
