#include "lesson/steprules.h"

#include "lesson/bolto.h"

#include <algorithm>

CStepRules::PageRole CStepRules::Classify(const CBolto &lesson, int page)
{
    if (!CBolto::isValidIndex(lesson.m_pageTexts, page) ||
        !CBolto::isValidIndex(lesson.m_pageKinds, page))
        return PageRole::Outside;
    if (lesson.m_pageKinds[size_t(page)] == Delete)
        return PageRole::Step;
    // The clipboard takes the snippet up to its first NUL: a snippet empty there pastes nothing.
    const std::string_view text = lesson.m_pageTexts[size_t(page)];
    return !text.empty() && text.front() != '\0' ? PageRole::Step : PageRole::Free;
}

void CStepRules::SetExercises(std::set<int> exercises, std::set<int> tested)
{
    m_exercises = std::move(exercises);
    m_tested = std::move(tested);
}

void CStepRules::ShowPage(int page, PageRole role)
{
    m_page = page;
    if (role == PageRole::Step && IsExercise(page))
        role = PageRole::Exercise;
    m_role = role;
    m_byHand = false;
    const bool done = role == PageRole::Free || (HasStepShown() && IsStepDone(page));
    m_pageDone = done;
    // An exercise has no snippet to hand out: its clicks reach the page from the start.
    m_copyDisabled = done || role == PageRole::Exercise;
}

bool CStepRules::CompletesBy(Cause cause) const
{
    if (m_role != PageRole::Exercise)
        return true;
    switch (cause) {
    case Cause::Pasted:
    case Cause::Cut:
        return false;
    case Cause::ByHand:
        // The lesson's exact text is one answer of many; the tests judge when there are any.
        return m_tested.count(m_page) == 0;
    default:
        return true;
    }
}

bool CStepRules::Complete(Cause cause)
{
    if (!CompletesBy(cause))
        return false;
    const bool news = !m_pageDone || (HasStepShown() && !IsStepDone(m_page));
    m_pageDone = true;
    m_copyDisabled = true;
    if (HasStepShown()) {
        m_done.insert(m_page);
        setChanged();
    }
    return news;
}

bool CStepRules::Reopen()
{
    // A page without a step has nothing to do again.
    if (m_role == PageRole::Free)
        return false;
    const bool news = m_pageDone || IsStepDone(m_page);
    m_pageDone = false;
    m_copyDisabled = m_role == PageRole::Exercise;
    if (HasStepShown()) {
        m_done.erase(m_page);
        setChanged();
    }
    return news;
}

void CStepRules::MarkDone(int page)
{
    if (page < 0)
        return;
    m_done.insert(page);
    setChanged();
    if (page == m_page)
        followSet();
}

void CStepRules::SetDoneSteps(std::set<int> steps)
{
    m_done = std::move(steps);
    setChanged();
    followSet();
}

void CStepRules::ForgetSteps()
{
    m_done.clear();
    setChanged();
}

void CStepRules::SetFlags(bool pageDone, bool copyDisabled)
{
    m_byHand = false;
    m_pageDone = pageDone;
    m_copyDisabled = copyDisabled;
}

void CStepRules::setChanged()
{
    m_firstOpen = 0;
    for (auto it = m_done.lower_bound(0); it != m_done.end() && *it == m_firstOpen; ++it)
        ++m_firstOpen;
}

void CStepRules::followSet()
{
    // The shown page follows the set, as when it was shown afresh.
    if (HasStepShown()) {
        const bool done = IsStepDone(m_page);
        m_pageDone = done;
        m_copyDisabled = done || ExerciseShown();
    }
}
