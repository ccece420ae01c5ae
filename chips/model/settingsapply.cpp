#include "settingsapply.h"

#include "hextext.h"
#include "settingsmodel.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The texts keep the settings file's translation context.
struct ApplyText
{
    Q_DECLARE_TR_FUNCTIONS(SettingsFile)
};

} // namespace

namespace {

void applyEntry(SettingsModel &model, const SettingsDocument::Entry &entry)
{
    if (entry.hasIndex)
        model.setIndex(entry.eid, entry.index);
    else
        model.setText(entry.eid, entry.text);
}

bool holdsEntry(const SettingsModel &model, const SettingsDocument::Entry &entry)
{
    const SettingItem &item = *model.item(entry.eid);
    return entry.hasIndex ? item.control.index == entry.index && item.text() == entry.text
                          : item.control.lineText == entry.text;
}

// Runs one link again: its source is moved to the link's index (away and
// back when it is there already), then back to the file's value.
void rerunLink(
    SettingsModel &model, const ItemsLinkInfo &link, const QHash<int, const SettingsDocument::Entry *> &byEid)
{
    const SettingItem &source = *model.item(link.activeEid);
    if (source.control.index == link.activeIndex) {
        const int away = link.activeIndex == 0 ? 1 : 0;
        if (away >= source.control.options.size())
            return;
        model.setIndex(link.activeEid, away);
    }
    model.setIndex(link.activeEid, link.activeIndex);
    if (const SettingsDocument::Entry *entry = byEid.value(link.activeEid))
        applyEntry(model, *entry);
}

// Enabled states that the order of edits decided: a link that switches a
// setting on with no link switching it off again, or an interlock that only
// acts while another setting is on. The file holds the state, not the path
// to it, so the path is searched: each step is tried on a snapshot and kept
// only where every value stays the file's and fewer states differ.
//
// A step costs a pass over the settings, so the number of steps is bounded
// and the whole search stays linear in the file, whatever it holds (a state
// changed by hand has no path at all, and an unbounded search for one took
// seconds). The steps most likely to help come first: the links that set the
// saved state, then one list of the setting's own group moved away and back,
// then the other lists, then two lists of its group together. Saved pages
// need a few dozen steps at most; what is still different is a warning.
class EnabledSearch
{
public:
    static constexpr int kMaxSteps = 400;

    EnabledSearch(SettingsModel &model, const QList<int> &eids,
        const QHash<int, const SettingsDocument::Entry *> &byEid)
        : model(model)
        , eids(eids)
        , byEid(byEid)
    {
    }

    void run()
    {
        remaining = differing().size();
        if (done())
            return;
        QHash<int, QVector<const ItemsLinkInfo *>> linksTo;
        for (const ItemsLinkInfo &link : model.itemLinkRows())
            linksTo[link.eid].append(&link);
        for (int eid : differing()) {
            const SettingsDocument::Entry &entry = *byEid.value(eid);
            for (const ItemsLinkInfo *link : linksTo.value(eid)) {
                if (done())
                    return;
                if ((link->enabled != 0) != entry.enabled || !isList(link->activeEid))
                    continue;
                if (tryStep([&] { rerunLink(model, *link, byEid); }))
                    break;
            }
        }

        // The lists of the groups where states differ come first.
        QSet<int> groups;
        for (int eid : differing())
            groups.insert(model.item(eid)->gid());
        QList<int> near;
        QList<int> far;
        for (int eid : qAsConst(eids)) {
            // A list of one option cannot move away and back.
            if (byEid.value(eid)->hasIndex && model.item(eid)->control.options.size() > 1)
                (groups.contains(model.item(eid)->gid()) ? near : far) << eid;
        }
        for (const QList<int> *lists : { &near, &far }) {
            for (int a : *lists) {
                const int options = model.item(a)->control.options.size();
                for (int away = 0; away < options; ++away) {
                    if (done())
                        return;
                    if (away != byEid.value(a)->index && tryStep([&] { model.setIndex(a, away); }))
                        break;
                }
            }
        }
        for (int a : qAsConst(near)) {
            for (int b : qAsConst(near)) {
                if (a != b)
                    tryPair(a, b);
                if (done())
                    return;
            }
        }
    }

private:
    bool isList(int eid) const { return model.hasItem(eid) && model.item(eid)->control.listMode; }

    QList<int> differing() const
    {
        QList<int> out;
        for (int eid : eids) {
            const SettingsDocument::Entry &entry = *byEid.value(eid);
            if (entry.hasEnabled && model.item(eid)->enabled != entry.enabled)
                out << eid;
        }
        return out;
    }

    bool valuesHold() const
    {
        return std::all_of(
            eids.cbegin(), eids.cend(), [&](int eid) { return holdsEntry(model, *byEid.value(eid)); });
    }

    bool done() const { return steps >= kMaxSteps || remaining == 0; }

    // Both lists away at once, then back: an interlock that acts only while
    // another setting is on.
    void tryPair(int a, int b)
    {
        const int optionsA = model.item(a)->control.options.size();
        const int optionsB = model.item(b)->control.options.size();
        for (int awayA = 0; awayA < optionsA; ++awayA) {
            for (int awayB = 0; awayB < optionsB; ++awayB) {
                if (done())
                    return;
                if (awayA == byEid.value(a)->index || awayB == byEid.value(b)->index)
                    continue;
                if (tryStep([&] {
                        model.setIndex(a, awayA);
                        model.setIndex(b, awayB);
                        applyEntry(model, *byEid.value(a));
                        applyEntry(model, *byEid.value(b));
                    }))
                    return;
            }
        }
    }

    bool tryStep(const std::function<void()> &step)
    {
        ++steps;
        const SettingsModel::Snapshot state = model.snapshot();
        step();
        for (int eid : eids)
            applyEntry(model, *byEid.value(eid));
        const int now = differing().size();
        if (valuesHold() && now < remaining) {
            remaining = now;
            return true;
        }
        model.restore(state);
        return false;
    }

    SettingsModel &model;
    const QList<int> &eids;
    const QHash<int, const SettingsDocument::Entry *> &byEid;
    int steps = 0;
    int remaining = 0;
};
} // namespace

namespace {

using EntryMap = QHash<int, const SettingsDocument::Entry *>;

// Every entry by its eid; one text per entry that names no setting of this
// page, or a list where the page has a text field, or the other way round.
QStringList matchEntries(const SettingsModel &model, const SettingsDocument &doc, EntryMap &byEid)
{
    QStringList found;
    for (const SettingsDocument::Entry &entry : doc.entries) {
        const SettingItem *item = model.item(entry.eid);
        if (!item) {
            found << ApplyText::tr("item %1 (%2) is not a setting of %3")
                         .arg(hexNumber(entry.eid, 4), entry.name, model.chip().name);
            continue;
        }
        if (item->control.listMode != entry.hasIndex) {
            found << ApplyText::tr("item %1 (%2) is %3 on this page")
                         .arg(hexNumber(entry.eid, 4), item->info.name,
                             item->control.listMode
                                 ? ApplyText::tr("a list, and the file gives no option index")
                                 : ApplyText::tr("a text field, and the file gives an option index"));
            continue;
        }
        byEid.insert(entry.eid, &entry);
    }
    return found;
}

// Settings the rules did not leave at the file's value, and values the page
// does not accept.
QStringList refusedValues(const SettingsModel &model, const QList<int> &eids, const EntryMap &byEid)
{
    QStringList found;
    for (int eid : eids) {
        const SettingsDocument::Entry &entry = *byEid.value(eid);
        const SettingItem &item = *model.item(eid);
        if (!holdsEntry(model, entry))
            found << ApplyText::tr("item %1 (%2): the page's rules do not keep \"%3\" here; it reads \"%4\"")
                         .arg(hexNumber(eid, 4), item.info.name, entry.text, item.text());
    }
    for (const SettingsModel::Problem &p : model.problems())
        found << ApplyText::tr("%1: \"%2\" is not allowed; allowed: %3").arg(p.label, p.text, p.allowed);
    return found;
}

// Enabled flags that differ from the file's, and registers the page now
// converts to other values than when the file was saved.
QStringList differences(
    SettingsModel &model, const SettingsDocument &doc, const QList<int> &eids, const EntryMap &byEid)
{
    QStringList differs;
    for (int eid : eids) {
        const SettingsDocument::Entry &entry = *byEid.value(eid);
        const SettingItem &item = *model.item(eid);
        if (entry.hasEnabled && item.enabled != entry.enabled)
            differs << ApplyText::tr("%1 (%2) is switched %3; it was saved switched %4")
                           .arg(item.info.name, hexNumber(eid, 4),
                               item.enabled ? ApplyText::tr("on") : ApplyText::tr("off"),
                               entry.enabled ? ApplyText::tr("on") : ApplyText::tr("off"));
    }
    // A chip the database describes only in part converts to nothing, which
    // its page says itself.
    if (doc.registers.isEmpty() || !model.dataFaults().isEmpty())
        return differs;
    const RegisterData data = model.convert();
    QSet<int> addresses;
    for (auto it = data.registers.cbegin(); it != data.registers.cend(); ++it)
        addresses.insert(it.key());
    for (auto it = doc.registers.cbegin(); it != doc.registers.cend(); ++it)
        addresses.insert(it.key());
    QList<int> sorted = addresses.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList registers;
    for (int address : qAsConst(sorted))
        if (data.registers.value(address, -1) != doc.registers.value(address, -1))
            registers << hexNumber(unsigned(address), 2);
    if (!registers.isEmpty())
        differs << ApplyText::tr(
            "the settings now convert to other values than when they were saved, in the registers %1")
                       .arg(registers.join(QStringLiteral(", ")));
    return differs;
}

} // namespace

bool applySettings(
    SettingsModel &model, const SettingsDocument &doc, QStringList *problems, QStringList *warnings)
{
    EntryMap byEid;
    QStringList found = matchEntries(model, doc, byEid);
    if (found.isEmpty()) {
        // Settings whose changes drive others first, then every setting,
        // then once more: a later setting's rules may have touched an
        // earlier one. The file is one edit: each setting is no edit of its
        // own to compare the whole page for.
        QList<int> eids = byEid.keys();
        std::sort(eids.begin(), eids.end());
        model.asOneEdit([&] {
            const QSet<int> driving = model.drivingItems();
            for (int eid : qAsConst(eids))
                if (driving.contains(eid))
                    applyEntry(model, *byEid.value(eid));
            for (int round = 0; round < 2; ++round)
                for (int eid : qAsConst(eids))
                    applyEntry(model, *byEid.value(eid));
            EnabledSearch(model, eids, byEid).run();
        });
        found = refusedValues(model, eids, byEid);
        if (found.isEmpty() && warnings)
            *warnings = differences(model, doc, eids, byEid);
    }
    if (problems)
        *problems = found;
    return found.isEmpty();
}
