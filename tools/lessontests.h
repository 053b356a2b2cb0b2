#pragma once

// The steps' tests as the tool sees them: from a source folder (tests/NN.js beside steps/NN.*)
// or from a built lesson (html/lesson.json beside its pages), with the programs before and after
// each step. They run in the web engine offscreen, which a module of the tool's holds.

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

// `bolto-lesson test ...` and `bolto-lesson redgreen ...` (check's own), run by the module that
// holds the web engine (testrunner.cpp), in this process: before any application object.
int RunTestsModule(int argc, char **argv);

// Proves every test red and green, in a process of the tool's own (so that the engine is started
// only for a lesson with tests): each test passes on the program after its step and fails on the
// program before. What does not hold goes to `report`; false when the run itself failed.
bool CheckTestsRedGreen(const QString &shown, const QString &programDir, CFindings &report);
