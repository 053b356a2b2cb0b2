#pragma once

#include "lesson/lessoncompare.h"
#include "lesson/stephistory.h"
#include "lesson/steprules.h"
#include "platform/editview.h"

#include <QPointer>
#include <QTextCursor>

class CPageLineGuide;
class CLessonProgress;
class CLineWnd;
class CStepState;

// The learner's editor: shows each page's lines, accepts the page's one edit and owns the gutter.
class CProgrammingView : public CEditView
{
    Q_OBJECT

public:
    explicit CProgrammingView(QWidget *parent = nullptr);
    ~CProgrammingView() override;

    // Selects the current page's lines (or puts the caret where its snippet goes), scrolls them
    // into view and repaints the gutter. Leaves the focus and m_pageDone alone.
    void ShowPageLines();
    // The guarded Cut and Paste: the page's one edit completes the step.
    void OnEditCut();
    void OnEditPaste();
    void OnInitialUpdate() override;

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    // Reports edits to the learner's progress, lends it the text and caret, and takes back what
    // it restores.
    void SetProgress(CLessonProgress *progress);
    // The window's step state, which keeps m_pageDone; a view without one keeps its own.
    void SetStepState(CStepState *state);
    CStepState *StepState() const { return m_step; }
    // m_pageDone: the page's one edit is done, and the editor behaves as a plain editor.
    bool PageDone() const;
    // Where the page's lines stand in the learner's program; the gutter gets it too.
    void SetLineGuide(CPageLineGuide *guide);

    // Undo stops at the step's start; undoing the step's completing edit re-opens the step, and
    // redoing it closes the step again.
    void OnEditUndo();
    void OnEditRedo();
    // A page is shown: its step starts at the current end of the undo history.
    void StartStep();
    // Gutter repaints asked for between the two are made once, at the last release: a page
    // change selects, scrolls and starts a step, and each would paint the gutter.
    void HoldGutter() { ++m_gutterHolds; }
    void ReleaseGutter();
    // The editor's width that shows `columns` characters of the text beside the gutter.
    int WidthForColumns(int columns) const;
    int GutterWidth() const { return m_gutterWidth; }
    // Asks for the width of the minimum columns at the editor's font; the window's layout
    // decides how much of it the editor gets (frame/layoutpolicy.h).
    QSize minimumSizeHint() const override;
    // The lines the done step produced (zero-based first, count); false before the step is done.
    bool ResultLines(int &first, int &count) const;

    CStepHistory m_history;
    CLineWnd *m_lineWnd = nullptr;
    int m_lastLineCount = 0;

signals:
    // A short word for the learner about the step, for the status bar.
    void StatusText(const QString &text);
    // The step's result, which asks the learner on to the next page.
    void StepResult(const QString &text);
    // Text was pasted into the program, whether or not it finished a step.
    void Pasted();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void setupColors();
    void createLineWnd();
    void placeLineWnd();
    void repaintLineWnd();
    void OnEnChange();
    void OnRButtonDown(const QPoint &globalPos);
    bool isDeletePage() const;
    // The page shown is an exercise: the program is the learner's to edit as in any editor.
    bool exerciseShown() const;
    // Back or Delete that cuts the page's lines instead of deleting a character.
    bool isStepKey(const QKeyEvent *e) const;
    // Where the page's lines stand in the text: the selection that shows them.
    std::pair<int, int> pageSelection(int page, const CPageLines &lines) const;
    bool deleteStepSelectsNothing() const;
    // Whether a left click restores the page's lines instead of placing the caret.
    bool clickRestoresStep() const;
    void restoreStepByClick();
    // Guidance: the state around the page's one edit.
    void completeStep(int from, int to, bool deleted);
    void reopenStep();
    void setResult(int from, int to);
    void updateGutter();
    void applyKindColors();
    void scrollLinesIntoView(int first, int last);
    bool isRedoKey(const QKeyEvent *e) const;
    void setupStepHistory();

    void restoreCaret(int anchor, int position, int firstLine);
    void onStepReopened(int page, CStepRules::Cause cause);
    void onDoneStepsReplaced();

    QPointer<CLessonProgress> m_progress;
    CStepState *m_step = nullptr;
    // A left press swallowed before the step: its moves and release are swallowed too.
    bool m_swallowingLeft = false;
    // A page change scrolls and then paints the gutter once, not once more for the scroll.
    bool m_showingPage = false;
    CPageLineGuide *m_lineGuide = nullptr;

    // The done step's lines, kept current through later edits by the cursors; the positions as
    // the completing edit left them bring the lines back on redo.
    QTextCursor m_resultFrom;
    QTextCursor m_resultTo;
    bool m_hasResult = false;
    bool m_resultDeleted = false;
    int m_doneFrom = 0;
    int m_doneTo = 0;
    int m_gutterWidth = 30;
    int m_columnsWidth = 0; // the minimum columns' width at the current font
    int m_gutterHolds = 0;
    bool m_gutterPending = false;
    bool m_colorsChanged = false; // while the gutter is held
    QFont m_digitFont;
    int m_digitWidth = -1;
    bool m_inStepUndo = false;
};
