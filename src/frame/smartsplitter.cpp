/*
 * Lays out the main window's two panes by one rule: RecalcLayout passes the left column's ideal
 * and minimum width, the right pane's minimum size hint and whether the preview stands beside to
 * the layout policy's SplitColumns, then applies the widths it returns. Resizes, layout requests
 * from the panes and preview changes all call it, and dragging the bar stores the new left width
 * as the ideal. m_inLayout marks the splitter's own changes so that the splitterMoved and
 * layout-request signals they raise do not feed back into the layout.
 */
#include "frame/smartsplitter.h"

#include "frame/cmdtarget.h"
#include "frame/layoutpolicy.h"
#include "frame/mainframe.h"

#include <QEvent>

CSmartSplitterWnd::CSmartSplitterWnd(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(BarWidth);
    setChildrenCollapsible(true);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    connect(this, &QSplitter::splitterMoved, this, &CSmartSplitterWnd::onSplitterMoved);
}

QWidget *CSmartSplitterWnd::GetPane(int row, int col) const
{
    // There is only row 0; a column outside the panes gives nullptr.
    return row == 0 && col >= 0 && col < count() ? widget(col) : nullptr;
}

void CSmartSplitterWnd::SetActivePane(int row, int col, QWidget *wnd)
{
    QWidget *pane = wnd ? wnd : GetPane(row, col);
    if (!pane)
        return;
    auto *frame = qobject_cast<CMainFrame *>(window());
    // A view goes through the frame so it also becomes the active view; any other widget, or a
    // splitter not inside a CMainFrame, only gets the focus.
    if (auto *view = dynamic_cast<CView *>(pane); view && frame)
        frame->SetActiveView(view);
    else
        pane->setFocus(Qt::OtherFocusReason);
}

void CSmartSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    // Only the two columns have info; any other index is ignored.
    if (col < 0 || col > 1)
        return;
    m_columns[col].ideal = cxIdeal;
    m_columns[col].min = cxMin;
}

void CSmartSplitterWnd::GetColumnInfo(int col, int &cxCur, int &cxMin) const
{
    const QList<int> widths = sizes();
    cxCur = col >= 0 && col < widths.size() ? widths.at(col) : 0;
    cxMin = col >= 0 && col <= 1 ? m_columns[col].min : 0;
}

int CSmartSplitterWnd::GetColumnIdeal(int col) const
{
    return col >= 0 && col <= 1 ? m_columns[col].ideal : -1;
}

void CSmartSplitterWnd::RecalcLayout()
{
    // While column 0's ideal is still -1, QSplitter's own sharing stands; m_inLayout stops the
    // re-entry that setMinimumWidth's layout request would cause through event().
    if (count() < 2 || m_columns[0].ideal < 0 || m_inLayout)
        return;
    LayoutRequest request;
    request.preview = m_previewBeside ? PreviewPlace::Beside : PreviewPlace::Off;
    request.tutorialIdeal = m_columns[0].ideal;
    request.tutorialHideBelow = m_columns[0].min;
    request.editorColumnsWidth = widget(1)->minimumSizeHint().width();
    const ColumnSizes columns = SplitColumns(contentsRect().width(), request);
    m_inLayout = true;
    // The editor's own minimum is the policy's: a drag of the bar stops there too.
    widget(1)->setMinimumWidth(columns.editorMinimum);
    setSizes({columns.tutorial, columns.editor});
    m_inLayout = false;
}

void CSmartSplitterWnd::SetPreviewBeside(bool beside)
{
    if (beside == m_previewBeside)
        return;
    m_previewBeside = beside;
    RecalcLayout();
}

void CSmartSplitterWnd::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    RecalcLayout();
}

bool CSmartSplitterWnd::event(QEvent *event)
{
    const bool done = QSplitter::event(event);
    if (event->type() == QEvent::LayoutRequest)
        RecalcLayout();
    return done;
}

void CSmartSplitterWnd::onSplitterMoved()
{
    if (m_inLayout)
        return;
    // Only the left width is kept; the right column always takes the rest at the next layout.
    m_columns[0].ideal = sizes().value(0);
    // A column dragged below its minimum hides now, not at the next resize.
    if (m_columns[0].ideal < m_columns[0].min)
        RecalcLayout();
}
