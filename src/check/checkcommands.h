#pragma once

// The check as the learner meets it: its word in the status bar (「手本どおり」, 「手本と違う行:
// N」), and the 制御 menu's 「手本と比べる」 and 「このステップまで進める」 with the compare
// window.

#include "frame/cmdtarget.h"

#include <QObject>
#include <QPointer>

#include <string>

class CCommandTable;
class CCompareWnd;
class CLessonCheck;
class CProgrammingView;
class CStatusBar;
class CStepState;
class CStepTestsRunner;
class QLabel;
class QWidget;

class CCheckCommands final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCheckCommands)

public:
    // `window`: the compare window's parent. Adds a pane to `statusBar`, where the check's notes
    // go too, and the commands' rows and handler to `table`.
    CCheckCommands(CLessonCheck *check, CProgrammingView *editor, CStepState *step,
                   CStatusBar *statusBar, QWidget *window, CCommandTable *table);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    void OnLessonCompare();
    void OnLessonCatchUp();
    // A page has loaded: a page reached past steps not done says how to bring them in.
    void OnPageLoaded();
    // The compare window once it has been opened, or nullptr.
    CCompareWnd *CompareWnd() const;
    // The step's tests speak in the status pane before the comparison does: 「できています」 or
    // what fails.
    void SetStepTests(CStepTestsRunner *tests);
    // 「答えを見る」: the compare window against the program after the page's step. Its
    // 「手本に合わせる」 brings that step in by a three-way merge that keeps the learner's own
    // lines.
    void ShowAnswer();

signals:
    void StatusText(const QString &text);

private:
    void createPane();
    void updatePane();
    void showCompareWnd(const std::string &mine, const std::string &expected, const QString &note);
    void adoptExpected();
    void adoptAnswer();
    bool canCatchUp() const;
    // Says why not, as a note on the lesson, when the page has no program to compare with.
    bool canCompare();

    CLessonCheck *m_check;
    CProgrammingView *m_editor;
    CStepState *m_step;
    CStatusBar *m_statusBar;
    QWidget *m_window;
    QLabel *m_pane = nullptr;
    QPointer<CCompareWnd> m_compareWnd; // made when first opened
    CStepTestsRunner *m_tests = nullptr;
    // For an answer shown: the program before the step, the merge's base; empty otherwise.
    std::string m_answerBase;
    bool m_showingAnswer = false;
};
