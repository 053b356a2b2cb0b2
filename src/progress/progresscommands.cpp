/*
 * Registers three menu commands and their shortcuts in the command table and handles them:
 * reopening the current page's done step, opening the history dialog, and starting over after a
 * yes/no prompt. OnUpdateCmdUI enables them only while the progress has a lesson. Redo is also
 * enabled only while the current page's step is done.
 */
#include "progress/progresscommands.h"

#include "frame/commandtable.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "progress/historydlg.h"
#include "progress/lessonprogress.h"
#include "resources/resource.h"
#include "resources/texts.h"

CProgressCommands::CProgressCommands(CLessonProgress *progress, CStepState *step, QWidget *window,
                                     CCommandTable *table)
    : QObject(window), m_progress(progress), m_step(step), m_window(window)
{
    table->Add({
        {ID_PROGRESS_REDO_STEP,
         Str::MenuRedoStep,
         MenuPlace::ControlProgress,
         {Qt::CTRL | Qt::SHIFT | Qt::Key_R}},
        {ID_PROGRESS_HISTORY, Str::MenuHistory, MenuPlace::ControlProgress, {Qt::CTRL | Qt::Key_H}},
        {ID_PROGRESS_START_OVER,
         Str::MenuStartOver,
         MenuPlace::ControlProgress,
         {Qt::CTRL | Qt::SHIFT | Qt::Key_N}},
    });
    table->AddTarget(this);
}

bool CProgressCommands::OnCmdMsg(int id)
{
    switch (id) {
    case ID_PROGRESS_REDO_STEP:
        // Only a done step on the current page is reopened; the command still counts as handled
        // when there is none.
        if (m_step->IsStepDone(theLesson.m_currentPage)) {
            m_step->ReopenStep(CStepState::Cause::Command);
            emit StatusText(qs(Str::ProgressStepReopened));
        }
        return true;
    case ID_PROGRESS_HISTORY: {
        if (!m_progress->HasLesson())
            return true;
        // Window-modal without a nested event loop, so nothing waits on the dialog.
        auto *dialog = new CHistoryDlg(m_progress, m_window);
        // WA_DeleteOnClose frees the dialog when it closes, since no pointer to it is kept.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return true;
    }
    case ID_PROGRESS_START_OVER:
        // The prompt shows only with a lesson open, and any answer but yes leaves the progress
        // untouched.
        if (m_progress->HasLesson() &&
            AfxMessageBox(qs(Str::StartOverPrompt), MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_progress->StartOver();
        return true;
    default:
        // false tells the caller that the id is not one of these commands.
        return false;
    }
}

bool CProgressCommands::OnUpdateCmdUI(CCmdUI &ui)
{
    // Returns true for this object's three ids after setting their enabled state, and false for
    // any other id.
    switch (ui.m_nID) {
    case ID_PROGRESS_REDO_STEP:
        ui.Enable(m_progress->HasLesson() && m_step->IsStepDone(theLesson.m_currentPage));
        return true;
    case ID_PROGRESS_HISTORY:
    case ID_PROGRESS_START_OVER:
        ui.Enable(m_progress->HasLesson());
        return true;
    default:
        return false;
    }
}
