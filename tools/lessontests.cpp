/*
 * Gathers a lesson's pages, each with its tests and the programs before and after its step, into
 * CTestedLesson. The lesson comes either from an author's source folder or from a built lesson
 * file beside its lesson folder, and ReadTestedLesson chooses by whether the path is a directory.
 * Test code is run elsewhere: RunTestsModule loads a library and calls its entry point.
 * CheckTestsRedGreen starts this same executable with "redgreen" and turns the JSON array on its
 * standard output into findings. CountTests estimates a script's tests from its text alone.
 */
#include "lessontests.h"

#include "sourcefolder.h"
#include "toolio.h"

#include "findings.h"

#include "app/paths.h"
#include "check/steptests.h"
#include "lesson/bolto.h"
#include "lesson/lessoncompare.h"
#include "platform/codepage.h"
#include "platform/lessonfolder.h"
#include "platform/qtcodepage.h"
#include "platform/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>

namespace {
QString fromLesson(const std::string &cp932)
{
    const std::u16string text = codepage::Cp932ToUtf16(cp932);
    // Line ends become "\n" so that the built programs compare with source programs and test text.
    return QString::fromUtf16(text.data(), qsizetype(text.size())).replace("\r\n", "\n");
}

QString twoDigits(int number)
{
    // Pads to at least two digits: 3 gives "03", 12 gives "12", 123 gives "123".
    return QString("%1").arg(number, 2, 10, QChar('0'));
}

const char *kindName(int kind)
{
    switch (kind) {
    case Replace:
        return "replace";
    case Delete:
        return "delete";
    // Any other value, including an unknown one, is named "add".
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
    // A missing or unreadable file gives no titles. A malformed one also gives none, because
    // fromJson then yields an empty document.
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
        // Each step starts from the program of the step before; the first starts from an empty
        // program.
        page.before = before;
        page.after = step.program;
        // Tests files are named by step number, e.g. step 3 gives tests/03.js.
        page.file = QString("tests/%1.js").arg(twoDigits(step.number));
        page.where = QString("%1 (%2)").arg(source.StepLabel(step.number), page.file);
        before = step.program;
        lesson.pages.push_back(page);
    }
    if (source.m_closing) {
        CTestedLesson::Page page;
        // The closing page is numbered one past the last step and has no program after it.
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
    // The lesson must name a non-empty folder below the program directory; anything else is
    // rejected.
    if (built.m_folderName.empty() || !IsBelowProgramDirectory(folderName)) {
        PrintError(QString("%1: the lesson names no lesson folder below its own").arg(shown));
        return false;
    }
    // The folder is resolved against `programDir` when given, otherwise against the lesson file's
    // own directory.
    const QString root = programDir.isEmpty() ? QFileInfo(shown).absolutePath() : programDir;
    lesson.folder = QDir(root).filePath(folderName);
    const QString html = QDir(lesson.folder).filePath("html");
    QString note;
    const CLessonSteps extras = CLessonSteps::Load(html, &note);
    // Any note from loading the extras counts as a failure.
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
        // An optional page is treated as the closing page and gets the kind "end".
        page.closing = extras.IsOptional(i);
        page.kind = page.closing           ? QString("end")
                    : extras.IsExercise(i) ? QString("exercise")
                                           : QString(kindName(built.GetPageKind(i)));
        page.title = titles.value(i);
        page.tests = extras.Page(i).tests;
        page.programsKnown = programs.Knows(i);
        page.before = fromLesson(programs.Before(i));
        page.after = fromLesson(programs.After(i + 1));
        // Pages are numbered from 1 but their tests files from 0, e.g. the third page is step 3
        // and uses tests/index2.js.
        page.file = QDir(html).filePath(QString("tests/index%1.js").arg(i));
        page.where = QString("ステップ %1 / %2 (%3)").arg(i + 1).arg(count).arg(page.file);
        lesson.pages.push_back(page);
    }
    return true;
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

// Returns the first page with this number, or nullptr if there is none.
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
    // The cleaned absolute path decides directory versus file, while `shown` is kept for messages.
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
    // Counts "check(" (spaces allowed before the parenthesis) at the start or after anything other
    // than a word character, "$" or ".". So "recheck(", "$check(" and "a.check(" are not counted,
    // while calls inside comments or strings are.
    static const QRegularExpression check("(^|[^\\w$.])check\\s*\\(");
    int count = 0;
    for (auto it = check.globalMatch(tests); it.hasNext(); it.next())
        ++count;
    return count;
}

int RunTestsModule(int argc, char **argv)
{
    using Main = int (*)(int, char **);
    // QLibrary adds the platform's library prefix and suffix to this name.
    QLibrary library(FromPath(ProgramDirectory()) + "modules/bolto_lessontests");
    const auto run = reinterpret_cast<Main>(library.resolve("BoltoLessonTestsMain"));
    // A library that fails to load also leaves `run` null, and errorString gives the reason.
    if (!run) {
        PrintError("bolto-lesson: the steps' tests cannot run: " + library.errorString());
        return 1;
    }
    return run(argc, argv);
}

bool CheckTestsRedGreen(const QString &shown, const QString &programDir, CFindings &report)
{
    QStringList arguments{"redgreen", shown};
    if (!programDir.isEmpty())
        arguments << "--program-dir" << programDir;
    QProcess process;
    // What the engine or the lesson says goes where the user sees it.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits without a time limit. A crash or a non-zero exit code counts as a failed run.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    QJsonParseError error;
    const QJsonDocument findings = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError || !findings.isArray())
        return false;
    for (const QJsonValue &value : findings.array()) {
        const QJsonObject finding = value.toObject();
        // Missing fields become 0 or empty strings; the two zeros and the false are fixed for
        // every finding.
        report.Add({finding.value("step").toInt(), finding.value("where").toString(),
                    finding.value("file").toString(), 0, 0, finding.value("code").toString(),
                    finding.value("message").toString(), false});
    }
    return true;
}
