// The main window's part in saved progress: it owns the progress of the open lesson, hands it to
// both panes, follows the document from lesson to lesson and carries the commands of the
// 制御 menu that work on the progress.

#include "frame/mainframe.h"

#include "check/lessoncheck.h"
#include "editor/programmingview.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "progress/historydlg.h"
#include "progress/lessonprogress.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

void CMainFrame::createProgress()
{
    m_progress = new CLessonProgress(CreateDefaultProgressStore(), this);
    m_progress->setObjectName(QStringLiteral("lessonProgress"));
    m_progress->SetStepState(m_stepState);
    m_editorView->SetProgress(m_progress);
    m_tutorialView->SetProgress(m_progress);
    // The start page shows how far the learner got in each lesson.
    m_tutorialView->m_lessonProgress =
        [progress = QPointer<CLessonProgress>(m_progress)](const QString &lessonPath) {
            const std::optional<CLessonProgress::Summary> summary =
                progress ? progress->ReadSummary(lessonPath) : std::nullopt;
            return summary && summary->doneCount > 0
                       ? qs(Str::ProgressStartPageDone).arg(summary->doneCount)
                       : QString();
        };
    connect(m_progress, &CLessonProgress::statusMessage, this,
            [this](const QString &text) { m_statusBar->SetPaneText(0, text, true); });
    // Whether the step can be done again depends on the page and its step.
    connect(m_stepState, &CStepState::flagsChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_progress, &CLessonProgress::pageChanged, this, &CMainFrame::UpdateCommandUI);

    const struct
    {
        int id;
        const char *text;
        QKeyCombination key;
    } commands[] = {
        {ID_PROGRESS_REDO_STEP, Str::MenuRedoStep, Qt::CTRL | Qt::SHIFT | Qt::Key_R},
        {ID_PROGRESS_HISTORY, Str::MenuHistory, Qt::CTRL | Qt::Key_H},
        {ID_PROGRESS_START_OVER, Str::MenuStartOver, Qt::CTRL | Qt::SHIFT | Qt::Key_N},
    };
    QMenu *control = nullptr;
    for (QAction *action : menuBar()->actions()) {
        if (action->menu() && action->text() == qs(Str::MenuControl))
            control = action->menu();
    }
    if (control)
        control->addSeparator();
    for (const auto &command : commands) {
        QAction *action = addCommand(command.id, qs(command.text));
        action->setShortcut(QKeySequence(command.key));
        if (control)
            control->addAction(action);
    }
}

void CMainFrame::setupProgressDocument()
{
    if (m_document)
        connect(m_document, &CHTML5Doc::lessonOpened, this, &CMainFrame::onLessonOpened);
}

void CMainFrame::onLessonOpened(const QString &path)
{
    // A lesson without pages or without a folder has no place to come back to.
    const bool resumable = theLesson.GetPageCount() > 0 && !theLesson.m_folderName.empty();
    m_progress->OpenLesson(resumable ? path : QString());
    // Saved above with the lesson left; the new one's come back with its progress.
    m_stepState->ForgetSteps();
    UpdateCommandUI();
}

bool CMainFrame::onProgressCmdMsg(int id)
{
    switch (id) {
    case ID_PROGRESS_REDO_STEP:
        if (m_stepState->IsStepDone(theLesson.m_currentPage)) {
            m_stepState->ReopenStep(CStepState::Cause::Command);
            m_statusBar->SetPaneText(0, qs(Str::ProgressStepReopened), true);
        }
        return true;
    case ID_PROGRESS_HISTORY: {
        if (!m_progress->HasLesson())
            return true;
        // Window-modal without a nested event loop, so nothing waits on the dialog.
        auto *dialog = new CHistoryDlg(m_progress, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return true;
    }
    case ID_PROGRESS_START_OVER:
        if (m_progress->HasLesson() &&
            AfxMessageBox(qs(Str::StartOverPrompt), MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_progress->StartOver();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::onProgressUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_PROGRESS_REDO_STEP:
        ui.Enable(m_progress->HasLesson() && m_stepState->IsStepDone(theLesson.m_currentPage));
        return true;
    case ID_PROGRESS_HISTORY:
    case ID_PROGRESS_START_OVER:
        ui.Enable(m_progress->HasLesson());
        return true;
    default:
        return false;
    }
}
