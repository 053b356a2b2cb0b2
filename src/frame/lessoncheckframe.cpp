// The frame's side of checking the learner's program against the lesson: the status pane, the
// 制御 menu's commands and the compare window.

#include "frame/mainframe.h"

#include "check/comparewnd.h"
#include "check/lessoncheck.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/statusbar.h"
#include "platform/clipboard.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

namespace {
// Makes an action owned by the window: the command's prompt string gives the status text on its
// first line and the tooltip on its second, and with no newline the tooltip is empty. Adding it to
// the owner makes its shortcut work even where no menu lists it.
QAction *lessonCommand(QWidget *owner, int id, const char *text, const QKeySequence &key)
{
    auto *action = new QAction(qs(text), owner);
    const QString prompt = qs(commandString(id));
    action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    action->setToolTip(prompt.section(QLatin1Char('\n'), 1, 1));
    action->setShortcut(key);
    owner->addAction(action);
    return action;
}
} // namespace

void CMainFrame::createLessonCheck()
{
    // The check gets the editor, step state and progress it works on, and becomes the editor's
    // line guide.
    m_lessonCheck = new CLessonCheck(m_editorView, m_stepState, m_progress, this);
    m_lessonCheck->setObjectName(QStringLiteral("lessonCheck"));
    m_editorView->SetLineGuide(m_lessonCheck);

    // Hidden at first; the Checked handler below shows it only while the check has status text.
    auto *pane = new QLabel(m_statusBar);
    pane->setObjectName(QStringLiteral("lessonCheckPane"));
    pane->setTextFormat(Qt::PlainText);
    pane->setAlignment(Qt::AlignCenter);
    pane->setAccessibleName(qs(Str::NameLessonCheck));
    // First of the permanent panes, before the lock indicators; the message pane is index 0.
    m_statusBar->insertPermanentWidget(1, pane);
    pane->hide();

    QAction *compare =
        lessonCommand(this, ID_LESSON_COMPARE, Str::MenuCompare, Qt::CTRL | Qt::Key_D);
    QAction *catchUp =
        lessonCommand(this, ID_LESSON_CATCH_UP, Str::MenuCatchUp, Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    compare->setObjectName(QStringLiteral("lessonCompare"));
    catchUp->setObjectName(QStringLiteral("lessonCatchUp"));
    connect(compare, &QAction::triggered, this, &CMainFrame::OnLessonCompare);
    connect(catchUp, &QAction::triggered, this, &CMainFrame::OnLessonCatchUp);
    // Every top-level menu titled with the 制御 text gets both commands after a separator; if none
    // matches, only the shortcuts reach them.
    for (QAction *menu : menuBar()->actions()) {
        if (menu->menu() && menu->text() == qs(Str::MenuControl)) {
            menu->menu()->addSeparator();
            menu->menu()->addAction(compare);
            menu->menu()->addAction(catchUp);
        }
    }

    // After each check the pane's text and visibility are refreshed, and the editor's line window,
    // if any, is repainted.
    connect(m_lessonCheck, &CLessonCheck::Checked, this, [this, pane] {
        pane->setText(m_lessonCheck->StatusText());
        pane->setVisible(!pane->text().isEmpty());
        if (m_editorView->m_lineWnd)
            m_editorView->m_lineWnd->update();
    });
    connect(m_lessonCheck, &CLessonCheck::Note, this,
            [this](const QString &text) { m_statusBar->SetPaneText(0, text); });
}

void CMainFrame::showCompareWnd(const std::string &mine, const std::string &expected,
                                const QString &note)
{
    // Made once and reused, so the adopt handler is connected only once; later calls only load new
    // programs.
    if (!m_compareWnd) {
        m_compareWnd = new CCompareWnd(this);
        connect(m_compareWnd, &CCompareWnd::AdoptExpected, this, [this] {
            // Adopting puts the expected program in through the check, closes the window and shows
            // the page's lines again unless the page is done.
            m_lessonCheck->ReplaceProgram(m_compareWnd->GetExpected(), qs(Str::SnapshotAdopt));
            m_compareWnd->close();
            if (!m_editorView->PageDone())
                m_editorView->ShowPageLines();
        });
    }
    m_compareWnd->ShowPrograms(mine, expected, note);
    m_compareWnd->show();
    m_compareWnd->raise();
    m_compareWnd->activateWindow();
}

void CMainFrame::OnLessonCompare()
{
    QString note;
    // When comparing cannot be done, the reason CanCompare wrote into note goes to the message
    // pane and no window opens.
    if (!m_lessonCheck->CanCompare(&note)) {
        m_statusBar->SetPaneText(0, note);
        return;
    }
    m_lessonCheck->CheckNow();
    showCompareWnd(m_lessonCheck->LearnerProgram(), m_lessonCheck->ExpectedProgram(), QString());
}

void CMainFrame::OnLessonCatchUp()
{
    bool conflict = false;
    std::string theirs;
    // On a conflict, theirs holds the other program, which the window shows beside the learner's
    // with the result as its note.
    const QString result = m_lessonCheck->CatchUp(&conflict, &theirs);
    m_statusBar->SetPaneText(0, result);
    if (conflict) {
        showCompareWnd(m_lessonCheck->LearnerProgram(), theirs, result);
    } else if (!m_editorView->PageDone()) {
        // The page's lines in the program brought up to date.
        m_editorView->ShowPageLines();
    }
}
