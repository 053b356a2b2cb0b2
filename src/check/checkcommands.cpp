#include "check/checkcommands.h"

#include "check/comparewnd.h"
#include "check/lessoncheck.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "frame/statusbar.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QLabel>

CCheckCommands::CCheckCommands(CLessonCheck *check, CProgrammingView *editor, CStatusBar *statusBar,
                               QWidget *window, CCommandTable *table)
    : QObject(window), m_check(check), m_editor(editor), m_window(window)
{
    createPane(statusBar);
    table->Add({
        {ID_LESSON_COMPARE, Str::MenuCompare, MenuPlace::ControlCheck, {Qt::CTRL | Qt::Key_D}},
        {ID_LESSON_CATCH_UP,
         Str::MenuCatchUp,
         MenuPlace::ControlCheck,
         {Qt::CTRL | Qt::SHIFT | Qt::Key_J}},
    });
    table->AddTarget(this);
    connect(m_check, &CLessonCheck::Note, this, &CCheckCommands::StatusText);
}

void CCheckCommands::createPane(CStatusBar *statusBar)
{
    m_pane = new QLabel(statusBar);
    m_pane->setObjectName(QStringLiteral("lessonCheckPane"));
    m_pane->setTextFormat(Qt::PlainText);
    m_pane->setAlignment(Qt::AlignCenter);
    m_pane->setAccessibleName(qs(Str::NameLessonCheck));
    // First of the permanent panes, before the lock indicators; the message pane is index 0.
    statusBar->insertPermanentWidget(1, m_pane);
    m_pane->hide();
    connect(m_check, &CLessonCheck::Checked, this, [this] {
        m_pane->setText(m_check->StatusText());
        m_pane->setVisible(!m_pane->text().isEmpty());
        if (m_editor->m_lineWnd)
            m_editor->m_lineWnd->update();
    });
}

bool CCheckCommands::OnCmdMsg(int id)
{
    switch (id) {
    case ID_LESSON_COMPARE:
        OnLessonCompare();
        return true;
    case ID_LESSON_CATCH_UP:
        OnLessonCatchUp();
        return true;
    default:
        return false;
    }
}

bool CCheckCommands::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_LESSON_COMPARE:
    case ID_LESSON_CATCH_UP:
        return true;
    default:
        return false;
    }
}

CCompareWnd *CCheckCommands::CompareWnd() const
{
    return m_compareWnd;
}

void CCheckCommands::showCompareWnd(const std::string &mine, const std::string &expected,
                                    const QString &note)
{
    if (!m_compareWnd) {
        m_compareWnd = new CCompareWnd(m_window);
        m_compareWnd->setObjectName(QStringLiteral("compareWnd"));
        connect(m_compareWnd, &CCompareWnd::AdoptExpected, this, [this] {
            m_check->ReplaceProgram(m_compareWnd->GetExpected(), qs(Str::SnapshotAdopt));
            m_compareWnd->close();
            if (!m_editor->PageDone())
                m_editor->ShowPageLines();
        });
    }
    m_compareWnd->ShowPrograms(mine, expected, note);
    m_compareWnd->show();
    m_compareWnd->raise();
    m_compareWnd->activateWindow();
}

void CCheckCommands::OnLessonCompare()
{
    QString note;
    if (!m_check->CanCompare(&note)) {
        emit StatusText(note);
        return;
    }
    m_check->CheckNow();
    showCompareWnd(m_check->LearnerProgram(), m_check->ExpectedProgram(), QString());
}

void CCheckCommands::OnLessonCatchUp()
{
    bool conflict = false;
    std::string theirs;
    const QString result = m_check->CatchUp(&conflict, &theirs);
    emit StatusText(result);
    if (conflict) {
        showCompareWnd(m_check->LearnerProgram(), theirs, result);
    } else if (!m_editor->PageDone()) {
        // The page's lines in the program brought up to date.
        m_editor->ShowPageLines();
    }
}
