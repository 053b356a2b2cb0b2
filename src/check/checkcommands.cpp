/*
 * Connects the lesson check to the window through three things: a status-bar pane, the compare and
 * catch-up commands, and one compare window that is created on first use and reused. The pane
 * shows the step tests' text and falls back to the check's own status text, and it refreshes after
 * each check or verdict change. Commands arrive through the command table's targets. When the
 * compare window's adopt signal returns to adoptExpected, m_showingAnswer picks the path. Only
 * ShowAnswer sets the flag, after showCompareWnd has cleared it, so a window opened any other way
 * adopts the expected program whole.
 */
#include "check/checkcommands.h"

#include "check/comparewnd.h"
#include "check/lessoncheck.h"
#include "check/steptestsrunner.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/commandtable.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QLabel>

CCheckCommands::CCheckCommands(CLessonCheck *check, CProgrammingView *editor, CStepState *step,
                               CStatusBar *statusBar, QWidget *window, CCommandTable *table)
    : QObject(window), m_check(check), m_editor(editor), m_step(step), m_statusBar(statusBar),
      m_window(window)
{
    createPane();
    table->Add({
        {ID_LESSON_COMPARE, Str::MenuCompare, MenuPlace::ControlCheck, {Qt::CTRL | Qt::Key_D}},
        {ID_LESSON_CATCH_UP,
         Str::MenuCatchUp,
         MenuPlace::ControlCheck,
         {Qt::CTRL | Qt::SHIFT | Qt::Key_J}},
    });
    table->AddTarget(this);
    // The check's notes go to the message pane, index 0, marked as lesson notes, and do not go to
    // this pane.
    connect(m_check, &CLessonCheck::Note, this, [this](const QString &text) {
        m_statusBar->SetPaneText(0, text, true, CStatusBar::LessonNote);
    });
}

void CCheckCommands::createPane()
{
    m_pane = new QLabel(m_statusBar);
    m_pane->setObjectName(QStringLiteral("lessonCheckPane"));
    m_pane->setTextFormat(Qt::PlainText);
    m_pane->setAlignment(Qt::AlignCenter);
    m_pane->setAccessibleName(qs(Str::NameLessonCheck));
    // First of the permanent panes, before the lock indicators; the message pane is index 0.
    m_statusBar->insertPermanentWidget(1, m_pane);
    m_pane->hide();
    // After every check, both the pane and the editor's line gutter are redrawn. The gutter may
    // not exist, hence the test.
    connect(m_check, &CLessonCheck::Checked, this, [this] {
        updatePane();
        if (m_editor->m_lineWnd)
            m_editor->m_lineWnd->update();
    });
}

void CCheckCommands::updatePane()
{
    // The tests' verdict wins over the comparison. When both texts are empty, the pane hides
    // instead of showing a blank box.
    QString text = m_tests ? m_tests->StatusText() : QString();
    if (text.isEmpty())
        text = m_check->StatusText();
    m_pane->setText(text);
    m_pane->setVisible(!text.isEmpty());
}

void CCheckCommands::SetStepTests(CStepTestsRunner *tests)
{
    m_tests = tests;
    // From now on, each change in the tests' verdict rewrites the pane.
    connect(tests, &CStepTestsRunner::verdictChanged, this, &CCheckCommands::updatePane);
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
    // Compare is always enabled; when run on a page with nothing to compare, canCompare says why
    // in the status bar.
    case ID_LESSON_COMPARE:
        return true;
    case ID_LESSON_CATCH_UP:
        ui.Enable(canCatchUp());
        return true;
    default:
        return false;
    }
}

bool CCheckCommands::canCatchUp() const
{
    // Only while steps before the page are left undone: there is something to bring in then.
    const int page = theLesson.m_currentPage;
    // Page 0 has no earlier steps, and a page outside the lesson (for example -1) has none to
    // bring in. Example: on page 3 with step 2 still undone, this returns true.
    return page > 0 && page < theLesson.GetPageCount() && !m_step->Rules().EarlierStepsDone(page);
}

void CCheckCommands::OnPageLoaded()
{
    if (canCatchUp())
        m_statusBar->SetPaneText(0, qs(Str::CatchUpOffered), true, CStatusBar::PageHint);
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
        connect(m_compareWnd, &CCompareWnd::AdoptExpected, this, &CCheckCommands::adoptExpected);
    }
    // Cleared so that a plain comparison opened after an answer never goes down the merge path.
    m_showingAnswer = false;
    m_compareWnd->ShowPrograms(mine, expected, note);
    m_compareWnd->show();
    m_compareWnd->raise();
    m_compareWnd->activateWindow();
}

void CCheckCommands::ShowAnswer()
{
    if (!canCompare())
        return;
    // Brings the check up to date before its programs are read.
    m_check->CheckNow();
    const std::string end = m_check->StepEnd();
    // Kept as the common ancestor for the three-way merge in adoptAnswer.
    m_answerBase = m_check->StepStart();
    showCompareWnd(m_check->LearnerProgram(), end, qs(Str::HintAnswerNote));
    m_showingAnswer = true;
}

void CCheckCommands::adoptAnswer()
{
    // The step brought into the learner's program as catching up brings steps: their own lines
    // stay. Where the merge cannot decide, the step's end replaces the program, as adopting does.
    const std::string mine = m_check->LearnerProgram();
    const std::string &end = m_compareWnd->GetExpected();
    const CMergeResult merged = MergePrograms(m_answerBase, mine, end);
    // The merged program is used only when the merge neither failed nor left conflicts; otherwise
    // the step's end replaces the program whole.
    const bool kept = !merged.failed && merged.clean;
    const std::string result = kept ? merged.program : end;
    // When the result already matches the learner's program, nothing is asked or replaced, but the
    // window still closes.
    if (!CProgramComparison(mine, result).Same()) {
        if (AfxMessageBox(qs(kept ? Str::AnswerPrompt : Str::AdoptPrompt),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_check->ReplaceProgram(result, qs(Str::SnapshotAnswer));
    }
    m_compareWnd->close();
    if (!m_editor->PageDone())
        m_editor->ShowPageLines();
}

void CCheckCommands::adoptExpected()
{
    if (m_showingAnswer) {
        adoptAnswer();
        return;
    }
    // The learner's own lines go only when they say so; the history keeps them.
    const std::string mine = m_check->LearnerProgram();
    // The prompt appears only when the programs differ and the learner's program has something
    // besides whitespace; a blank program is replaced without asking.
    if (!CProgramComparison(mine, m_compareWnd->GetExpected()).Same() &&
        mine.find_first_not_of(" \t\r\n") != std::string::npos &&
        AfxMessageBox(qs(Str::AdoptPrompt), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_check->ReplaceProgram(m_compareWnd->GetExpected(), qs(Str::SnapshotAdopt));
    m_compareWnd->close();
    if (!m_editor->PageDone())
        m_editor->ShowPageLines();
}

void CCheckCommands::OnLessonCompare()
{
    if (!canCompare())
        return;
    m_check->CheckNow();
    showCompareWnd(m_check->LearnerProgram(), m_check->ExpectedProgram(), QString());
}

bool CCheckCommands::canCompare()
{
    QString note;
    if (m_check->CanCompare(&note))
        return true;
    m_statusBar->SetPaneText(0, note, true, CStatusBar::LessonNote);
    return false;
}

void CCheckCommands::OnLessonCatchUp()
{
    if (!canCompare())
        return;
    bool conflict = false;
    std::string theirs;
    // CatchUp reports a conflict and fills `theirs`. Its result text goes out as status and, on
    // conflict, becomes the compare window's note.
    const QString result = m_check->CatchUp(&conflict, &theirs);
    emit StatusText(result);
    if (conflict) {
        showCompareWnd(m_check->LearnerProgram(), theirs, result);
    } else if (!m_editor->PageDone()) {
        // The page's lines in the program brought up to date.
        m_editor->ShowPageLines();
    }
}
