/*
 * Runs the shown page's tests on the learner's program and turns each verdict into step
 * completion, a status word and a results list. Edits restart a single-shot pause timer, while
 * pastes and page changes (seen through the check's Checked signal) lead to RunNow, which hands
 * the program to the tester; its finished signal returns to onFinished. m_runPage and m_runProgram
 * record the run under way so an identical request is skipped, and a verdict is kept only when its
 * page and program are the ones shown. LessonOpened resets all this state, and m_steps and
 * m_folder come only from it.
 */
#include "check/steptestsrunner.h"

#include "check/lessoncheck.h"
#include "editor/programmingview.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

namespace {
const QColor kFailedColor(180, 20, 20);
const QColor kPassedColor(20, 110, 20);
} // namespace

CStepTestsRunner::CStepTestsRunner(CProgrammingView *editor, CStepState *step, CLessonCheck *check,
                                   QObject *parent)
    : QObject(parent), m_editor(editor), m_step(step), m_check(check), m_results(new QListWidget),
      m_tester(new CStepTester(this))
{
    // The list starts hidden; showResults shows it only while Verdict() gives one.
    m_results->setObjectName(QStringLiteral("testResults"));
    m_results->setAccessibleName(qs(Str::NameTestResults));
    m_results->setWordWrap(true);
    m_results->hide();
    m_tester->setObjectName(QStringLiteral("stepTester"));
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &CStepTestsRunner::RunNow);
    connect(m_tester, &CStepTester::finished, this, &CStepTestsRunner::onFinished);
    connect(editor, &CEditView::EnChange, this, &CStepTestsRunner::schedule);
    // After the paste has finished its work (the step, the check), not inside it.
    connect(editor, &CProgrammingView::Pasted, this, &CStepTestsRunner::RunNow,
            Qt::QueuedConnection);
    connect(check, &CLessonCheck::Checked, this, &CStepTestsRunner::onChecked);
}

CStepTestsRunner::~CStepTestsRunner()
{
    // The window that shows the list owns it; one never put anywhere is this one's.
    if (m_results && !m_results->parent())
        delete m_results.data();
}

void CStepTestsRunner::LessonOpened(const QString &lessonPath, const QString &lessonFolder,
                                    const QStringList &lessonRoots)
{
    // Cancelling first means the replaced run's verdict arrives later as Cancelled, and onFinished
    // drops it.
    m_tester->Cancel();
    m_pause.stop();
    m_lessonPath = lessonPath;
    m_verdict.reset();
    m_runPage = -1;
    m_runProgram.clear();
    // With -1, the next Checked counts as a new page even if its index equals the last lesson's,
    // so its tests get scheduled.
    m_page = -1;
    // Without a lesson path there is no folder, so m_steps stays empty, HasTests is false for
    // every page and RunNow returns at once.
    m_folder = lessonPath.isEmpty() ? QString() : lessonFolder;
    QString why;
    m_steps = m_folder.isEmpty() ? CLessonSteps()
                                 : CLessonSteps::Load(m_folder + QStringLiteral("/html"), &why);
    std::set<int> exercises;
    std::set<int> tested;
    for (int page = 0; page < m_steps.PageCount(); ++page) {
        if (m_steps.IsExercise(page))
            exercises.insert(page);
        if (m_steps.HasTests(page))
            tested.insert(page);
    }
    m_step->SetExercises(exercises, tested);
    // Looked for once: the commands' state asks for it at every caret move.
    m_nextPath = findNextLesson(lessonRoots);
    showResults();
    emit verdictChanged();
    // The note is emitted after verdictChanged, and only when Load gave a reason.
    if (!why.isEmpty())
        emit note(why);
}

QString CStepTestsRunner::NextLessonPath(QString *name) const
{
    if (name)
        *name = m_steps.Next();
    return m_nextPath;
}

QString CStepTestsRunner::findNextLesson(const QStringList &lessonRoots) const
{
    const QString next = m_steps.Next();
    // A file name of a lesson, nothing that leads into another folder.
    if (next.isEmpty() || m_lessonPath.isEmpty() || next.contains(QLatin1Char('/')) ||
        next.contains(QLatin1Char('\\')) || next.startsWith(QLatin1Char('.')) ||
        !CHTML5Doc::HasLessonExtension(next))
        return {};
    // This lesson's own folder is searched before the roots; the first existing file wins.
    QStringList folders{QFileInfo(m_lessonPath).absolutePath()};
    folders += lessonRoots;
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(next));
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

QString CStepTestsRunner::program() const
{
    return m_editor ? m_editor->toPlainText() : QString();
}

void CStepTestsRunner::schedule()
{
    // The one thing an edit costs here.
    m_pause.start();
}

void CStepTestsRunner::onChecked()
{
    const int page = theLesson.m_currentPage;
    // Repeated checks on the same page do nothing here; only a page change drops the verdict and
    // schedules the new page's tests.
    if (page == m_page)
        return;
    // Another page: its own tests, on the program as it stands.
    m_page = page;
    if (m_verdict) {
        m_verdict.reset();
        showResults();
        emit verdictChanged();
    }
    if (m_steps.HasTests(page))
        m_pause.start();
}

void CStepTestsRunner::RunNow()
{
    m_pause.stop();
    const int page = theLesson.m_currentPage;
    if (!m_steps.HasTests(page))
        return;
    const QString text = program();
    // Skips a run whose verdict is already held, e.g. when the timer fires after an edit that was
    // then undone.
    if (m_verdict && m_verdict->page == page && m_verdict->program == text)
        return;
    // The same page and text already running is skipped; anything else goes to Run, which cancels
    // the run under way.
    if (m_tester->IsRunning() && m_runPage == page && m_runProgram == text)
        return;
    m_runPage = page;
    m_runProgram = text;
    m_tester->Run(page, text, m_folder, m_steps.Page(page).tests);
}

void CStepTestsRunner::onFinished(const CTestVerdict &verdict)
{
    // The run record is cleared only by its own verdict, so a late Cancelled verdict for an older
    // program leaves a newer run's record in place.
    if (verdict.page == m_runPage && verdict.program == m_runProgram) {
        m_runPage = -1;
        m_runProgram.clear();
    }
    // Only a verdict on what is shown now counts; a newer run is on its way for the rest.
    const int page = theLesson.m_currentPage;
    if (verdict.outcome == CTestVerdict::Outcome::Cancelled || verdict.page != page ||
        verdict.program != program())
        return;
    m_verdict = verdict;
    // Completes the step at most once: not for an optional page, only where the rules show steps,
    // and only while the page is not done; PageDone is asked again because CompleteStep may leave
    // it unfinished.
    if (verdict.Passed() && !m_steps.IsOptional(page) && m_step->Rules().HasStepShown() &&
        !m_step->PageDone()) {
        m_step->CompleteStep(CStepState::Cause::Tests);
        if (m_step->PageDone()) {
            // As after a paste: the page's snippet is used up.
            ClipboardEmpty();
            emit stepResult(qs(Str::TestsPassedStep));
        }
    }
    showResults();
    emit verdictChanged();
}

const CTestVerdict *CStepTestsRunner::Verdict() const
{
    // The match is by page alone; onFinished already dropped verdicts on a program other than the
    // editor's.
    return m_verdict && m_verdict->page == theLesson.m_currentPage ? &*m_verdict : nullptr;
}

QString CStepTestsRunner::StatusText() const
{
    const CTestVerdict *verdict = Verdict();
    // A closing page's challenges are the learner's choice: only the list shows them.
    if (!verdict || m_steps.IsOptional(verdict->page))
        return {};
    switch (verdict->outcome) {
    case CTestVerdict::Outcome::Passed:
        // When the check matches too, an empty word lets the check pane show its own.
        return m_check->GetState() == CLessonCheck::matches ? QString() : qs(Str::TestsPassed);
    case CTestVerdict::Outcome::Failed:
    case CTestVerdict::Outcome::Stopped:
    case CTestVerdict::Outcome::Broken:
        return verdict->FirstFailure();
    case CTestVerdict::Outcome::Cancelled:
        break;
    }
    return {};
}

void CStepTestsRunner::showResults()
{
    m_results->clear();
    const CTestVerdict *verdict = Verdict();
    if (!verdict) {
        m_results->hide();
        return;
    }
    // The head row is made first so it stays on top; its text is set once the passes are counted.
    auto *head = new QListWidgetItem(m_results);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    int passed = 0;
    for (const CTestResult &result : verdict->results) {
        passed += result.passed ? 1 : 0;
        auto *item = new QListWidgetItem(
            qs(result.passed ? Str::TestPassedRow : Str::TestFailedRow).arg(result.message),
            m_results);
        item->setForeground(result.passed ? kPassedColor : kFailedColor);
        if (!result.detail.isEmpty())
            item->setToolTip(result.detail);
    }
    // A note (Stopped, Broken) replaces the count; otherwise 2 passes of 3 results fill the
    // summary with 2 and 3.
    QString summary = verdict->note;
    if (summary.isEmpty())
        summary =
            qs(m_steps.IsOptional(verdict->page) ? Str::TestsChallengeSummary : Str::TestsSummary)
                .arg(passed)
                .arg(verdict->results.size());
    head->setText(summary);
    m_results->show();
}
