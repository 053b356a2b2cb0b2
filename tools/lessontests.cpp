#include "lessontests.h"

#include "findings.h"
#include "sourcefolder.h"
#include "toolio.h"

#include "lesson/bolto.h"
#include "lesson/lessoncompare.h"
#include "platform/codepage.h"
#include "platform/lessonfolder.h"
#include "platform/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

namespace {
QString fromLesson(const std::string &cp932)
{
    const std::u16string text = codepage::Cp932ToUtf16(cp932);
    return QString::fromUtf16(text.data(), qsizetype(text.size())).replace("\r\n", "\n");
}

QString twoDigits(int number)
{
    return QString("%1").arg(number, 2, 10, QChar('0'));
}

const char *kindName(int kind)
{
    switch (kind) {
    case Replace:
        return "replace";
    case Delete:
        return "delete";
    default:
        return "add";
    }
}

// The pages' titles, which the build writes beside the extras (the player has no use for them).
QStringList builtPageTitles(const QString &htmlFolder)
{
    QStringList titles;
    const std::optional<QByteArray> bytes =
        ReadRegularFile(QDir(htmlFolder).filePath("lesson.json"), 1 << 20);
    if (!bytes)
        return titles;
    for (const QJsonValue &page : QJsonDocument::fromJson(*bytes).object().value("pages").toArray())
        titles << page.toObject().value("title").toString();
    return titles;
}

bool readSource(const QString &shown, const QString &dir, CTestedLesson &lesson)
{
    CSourceFolder source;
    if (!source.Read(dir)) {
        for (const QString &line : source.Faults())
            PrintError(shown + '/' + line);
        return false;
    }
    if (source.m_hasFiles)
        lesson.folder = QDir(dir).filePath("files");
    QString before;
    for (const CSourceFolder::Step &step : source.m_steps) {
        CTestedLesson::Page page;
        page.number = step.number;
        page.kind = step.exercise ? "exercise" : kindName(step.change.kind);
        page.title = step.page ? step.page->title : QString();
        page.tests = step.tests;
        page.before = before;
        page.after = step.program;
        page.file = QString("tests/%1.js").arg(twoDigits(step.number));
        page.where = QString("%1 (%2)").arg(source.StepLabel(step.number), page.file);
        before = step.program;
        lesson.pages.push_back(page);
    }
    if (source.m_closing) {
        CTestedLesson::Page page;
        page.number = int(source.m_steps.size()) + 1;
        page.closing = true;
        page.kind = "end";
        page.title = source.m_closing->title;
        page.tests = source.m_closingTests;
        page.before = before;
        page.file = "tests/end.js";
        page.where = QString("完成 (%1)").arg(page.file);
        lesson.pages.push_back(page);
    }
    return true;
}

bool readBuilt(const QString &shown, const QString &programDir, CTestedLesson &lesson)
{
    CBolto built;
    if (!LoadLessonForTool(shown, built))
        return false;
    const QString folderName = LessonFolderPath(built.m_folderName);
    if (built.m_folderName.empty() || !IsBelowProgramDirectory(folderName)) {
        PrintError(QString("%1: the lesson names no lesson folder below its own").arg(shown));
        return false;
    }
    const QString root = programDir.isEmpty() ? QFileInfo(shown).absolutePath() : programDir;
    lesson.folder = QDir(root).filePath(folderName);
    const QString html = QDir(lesson.folder).filePath("html");
    QString note;
    const CLessonSteps extras = CLessonSteps::Load(html, &note);
    if (!note.isEmpty()) {
        PrintError(note);
        return false;
    }
    const QStringList titles = builtPageTitles(html);
    const CExpectedPrograms programs(built);
    const int count = built.GetPageCount();
    for (int i = 0; i < count; ++i) {
        CTestedLesson::Page page;
        page.number = i + 1;
        page.closing = extras.IsOptional(i);
        page.kind = page.closing           ? QString("end")
                    : extras.IsExercise(i) ? QString("exercise")
                                           : QString(kindName(built.GetPageKind(i)));
        page.title = titles.value(i);
        page.tests = extras.Page(i).tests;
        page.programsKnown = programs.Knows(i);
        page.before = fromLesson(programs.Before(i));
        page.after = fromLesson(programs.After(i + 1));
        page.file = QDir(html).filePath(QString("tests/index%1.js").arg(i));
        page.where = QString("ステップ %1 / %2 (%3)").arg(i + 1).arg(count).arg(page.file);
        lesson.pages.push_back(page);
    }
    return true;
}

void add(CFindings &report, const CTestedLesson::Page &page, const QString &code,
         const QString &message)
{
    report.Add({page.number, page.where, page.file, 0, 0, code, message, false});
}
} // namespace

bool CTestedLesson::HasTests() const
{
    for (const Page &page : pages) {
        if (!page.tests.isEmpty())
            return true;
    }
    return false;
}

const CTestedLesson::Page *CTestedLesson::Step(int number) const
{
    for (const Page &page : pages) {
        if (page.number == number)
            return &page;
    }
    return nullptr;
}

bool ReadTestedLesson(const QString &shown, const QString &programDir, CTestedLesson &lesson)
{
    const QString path = QDir::cleanPath(QDir(shown).absolutePath());
    if (QFileInfo(path).isDir()) {
        if (!CSourceFolder::IsSourceFolder(path)) {
            PrintError(QString("%1: not a lesson source folder (no lesson.json)").arg(shown));
            return false;
        }
        return readSource(shown, path, lesson);
    }
    return readBuilt(shown, programDir, lesson);
}

int CountTests(const QString &tests)
{
    static const QRegularExpression check("(^|[^\\w$.])check\\s*\\(");
    int count = 0;
    for (auto it = check.globalMatch(tests); it.hasNext(); it.next())
        ++count;
    return count;
}

CTestVerdict RunTestsNow(CStepTester &tester, int page, const QString &program,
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

void CheckTestsRedGreen(const CTestedLesson &lesson, CFindings &report)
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
                RunTestsNow(tester, page.number - 1, page.after, lesson.folder, page.tests);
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
            RunTestsNow(tester, page.number - 1, page.before, lesson.folder, page.tests);
        if (before.outcome == CTestVerdict::Outcome::Stopped ||
            before.outcome == CTestVerdict::Outcome::Broken) {
            add(report, page,
                before.outcome == CTestVerdict::Outcome::Stopped ? "test-stopped" : "tests-broken",
                "on the program before the step: " + before.note);
            continue;
        }
        for (const CTestResult &result : before.results) {
            if (result.passed)
                add(report, page, "test-cannot-fail",
                    QString("the test 「%1」 cannot fail: it passes on the program before the "
                            "step too")
                        .arg(result.message));
        }
    }
}

void PrepareOffscreenEngine()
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
