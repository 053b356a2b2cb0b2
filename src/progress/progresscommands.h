#pragma once

// The 制御 menu's commands on the learner's progress: do this step again, the history, and start
// over. They work on the progress of the open lesson and the window's step state.

#include "frame/cmdtarget.h"

#include <QObject>
#include <QPointer>

class CCommandTable;
class CLessonProgress;
class CStepState;
class QWidget;

class CProgressCommands final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CProgressCommands)

public:
    // `window`: the parent of the history dialog. Adds the commands' rows and handler to `table`.
    CProgressCommands(CLessonProgress *progress, CStepState *step, QWidget *window,
                      CCommandTable *table);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

signals:
    void StatusText(const QString &text);

private:
    CLessonProgress *m_progress;
    CStepState *m_step;
    QWidget *m_window;
};
