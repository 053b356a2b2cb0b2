#include "check/lessoncheck.h"

#include "editor/programmingview.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "platform/qtcodepage.h"
#include "progress/lessonprogress.h"
#include "resources/texts.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

namespace {
constexpr int kPauseMs = 1000;

CPageLines storedLines(int page)
{
    return {theLesson.GetArrowLine(page), theLesson.GetArrowCount(page), false};
}

std::array<int64_t, 4> pageKey(int page)
{
    return {theLesson.GetPageKind(page), theLesson.GetArrowLine(page),
            theLesson.GetArrowCount(page), theLesson.GetPageCount()};
}
} // namespace

CLessonCheck::CLessonCheck(CProgrammingView *editor, CStepState *step, CLessonProgress *progress,
                           QObject *parent)
    : QObject(parent), m_editor(editor), m_step(step), m_progress(progress)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &CLessonCheck::CheckNow);
    m_afterEdit.setSingleShot(true);
    m_afterEdit.setInterval(0);
    connect(&m_afterEdit, &QTimer::timeout, this, &CLessonCheck::afterEdit);
    connect(m_editor, &CEditView::EnChange, this, &CLessonCheck::onTextChanged);
    // Heard before the editor's own listeners, which may change the page at once: the program the
    // last check took is kept until the text changes (a copy of a long program costs more than a
    // page change may).
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            [this] { m_mineKnown = false; });
}

CLessonCheck::~CLessonCheck() = default;

bool CLessonCheck::pageDoneInEditor() const
{
    // The steps kept as done: a page without a step of its own (a closing page) is compared
    // with the program before it, which is the one after the last step.
    return m_step->IsStepDone(theLesson.m_currentPage);
}

std::string CLessonCheck::LearnerProgram() const
{
    return m_editor ? ToCp932(m_editor->GetWindowText()) : std::string();
}

void CLessonCheck::onTextChanged()
{
    m_pause.start();
    // The editor sets its step flag after the edit that completes a step.
    m_afterEdit.start();
}

void CLessonCheck::afterEdit()
{
    const bool done = pageDoneInEditor();
    const bool finished = done && !m_sawDone && theLesson.m_currentPage == m_page;
    m_sawDone = done;
    if (finished)
        CheckNow();
}

void CLessonCheck::LessonOpened()
{
    m_fingerprint = 0; // replay the lesson again
}

size_t CLessonCheck::lessonFingerprint()
{
    // Cheap enough for every check and every page change even for a very large lesson, without a
    // copy of it: the numbers whole, each text by its size and its two ends.
    size_t hash = 0x9e3779b97f4a7c15;
    auto mix = [&hash](size_t value) {
        hash ^= value + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
    };
    const std::hash<std::string_view> text;
    for (const std::vector<int32_t> *list :
         {&theLesson.m_pageKinds, &theLesson.m_arrowLines, &theLesson.m_arrowCounts}) {
        mix(list->size());
        for (const int32_t value : *list)
            mix(size_t(uint32_t(value)));
    }
    mix(theLesson.m_pageTexts.size());
    for (const std::string_view view : theLesson.m_pageTexts) {
        mix(view.size());
        mix(text(view.substr(0, 64)));
        mix(text(view.substr(view.size() > 64 ? view.size() - 64 : 0)));
    }
    return hash | 1; // never 0, which means "replay"
}

void CLessonCheck::refreshLesson()
{
    // Another lesson, or the same one read again: replay it once.
    const size_t fingerprint = lessonFingerprint();
    if (fingerprint == m_fingerprint)
        return;
    m_fingerprint = fingerprint;
    m_programs = CExpectedPrograms(theLesson);
}

QString CLessonCheck::cannotReplayNote() const
{
    return qs(Str::CheckCannotReplay).arg(m_programs.ReplayedPages() + 1);
}

void CLessonCheck::compareWith(int page, bool done)
{
    const bool newPage = page != m_page;
    if (newPage) {
        m_page = page;
        m_sawDone = done;
        if (m_endPage != page)
            m_endPage = -1;
    }
    m_endComparison.reset();
    m_pageKey = pageKey(page);
    if (!m_mineKnown || !m_editor) {
        m_mine = LearnerProgram();
        m_mineKnown = m_editor != nullptr;
    }
    m_comparison = CProgramComparison();
    m_pageLines = storedLines(page);
    if (page < 0 || page >= theLesson.GetPageCount()) {
        m_state = noLesson;
        return;
    }
    if (!m_programs.Knows(page)) {
        if (newPage || m_state != notReplayed)
            emit Note(cannotReplayNote());
        m_state = notReplayed;
        return;
    }
    const int steps = expectedSteps(page, done);
    const std::string &expected = m_programs.After(steps);
    m_comparison = CProgramComparison(m_mine, expected);
    m_state = m_comparison.Same() ? matches : differs;
    if (page == m_endPage && !done)
        m_endComparison = CProgramComparison(m_mine, m_programs.After(page + 1));
    if (!done) {
        m_pageLines = FollowPageLines(m_comparison, m_mine, expected, theLesson.GetPageKind(page),
                                      theLesson.GetArrowLine(page), theLesson.GetArrowCount(page));
        return;
    }
    // A done step's lines are what it produced: its snippet's lines in the program after it,
    // looked up in the learner's program, which may hold later steps too.
    const std::string &after = m_programs.After(page + 1);
    const bool deletes = theLesson.GetPageKind(page) == Delete;
    const int lines = deletes ? 0 : CLessonReplay::LineCount(theLesson.GetPageText(page));
    const CProgramComparison result =
        steps == page + 1 ? m_comparison : CProgramComparison(m_mine, after);
    m_pageLines =
        FollowPageLines(result, m_mine, after, Replace, theLesson.GetArrowLine(page), lines);
}

int CLessonCheck::expectedSteps(int page, bool done) const
{
    // Before the page's step while it is open. Once it is done, after the furthest step the
    // learner has done: their program holds every step up to it, whichever page they look at.
    if (!done)
        return page;
    const int furthest = std::max(page, m_step->Rules().FurthestDoneStep());
    return std::min(furthest + 1, m_programs.ReplayedPages());
}

void CLessonCheck::CheckNow()
{
    m_pause.stop();
    refreshLesson();
    const int page = theLesson.m_currentPage;
    const bool done = pageDoneInEditor();
    compareWith(page, done);
    if (!done && m_state == differs) {
        // Typed instead of pasted: the program after the step counts as the step done, unless
        // the step changes nothing, which would make any visit count.
        const std::string &after = m_programs.After(page + 1);
        if (CProgramComparison(m_mine, after).Same() &&
            !CProgramComparison(m_programs.Before(page), after).Same()) {
            // As after a paste: the page's clicks pass and its snippet is used up. An exercise
            // with tests is theirs to judge.
            m_step->CompleteStep(CStepState::Cause::ByHand);
            if (pageDoneInEditor()) {
                ClipboardEmpty();
                m_sawDone = true;
                compareWith(page, true);
            }
        }
    }
    emit Checked();
}

bool CLessonCheck::IsDifferentLine(int line) const
{
    const std::vector<int> &lines = DifferentLines();
    return std::binary_search(lines.begin(), lines.end(), line);
}

const std::vector<int> &CLessonCheck::DifferentLines() const
{
    static const std::vector<int> none;
    if (m_endComparison)
        return m_endComparison->DifferentLines();
    return m_state == differs ? m_comparison.DifferentLines() : none;
}

QString CLessonCheck::StatusText() const
{
    if (m_endComparison && !m_endComparison->Same())
        return qs(Str::CheckDiffers).arg(m_endComparison->DifferentLineCount());
    switch (m_state) {
    case matches:
        return qs(Str::CheckMatches);
    case differs:
        return qs(Str::CheckDiffers).arg(m_comparison.DifferentLineCount());
    case notReplayed:
        return qs(Str::CheckNotReplayed);
    case noLesson:
        break;
    }
    return QString();
}

CPageLines CLessonCheck::FollowPage(int page)
{
    refreshLesson();
    // The page's state is known by now: an open step's numbers name lines of the program before
    // it, a done step's are looked up in the program after it.
    compareWith(page, pageDoneInEditor());
    emit Checked();
    return m_pageLines;
}

CPageLines CLessonCheck::GutterLines(int page) const
{
    // Only while the lesson still names the lines the last check followed.
    const bool same = page == m_page && m_pageKey == pageKey(page);
    return same ? m_pageLines : storedLines(page);
}

bool CLessonCheck::CanCompare(QString *note)
{
    refreshLesson();
    const int page = theLesson.m_currentPage;
    QString why;
    if (page < 0 || page >= theLesson.GetPageCount())
        why = qs(Str::CheckNoPage);
    else if (!m_programs.Knows(page))
        why = cannotReplayNote();
    if (note)
        *note = why;
    return why.isEmpty();
}

std::string CLessonCheck::ExpectedProgram() const
{
    const int page = theLesson.m_currentPage;
    if (!m_programs.Knows(page))
        return std::string();
    const bool done = pageDoneInEditor();
    const std::string &expected = m_programs.After(expectedSteps(page, done));
    if (done || m_page != page || m_state != differs)
        return expected;
    // A step the learner has begun is compared with its end, so that their new lines are not
    // taken for lines too many: whichever of the two the program is nearer.
    const std::string &after = m_programs.After(page + 1);
    const CProgramComparison toAfter(m_mine, after);
    return toAfter.DifferentLineCount() <= m_comparison.DifferentLineCount() ? after : expected;
}

std::string CLessonCheck::StepStart() const
{
    const int page = theLesson.m_currentPage;
    return m_programs.Knows(page) ? m_programs.Before(page) : std::string();
}

std::string CLessonCheck::StepEnd() const
{
    const int page = theLesson.m_currentPage;
    return m_programs.Knows(page) ? m_programs.After(page + 1) : std::string();
}

void CLessonCheck::MarkAgainstStepEnd()
{
    m_endPage = theLesson.m_currentPage;
    CheckNow();
}

void CLessonCheck::ReplaceProgram(const std::string &program, const QString &reason)
{
    if (!m_editor)
        return;
    if (m_progress)
        m_progress->TakeSnapshot(reason);
    // One edit block: the editor's undo brings the learner's program back in one step.
    QString text = FromCp932(program);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor cursor(m_editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    CheckNow();
}

QString CLessonCheck::CatchUp(bool *conflict, std::string *theirs)
{
    *conflict = false;
    QString note;
    if (!CanCompare(&note))
        return note;
    const int page = theLesson.m_currentPage;
    int last = page - 1;
    while (last >= 0 && !m_step->IsStepDone(last))
        --last;
    const int steps = page - (last + 1);
    if (steps == 0)
        return qs(Str::CatchUpNothing);

    const std::string mine = LearnerProgram();
    const std::string &base = m_programs.After(last + 1);
    const std::string &target = m_programs.Before(page);
    auto markSteps = [&] { m_step->MarkStepsDone(last + 1, page - 1); };
    if (CProgramComparison(mine, target).Same()) {
        markSteps();
        CheckNow();
        return qs(Str::CatchUpAlready);
    }
    const CMergeResult merged = MergePrograms(base, mine, target);
    if (merged.failed)
        return qs(Str::CatchUpFailed);
    if (!merged.clean) {
        *conflict = true;
        *theirs = target;
        return qs(Str::CompareConflict);
    }
    ReplaceProgram(merged.program, qs(Str::SnapshotCatchUp));
    markSteps();
    return qs(Str::CatchUpApplied).arg(steps);
}
