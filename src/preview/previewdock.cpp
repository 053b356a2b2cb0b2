#include "preview/previewdock.h"

#include "app/paths.h"
#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "frame/smartsplitter.h"
#include "lesson/bolto.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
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

namespace {
const char kPreviewShownKey[] = "Learner/PreviewShown";
const char kPreviewBelowKey[] = "Learner/PreviewBelow";
} // namespace

QString CPreviewDock::LessonFolder()
{
    if (theLesson.m_folderName.empty())
        return {};
    // The same resolved check and lesson roots as the tutorial pane's: a folder that leads out,
    // by name or by a link, gives the preview no folder at all.
    const std::optional<QString> folder =
        ResolveLessonFolder(LessonFolderPath(theLesson.m_folderName),
                            {LessonRootFor(FromPath(ProgramDirectory()), theLesson.m_folderName)});
    return folder.value_or(QString());
}

CPreviewDock::CPreviewDock(QMainWindow *window, CSmartSplitterWnd *splitter,
                           CProgrammingView *editor, CPreviewState *state, CCommandTable *table)
    : QObject(window), m_window(window), m_splitter(splitter), m_editor(editor)
{
    table->Add({
        {ID_VIEW_PREVIEW, Str::MenuPreview, MenuPlace::ViewPreview, {Qt::Key_F8}, true},
        {ID_VIEW_PREVIEW_BELOW, Str::MenuPreviewBelow, MenuPlace::ViewPreview, {}, true},
    });
    table->AddTarget(this);
    createPreview(editor, state);
    const QSettings s = AppSettings();
    SetPreviewBelow(s.value(QLatin1String(kPreviewBelowKey), false).toBool());
    ShowPreview(s.value(QLatin1String(kPreviewShownKey), false).toBool());
    window->installEventFilter(this);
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
    // The frame sets the columns from its own width after every resize; with the preview beside
    // them that would leave the editor a sliver, so they are balanced again once it is done.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &CPreviewDock::balanceColumns, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void CPreviewDock::balanceColumns()
{
    if (!IsPreviewShown() || m_below)
        return;
    int width = 0;
    int minimum = 0;
    m_splitter->GetColumnInfo(0, width, minimum);
    const int space = m_splitter->contentsRect().width();
    // A width the learner chose by dragging stays, as long as the editor keeps a third.
    if (m_splitter->GetColumnIdeal(0) > space * 2 / 3) {
        m_splitter->SetColumnInfo(0, space / 2, minimum);
        m_splitter->RecalcLayout();
    }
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
    if (show) {
        // A third of the window, as wide or as high as the preview's place allows.
        const int size = (m_below ? m_window->height() : m_window->width()) / 3;
        m_window->resizeDocks({m_dock}, {size}, m_below ? Qt::Vertical : Qt::Horizontal);
        QMetaObject::invokeMethod(this, &CPreviewDock::balanceColumns, Qt::QueuedConnection);
        m_preview->UpdateNow();
    }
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
