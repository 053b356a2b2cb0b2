#pragma once

// A step from the keyboard: copy the page's snippet, select its lines in the editor, and follow
// the page's own 「次へ」 or 「戻る」 link, which opens once the step is done.

#include "frame/cmdtarget.h"

#include <QObject>

class CCommandTable;
class CHTML5View;
class CProgrammingView;
class CSmartSplitterWnd;
class CStepState;

class CStepCommands final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStepCommands)

public:
    // Adds the commands' rows and handler to `table`.
    CStepCommands(CHTML5View *tutorial, CProgrammingView *editor, CSmartSplitterWnd *splitter,
                  CStepState *step, CCommandTable *table, QObject *parent);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    void CopyStep();
    void SelectStep();
    // Answers in the status bar when the link cannot be followed.
    void FollowPageLink(bool next);

signals:
    void StatusText(const QString &text);

private:
    CHTML5View *m_tutorial;
    CProgrammingView *m_editor;
    CSmartSplitterWnd *m_splitter;
    CStepState *m_step;
};
