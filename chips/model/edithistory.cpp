/*
 * Keeps undo and redo as one list of before and after snapshots, split by position: pairs below it
 * can be undone, the others redone. open() has to come before close(), which compares against the
 * stored start.
 */
#include "edithistory.h"

// currentTab is not compared, so bringing another tab to the front is no edit.
bool PageSnapshot::operator==(const PageSnapshot &o) const
{
    if (shownTabs != o.shownTabs || panelIndex != o.panelIndex || panelTitles != o.panelTitles
        || items.size() != o.items.size())
        return false;
    // Every edit compares two snapshots; most of them share their settings.
    if (items.isSharedWith(o.items))
        return true;
    // The sizes are equal here, so b cannot run past its end.
    for (auto a = items.cbegin(), b = o.items.cbegin(); a != items.cend(); ++a, ++b) {
        const SettingItem &x = a.value();
        const SettingItem &y = b.value();
        if (a.key() != b.key() || x.control != y.control || x.enabled != y.enabled || x.label != y.label
            || x.pattern != y.pattern || x.min != y.min || x.max != y.max)
            return false;
    }
    return true;
}

void EditHistory::start(const PageSnapshot &now)
{
    defaultState = now;
    cleanState = now;
    edits.clear();
    position = 0;
}

bool EditHistory::close(const PageSnapshot &after)
{
    if (after == editStart)
        return false;
    // With five edits and position 3, the last two go and the new one becomes the fourth.
    edits.resize(position);
    edits.append(qMakePair(editStart, after));
    ++position;
    return true;
}

const PageSnapshot &EditHistory::undo()
{
    --position;
    return edits.at(position).first;
}

const PageSnapshot &EditHistory::redo()
{
    return edits.at(position++).second;
}
