#include "command.h"

#include "lessontests.h"
#include "platform/regularfile.h"
#include "toolio.h"

#include <QCommandLineParser>

namespace {
// A learner's program is far smaller; a larger file is no program to test.
constexpr qint64 kProgramLimit = qint64(16) << 20;
} // namespace

int RunSteps(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints one line per step of a lesson: its number, its kind (add, replace, delete or\n"
        "exercise), how many tests it has and its page's title. The closing page, when there\n"
        "is one, is the last line, of kind \"end\". LESSON is a source folder or a lesson file.");
    parser.addPositionalArgument("LESSON", "the lesson source folder or the lesson file (.blsh)");
    const QCommandLineOption programDir(
        "program-dir", "where a lesson file's folder lies (default: beside the file)", "DIR");
    parser.addOption(programDir);
    ProcessCommandArguments(parser, arguments, 1);
    CTestedLesson lesson;
    if (!ReadTestedLesson(parser.positionalArguments().first(), parser.value(programDir), lesson))
        return 1;
    for (const CTestedLesson::Page &page : lesson.pages) {
        PrintOut(QString("%1  %2  %3  %4")
                     .arg(page.number, 3)
                     .arg(page.kind, -8)
                     .arg(QString("%1 tests").arg(CountTests(page.tests)), -8)
                     .arg(page.title));
    }
    return 0;
}

int RunTest(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs the tests of step N against a program file in the web engine, offscreen, and\n"
        "prints one line per test: \"ok\" or \"failed\" with the test's message. Exits 0 when\n"
        "every test passes, 1 when one fails or the run is stopped or cannot start (the reason\n"
        "on stderr), 3 when step N has no tests. N \"end\" is the closing page's challenges.");
    parser.addPositionalArgument("LESSON", "the lesson source folder or the lesson file (.blsh)");
    parser.addPositionalArgument("N", "the step, as 「ステップ N」 counts it, or end");
    parser.addPositionalArgument("PROGRAM", "the program to test (UTF-8)");
    const QCommandLineOption programDir(
        "program-dir", "where a lesson file's folder lies (default: beside the file)", "DIR");
    const QCommandLineOption timeLimit(
        "time-limit", "the bound for the whole run, in milliseconds (default: 5000)", "MS");
    parser.addOption(programDir);
    parser.addOption(timeLimit);
    ProcessCommandArguments(parser, arguments, 3);
    const QStringList given = parser.positionalArguments();
    CTestedLesson lesson;
    if (!ReadTestedLesson(given.at(0), parser.value(programDir), lesson))
        return 1;
    const CTestedLesson::Page *page = nullptr;
    if (given.at(1) == QLatin1String("end")) {
        if (!lesson.pages.empty() && lesson.pages.back().closing)
            page = &lesson.pages.back();
    } else {
        bool ok = false;
        const int number = given.at(1).toInt(&ok);
        page = ok ? lesson.Step(number) : nullptr;
    }
    if (!page) {
        PrintError(QString("%1: there is no step %2").arg(given.at(0), given.at(1)));
        return 1;
    }
    if (page->tests.isEmpty()) {
        PrintError(QString("%1: step %2 has no tests").arg(given.at(0), given.at(1)));
        return 3;
    }
    const std::optional<QByteArray> program = ReadRegularFile(given.at(2), kProgramLimit + 1);
    if (!program || program->size() > kProgramLimit) {
        PrintError(QString("%1: cannot read it as a program (a regular file of at most %2 MB)")
                       .arg(given.at(2))
                       .arg(kProgramLimit >> 20));
        return 1;
    }
    CStepTester tester;
    if (parser.isSet(timeLimit))
        tester.SetTimeLimit(parser.value(timeLimit).toInt());
    const CTestVerdict verdict = RunTestsNow(tester, page->number - 1, QString::fromUtf8(*program),
                                             lesson.folder, page->tests);
    for (const CTestResult &result : verdict.results) {
        QString line = result.passed ? "ok      " + result.message : "failed  " + result.message;
        if (!result.detail.isEmpty())
            line += " (" + result.detail + ")";
        PrintOut(line);
    }
    if (!verdict.note.isEmpty())
        PrintError(QString("%1: step %2: %3").arg(given.at(0), given.at(1), verdict.note));
    return verdict.Passed() ? 0 : 1;
}
