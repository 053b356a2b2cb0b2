/*
 * Builds the main window: a splitter holding the tutorial page and the program editor, a status
 * bar, a command table, the lesson features, and the menus and toolbar drawn from that table, then
 * wires the features' messages to the status bar. Commands go through RouteCommand and enable or
 * check states through QueryCommandUI; both ask the active view, the document, the frame and the
 * application, in that order. Changes in focus, clipboard, selection, undo history, steps and page
 * each call UpdateCommandUI so the states keep up. An application-wide event filter takes file
 * drops anywhere in the window, and the splitter's first column is reset to half the width on
 * first show and on maximize.
 */
#include "frame/mainframe.h"

#include "app/guidewindow.h"
#include "app/html5app.h"
#include "app/paths.h"
#include "app/recentfilelist.h"
#include "check/checkcommands.h"
#include "check/hintcommands.h"
#include "check/lessoncheck.h"
#include "check/lessonfinish.h"
#include "check/steptestsrunner.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/authoring.h"
#include "frame/commandtable.h"
#include "frame/smartsplitter.h"
#include "frame/statusbar.h"
#include "frame/stepcommands.h"
#include "frame/viewcommands.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "platform/lessonroots.h"
#include "platform/messagebox.h"
#include "platform/pathbytes.h"
#include "platform/qtcodepage.h"
#include "preview/previewdock.h"
#include "preview/previewstate.h"
#include "progress/lessonprogress.h"
#include "progress/progresscommands.h"
#include "resources/boltoresources.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <exception>

namespace {
// The frame that AfxGetMainWnd returns; the destructor clears it only while it still points at
// that frame.
CMainWnd *g_mainWnd = nullptr;

// The menu bar: each menu's places in order; a separator stands between places that have items.
struct Menu
{
    const char *title;
    std::initializer_list<MenuPlace> places;
};

// The menu bar's order from left to right; a place with no actions adds neither items nor a
// separator.
const Menu kMenus[] = {
    {Str::MenuFile, {MenuPlace::FileOpen, MenuPlace::FileRecent, MenuPlace::FileExit}},
    {Str::MenuEdit, {MenuPlace::EditUndo, MenuPlace::EditClipboard, MenuPlace::EditStep}},
    {Str::MenuControl,
     {MenuPlace::ControlRun, MenuPlace::ControlPages, MenuPlace::ControlBrowser,
      MenuPlace::ControlProgress, MenuPlace::ControlCheck}},
    {Str::MenuView, {MenuPlace::ViewBars, MenuPlace::ViewPreview, MenuPlace::ViewZoom}},
    {Str::MenuHelp, {MenuPlace::HelpGuide, MenuPlace::HelpRegistry, MenuPlace::HelpAbout}},
};

// Toolbar 128: button command, text and picture; id 0 is a gap.
struct ToolButton
{
    int id;
    // Passed through qs for display, so the table can hold literal Japanese text or a Str entry.
    const char *text;
    // A Qt resource path, read as Latin-1 when the icon is loaded.
    const char *icon;
};

// Each nonzero id needs an action in the command table by the time createToolBar runs, which looks
// it up without a check; the first entry's button sets the size of every button.
const ToolButton kToolButtons[] = {
    {ID_FILE_OPEN, "開く", ":/icons/open.png"},
    {ID_START_PAGE, Str::ToolStartPage, ":/icons/home.png"},
    {0, nullptr, nullptr},
    {ID_EDIT_CUT, "切取", ":/icons/cut.png"},
    {ID_EDIT_COPY, "ｺﾋﾟｰ", ":/icons/copy.png"},
    {ID_EDIT_PASTE, "貼付", ":/icons/paste.png"},
    {0, nullptr, nullptr},
    {ID_RUN, "実行", ":/icons/run.png"},
    {0, nullptr, nullptr},
    {ID_STEP_HINT, "ﾋﾝﾄ", ":/icons/hint.png"},
    {ID_APP_ABOUT, "ﾍﾙﾌﾟ", ":/icons/help.png"},
};

// Null when the view is not a widget, since dynamic_cast yields null on a failed pointer cast.
QWidget *widgetOf(CView *view)
{
    return dynamic_cast<QWidget *>(view);
}
} // namespace

CMainWnd *AfxGetMainWnd()
{
    return g_mainWnd;
}

void AfxSetMainWnd(CMainWnd *frame)
{
    g_mainWnd = frame;
}

// The order matters: the features receive the command table, the menus and toolbar read actions
// from that table, and connectPanes connects to the features, so each step needs the ones before
// it.
CMainFrame::CMainFrame(QWidget *parent) : CMainWnd(parent)
{
    InitBoltoResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/bolto.png")));
    // The system's default size for a new window: three quarters of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 3 / 4);
    createClient();
    createStatusBar();
    createCommands();
    createFeatures();
    createMenus();
    createToolBar();
    connectPanes();
    // With no document yet, the title is the application's name alone.
    OnUpdateFrameTitle();
    UpdateCommandUI();
    LoadBrowserSetting();
}

// Progress is saved here as well as on close, so a frame destroyed without a close event still
// keeps the learner's state.
CMainFrame::~CMainFrame()
{
    // The window part of this object still hides, loses the focus and deletes its children
    // after this body; nothing may call back into the members by then.
    if (m_progress)
        m_progress->SaveNow();
    // Each disconnect removes connections whose receiver is this frame, so signals sent during the
    // base class's teardown find no handler on a half-destroyed frame.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    // Removes the application-wide event filter when drops were accepted; otherwise
    // DragAcceptFiles returns at once.
    DragAcceptFiles(false);
    if (g_mainWnd == this)
        g_mainWnd = nullptr;
}

void CMainFrame::createClient()
{
    m_splitter = new CSmartSplitterWnd(this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_tutorialView = new CHTML5View(m_splitter);
    m_editorView = new CProgrammingView(m_splitter);
    m_tutorialView->SetEditor(m_editorView);
    // One step state is shared by both views, and later by the features, so all of them see the
    // same step flags.
    m_stepState = new CStepState(this);
    m_stepState->setObjectName(QStringLiteral("stepState"));
    m_tutorialView->SetStepState(m_stepState);
    m_editorView->SetStepState(m_stepState);
    m_splitter->addWidget(m_tutorialView);
    m_splitter->addWidget(m_editorView);
    // Stretch 0 for the tutorial and 1 for the editor: when the window grows, the added width goes
    // to the editor.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The editor is never collapsed away: it keeps its minimum width, the tutorial gives way.
    m_splitter->setCollapsible(1, false);
    setCentralWidget(m_splitter);
    // Both columns start at half the window's outer width; the right one takes what is left.
    m_splitter->SetColumnInfo(0, frameGeometry().width() / 2, 0);
    // The tutorial is the active view until focus moves, so commands first go to it.
    m_activeView = m_tutorialView;
    m_tutorialView->setAccessibleName(qs(Str::NameTutorial));
    m_editorView->setAccessibleName(qs(Str::NameEditor));
}

void CMainFrame::createStatusBar()
{
    m_statusBar = new CStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(m_statusBar);
}

void CMainFrame::createCommands()
{
    // Every action the table makes runs RouteCommand with its id when triggered.
    m_commands = new CCommandTable(this, [this](int id) { return RouteCommand(id); });
    // Each entry gives id, menu text, menu place and shortcuts; where an action has two shortcuts,
    // both trigger it. Entries with no text and MenuPlace::None still get their shortcuts.
    m_commands->Add({
        {ID_FILE_OPEN, Str::MenuFileOpen, MenuPlace::FileOpen, {Qt::CTRL | Qt::Key_O}},
        {ID_START_PAGE, Str::MenuStartPage, MenuPlace::FileOpen},
        {ID_APP_EXIT, Str::MenuExit, MenuPlace::FileExit, {Qt::CTRL | Qt::Key_Q}},
        {ID_EDIT_UNDO,
         Str::MenuUndo,
         MenuPlace::EditUndo,
         {Qt::ALT | Qt::Key_Backspace, Qt::CTRL | Qt::Key_Z}},
        {ID_EDIT_REDO_STEP,
         Str::MenuRedo,
         MenuPlace::EditUndo,
         {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
        {ID_EDIT_CUT,
         Str::MenuCut,
         MenuPlace::EditClipboard,
         {Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_X}},
        {ID_EDIT_COPY,
         Str::MenuCopy,
         MenuPlace::EditClipboard,
         {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert}},
        {ID_EDIT_PASTE,
         Str::MenuPaste,
         MenuPlace::EditClipboard,
         {Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert}},
        // F5 besides the menu and the button: the key learners know from other editors.
        {ID_RUN, Str::MenuRun, MenuPlace::ControlRun, {Qt::Key_F5}},
        {ID_BROWSER_SETTING, Str::MenuBrowserSetting, MenuPlace::ControlBrowser, {}, true},
        {ID_VIEW_TOOLBAR, Str::MenuToolbar, MenuPlace::ViewBars, {}, true},
        {ID_VIEW_STATUS_BAR, Str::MenuStatusBar, MenuPlace::ViewBars, {}, true},
        {ID_HELP_GUIDE, Str::MenuGuide, MenuPlace::HelpGuide, {Qt::Key_F1}},
        {ID_DELETE_REGISTRY, Str::MenuDeleteRegistry, MenuPlace::HelpRegistry},
        {ID_APP_ABOUT, Str::MenuAbout, MenuPlace::HelpAbout},
        // Reached by keys alone.
        {ID_PAGE_SETTING, nullptr, MenuPlace::None, {Qt::Key_F9}},
        {ID_FILE_NEW, nullptr, MenuPlace::None, {Qt::CTRL | Qt::Key_N}},
        {ID_FILE_SAVE, nullptr, MenuPlace::None, {Qt::CTRL | Qt::Key_S}},
        {ID_NEXT_PANE, nullptr, MenuPlace::None, {Qt::Key_F6}},
        {ID_PREV_PANE, nullptr, MenuPlace::None, {Qt::SHIFT | Qt::Key_F6}},
    });
}

void CMainFrame::createFeatures()
{
    // The learner's progress keeps the program and the steps done; the check measures the
    // program against the lesson and follows the page's lines into it, for the editor and its
    // gutter; then the commands, each given what it works on.
    m_progress = new CLessonProgress(CreateDefaultProgressStore(), this);
    m_progress->setObjectName(QStringLiteral("lessonProgress"));
    m_progress->SetStepState(m_stepState);
    m_editorView->SetProgress(m_progress);
    m_tutorialView->SetProgress(m_progress);

    // Built after the progress, which it is given; the step tests, hints and lesson end below are
    // given the check, so it must exist before them.
    m_lessonCheck = new CLessonCheck(m_editorView, m_stepState, m_progress, this);
    m_lessonCheck->setObjectName(QStringLiteral("lessonCheck"));
    m_editorView->SetLineGuide(m_lessonCheck);

    m_previewState = new CPreviewState(this);
    m_previewDock = new CPreviewDock(this, m_splitter, m_editorView, m_previewState, m_commands);
    m_previewDock->setObjectName(QStringLiteral("previewCommands"));
    m_viewCommands =
        new CViewCommands(m_tutorialView, m_editorView, m_previewDock, m_commands, this);
    m_viewCommands->setObjectName(QStringLiteral("viewCommands"));
    m_stepCommands =
        new CStepCommands(m_tutorialView, m_editorView, m_splitter, m_stepState, m_commands, this);
    m_progressCommands = new CProgressCommands(m_progress, m_stepState, this, m_commands);
    m_checkCommands =
        new CCheckCommands(m_lessonCheck, m_editorView, m_stepState, m_statusBar, this, m_commands);
    m_checkCommands->setObjectName(QStringLiteral("checkCommands"));
    // The steps' tests, their hints and the lesson's end, on the check and the progress.
    m_stepTests = new CStepTestsRunner(m_editorView, m_stepState, m_lessonCheck, this);
    m_stepTests->setObjectName(QStringLiteral("stepTests"));
    // The tests' result widget goes into the preview dock, below the preview.
    m_previewDock->AddBelowPreview(m_stepTests->Results());
    m_checkCommands->SetStepTests(m_stepTests);
    m_hintCommands = new CHintCommands(m_stepTests, m_lessonCheck, m_checkCommands, m_progress,
                                       m_stepState, m_commands, this);
    m_hintCommands->setObjectName(QStringLiteral("hintCommands"));
    // The lesson end gets a function that turns a lesson path into its title through
    // SummariseLesson.
    m_lessonFinish = new CLessonFinish(
        m_stepTests, m_stepState, m_progress,
        [](const QString &path) { return SummariseLesson(path).title; }, m_commands, this);
    m_lessonFinish->setObjectName(QStringLiteral("lessonFinish"));
    m_authoring = new CAuthoring(m_tutorialView, m_editorView, this);
    m_authoring->setObjectName(QStringLiteral("authoring"));
}

void CMainFrame::createMenus()
{
    // Keeps the menu bar inside the window, even where the platform has a global menu bar.
    menuBar()->setNativeMenuBar(false);
    for (const Menu &menu : kMenus) {
        QMenu *popup = menuBar()->addMenu(qs(menu.title));
        bool separate = false;
        // separate turns true after the first place that added items, so a separator goes only
        // between two places that both have items; if ControlPages had no actions, ControlRun and
        // ControlBrowser would be parted by one separator.
        for (const MenuPlace place : menu.places) {
            QList<QAction *> items = m_commands->ActionsAt(place);
            if (place == MenuPlace::FileRecent) {
                // Stands in for the recent-file list while the list is empty.
                m_recentPlaceholder = new QAction(qs(Str::MenuRecentFiles), popup);
                m_recentPlaceholder->setStatusTip(CCommandTable::Prompt(ID_FILE_MRU_FILE1));
                m_recentPlaceholder->setEnabled(false);
                items.append(m_recentPlaceholder);
            }
            if (items.isEmpty())
                continue;
            if (separate)
                popup->addSeparator();
            popup->addActions(items);
            separate = true;
        }
        // Menus refresh enable and check states right before opening, since not every state change
        // has a signal.
        connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        // Leaving a menu brings the idle text back, as any highlighted item replaced it.
        connect(popup, &QMenu::aboutToHide, this,
                [this] { m_statusBar->SetPaneText(0, qs(Str::Ready)); });
        if (menu.title == Str::MenuFile) {
            m_fileMenu = popup;
            m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
            // Connected after UpdateCommandUI, so the File menu updates the commands first and the
            // recent list second.
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::updateRecentFileMenu);
        }
    }
}

void CMainFrame::createToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setAccessibleName(qs(Str::NameToolbar));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Text sits under each 16 by 16 icon; the text is the action's icon text, set below apart from
    // its menu text.
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    for (const ToolButton &button : kToolButtons) {
        if (button.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction *action = m_commands->Action(button.id);
        // A path missing from the resources gives an empty icon; the action still shows its text.
        action->setIcon(QIcon(QString::fromLatin1(button.icon)));
        action->setIconText(qs(button.text));
        m_toolBar->addAction(action);
    }
    // Every button takes the size of the first one, text under the picture.
    const QWidget *first = m_toolBar->widgetForAction(m_commands->Action(kToolButtons[0].id));
    const QSize size = first->sizeHint();
    for (const ToolButton &button : kToolButtons) {
        if (button.id != 0)
            m_toolBar->widgetForAction(m_commands->Action(button.id))->setFixedSize(size);
    }
}

void CMainFrame::connectPanes()
{
    // Most sources share one handler for the message pane, pane 0.
    auto status = [this](const QString &text) { m_statusBar->SetPaneText(0, text, true); };
    connect(m_editorView, &CProgrammingView::StatusText, this, status);
    connect(m_progress, &CLessonProgress::statusMessage, this, status);
    connect(m_progressCommands, &CProgressCommands::StatusText, this, status);
    connect(m_checkCommands, &CCheckCommands::StatusText, this, status);
    connect(m_stepCommands, &CStepCommands::StatusText, this, status);
    connect(m_hintCommands, &CHintCommands::StatusText, this, status);
    // Tagged LessonNote, so onLessonOpened can clear it when another lesson opens.
    connect(m_stepTests, &CStepTestsRunner::note, this, [this](const QString &text) {
        m_statusBar->SetPaneText(0, text, true, CStatusBar::LessonNote);
    });
    // The step's result asks for 「次へ」: once another page shows it is done with. The copy
    // message is about the clipboard's content: it goes with it.
    const auto stepResult = [this](const QString &text) {
        m_statusBar->SetPaneText(0, text, true, CStatusBar::StepResult);
    };
    connect(m_editorView, &CProgrammingView::StepResult, this, stepResult);
    connect(m_stepTests, &CStepTestsRunner::stepResult, this, stepResult);
    // When a new page starts loading, a step result or page hint left from the previous page is
    // cleared.
    connect(m_tutorialView, &QWebEngineView::loadStarted, this, [this] {
        m_statusBar->ClearMessage(CStatusBar::StepResult);
        m_statusBar->ClearMessage(CStatusBar::PageHint);
    });
    // The check commands hear when each page finishes loading.
    connect(m_tutorialView, &QWebEngineView::loadFinished, m_checkCommands,
            &CCheckCommands::OnPageLoaded);
    // A copied-snippet message stays only while the clipboard still holds text.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (!ClipboardHasText())
            m_statusBar->ClearMessage(CStatusBar::SnippetCopied);
    });
    // A lesson link in a page, or the way on from a finished lesson, opens the lesson as any
    // other road does.
    const auto openLesson = [](const QString &path) {
        if (CHTML5App *app = AfxGetApp())
            app->OpenDocumentFile(path);
    };
    // Queued, so the open runs after the view's or the lesson end's emitting code has returned,
    // not while it is still on the stack.
    connect(m_tutorialView, &CHTML5View::OpenLessonRequested, this, openLesson,
            Qt::QueuedConnection);
    connect(m_lessonFinish, &CLessonFinish::openLessonRequested, this, openLesson,
            Qt::QueuedConnection);

    // What the commands' state depends on.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { onFocusChanged(now); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &CMainFrame::UpdateCommandUI);
    connect(m_editorView, &QPlainTextEdit::selectionChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_editorView, &QPlainTextEdit::undoAvailable, this, &CMainFrame::UpdateCommandUI);
    connect(m_editorView, &QPlainTextEdit::redoAvailable, this, &CMainFrame::UpdateCommandUI);
    connect(m_editorView->document(), &QTextDocument::undoCommandAdded, this,
            &CMainFrame::UpdateCommandUI);
    connect(m_tutorialView, &QWebEngineView::selectionChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_stepState, &CStepState::flagsChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_stepState, &CStepState::stepDone, this, &CMainFrame::UpdateCommandUI);
    connect(m_stepState, &CStepState::stepReopened, this, &CMainFrame::UpdateCommandUI);
    connect(m_progress, &CLessonProgress::pageChanged, this, &CMainFrame::UpdateCommandUI);
}

QAction *CMainFrame::GetCommandAction(int id) const
{
    return m_commands->Action(id);
}

CView *CMainFrame::GetActiveView() const
{
    return m_activeView;
}

// With notify the view gets the focus; onFocusChanged then sets the same view again and refreshes
// the commands.
void CMainFrame::SetActiveView(CView *view, bool notify)
{
    m_activeView = view;
    if (notify) {
        if (QWidget *widget = widgetOf(view))
            widget->setFocus(Qt::OtherFocusReason);
    }
    UpdateCommandUI();
}

void CMainFrame::onFocusChanged(QWidget *now)
{
    // Focus outside this window, or on widgets outside both panes such as the toolbar, leaves the
    // active view as it was.
    if (now && now->window() == this) {
        // The tutorial's focus may land on a child widget or on its focus proxy rather than on the
        // view itself, so all three cases count as the tutorial.
        if (now == m_tutorialView || m_tutorialView->isAncestorOf(now) ||
            now == m_tutorialView->focusProxy())
            m_activeView = m_tutorialView;
        else if (now == m_editorView || m_editorView->isAncestorOf(now))
            m_activeView = m_editorView;
    }
    UpdateCommandUI();
}

bool CMainFrame::RouteCommand(int id)
{
    bool handled = false;
    try {
        // Null entries, such as a missing document or application, are skipped; the first target
        // that returns true ends the route.
        CCmdTarget *const route[] = {m_activeView, m_document, this, AfxGetApp()};
        for (CCmdTarget *target : route) {
            if (target && target->OnCmdMsg(id)) {
                handled = true;
                break;
            }
        }
    } catch (const std::exception &e) {
        // A thrown command is reported in a stop box and counted as handled, so the command table
        // sees it as taken.
        AfxMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
        handled = true;
    }
    // Refreshed after every command, handled or not, since a command may change what other
    // commands can do.
    UpdateCommandUI();
    return handled;
}

CCmdUI CMainFrame::QueryCommandUI(int id)
{
    CCmdUI ui(id);
    // Same order as RouteCommand, so the state shown belongs to the target that would run the
    // command.
    CCmdTarget *const route[] = {m_activeView, m_document, this, AfxGetApp()};
    for (CCmdTarget *target : route) {
        if (target && target->OnUpdateCmdUI(ui))
            return ui;
    }
    // No target claims the id, for example an editing command while no route entry handles it, so
    // the command is shown disabled.
    ui.Enable(false);
    return ui;
}

void CMainFrame::UpdateCommandUI()
{
    // Called while the window is still being made, by the features' first settings.
    if (!m_commands)
        return;
    m_commands->Update([this](int id) { return QueryCommandUI(id); });
}

void CMainFrame::updateRecentFileMenu()
{
    if (!m_fileMenu)
        return;
    const CHTML5App *app = AfxGetApp();
    const CRecentFileList *list = app ? app->m_pRecentFileList.get() : nullptr;
    QStringList texts;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        QString name = list->GetMenuName(i);
        // Doubling & makes Qt show it literally instead of as a mnemonic; "A&B" first in the list
        // becomes "&1 A&&B", with 1 as the mnemonic.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        texts.append(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    }
    // Rebuilding is skipped when the texts match the current entries one for one, which is the
    // usual case on each opening of the File menu.
    bool same = texts.size() == m_recentActions.size();
    for (int i = 0; same && i < texts.size(); ++i)
        same = m_recentActions.at(i)->text() == texts.at(i);
    if (same)
        return;

    // The old entries are deleted, not just removed, since the File menu owns them.
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    m_recentPlaceholder->setVisible(texts.isEmpty());
    for (int i = 0; i < texts.size(); ++i) {
        auto *action = new QAction(texts.at(i), m_fileMenu);
        action->setStatusTip(CCommandTable::Prompt(ID_FILE_MRU_FILE1));
        // The nth entry routes ID_FILE_MRU_FILE1 + n, so the third entry sends ID_FILE_MRU_FILE1 +
        // 2.
        const int id = ID_FILE_MRU_FILE1 + i;
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        m_fileMenu->insertAction(m_recentPlaceholder, action);
        m_recentActions.append(action);
    }
}

bool CMainFrame::OnCmdMsg(int id)
{
    switch (id) {
    case ID_RUN:
        OnRun();
        return true;
    case ID_BROWSER_SETTING:
        OnBrowserSetting();
        return true;
    case ID_VIEW_TOOLBAR:
        // setVisible(isHidden()) flips the bar: a hidden bar is shown and a shown one hidden.
        m_toolBar->setVisible(m_toolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        m_statusBar->setVisible(m_statusBar->isHidden());
        return true;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        // With two panes the next and the previous pane are the same one.
        activateOtherPane();
        return true;
    case ID_HELP_GUIDE:
        ShowLearnerGuide(this);
        return true;
    default:
        // Every other id goes to the command table.
        return m_commands->OnCmdMsg(id);
    }
}

bool CMainFrame::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_RUN:
        OnUpdateRun(ui);
        return true;
    case ID_BROWSER_SETTING:
        OnUpdateBrowserSetting(ui);
        return true;
    case ID_VIEW_TOOLBAR:
        ui.SetCheck(!m_toolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        ui.SetCheck(!m_statusBar->isHidden());
        return true;
    // Claimed without changing ui, so the route stops here and these never reach the disabled
    // default in QueryCommandUI.
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
    case ID_HELP_GUIDE:
        return true;
    default:
        // Other ids are left to the command table.
        return m_commands->OnUpdateCmdUI(ui);
    }
}

void CMainFrame::activateOtherPane()
{
    const bool editorActive = m_activeView == static_cast<CView *>(m_editorView);
    // Goes to the other pane: the tutorial, pane 0, when the editor is active, or else the editor,
    // pane 1.
    m_splitter->SetActivePane(0, editorActive ? 0 : 1);
}

// The previous document's connections are dropped before the new one is connected, so an old
// document cannot call in after it has been replaced.
void CMainFrame::SetDocument(CHTML5Doc *document)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (m_document) {
        connect(m_document, &CHTML5Doc::lessonOpened, this, &CMainFrame::onLessonOpened);
        // A new title comes with every open and save, which also change the recent-file list.
        connect(m_document, &CHTML5Doc::titleChanged, this, [this] {
            OnUpdateFrameTitle();
            UpdateCommandUI();
            updateRecentFileMenu();
        });
    }
    // Authoring is told even when the document is null.
    m_authoring->SetDocument(m_document);
    OnUpdateFrameTitle();
    UpdateCommandUI();
}

void CMainFrame::onLessonOpened(const QString &path)
{
    // A lesson without pages or without a folder has no place to come back to. The progress
    // saves the lesson left first, with its steps; the new lesson's come back with its own.
    const bool resumable = theLesson.GetPageCount() > 0 && !theLesson.m_folderName.empty();
    // An empty path is passed for a lesson that cannot be resumed.
    m_progress->OpenLesson(resumable ? path : QString());
    m_stepState->ForgetSteps();
    // The tests get the lesson path, the preview's lesson folder and the lesson roots found from
    // the program's directory.
    m_stepTests->LessonOpened(path, CPreviewDock::LessonFolder(),
                              LessonRoots(FromPath(ProgramDirectory())));
    m_lessonCheck->LessonOpened();
    m_statusBar->ClearMessage(CStatusBar::LessonNote);
    UpdateCommandUI();
}

bool CMainFrame::OpenAtStep(int step, QString *error)
{
    // Keeping is turned off before authoring shows the step.
    m_progress->SetKeeping(false);
    return m_authoring->ShowStep(step, error);
}

void CMainFrame::InitialUpdateFrame(bool makeVisible)
{
    // Both views run their first update before the window shows, so it first appears with content
    // in place.
    m_tutorialView->OnInitialUpdate();
    m_editorView->OnInitialUpdate();
    OnUpdateFrameTitle();
    if (makeVisible)
        ActivateFrame();
    UpdateCommandUI();
}

void CMainFrame::ActivateFrame()
{
    // A minimized window is restored with showNormal, as show alone would leave it minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void CMainFrame::OnUpdateFrameTitle()
{
    // The title reads "document title - window title", or the window title alone when there is no
    // document or its title is empty.
    const QString title = m_document ? m_document->GetTitle() : QString();
    setWindowTitle(title.isEmpty() ? qs(Str::WindowTitle)
                                   : title + QStringLiteral(" - ") + qs(Str::WindowTitle));
}

void CMainFrame::DragAcceptFiles(bool accept)
{
    // A repeated call does nothing, so the filter is never installed twice or removed when it was
    // never installed.
    if (accept == m_acceptFiles)
        return;
    m_acceptFiles = accept;
    setAcceptDrops(accept);
    // The panes would take a dropped file themselves (the browser navigates to it, the editor
    // inserts its name): the window looks at every drop inside it first.
    if (accept)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only drag enter, move and drop events are handled while drops are accepted; anything else
    // goes to the base class.
    if (!m_acceptFiles ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QMainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Events for widgets in other windows, such as dialogs, are passed on unchanged.
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    QStringList files;
    if (const QMimeData *mime = drop->mimeData(); mime && mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            // The path's bytes, not Qt's reading of them, which drops those that are not UTF-8.
            if (url.isLocalFile())
                files.append(PathFromBytes(
                    QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
        }
    }
    // A drag with no local files, such as plain text, goes on to the pane beneath, which handles
    // it as usual.
    if (files.isEmpty())
        return QMainWindow::eventFilter(watched, event);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opening may ask questions; let the drag finish first.
        QMetaObject::invokeMethod(
            this, [this, files] { OnDropFiles(files); }, Qt::QueuedConnection);
    }
    // Handled: the pane under the pointer never sees a file drag, so the browser does not navigate
    // to it and the editor does not insert its name.
    return true;
}

void CMainFrame::OnDropFiles(const QStringList &paths)
{
    activateWindow();
    CHTML5App *app = AfxGetApp();
    if (!app)
        return;
    // Files open in the order dropped; with no application nothing opens.
    for (const QString &path : paths)
        app->OpenDocumentFile(path);
    // A failed open resets the lesson without a new title; the commands must still follow it.
    UpdateCommandUI();
}

bool CMainFrame::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        // An empty tip, sent when the pointer leaves an item, puts back the idle text.
        m_statusBar->SetPaneText(0, tip.isEmpty() ? qs(Str::Ready) : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // When SaveModified returns false, the close is ignored and the window stays open.
    if (m_document && !m_document->SaveModified()) {
        event->ignore();
        return;
    }
    if (m_progress)
        m_progress->SaveNow();
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnSize(int type, int cx, int cy)
{
    (void)cy;
    // Only a maximize resets the columns; a restore or a minimize leaves the learner's split
    // alone.
    if (type != SIZE_MAXIMIZED || !m_splitter)
        return;
    // The first column gets half the width and a minimum of 100; a width of 1600 gives a column of
    // 800.
    m_splitter->SetColumnInfo(0, cx / 2, 100);
    m_splitter->RecalcLayout();
}

void CMainFrame::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The window state is turned into the size type that OnSize expects.
    const int type = isMaximized()   ? SIZE_MAXIMIZED
                     : isMinimized() ? SIZE_MINIMIZED
                                     : SIZE_RESTORED;
    OnSize(type, width(), height());
}

void CMainFrame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The state may change after the size did.
    if (event->type() == QEvent::WindowStateChange && isMaximized())
        OnSize(SIZE_MAXIMIZED, width(), height());
}

void CMainFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs only on the first show, so a later show keeps the columns where the learner left them.
    if (m_shown)
        return;
    m_shown = true;
    // The window's outer size is final only now.
    if (!isMaximized()) {
        m_splitter->SetColumnInfo(0, frameGeometry().width() / 2, 0);
        m_splitter->RecalcLayout();
    }
}
