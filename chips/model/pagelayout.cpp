/*
 * Keeps track of which tab pages are on show, which is in front, and which panel is up with its
 * titles. Pages are held as group ids in display order, and the front page is a position in that
 * list, so an operation that rebuilds or shortens the list must also set the position again. The
 * setters return false when they refuse a request or find nothing to do.
 */
#include "pagelayout.h"

void PageLayout::reset(const QVector<TabPage> &tabs, bool hasPanel)
{
    shown.clear();
    for (const TabPage &tab : tabs)
        shown.append(tab.gid);
    // Position -1 stands for no page in front, which is the state of an empty list.
    current = shown.isEmpty() ? -1 : 0;
    panelPresent = hasPanel;
    panel = panelPresent ? 0 : -1;
    titles = QStringList();
    for (int i = 0; i < kPanelTitles; ++i)
        titles << QString();
}

QSet<int> PageLayout::showSelected(
    const QVector<TabLinkInfo> &selectorLinks, int index, const QVector<TabPage> &tabs)
{
    shown.clear();
    QSet<int> gids;
    for (const TabLinkInfo &link : selectorLinks) {
        if (link.index != index)
            continue;
        // A link whose group has no tab page adds nothing, so the list holds only groups found in
        // tabs.
        for (const TabPage &tab : tabs) {
            if (tab.gid != link.gid)
                continue;
            shown.append(tab.gid);
            gids.insert(tab.gid);
        }
    }
    current = shown.isEmpty() ? -1 : 0;
    return gids;
}

bool PageLayout::replacePanel(int index)
{
    if (!panelPresent)
        return false;
    panel = index;
    for (QString &title : titles)
        title.clear();
    return true;
}

bool PageLayout::setPanelTitle(int which, const QString &title)
{
    // Before the first reset the title list is empty, so every index is refused.
    if (which < 0 || which >= titles.size() || titles.at(which) == title)
        return false;
    titles[which] = title;
    return true;
}

bool PageLayout::setCurrentTab(int position)
{
    if (position == current || position < -1 || position >= shown.size())
        return false;
    current = position;
    return true;
}

bool PageLayout::activateTab(int gid)
{
    int found = -1;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i) == gid)
            found = i;
    if (found < 0 || found == current)
        return false;
    current = found;
    return true;
}

bool PageLayout::replaceTab(int newGid, int oldGid, const QVector<TabPage> &tabs)
{
    bool any = false;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i) != oldGid)
            continue;
        // When newGid has no tab page, the old page stays where it is and merely comes to the
        // front.
        int replacement = shown.at(i);
        for (const TabPage &tab : tabs)
            if (tab.gid == newGid)
                replacement = tab.gid;
        // A page can be on show only once: if the new one is shown
        // elsewhere, it moves here.
        for (int j = 0; j < shown.size(); ++j) {
            if (j != i && shown.at(j) == replacement) {
                shown.remove(j);
                // Removing an earlier entry shifts this one left, so i must follow or the wrong
                // slot is overwritten. With 5, 7, 9 on show, putting 5 where 9 is removes position
                // 0, moves i from 2 to 1 and leaves 7, 5.
                if (j < i)
                    --i;
                break;
            }
        }
        shown[i] = replacement;
        current = i;
        any = true;
    }
    return any;
}

QSet<int> PageLayout::takingPartGroups(const QVector<GroupInfo> &groups) const
{
    QSet<int> out;
    for (int gid : shown)
        out.insert(gid);
    // Groups outside the tab pages take part whichever tabs are on show.
    for (const GroupInfo &g : groups)
        if (g.page != kTabPlacement)
            out.insert(g.gid);
    return out;
}

void PageLayout::restore(
    const QVector<int> &shownTabs, int currentTab, int panelIndex, const QStringList &panelTitles)
{
    shown = shownTabs;
    current = currentTab;
    panel = panelIndex;
    titles = panelTitles;
}
