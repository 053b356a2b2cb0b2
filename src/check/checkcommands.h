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

signals:
    void StatusText(const QString &text);

private:
    void createPane();
    void showCompareWnd(const std::string &mine, const std::string &expected, const QString &note);
    void adoptExpected();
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
};
