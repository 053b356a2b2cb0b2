/*
 * Wraps CStepRules with signals: each change runs through change(), which emits flagsChanged only
 * when either flag differs afterwards. Completion and reopening signal only when the rules report
 * a real change on a page with a step. ForgetSteps changes the rules with no signal.
 */
#include "lesson/stepstate.h"

#include "lesson/bolto.h"

CStepState::CStepState(QObject *parent) : QObject(parent) {}

CStepState *CStepState::OwnedBy(QObject *owner)
{
    const QString name = QStringLiteral("ownStepState");
    // Found by name among direct children, so one owner gets the same state on every call; it is
    // deleted with its owner.
    auto *state = owner->findChild<CStepState *>(name, Qt::FindDirectChildrenOnly);
    if (!state) {
        state = new CStepState(owner);
        state->setObjectName(name);
    }
    return state;
}

template <typename Change> void CStepState::change(Change &&apply)
{
    const bool pageDone = m_rules.PageDone();
    const bool copyDisabled = m_rules.CopyDisabled();
    apply();
    if (pageDone != m_rules.PageDone() || copyDisabled != m_rules.CopyDisabled())
        emit flagsChanged();
}

void CStepState::ShowPage(int page)
{
    change([&] { m_rules.ShowPage(page, CStepRules::Classify(theLesson, page)); });
}

void CStepState::CompleteStep(Cause cause)
{
    bool news = false;
    change([&] { news = m_rules.Complete(cause); });
    if (news && m_rules.HasStepShown())
        emit stepDone(m_rules.Page(), cause);
}

void CStepState::ReopenStep(Cause cause)
{
    bool news = false;
    change([&] { news = m_rules.Reopen(); });
    if (news && m_rules.HasStepShown())
        emit stepReopened(m_rules.Page(), cause);
}

void CStepState::FreeWithoutPage()
{
    change([&] { m_rules.FreeWithoutPage(); });
}

void CStepState::MarkStepsDone(int first, int last)
{
    for (int page = first; page <= last; ++page) {
        // Skips pages outside the lesson or done already: with 1 done, first -1 and last 2 emit
        // for 0 and 2.
        if (page < 0 || page >= theLesson.GetPageCount() || m_rules.IsStepDone(page))
            continue;
        change([&] { m_rules.MarkDone(page); });
        emit stepDone(page, Cause::CaughtUp);
    }
}

void CStepState::SetDoneSteps(const std::set<int> &steps)
{
    change([&] { m_rules.SetDoneSteps(steps); });
    emit doneStepsReplaced();
}

void CStepState::ForgetSteps()
{
    m_rules.ForgetSteps();
}

void CStepState::SetExercises(const std::set<int> &exercises, const std::set<int> &tested)
{
    const int page = m_rules.Page();
    const bool wasExercise = m_rules.IsExercise(page);
    m_rules.SetExercises(exercises, tested);
    // Shown again only when the shown page's exercise status flips, so it is classified anew.
    if (m_rules.IsExercise(page) != wasExercise)
        ShowPage(page);
}

void CStepState::SetFlags(bool pageDone, bool copyDisabled)
{
    change([&] { m_rules.SetFlags(pageDone, copyDisabled); });
}
