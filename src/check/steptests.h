#pragma once

// The steps' tests: small scripts an author writes for a step, run against the learner's program
// rendered in a hidden page confined as the preview is, each naming what is wrong when it fails.
//
// A built lesson keeps them beside its pages: html/lesson.json lists, per page, whether it is an
// exercise, its hint and its tests file (html/tests/index<N>.js); html/lesson.json also names the
// lesson that follows. A lesson without them plays as before.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

// What the lesson folder says of one page beyond the lesson file.
struct CStepExtras
{
    bool exercise = false; // the learner writes this step; clicks copy nothing
    bool optional = false; // a challenge (the closing page's): its tests run and show, nothing
                           // waits on them
    QString hint;          // the author's hint, plain text (may be empty)
    QString tests;         // the step's tests, a script (empty: none)
};

// The extras of every page of one built lesson, read once when it opens. Everything in it is
// untrusted: a file that is missing, too large or malformed gives no extras and, where it was
// there but wrong, a note saying so.
class CLessonSteps
{
public:
    CLessonSteps() = default;
    // `htmlFolder` is the lesson's page folder (<lesson folder>/html).
    static CLessonSteps Load(const QString &htmlFolder, QString *note = nullptr);

    QString Title() const { return m_title; }
    // The file name of the lesson that follows (a .blsh beside this one or in a lesson root),
    // empty for none.
    QString Next() const { return m_next; }
    int PageCount() const { return int(m_pages.size()); }
    // Extras of `page`; a page beyond the list has none.
    const CStepExtras &Page(int page) const;
    bool IsExercise(int page) const { return Page(page).exercise; }
    bool HasTests(int page) const { return !Page(page).tests.isEmpty(); }
    bool HasHint(int page) const { return !Page(page).hint.isEmpty(); }
    bool IsOptional(int page) const { return Page(page).optional; }

private:
    QString m_title;
    QString m_next;
    QList<CStepExtras> m_pages;
};

// One test's outcome.
struct CTestResult
{
    QString message; // the author's message: what is wrong when it fails
    bool passed = false;
    QString detail; // why it failed beyond the message (a thrown error), may be empty
};

// The outcome of one run of a step's tests.
struct CTestVerdict
{
    enum class Outcome {
        Passed,   // every test passed
        Failed,   // at least one test failed; results say which
        Stopped,  // the program or a test ran past the time bound (message in `note`)
        Broken,   // the tests themselves could not run (a syntax error in them, no test)
        Cancelled // a newer run replaced it
    };
    int page = -1;
    Outcome outcome = Outcome::Broken;
    QList<CTestResult> results;
    QString note;    // for Stopped and Broken, in the learner's words
    QString program; // the program the verdict is about, as given to Run

    bool Passed() const { return outcome == Outcome::Passed; }
    // The first failing test's message, or the note.
    QString FirstFailure() const;
};

class CStepTesterPrivate;

// Runs one step's tests at a time in its own off-the-record profile, confined to the lesson folder
// like the preview: no network, no pop-ups, nothing outside the folder. A program or test that
// runs past the time bound is stopped (its renderer replaced), never waited for. A new Run
// cancels the one under way.
class CStepTester final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CStepTester)

public:
    // The whole run's bound: load, the program's own start-up and every test.
    static constexpr int kDefaultTimeLimitMs = 5000;

    explicit CStepTester(QObject *parent = nullptr);
    ~CStepTester() override;

    void SetTimeLimit(int milliseconds);
    // Renders `program` at <folder>/index.html (where Run writes it; empty folder: none) and runs
    // `tests` on it; `finished` follows once, with the verdict, never from within the call.
    // A run under way is cancelled first.
    void Run(int page, const QString &program, const QString &folder, const QString &tests);
    // A cancelled run still finishes, with Outcome::Cancelled (its page and program as given),
    // after the call returns and before any later run's verdict: act on no Cancelled verdict.
    void Cancel();
    bool IsRunning() const;

signals:
    void finished(const CTestVerdict &verdict);

private:
    std::unique_ptr<CStepTesterPrivate> d;
};
