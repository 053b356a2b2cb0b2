#include "preview/previewdock.h"

#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "frame/layoutpolicy.h"
#include "frame/smartsplitter.h"
#include "lesson/bolto.h"
#include "lesson/lessonlocation.h"
#include "platform/settings.h"
#include "preview/errormarks.h"
#include "preview/previewpane.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QTextBlock>

#include <cstdlib>

namespace {
const char kPreviewShownKey[] = "Learner/PreviewShown";
const char kPreviewBelowKey[] = "Learner/PreviewBelow";
const char kPreviewFitKey[] = "Learner/PreviewFit";
} // namespace

QString CPreviewDock::LessonFolder()
{
    if (theLesson.m_folderName.empty())
        return {};
    // The same resolved check and lesson roots as the tutorial pane's: a folder that leads out,
    // by name or by a link, gives the preview no folder at all.
    return TheLessonFolder().value_or(QString());
}

CPreviewDock::CPreviewDock(QMainWindow *window, CSmartSplitterWnd *splitter,
                           CProgrammingView *editor, CPreviewState *state, CCommandTable *table)
    : QObject(window), m_window(window), m_splitter(splitter), m_editor(editor)
{
    table->Add({
        {ID_VIEW_PREVIEW, Str::MenuPreview, MenuPlace::ViewPreview, {Qt::Key_F8}, true},
        {ID_VIEW_PREVIEW_BELOW, Str::MenuPreviewBelow, MenuPlace::ViewPreview, {}, true},
        {ID_VIEW_PREVIEW_FIT, Str::MenuPreviewFit, MenuPlace::ViewPreview, {}, true},
    });
    table->AddTarget(this);
    createPreview(editor, state);
    const QSettings s = AppSettings();
    SetPreviewBelow(s.value(QLatin1String(kPreviewBelowKey), false).toBool());
    m_preview->SetFitToWidth(s.value(QLatin1String(kPreviewFitKey), true).toBool());
    ShowPreview(s.value(QLatin1String(kPreviewShownKey), false).toBool());
    window->installEventFilter(this);
    m_dock->installEventFilter(this);
}

void CPreviewDock::createPreview(CProgrammingView *editor, CPreviewState *state)
{
    m_preview = new CPreviewPane(state);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_dock = new QDockWidget(m_window);
    m_dock->setObjectName(QStringLiteral("previewDock"));
    m_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // A third pane rather than a tool window: no title bar to drag or close.
    m_dock->setTitleBarWidget(new QWidget(m_dock));
    // Whatever stands under the program's picture and messages (the tests' results) is as small
    // as it fits.
    m_column = new QSplitter(Qt::Vertical, m_dock);
    m_column->setObjectName(QStringLiteral("previewColumn"));
    m_column->setChildrenCollapsible(false);
    m_column->addWidget(m_preview);
    m_dock->setWidget(m_column);
    m_dock->setAccessibleName(qs(Str::NamePreview));
    m_dock->hide();
    m_window->addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();

    m_preview->SetSource([editor] { return editor->toPlainText(); }, &CPreviewDock::LessonFolder);
    connect(editor, &CEditView::EnChange, m_preview, &CPreviewPane::ScheduleUpdate);
    connect(m_preview, &CPreviewPane::lineActivated, this, &CPreviewDock::GoToLine);
    new CErrorMarks(state, editor->m_lineWnd);
}

bool CPreviewDock::eventFilter(QObject *watched, QEvent *event)
{
    // The window, or the dock as the main window lays it out, changed size: the preview's share
    // is decided again once the layout has settled. A size the policy gave changes nothing.
    if ((watched == m_window || watched == m_dock) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &CPreviewDock::applyLayout, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void CPreviewDock::applyLayout()
{
    const bool shown = IsPreviewShown();
    m_splitter->SetPreviewBeside(shown && !m_below);
    if (!shown || !m_dock->isVisible())
        return;
    // The work area is the splitter's and the dock's, with the gap the window keeps between.
    const QRect panes = m_splitter->geometry();
    const QRect dock = m_dock->geometry();
    LayoutRequest request;
    request.width = panes.united(dock).width();
    request.height = panes.united(dock).height();
    request.preview = m_below ? PreviewPlace::Below : PreviewPlace::Beside;
    request.previewSize = m_sizeChosen ? (m_below ? dock.height() : dock.width()) : -1;
    request.dockGap =
        std::max(0, m_below ? dock.top() - panes.bottom() - 1 : dock.left() - panes.right() - 1);
    int width = 0;
    m_splitter->GetColumnInfo(0, width, request.tutorialHideBelow);
    request.tutorialIdeal = m_splitter->GetColumnIdeal(0);
    request.editorColumnsWidth = m_editor->minimumSizeHint().width();
    const LayoutSizes sizes = LayOutWindow(request);
    // From now on the dock's size is the learner's (or what the policy gave it).
    m_sizeChosen = true;
    const int now = m_below ? dock.height() : dock.width();
    if (std::abs(now - sizes.preview) > 1)
        m_window->resizeDocks({m_dock}, {sizes.preview}, m_below ? Qt::Vertical : Qt::Horizontal);
}

bool CPreviewDock::OnCmdMsg(int id)
{
    switch (id) {
    case ID_VIEW_PREVIEW:
        ShowPreview(!IsPreviewShown());
        return true;
    case ID_VIEW_PREVIEW_BELOW:
        SetPreviewBelow(!m_below);
        return true;
    case ID_VIEW_PREVIEW_FIT:
        m_preview->SetFitToWidth(!m_preview->FitsToWidth());
        StoreSetting(kPreviewFitKey, m_preview->FitsToWidth());
        return true;
    default:
        return false;
    }
}

bool CPreviewDock::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_VIEW_PREVIEW:
        ui.SetCheck(IsPreviewShown());
        return true;
    case ID_VIEW_PREVIEW_BELOW:
        ui.SetCheck(m_below);
        return true;
    case ID_VIEW_PREVIEW_FIT:
        ui.SetCheck(m_preview->FitsToWidth());
        return true;
    default:
        return false;
    }
}

bool CPreviewDock::IsPreviewShown() const
{
    return !m_dock->isHidden();
}

void CPreviewDock::ShowPreview(bool show)
{
    m_dock->setVisible(show);
    // A preview shown or moved starts at the policy's own share.
    m_sizeChosen = false;
    QMetaObject::invokeMethod(this, &CPreviewDock::applyLayout, Qt::QueuedConnection);
    if (show)
        m_preview->UpdateNow();
    StoreSetting(kPreviewShownKey, show);
}

void CPreviewDock::SetPreviewBelow(bool below)
{
    m_below = below;
    const Qt::DockWidgetArea area = below ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea;
    if (m_window->dockWidgetArea(m_dock) != area) {
        const bool shown = IsPreviewShown();
        m_window->addDockWidget(area, m_dock);
        m_dock->setVisible(shown);
        m_sizeChosen = false;
        QMetaObject::invokeMethod(this, &CPreviewDock::applyLayout, Qt::QueuedConnection);
    }
    StoreSetting(kPreviewBelowKey, below);
}

void CPreviewDock::AddBelowPreview(QWidget *widget)
{
    m_column->addWidget(widget);
    m_column->setStretchFactor(0, 3);
    m_column->setStretchFactor(m_column->indexOf(widget), 1);
}

void CPreviewDock::GoToLine(int line)
{
    const QTextBlock block = m_editor->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    m_splitter->SetActivePane(0, 1);
    m_editor->setTextCursor(QTextCursor(block));
    m_editor->ensureCursorVisible();
}
