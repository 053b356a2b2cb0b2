#pragma once

// The end of a lesson: once its last open step is done, 「レッスン完了」 with how many steps it
// had, how many the learner wrote themselves and how many needed hints, and the way to the
// lesson that follows (asked there, and the 制御 menu's 「次のレッスンへ」).

#include "frame/cmdtarget.h"
#include "lesson/steprules.h"

#include <QObject>

#include <functional>

class CCommandTable;
class CLessonProgress;
class CStepState;
class CStepTestsRunner;

class CLessonFinish final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLessonFinish)

public:
    struct Counts
    {
        int steps = 0;
        int own = 0;    // done by hand or by their tests, not pasted
        int hinted = 0; // took at least one hint
    };

    // Adds the command's row and handler to `table`. `lessonTitle` names a lesson file's lesson
    // for the learner.
    CLessonFinish(CStepTestsRunner *tests, CStepState *step, CLessonProgress *progress,
                  std::function<QString(const QString &)> lessonTitle, CCommandTable *table,
                  QObject *parent);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    // Whether every step of the open lesson is done.
    bool IsFinished() const;
    Counts Count() const;
    // The message, and the next lesson opened when the learner says so.
    void ShowFinished();

signals:
    // The window opens this lesson as any other.
    void openLessonRequested(const QString &path);

private:
    void onStepDone(int page, CStepRules::Cause cause);

    CStepTestsRunner *m_tests;
    CStepState *m_step;
    CLessonProgress *m_progress;
    std::function<QString(const QString &)> m_lessonTitle;
};
