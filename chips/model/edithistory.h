#pragma once

#include "settingitem.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVector>

// What a page is at one moment: every setting, the tab pages on show, the
// one in front, the panel and its titles.
struct PageSnapshot
{
    QMap<int, SettingItem> items;
    QVector<int> shownTabs;
    int currentTab = -1;
    int panelIndex = -1;
    QStringList panelTitles;
    bool operator==(const PageSnapshot &o) const;
    bool operator!=(const PageSnapshot &o) const { return !(*this == o); }
};

// The edits of a page for undo and redo, and the page's defaults and
// unmodified state, as snapshots: an edit is the page before and after it,
// with everything its rules changed. The settings model opens an edit before
// a change and closes it after; only a change of the page is kept.
class EditHistory
{
public:
    // The page as it is now is its defaults and its unmodified state; the
    // history is forgotten.
    void start(const PageSnapshot &now);
    const PageSnapshot &defaults() const { return defaultState; }

    void open(const PageSnapshot &before) { editStart = before; }
    // True when the page changed since open(): the edit is kept, and any
    // redo beyond it is gone.
    bool close(const PageSnapshot &after);

    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < edits.size(); }
    // The page to restore for undo (redo), stepping back (on); only when
    // canUndo() (canRedo()).
    const PageSnapshot &undo();
    const PageSnapshot &redo();

    // The page as it is now is its unmodified state (saved).
    void setClean(const PageSnapshot &now) { cleanState = now; }
    bool differsFromClean(const PageSnapshot &now) const { return now != cleanState; }

private:
    PageSnapshot defaultState;
    PageSnapshot cleanState;
    PageSnapshot editStart;
    QVector<QPair<PageSnapshot, PageSnapshot>> edits; // before, after
    int position = 0;
};
