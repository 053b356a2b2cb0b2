/*
 * Builds the window's actions from command rows and routes their triggers and their state. Add
 * makes one action per row, records its menu place and the order of adding, and connects its
 * trigger to the route with the command's id; ActionsAt and Update walk that order. OnCmdMsg and
 * OnUpdateCmdUI ask the added targets in turn and stop at the first that handles the id.
 */
#include "frame/commandtable.h"

#include "resources/texts.h"

#include <QAction>
#include <QWidget>

CCommandTable::CCommandTable(QWidget *window, std::function<bool(int)> route)
    : QObject(window), m_window(window), m_route(std::move(route))
{
}

QString CCommandTable::Prompt(int id)
{
    // A command's string holds the prompt on its first line and the tooltip on its second; an id
    // with no string gives empty text.
    const char *text = commandString(id);
    return text ? qs(text).section(QLatin1Char('\n'), 0, 0) : QString();
}

QString CCommandTable::Tooltip(int id)
{
    const char *text = commandString(id);
    return text ? qs(text).section(QLatin1Char('\n'), 1, 1) : QString();
}

QAction *CCommandTable::Add(const CCommand &command)
{
    const int id = command.id;
    // A row with no text takes the tooltip part as its menu text.
    const QString text = command.text ? qs(command.text) : Tooltip(id);
    auto *action = new QAction(text, m_window);
    action->setStatusTip(Prompt(id));
    // When the string has no second line, the tooltip falls back to the menu text.
    action->setToolTip(Tooltip(id).isEmpty() ? text : Tooltip(id));
    action->setIconVisibleInMenu(false);
    action->setShortcuts(command.keys);
    action->setCheckable(command.checkable);
    connect(action, &QAction::triggered, this, [this, id] { m_route(id); });
    m_window->addAction(action);
    // Adding an id again points both hashes at the new action, while m_order gets the id a second
    // time, so ActionsAt and Update visit the newer action twice.
    m_actions.insert(id, action);
    m_places.insert(id, command.place);
    m_order.append(id);
    return action;
}

void CCommandTable::Add(std::initializer_list<CCommand> commands)
{
    for (const CCommand &command : commands)
        Add(command);
}

void CCommandTable::AddTarget(CCmdTarget *target)
{
    m_targets.append(target);
}

bool CCommandTable::OnCmdMsg(int id)
{
    for (CCmdTarget *target : std::as_const(m_targets)) {
        if (target->OnCmdMsg(id))
            return true;
    }
    return false;
}

bool CCommandTable::OnUpdateCmdUI(CCmdUI &ui)
{
    for (CCmdTarget *target : std::as_const(m_targets)) {
        if (target->OnUpdateCmdUI(ui))
            return true;
    }
    return false;
}

QList<QAction *> CCommandTable::ActionsAt(MenuPlace place) const
{
    QList<QAction *> actions;
    for (const int id : m_order) {
        if (m_places.value(id) == place)
            actions.append(m_actions.value(id));
    }
    return actions;
}

void CCommandTable::Update(const std::function<CCmdUI(int)> &query) const
{
    for (const int id : m_order) {
        const CCmdUI ui = query(id);
        QAction *action = m_actions.value(id);
        action->setEnabled(ui.m_enabled);
        if (action->isCheckable())
            action->setChecked(ui.m_checked);
    }
}
