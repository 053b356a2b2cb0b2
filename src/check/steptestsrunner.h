#pragma once

// The steps' tests as the learner meets them: the lesson's extras read when it opens (which pages
// are exercises, their hints and tests), the shown page's tests run on the learner's program a
// moment after the last edit and right after a paste, the verdict in the check's status pane and
// as a list under the preview, and the step finished when its tests pass.
//
// Nothing runs on the key's path: an edit only restarts a timer. A verdict about another page or
// another program than the one shown now is dropped; a program that never ends is stopped by the
// tester within its bound and reported, the window never waits for it.

#include "check/steptests.h"

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class CLessonCheck;
class CProgrammingView;
class CStepState;

class CStepTestsRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStepTestsRunner)

public:
    // How long the program must be still before its tests run.
    static constexpr int kPauseMs = 1000;

    // `editor`: the program tested, whose edits and pastes start the runs; `step`: finished when
    // the tests pass; `check`: its comparison decides 「手本どおり」 over 「できています」, and
    // each of its checks may mean another page.
    CStepTestsRunner(CProgrammingView *editor, CStepState *step, CLessonCheck *check,
                     QObject *parent = nullptr);
    ~CStepTestsRunner() override;

    // A lesson was opened (empty path: none): its extras are read from its folder (empty:
    // none), the lesson that follows it is looked for beside it and in `lessonRoots`.
    void LessonOpened(const QString &lessonPath, const QString &lessonFolder,
                      const QStringList &lessonRoots);
    const CLessonSteps &Steps() const { return m_steps; }
    QString LessonPath() const { return m_lessonPath; }
    // The lesson that follows this one: its file beside this one or in a lesson root, as found
    // when the lesson opened; empty when the lesson names none or it is not there. `name` gets
    // the name the lesson gives.
    QString NextLessonPath(QString *name = nullptr) const;

    // Runs the shown page's tests now (if it has any and they have not run on this program).
    void RunNow();
    // The verdict on the program and page shown, or nullptr.
    const CTestVerdict *Verdict() const;
    // The check pane's word from the tests; empty: the check's own.
    QString StatusText() const;
    CStepTester *Tester() const { return m_tester; }
    // The verdict's list: a summary line and one row per test, hidden while there is none. The
    // window puts it under the preview.
    QListWidget *Results() const { return m_results.data(); }

signals:
    // A verdict came or went: the check pane and the results list follow.
    void verdictChanged();
    // The step was finished by its tests (for the status bar, as a paste's result is).
    void stepResult(const QString &text);
    // A note on the lesson's extras (damaged, too large), for the status bar.
    void note(const QString &text);

private:
    void schedule();
    void onChecked();
    void onFinished(const CTestVerdict &verdict);
    void showResults();
    QString program() const;
    QString findNextLesson(const QStringList &lessonRoots) const;

    QPointer<CProgrammingView> m_editor;
    CStepState *m_step;
    CLessonCheck *m_check;
    QPointer<QListWidget> m_results;
    CStepTester *m_tester;
    QTimer m_pause;
    CLessonSteps m_steps;
    QString m_lessonPath;
    QString m_folder; // the lesson folder the program is rendered in
    QString m_nextPath;
    int m_page = -1; // the page shown at the last check
    std::optional<CTestVerdict> m_verdict;
    // The run under way, so the same program is not run again while it is.
    int m_runPage = -1;
    QString m_runProgram;
};
