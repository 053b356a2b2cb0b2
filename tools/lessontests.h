#pragma once

// The steps' tests as the tool sees them: from a source folder (tests/NN.js beside steps/NN.*)
// or from a built lesson (html/lesson.json beside its pages), with the programs before and after
// each step, run in the real web engine offscreen.

#include "check/steptests.h"

#include <QString>

#include <vector>

class CFindings;

struct CTestedLesson
{
    struct Page
    {
        int number = 0; // as 「ステップ N」 counts it; the closing page's is one past the last
        bool closing = false; // the closing page: its tests are optional challenges
        QString kind;         // add, replace, delete, exercise; end for the closing page
        QString title;
        QString tests;  // empty: none
        QString before; // the program before the step
        QString after;  // the program after the step; the closing page has none
        bool programsKnown = true;
        QString where; // how findings name it: "ステップ 3 / 9 (tests/03.js)"
        QString file;  // the tests file, for findings
    };
    QString folder; // where the program is rendered (the lesson folder); empty: none
    std::vector<Page> pages;

    bool HasTests() const;
    // The page of step `number` (or of the closing page, `number` one past the last step).
    const Page *Step(int number) const;
};

// Reads a source folder or a built lesson file (.blsh with its lesson folder beside it, or in
// `programDir`). On failure prints why and returns false.
bool ReadTestedLesson(const QString &shown, const QString &programDir, CTestedLesson &lesson);

// How many tests a script registers, counted in its text.
int CountTests(const QString &tests);

// Runs `tests` on `program` and waits for the verdict.
CTestVerdict RunTestsNow(CStepTester &tester, int page, const QString &program,
                         const QString &folder, const QString &tests);

// Proves every test red and green: it passes on the program after its step and fails on the
// program before. What does not hold goes to `report`.
void CheckTestsRedGreen(const CTestedLesson &lesson, CFindings &report);

// Sets up the environment the web engine needs in a tool that shows nothing; before the
// application object is made.
void PrepareOffscreenEngine();
