#pragma once

#include "frame/cmdtarget.h"
#include "frame/mainwnd.h"

#include <QList>

class CAuthoring;
class CCheckCommands;
class CCommandTable;
class CHTML5Doc;
class CHintCommands;
class CLessonCheck;
class CLessonFinish;
class CLessonProgress;
class CPreviewDock;
class CPreviewState;
class CProgressCommands;
class CStepCommands;
class CStepState;
class CStepTestsRunner;
class CViewCommands;
class QAction;
class QMenu;
class QToolBar;

// Size types of OnSize.
enum : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// The main window: menu bar, toolbar, the splitter with both panes, status bar. It is the hub
// between the panes (frame/mainwnd.h), carries Run and the browser setting, and is the one place
// that makes the window's features and connects them, in the order its constructor writes.
class CMainFrame : public CMainWnd, public CCmdTarget
{
    Q_OBJECT

public:
    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // The active view: the pane that last had the focus.
    CView *GetActiveView() const;
    // Makes the view active; with notify it also gets the keyboard focus.
    void SetActiveView(CView *view, bool notify = true);

    // Routes a command: the active view, the document, this frame, the application. An
    // exception that leaves a handler is shown with the stop icon.
    bool RouteCommand(int id);
    // Asks the same route for the command's state; a command nobody handles is disabled.
    CCmdUI QueryCommandUI(int id);
    // Brings every menu item, toolbar button and accelerator up to date.
    void UpdateCommandUI();
    // The action that menus, toolbar and accelerators share for a command, or nullptr.
    QAction *GetCommandAction(int id) const;

    // The frame's own commands first, then the features' (through the command table).
    bool OnCmdMsg(int id) override;
    bool OnUpdateCmdUI(CCmdUI &ui) override;

    // Run and the browser setting.
    void OnRun();
    void OnUpdateRun(CCmdUI &ui);
    void OnBrowserSetting();
    void OnUpdateBrowserSetting(CCmdUI &ui);
    void LoadBrowserSetting();
    bool WriteHtmlFile(QString path);

    // The document whose views the panes are; nullptr for a frame of its own.
    void SetDocument(CHTML5Doc *document);
    CHTML5Doc *GetActiveDocument() const { return m_document; }
    // Gives both panes their initial update and, with makeVisible, shows the window.
    void InitialUpdateFrame(bool makeVisible);
    void ActivateFrame();
    // "<document title> - Bolto x64 Version 1.7".
    void OnUpdateFrameTitle();
    // Lets files dropped anywhere on the window open as lessons.
    void DragAcceptFiles(bool accept = true);
    void OnDropFiles(const QStringList &paths);
    // Keeps the columns balanced when the window is maximised; cx is the new client width.
    void OnSize(int type, int cx, int cy);

    // For lesson authors: step `step` (1-based) of the open lesson with the program the steps
    // before it give, neither resumed nor saved. False, with the reason, when it cannot be shown.
    bool OpenAtStep(int step, QString *error);

    // The window's step state and the learner's progress in the open lesson.
    CStepState *StepState() const { return m_stepState; }
    CLessonProgress *Progress() const { return m_progress; }

    QString m_browserPath;
    QString m_exportPath;
    QToolBar *m_toolBar = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createClient();
    void createStatusBar();
    void createCommands();
    void createFeatures();
    void createMenus();
    void createToolBar();
    void connectPanes();
    void updateRecentFileMenu();
    void onFocusChanged(QWidget *now);
    void onLessonOpened(const QString &path);
    void activateOtherPane();

    CCommandTable *m_commands = nullptr;
    // The step's state, shared by both panes, the check and the progress.
    CStepState *m_stepState = nullptr;
    CLessonProgress *m_progress = nullptr;
    CLessonCheck *m_lessonCheck = nullptr;
    CPreviewState *m_previewState = nullptr;
    CPreviewDock *m_previewDock = nullptr;
    CViewCommands *m_viewCommands = nullptr;
    CStepCommands *m_stepCommands = nullptr;
    CProgressCommands *m_progressCommands = nullptr;
    CCheckCommands *m_checkCommands = nullptr;
    CStepTestsRunner *m_stepTests = nullptr;
    CHintCommands *m_hintCommands = nullptr;
    CLessonFinish *m_lessonFinish = nullptr;
    CAuthoring *m_authoring = nullptr;

    CView *m_activeView = nullptr;
    CHTML5Doc *m_document = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_recentPlaceholder = nullptr;
    QList<QAction *> m_recentActions;
    bool m_acceptFiles = false;
    bool m_shown = false;
};
