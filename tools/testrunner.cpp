// The steps' tests in the web engine, for the lesson tool: a module of its own (loaded only by
// `test` and by `check` of a lesson with tests), so that the tool's other commands start without
// the engine's libraries. It makes its own application object, a GUI one, offscreen.

#include "check/steptests.h"
#include "findings.h"
#include "lessontests.h"
#include "toolio.h"

#include "platform/pathbytes.h"
#include "platform/regularfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// A learner's program is far smaller; a larger file is no program to test.
constexpr qint64 kProgramLimit = qint64(16) << 20;

// Records a finding for the page as a whole: line and column are 0, and the page's number, where
// and file identify it in the report.
void add(CFindings &report, const CTestedLesson::Page &page, const QString &code,
         const QString &message)
{
    report.Add({page.number, page.where, page.file, 0, 0, code, message, false});
}

// Waits for the tester's asynchronous run inside a local event loop and returns its verdict. A
// Cancelled verdict is passed over without quitting, so only a finished run ends the wait. The
// connection is dropped afterwards because the lambda holds this frame's loop and verdict by
// reference, and a later finished signal must not reach them.
CTestVerdict runTestsNow(CStepTester &tester, int page, const QString &program,
                         const QString &folder, const QString &tests)
{
    CTestVerdict verdict;
    QEventLoop loop;
    const QMetaObject::Connection connection =
        QObject::connect(&tester, &CStepTester::finished, &loop, [&](const CTestVerdict &v) {
            if (v.outcome == CTestVerdict::Outcome::Cancelled)
                return;
            verdict = v;
            loop.quit();
        });
    tester.Run(page, program, folder, tests);
    loop.exec();
    QObject::disconnect(connection);
    return verdict;
}

// Checks each page that has tests, using one tester for every run. Green means every test passes
// on the program after the step, and red means every test fails on the program before it. A page
// whose programs are unknown gets one tests-unchecked finding instead.
void checkRedGreen(const CTestedLesson &lesson, CFindings &report)
{
    CStepTester tester;
    for (const CTestedLesson::Page &page : lesson.pages) {
        if (page.tests.isEmpty())
            continue;
        if (!page.programsKnown) {
            add(report, page, "tests-unchecked",
                "the programs before and after this step are not known, so its tests were not "
                "run");
            continue;
        }
        // Green: every test passes once the step is done (the closing page's challenges have no
        // program that does them).
        if (!page.closing) {
            const CTestVerdict after =
                runTestsNow(tester, page.number - 1, page.after, lesson.folder, page.tests);
            // A stopped or broken run has no results to judge. Continuing here also skips this
            // page's red run, so the page gets this single finding.
            if (after.outcome == CTestVerdict::Outcome::Stopped ||
                after.outcome == CTestVerdict::Outcome::Broken) {
                add(report, page,
                    after.outcome == CTestVerdict::Outcome::Stopped ? "test-stopped"
                                                                    : "tests-broken",
                    "on the program after the step: " + after.note);
                continue;
            }
            for (const CTestResult &result : after.results) {
                if (result.passed)
                    continue;
                // A non-empty detail tells a test that threw from one that only failed; both name
                // the test by its message.
                if (!result.detail.isEmpty())
                    add(report, page, "test-throws",
                        QString("the test 「%1」 throws on the program after the step: %2")
                            .arg(result.message, result.detail));
                else
                    add(report, page, "test-fails",
                        QString("the test 「%1」 fails on the program after the step")
                            .arg(result.message));
            }
        }
        // Red: each test fails before the step, or it would pass for a learner who did nothing.
        const CTestVerdict before =
            runTestsNow(tester, page.number - 1, page.before, lesson.folder, page.tests);
        if (before.outcome == CTestVerdict::Outcome::Stopped ||
            before.outcome == CTestVerdict::Outcome::Broken) {
            add(report, page,
                before.outcome == CTestVerdict::Outcome::Stopped ? "test-stopped" : "tests-broken",
                "on the program before the step: " + before.note);
            continue;
        }
        // Only a test that passes before the step is a finding; failing ones are what red needs.
        for (const CTestResult &result : before.results) {
            if (result.passed)
                add(report, page, "test-cannot-fail",
                    QString("the test 「%1」 cannot fail: it passes on the program before the "
                            "step too")
                        .arg(result.message));
        }
    }
}

// Must run before the application object exists, and main below calls it first: the platform
// variable is read, and the shared-contexts attribute the web engine needs must be set, before
// QGuiApplication is constructed. Variables the user has already set are kept.
void prepareOffscreenEngine()
{
    // The tool shows nothing: no display is needed, and none is used when there is one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox refuses to start as root; the pages are confined by the runner's
    // filters all the same.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Lookup and reading failures return 1 before any engine run; 3 comes only from a step that has no
// tests.
int runTest(const QStringList &arguments)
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
    // "end" names a page only when the lesson's last page is the closing one; otherwise page stays
    // null and the no-step error follows.
    if (given.at(1) == QLatin1String("end")) {
        if (!lesson.pages.empty() && lesson.pages.back().closing)
            page = &lesson.pages.back();
    } else {
        bool ok = false;
        // A value that is not a whole number leaves ok false and page null, so "x" gets the same
        // no-step error as a number Step does not find.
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
    // Reads one byte past the limit so that a larger file can be told from one exactly at it: a 16
    // MiB file passes, while 16 MiB plus a byte comes back longer than kProgramLimit and is
    // refused. %2 is the limit in MiB, 16.
    const std::optional<QByteArray> program = ReadRegularFile(given.at(2), kProgramLimit + 1);
    if (!program || program->size() > kProgramLimit) {
        PrintError(QString("%1: cannot read it as a program (a regular file of at most %2 MB)")
                       .arg(given.at(2))
                       .arg(kProgramLimit >> 20));
        return 1;
    }
    CStepTester tester;
    // Without the option the tester keeps its own limit; a value that is not a number reaches
    // SetTimeLimit as 0.
    if (parser.isSet(timeLimit))
        tester.SetTimeLimit(parser.value(timeLimit).toInt());
    const CTestVerdict verdict = runTestsNow(tester, page->number - 1, QString::fromUtf8(*program),
                                             lesson.folder, page->tests);
    for (const CTestResult &result : verdict.results) {
        // Both prefixes are eight characters, so the messages start in one column; a non-empty
        // detail follows in parentheses.
        QString line = result.passed ? "ok      " + result.message : "failed  " + result.message;
        if (!result.detail.isEmpty())
            line += " (" + result.detail + ")";
        PrintOut(line);
    }
    // The note goes to stderr whether or not the run passed; the exit status rests on Passed()
    // alone.
    if (!verdict.note.isEmpty())
        PrintError(QString("%1: step %2: %3").arg(given.at(0), given.at(1), verdict.note));
    return verdict.Passed() ? 0 : 1;
}

// Internal to `check`: the red/green findings of a lesson as JSON on standard output.
int redGreen(const QStringList &arguments)
{
    // Prints the findings as one compact JSON array in Sorted order, with no trailing newline.
    // Each object keeps step, where, file, code and message. It returns 0 whatever was found, so
    // only an unreadable lesson gives 1.
    QCommandLineParser parser;
    parser.addPositionalArgument("LESSON", "the lesson source folder or the lesson file (.blsh)");
    const QCommandLineOption programDir("program-dir", "where a lesson file's folder lies", "DIR");
    parser.addOption(programDir);
    ProcessCommandArguments(parser, arguments, 1);
    CTestedLesson lesson;
    if (!ReadTestedLesson(parser.positionalArguments().first(), parser.value(programDir), lesson))
        return 1;
    CFindings found;
    checkRedGreen(lesson, found);
    QJsonArray findings;
    for (const CFinding &finding : found.Sorted())
        findings.append(QJsonObject{{"step", finding.step},
                                    {"where", finding.where},
                                    {"file", finding.file},
                                    {"code", finding.code},
                                    {"message", finding.message}});
    const QByteArray json = QJsonDocument(findings).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
} // namespace

// Entry point with C linkage, exported so it can be looked up by this name. The arguments pass
// through PathFromBytes so that paths go back out as the same bytes through PathToBytes.
extern "C" Q_DECL_EXPORT int BoltoLessonTestsMain(int argc, char **argv)
{
    prepareOffscreenEngine();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName("bolto-lesson");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << PathFromBytes(QByteArray(argv[i]));
    if (arguments.size() < 2)
        return 1;
    const QString command = arguments.at(1);
    // Drops the program path and puts the command in its place, so usage lines and errors name the
    // command: "lib test L 3 p.html" becomes "bolto-lesson test", "L", "3", "p.html".
    arguments.removeFirst();
    arguments.first() = "bolto-lesson " + command;
    // Any command other than test goes to redGreen.
    const int code = command == "test" ? runTest(arguments) : redGreen(arguments);
    // A failed flush of standard output turns any exit code into 1.
    return FinishOutput() ? code : 1;
}
