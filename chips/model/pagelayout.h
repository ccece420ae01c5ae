#pragma once

#include "chiptables.h"

#include <QSet>
#include <QStringList>
#include <QVector>

// What the page shows of its tab pages and its panel, as plain data: the tab
// pages on show (in order) and the one in front, and the panel below the
// compact group with the titles the chip logic writes on it. A tab selector
// decides which pages show; the settings model changes the layout through
// these operations and tells the views.
class PageLayout
{
public:
    // Titles the chip logic writes on the panel: 0..2 the packet boxes, 3
    // the arrow; a new panel starts without titles.
    static constexpr int kPanelTitles = 4;

    // Every tab page on show, the first in front; the panel of index 0 when
    // the chip has one.
    void reset(const QVector<TabPage> &tabs, bool hasPanel);

    const QVector<int> &shownTabs() const { return shown; }
    int currentTab() const { return current; }
    bool hasPanel() const { return panelPresent; }
    int panelIndex() const { return panel; }
    QString panelTitle(int which) const { return titles.value(which); }
    const QStringList &panelTitles() const { return titles; }

    // A selector chose index: the tab pages its links name for that index
    // come on show, in the order of the links, the first in front. Returns
    // the groups now on show.
    QSet<int> showSelected(
        const QVector<TabLinkInfo> &selectorLinks, int index, const QVector<TabPage> &tabs);
    // The panel is made anew for an option index, without titles. False
    // for a chip without a panel.
    bool replacePanel(int index);
    // False when nothing changed.
    bool setPanelTitle(int which, const QString &title);
    bool setCurrentTab(int position);
    // Brings the shown page of group gid to the front.
    bool activateTab(int gid);
    // Shows the tab page of group newGid where oldGid is (a page shown
    // elsewhere moves there). False when oldGid is not on show.
    bool replaceTab(int newGid, int oldGid, const QVector<TabPage> &tabs);

    // The groups whose settings convert: the tab pages on show and every
    // group not placed as a tab page.
    QSet<int> takingPartGroups(const QVector<GroupInfo> &groups) const;

    // What undo restores of the layout (all but whether a panel exists).
    void restore(
        const QVector<int> &shownTabs, int currentTab, int panelIndex, const QStringList &panelTitles);

private:
    QVector<int> shown;
    int current = -1;
    bool panelPresent = false;
    int panel = -1;
    QStringList titles;
};
