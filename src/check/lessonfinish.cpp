/*
 * Handles the end of a lesson: it adds the next-lesson command to the command table, listens for
 * finished steps, and shows the finish message once every step page is done. A step done by the
 * learner during normal use queues ShowFinished, which rechecks the state, reports the counts from
 * Count and offers the next lesson by emitting openLessonRequested. The menu command emits the
 * same signal without asking. Both read the next lesson's path from the tests runner.
 */
#include "check/lessonfinish.h"

#include "check/steptestsrunner.h"
#include "frame/commandtable.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "progress/lessonprogress.h"
#include "resources/resource.h"
#include "resources/texts.h"

CLessonFinish::CLessonFinish(CStepTestsRunner *tests, CStepState *step, CLessonProgress *progress,
                             std::function<QString(const QString &)> lessonTitle,
                             CCommandTable *table, QObject *parent)
    : QObject(parent), m_tests(tests), m_step(step), m_progress(progress),
      m_lessonTitle(std::move(lessonTitle))
{
    // The row places the command in the control pages menu, and AddTarget hands the table this
    // object as the handler for OnCmdMsg and OnUpdateCmdUI.
    table->Add({{ID_NEXT_LESSON, Str::MenuNextLesson, MenuPlace::ControlPages}});
    table->AddTarget(this);
    connect(step, &CStepState::stepDone, this, &CLessonFinish::onStepDone);
}

bool CLessonFinish::OnCmdMsg(int id)
{
    if (id != ID_NEXT_LESSON)
        return false;
    // An empty path means there is no next lesson to open. The command still counts as handled,
    // because it returns true.
    const QString next = m_tests->NextLessonPath();
    if (!next.isEmpty())
        emit openLessonRequested(next);
    return true;
}

bool CLessonFinish::OnUpdateCmdUI(CCmdUI &ui)
{
    if (ui.m_nID != ID_NEXT_LESSON)
        return false;
    // The command is enabled only while the runner gives a path for a next lesson.
    ui.Enable(!m_tests->NextLessonPath().isEmpty());
    return true;
}

// `page` is not needed, because IsFinished checks every step page and not only the one reported.
void CLessonFinish::onStepDone(int page, CStepRules::Cause cause)
{
    (void)page;
    // Only the learner's own last step ends the lesson; steps brought back or caught up do not.
    if (cause == CStepRules::Cause::CaughtUp || cause == CStepRules::Cause::Restored ||
        m_progress->IsResuming() || !IsFinished())
        return;
    // After the edit that finished it has done its work.
    QMetaObject::invokeMethod(this, &CLessonFinish::ShowFinished, Qt::QueuedConnection);
}

// A lesson without any step pages is never finished, so a lesson of text pages alone shows no
// message.
bool CLessonFinish::IsFinished() const
{
    const Counts counts = Count();
    if (counts.steps == 0)
        return false;
    for (int page = 0; page < theLesson.GetPageCount(); ++page) {
        if (CStepRules::Classify(theLesson, page) == CStepRules::PageRole::Step &&
            !m_step->IsStepDone(page))
            return false;
    }
    return true;
}

// Each Step page counts once. It also counts as own if it is in OwnSteps, and as hinted if it has
// any hints, so one step can count in both. For example, 5 steps with 3 in OwnSteps and 2 hinted
// give 5, 3, 2.
CLessonFinish::Counts CLessonFinish::Count() const
{
    Counts counts;
    for (int page = 0; page < theLesson.GetPageCount(); ++page) {
        if (CStepRules::Classify(theLesson, page) != CStepRules::PageRole::Step)
            continue;
        ++counts.steps;
        counts.own += m_progress->OwnSteps().contains(page) ? 1 : 0;
        counts.hinted += m_progress->HintCount(page) > 0 ? 1 : 0;
    }
    return counts;
}

void CLessonFinish::ShowFinished()
{
    // Checked again because this call is queued, and the steps may have changed before it runs.
    if (!IsFinished())
        return;
    const Counts counts = Count();
    QString text = qs(Str::LessonFinished).arg(counts.steps).arg(counts.own).arg(counts.hinted);
    QString name;
    const QString next = m_tests->NextLessonPath(&name);
    // A next lesson that was named but not found leaves the path empty and `name` set. The message
    // then reports it as missing and only offers OK.
    if (next.isEmpty()) {
        if (!name.isEmpty())
            text += QStringLiteral("\n\n") + qs(Str::NextLessonMissing).arg(name);
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    text += qs(Str::LessonFinishedNext).arg(m_lessonTitle(next));
    // The next lesson opens only on Yes.
    if (AfxMessageBox(text, MB_YESNO | MB_ICONINFORMATION) == IDYES)
        emit openLessonRequested(next);
}
