#pragma once

// The main window as the panes and the document reach it: the splitter, both panes and the
// status bar, looked up afresh at each use through AfxGetMainWnd(). Only these members are shown
// here; the rest of the window (frame/mainframe.h) is the application's and the frame's own.

#include <QMainWindow>

class CHTML5View;
class CProgrammingView;
class CSmartSplitterWnd;
class CStatusBar;

class CMainWnd : public QMainWindow
{
public:
    using QMainWindow::QMainWindow;

    CSmartSplitterWnd *m_splitter = nullptr;
    CHTML5View *m_tutorialView = nullptr;
    CProgrammingView *m_editorView = nullptr;
    CStatusBar *m_statusBar = nullptr;
};

// The application's main window, or nullptr while it is not yet known.
CMainWnd *AfxGetMainWnd();
void AfxSetMainWnd(CMainWnd *frame);
