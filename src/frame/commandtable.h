#pragma once

// Every command of the window in one table: its id, text, keys and place in the menu bar, and one
// action that menus, toolbar and keys share. An action runs its command through the window's
// route (the active view, the document, the frame, the application); the frame asks the
// features' handlers after its own cases, and every action's enabled and checked state comes from
// the same route. Features add their rows and their handler when they are made.

#include "frame/cmdtarget.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

// The places of the menu bar, in the order the menu table lays them out.
enum class MenuPlace {
    None, // reached by keys (or the toolbar) alone
    FileOpen,
    FileRecent, // the recent-file list; the frame fills it
    FileExit,
    EditUndo,
    EditClipboard,
    EditStep,
    ControlRun,
    ControlPages,
    ControlBrowser,
    ControlProgress,
    ControlCheck,
    ViewBars,
    ViewPreview,
    ViewZoom,
    HelpGuide,
    HelpRegistry,
    HelpAbout,
};

struct CCommand
{
    int id;
    // The menu text (UTF-8); nullptr: the tooltip part of the command's prompt string.
    const char *text;
    MenuPlace place = MenuPlace::None;
    QList<QKeySequence> keys = {};
    bool checkable = false;
};

class CCommandTable final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCommandTable)

public:
    // The actions live on `window`, so their keys work wherever the focus is inside it; `route`
    // runs a command.
    CCommandTable(QWidget *window, std::function<bool(int)> route);

    QAction *Add(const CCommand &command);
    void Add(std::initializer_list<CCommand> commands);
    // A feature's handlers, asked after the frame's own cases in the order they were added.
    void AddTarget(CCmdTarget *target);
    bool OnCmdMsg(int id);
    bool OnUpdateCmdUI(CCmdUI &ui);

    QAction *Action(int id) const { return m_actions.value(id); }
    // The actions of a menu place, in the order they were added.
    QList<QAction *> ActionsAt(MenuPlace place) const;
    // Brings every action's enabled and checked state up to date from `query`.
    void Update(const std::function<CCmdUI(int)> &query) const;

    // The two parts of a command's string: the status-bar prompt and the tooltip.
    static QString Prompt(int id);
    static QString Tooltip(int id);

private:
    QWidget *m_window;
    std::function<bool(int)> m_route;
    QList<int> m_order;
    QHash<int, QAction *> m_actions;
    QHash<int, MenuPlace> m_places;
    QList<CCmdTarget *> m_targets;
};
