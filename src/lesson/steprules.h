#pragma once

// When a tutorial step counts as done, without Qt. Two flags tell the panes how to behave while
// a page is shown: the editor's m_pageDone (its guarded paste and cut have done their work, clicks
// move the caret) and the tutorial pane's m_copyDisabled (clicks reach the page instead of copying
// the snippet). Beside them the rules keep which steps of the lesson are done, so that a page
// shown again comes back done. Every change of the flags goes through these rules.

#include <set>

class CBolto;

class CStepRules
{
public:
    // What finished or re-opened a step; the progress keeps a snapshot for the learner's own.
    enum class Cause {
        Pasted,   // the page's snippet pasted
        Cut,      // the page's lines cut or deleted
        ByHand,   // typed: the program became the one after the step
        Tests,    // the step's tests passed on the learner's program
        Redone,   // the completing edit redone
        Undone,   // the completing edit undone
        Command,  // the learner asked to do the step again
        CaughtUp, // brought up to date from the lesson
        Restored, // saved progress or a history snapshot brought back
    };

    // What a page asks of the learner.
    enum class PageRole {
        Outside,  // no page, or one beyond the lesson's lists: the flags as any page, no record
        Free,     // an add or replace page without a snippet (a closing page): nothing to do
        Step,     // a delete page, or a page with a snippet
        Exercise, // a step the learner writes: clicks never copy, the program is theirs to edit,
                  // and only its tests (or, without tests, the program after it) finish it
    };
    static PageRole Classify(const CBolto &lesson, int page);

    // What the lesson's folder says beyond the lesson file: the step pages the learner writes
    // and the pages that have tests. Kept until replaced; a page shown afterwards follows them.
    void SetExercises(std::set<int> exercises, std::set<int> tested);
    bool IsExercise(int page) const { return m_exercises.count(page) > 0; }

    // A page is shown. A step done before comes back done, a page without a step is free to
    // edit, every other page starts open. A step page listed as an exercise is shown as one.
    void ShowPage(int page, PageRole role);
    // Whether `cause` finishes the shown page's step: an exercise is not finished by the guarded
    // paste or cut, nor by typing the lesson's text while it has tests to say so.
    bool CompletesBy(Cause cause) const;
    // The shown page's step is done by `cause`. False when it was done already, or when the
    // cause does not finish this page (nothing changes then).
    bool Complete(Cause cause);
    // The shown page's step is open again. False when it was open already.
    bool Reopen();
    // With no page shown, the editor's menu made its cut an ordinary one.
    void FreeWithoutPage() { m_pageDone = true; }

    // The learner is writing the open step by hand: they typed into the program since the page
    // was shown. Clicks in the editor then place the caret instead of choosing the page's lines.
    void NoteWritingByHand(bool writing) { m_byHand = writing; }
    bool WritingByHand() const { return m_byHand && !m_pageDone; }

    // Steps done outside the page shown (caught up), and the whole set brought back.
    void MarkDone(int page);
    void SetDoneSteps(std::set<int> steps);
    void ForgetSteps();
    // Both flags as a state brought back whole: a test's set-up, a window restored.
    void SetFlags(bool pageDone, bool copyDisabled);

    int Page() const { return m_page; }
    bool PageDone() const { return m_pageDone; }
    bool CopyDisabled() const { return m_copyDisabled; }
    // Whether the page shown asks for an edit that is kept among the done steps.
    bool HasStepShown() const { return m_role == PageRole::Step || m_role == PageRole::Exercise; }
    bool ExerciseShown() const { return m_role == PageRole::Exercise; }
    bool IsStepDone(int page) const { return m_done.count(page) > 0; }
    const std::set<int> &DoneSteps() const { return m_done; }
    // The last step the learner has done, or -1: the learner's program holds every step up to it.
    int FurthestDoneStep() const { return m_done.empty() ? -1 : *m_done.rbegin(); }
    // Whether every step before `page` is done. Asked whenever the commands' state is, so it
    // costs a comparison: the first open step is kept as the set changes.
    bool EarlierStepsDone(int page) const { return m_firstOpen >= page; }

private:
    void followSet();
    void setChanged();

    int m_page = -1;
    PageRole m_role = PageRole::Outside;
    bool m_pageDone = false;
    bool m_copyDisabled = false;
    bool m_byHand = false;
    std::set<int> m_done;
    std::set<int> m_exercises;
    std::set<int> m_tested;
    int m_firstOpen = 0; // the first step not done
};
