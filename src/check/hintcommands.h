#pragma once

// 「ヒント」: help on the step shown, one piece at a time: the author's hint, then the lines of
// the learner's program that differ from the program after the step, marked in the gutter, then
// the answer in the compare window, from which 「手本に合わせる」 brings the step in. How many
// hints each step took is kept with the learner's progress; a step resumed later goes on from
// there.

#include "frame/cmdtarget.h"

#include <QObject>

class CCheckCommands;
class CCommandTable;
class CLessonCheck;
class CLessonProgress;
class CStepState;
class CStepTestsRunner;

class CHintCommands final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHintCommands)

public:
    // The hints there are for a step, the author's text included.
    static constexpr int kStages = 3;

    // Adds the command's row and handler to `table`.
    CHintCommands(CStepTestsRunner *tests, CLessonCheck *check, CCheckCommands *checkCommands,
                  CLessonProgress *progress, CStepState *step, CCommandTable *table,
                  QObject *parent);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    void OnHint();

signals:
    void StatusText(const QString &text);

private:
    void showAuthorsHint(const QString &hint);
    void markDifferentLines();

    CStepTestsRunner *m_tests;
    CLessonCheck *m_check;
    CCheckCommands *m_checkCommands;
    CLessonProgress *m_progress;
    CStepState *m_step;
};
