#pragma once

// The one owner of the step's state in a window: the rules of lesson/steprules.h with signals, so
// that the panes, the check, the progress and the commands follow every change. The editor's
// m_pageDone and the tutorial pane's m_copyDisabled are kept here and written nowhere else.

#include "lesson/steprules.h"

#include <QObject>

class CStepState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStepState)

public:
    using Cause = CStepRules::Cause;

    explicit CStepState(QObject *parent = nullptr);
    // The state a pane keeps while no window shares one with it: `owner`'s own, made once.
    static CStepState *OwnedBy(QObject *owner);

    // A page of theLesson is shown (-1: none). Its state comes from the steps done before.
    void ShowPage(int page);
    // The shown page's step is done or open again, for the given cause.
    void CompleteStep(Cause cause);
    void ReopenStep(Cause cause);
    // With no page shown, the editor's menu made its cut an ordinary one.
    void FreeWithoutPage();
    void NoteWritingByHand(bool writing) { m_rules.NoteWritingByHand(writing); }

    // Steps caught up from the lesson, the whole set brought back, or forgotten for a new lesson.
    void MarkStepsDone(int first, int last);
    void SetDoneSteps(const std::set<int> &steps);
    void ForgetSteps();
    // The lesson's exercises and the pages with tests (see CStepRules::SetExercises); the page
    // shown is shown again when this changes what it asks.
    void SetExercises(const std::set<int> &exercises, const std::set<int> &tested);
    // Both flags as a state brought back whole (tests set the panes up this way).
    void SetFlags(bool pageDone, bool copyDisabled);

    const CStepRules &Rules() const { return m_rules; }
    int Page() const { return m_rules.Page(); }
    bool PageDone() const { return m_rules.PageDone(); }
    bool CopyDisabled() const { return m_rules.CopyDisabled(); }
    bool WritingByHand() const { return m_rules.WritingByHand(); }
    bool ExerciseShown() const { return m_rules.ExerciseShown(); }
    bool IsStepDone(int page) const { return m_rules.IsStepDone(page); }
    const std::set<int> &DoneSteps() const { return m_rules.DoneSteps(); }

signals:
    // Either flag changed.
    void flagsChanged();
    // A step of theLesson was done or re-opened.
    void stepDone(int page, CStepRules::Cause cause);
    void stepReopened(int page, CStepRules::Cause cause);
    // The set of done steps was replaced (restored); the shown page follows it.
    void doneStepsReplaced();

private:
    // Runs a change of the rules and reports what it did to the flags.
    template <typename Change> void change(Change &&apply);

    CStepRules m_rules;
};
