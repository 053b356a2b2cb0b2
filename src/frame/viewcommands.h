#pragma once

// The 表示 menu's own commands: zoom per pane (the one holding the focus), and the editor's
// syntax colours. Zoom levels and colours outlive the window.

#include "frame/cmdtarget.h"

#include <QFont>
#include <QObject>

class CCommandTable;
class CHTML5View;
class CPreviewDock;
class CProgrammingView;
class CSyntaxHighlighter;

class CViewCommands final : public QObject, public CCmdTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CViewCommands)

public:
    enum Pane { EditorPane, TutorialPane, PreviewPane, PaneCount };
    // Zoom steps, as browsers offer them; level 0 is the original size.
    static constexpr double kZoomFactors[] = {0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                              1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
    static constexpr int kZoomOrigin = 5;

    // Adds the commands' rows and handler to `table`.
    CViewCommands(CHTML5View *tutorial, CProgrammingView *editor, CPreviewDock *preview,
                  CCommandTable *table, QObject *parent);

    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    CSyntaxHighlighter *Highlighter() const { return m_highlighter; }
    bool SyntaxColors() const;
    void SetSyntaxColors(bool on);

    // The pane that zoom keys act on: the one holding the focus, the editor otherwise.
    Pane FocusedPane() const;
    int ZoomLevel(Pane pane) const { return m_zoom[pane]; }
    void SetZoomLevel(Pane pane, int level);

private:
    void applyZoom(Pane pane);

    CHTML5View *m_tutorial;
    CProgrammingView *m_editor;
    CPreviewDock *m_preview;
    CSyntaxHighlighter *m_highlighter = nullptr;
    QFont m_editorFont;
    int m_zoom[PaneCount] = {0, 0, 0};
};
