#pragma once

// The learner's program measured against the lesson's expected program: the check after every
// finished step and every pause in typing, the page's lines followed into the learner's program,
// comparing and catching up. The frame makes it with the editor, the window's step state and the
// learner's progress, and hands it to the editor and the gutter as their line guide.

#include "editor/lineguide.h"
#include "lesson/lessoncompare.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CBolto;
class CLessonProgress;
class CProgrammingView;
class CStepState;

class CLessonCheck : public QObject, public CPageLineGuide
{
    Q_OBJECT

public:
    enum State {
        noLesson,   // no lesson with pages, or no lesson page shown
        matches,    // the learner's program is the expected one
        differs,    // it is not
        notReplayed // the lesson cannot be replayed up to this page
    };

    // `editor`: the program checked, whose changes start the checks; `step`: which steps are
    // done, and where a step typed by hand is reported; `progress` (may be null): keeps the
    // program in the history before the check replaces it.
    CLessonCheck(CProgrammingView *editor, CStepState *step, CLessonProgress *progress,
                 QObject *parent = nullptr);
    ~CLessonCheck() override;

    // Compares now instead of after the pause.
    void CheckNow();
    // Another lesson was opened, or the same one again: replay it before the next check.
    void LessonOpened();

    State GetState() const { return m_state; }
    int DifferentLineCount() const { return m_comparison.DifferentLineCount(); }
    // 1-based lines of the learner's program that the last check found different.
    const std::vector<int> &DifferentLines() const;
    // The status pane's text: "手本どおり", "手本と違う行: N", or a note.
    QString StatusText() const;

    // The current page's lines in the learner's program, found afresh against the program before
    // the page's step; the stored numbers where that fails. For the editor's selection.
    CPageLines FollowPage(int page) override;
    // The same as the last check found them, for painting the arrows.
    CPageLines GutterLines(int page) const override;
    bool IsDifferentLine(int line) const override;

    // Whether the current page has an expected program to compare with; otherwise a note says
    // why not.
    bool CanCompare(QString *note = nullptr);
    // The expected program the check compares with now (before or after the page's step), and
    // the learner's program, in code page 932 with CR LF.
    std::string ExpectedProgram() const;
    std::string LearnerProgram() const;
    // The lesson's program before and after the current page's step; empty when not known.
    std::string StepStart() const;
    std::string StepEnd() const;
    // A hint: until another page shows, the lines that differ are those against the program
    // after the page's step (where the learner is headed), not before it. Checks at once.
    void MarkAgainstStepEnd();

    // Replaces the learner's program with `program` after a snapshot, as one undo step.
    void ReplaceProgram(const std::string &program, const QString &reason);
    // Brings the program up to the one expected before the current page by a three-way merge.
    // Returns what the status bar should say. On a conflict nothing is applied, `conflict` is
    // set and `theirs` is the program expected before the page, for the compare window.
    QString CatchUp(bool *conflict, std::string *theirs);

signals:
    // A check finished: the status pane and the gutter follow.
    void Checked();
    // A short note for the status bar's message pane.
    void Note(const QString &text);

private:
    void onTextChanged();
    void afterEdit();
    void refreshLesson();
    void compareWith(int page, bool done);
    int expectedSteps(int page, bool done) const;
    bool pageDoneInEditor() const;
    QString cannotReplayNote() const;

    QPointer<CProgrammingView> m_editor;
    CStepState *m_step;
    QPointer<CLessonProgress> m_progress;
    QTimer m_pause;     // the pause after the last edit
    QTimer m_afterEdit; // right after an edit, once the editor has set its step flag

    // The lesson the programs were replayed from, to notice another lesson.
    static size_t lessonFingerprint();
    size_t m_fingerprint = 0;
    CExpectedPrograms m_programs;

    State m_state = noLesson;
    int m_page = -1;          // the page of the last check
    bool m_sawDone = false;   // the editor's step flag at the last edit
    std::string m_mine;       // the program the last check saw
    bool m_mineKnown = false; // and the editor's text has not changed since
    CProgramComparison m_comparison;
    // Against the step's end, while a hint asks for it on page m_endPage.
    int m_endPage = -1;
    std::optional<CProgramComparison> m_endComparison;
    CPageLines m_pageLines;
    std::array<int64_t, 4> m_pageKey{}; // what the lesson said of the page's lines then
};
