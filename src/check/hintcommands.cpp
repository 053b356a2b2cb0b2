#include "check/hintcommands.h"

#include "check/checkcommands.h"
#include "check/lessoncheck.h"
#include "check/steptestsrunner.h"
#include "frame/commandtable.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "progress/lessonprogress.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <algorithm>

CHintCommands::CHintCommands(CStepTestsRunner *tests, CLessonCheck *check,
                             CCheckCommands *checkCommands, CLessonProgress *progress,
                             CStepState *step, CCommandTable *table, QObject *parent)
    : QObject(parent), m_tests(tests), m_check(check), m_checkCommands(checkCommands),
      m_progress(progress), m_step(step)
{
    // F2: free among the window's keys, and next to F1's guide.
    table->Add({{ID_STEP_HINT, Str::MenuHint, MenuPlace::HelpGuide, {Qt::Key_F2}}});
    table->AddTarget(this);
}

bool CHintCommands::OnCmdMsg(int id)
{
    if (id != ID_STEP_HINT)
        return false;
    OnHint();
    return true;
}

bool CHintCommands::OnUpdateCmdUI(CCmdUI &ui)
{
    if (ui.m_nID != ID_STEP_HINT)
        return false;
    const int page = theLesson.m_currentPage;
    ui.Enable(page >= 0 && page < theLesson.GetPageCount());
    return true;
}

void CHintCommands::OnHint()
{
    const int page = theLesson.m_currentPage;
    if (page < 0 || page >= theLesson.GetPageCount())
        return;
    const QString hint = m_tests->Steps().Page(page).hint;
    // A page without a step of its own (the closing page) has only its text, if any.
    if (!m_step->Rules().HasStepShown()) {
        if (hint.isEmpty())
            emit StatusText(qs(Str::HintNothing));
        else
            showAuthorsHint(hint);
        return;
    }
    // Where the step's hints left off: a step without the author's text starts at its lines.
    const int taken = m_progress->HintCount(page);
    const int stage = std::min(taken + (hint.isEmpty() ? 1 : 0), kStages - 1);
    switch (stage) {
    case 0:
        showAuthorsHint(hint);
        break;
    case 1:
        markDifferentLines();
        break;
    default:
        m_checkCommands->ShowAnswer();
        break;
    }
    // The answer seen again is no further hint.
    if (taken < kStages)
        m_progress->NoteHint(page);
}

void CHintCommands::showAuthorsHint(const QString &hint)
{
    AfxMessageBox(qs(Str::HintText).arg(1).arg(hint), MB_OK | MB_ICONINFORMATION);
}

void CHintCommands::markDifferentLines()
{
    QString note;
    if (!m_check->CanCompare(&note)) {
        emit StatusText(note);
        return;
    }
    m_check->MarkAgainstStepEnd();
    const auto lines = qsizetype(m_check->DifferentLines().size());
    emit StatusText(lines > 0 ? qs(Str::HintLinesMarked).arg(lines) : qs(Str::HintLinesNone));
}
