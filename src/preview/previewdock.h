#pragma once

// The live preview as a third pane of the window: a dock beside or below the editor that shows
// the learner's program, its messages and their error marks in the gutter, with the 表示 menu's
// 「プレビュー」, 「プレビューを下に表示」 and 「プレビューを枠に合わせる」 (a page wider than the
// pane scaled to fit, else shown at 100 %). The settings outlive the window.

#include "frame/cmdtarget.h"

#include <QObject>

class CCommandTable;
class CPreviewPane;
class CPreviewState;
class CProgrammingView;
class CSmartSplitterWnd;
class QDockWidget;
class QSplitter;
class QMainWindow;

class CPreviewDock final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPreviewDock)

public:
    // The dock goes into `window`; the columns of `splitter` (tutorial and editor) are balanced
    // against it. Adds the commands' rows and handler to `table`.
    CPreviewDock(QMainWindow *window, CSmartSplitterWnd *splitter, CProgrammingView *editor,
                 CPreviewState *state, CCommandTable *table);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    CPreviewPane *Preview() const { return m_preview; }
    QDockWidget *Dock() const { return m_dock; }

    void ShowPreview(bool show);
    bool IsPreviewShown() const;
    void SetPreviewBelow(bool below);
    bool IsPreviewBelow() const { return m_below; }
    // Puts the editor's caret on 1-based `line`, as a message of that line asks.
    void GoToLine(int line);

    // The open lesson's folder, resolved and confined as the tutorial pane's; empty without a
    // safe one. The preview renders the program in it, as Run writes it there.
    static QString LessonFolder();

    // A list shown under the preview (the step's test results), which keeps showing or
    // hiding itself.
    void AddBelowPreview(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPreview(CProgrammingView *editor, CPreviewState *state);
    // Sizes the preview and the columns beside it by the window's layout policy.
    void applyLayout();

    QMainWindow *m_window;
    CSmartSplitterWnd *m_splitter;
    CProgrammingView *m_editor;
    CPreviewPane *m_preview = nullptr;
    QSplitter *m_column = nullptr;
    QDockWidget *m_dock = nullptr;
    bool m_below = false;
    // Whether the dock's size is one the learner or the policy chose, to be kept as far as the
    // window allows; a preview just shown takes the policy's share instead.
    bool m_sizeChosen = false;
};
