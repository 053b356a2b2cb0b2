#include "command.h"

#include "buildoutput.h"
#include "jsontext.h"
#include "lesson/bolto.h"
#include "lessonchecker.h"
#include "lessonsource.h"
#include "lessontests.h"
#include "platform/lessonfolder.h"
#include "platform/qtcodepage.h"
#include "safefile.h"
#include "sourcefolder.h"
#include "toolio.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>

namespace {
struct CheckedSource
{
    bool read = false; // the source could be turned into a lesson
    CLessonSource source;
    std::vector<QString> stepFiles; // per page, for a folder of programs
};

// An authoring source: a folder of programs, or a JSON source with "pages". Its findings go to
// `report`; a JSON source that cannot be read is one finding.
CheckedSource readSource(const QString &shown, const QString &programDir, CFindings &report)
{
    CheckedSource result;
    const QString path = QDir::cleanPath(QDir(shown).absolutePath());
    if (CSourceFolder::IsSourceFolder(path)) {
        CSourceFolder folder;
        result.read = folder.Read(path);
        folder.CheckAssets();
        report.AddAll(folder.Findings(), shown + '/', shown + '/');
        // A change to a step that has not reached the later steps: see the last build's record.
        int error = 0;
        const CFolder out = programDir.isEmpty()
                                ? CFolder::Open(path, false, &error).Child("build", false, &error)
                                : CFolder::Open(programDir, false, &error);
        CFindings notes;
        AddPendingNotes(out, folder,
                        "bolto-lesson propagate " + shown +
                            (programDir.isEmpty() ? QString() : " --out " + programDir),
                        notes);
        report.AddAll(notes, shown + '/', shown + '/');
        if (result.read) {
            result.source = folder.ToSource();
            for (const CSourceFolder::Step &step : folder.m_steps)
                result.stepFiles.push_back(shown + '/' + step.file);
        }
        return result;
    }
    QJsonObject object;
    if (!ReadJsonObject(path, object))
        return result;
    QString error;
    if (!CLessonSource::IsSource(object))
        error = "an authoring source needs \"pages\", or is a folder with lesson.json";
    if (!error.isEmpty() || !result.source.Read(object, &error)) {
        report.Add({0, shown, shown, 0, 0, "source-invalid", error, false});
        return result;
    }
    result.read = true;
    return result;
}

// The steps' tests, red and green, in the web engine: only for a lesson that has tests, so a
// lesson without them is checked as fast as before (the engine is not even loaded). A JSON
// source has none.
void checkTests(const QString &shown, const QString &pagesDir, const CBolto &lesson,
                CFindings &report)
{
    const QString path = QDir::cleanPath(QDir(shown).absolutePath());
    if (QFileInfo(path).isDir()) {
        if (!CSourceFolder::IsSourceFolder(path))
            return;
    } else if (path.endsWith(".json") || lesson.m_folderName.empty() ||
               !QFileInfo::exists(QDir(pagesDir).filePath(LessonFolderPath(lesson.m_folderName) +
                                                          "/html/lesson.json"))) {
        return;
    }
    CTestedLesson tested;
    if (!ReadTestedLesson(shown, pagesDir, tested)) {
        report.Add({0, shown, shown, 0, 0, "tests-unreadable",
                    "the steps' tests and hints could not be read (see above)", false});
        return;
    }
    if (!tested.HasTests())
        return;
    CFindings found;
    if (!CheckTestsRedGreen(shown, pagesDir, found))
        report.Add({0, shown, shown, 0, 0, "tests-not-run",
                    "the steps' tests could not be run (see above)", false});
    // A source's places are named within it, as its other findings are.
    const QString prefix = QFileInfo(path).isDir() ? shown + '/' : QString();
    report.AddAll(found, prefix, prefix);
}
} // namespace

int RunCheck(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Reports every fault of a lesson in one pass, grouped by step, and exits 1; prints\n"
        "\"OK: N pages\" and exits 0 when there are none. FILE is a lesson file, or a lesson\n"
        "source (a folder of programs or a JSON source), which is then built and checked.\n"
        "With a source, every step is replayed from an empty program and compared with the\n"
        "source's program; without programs the check is reported as partial. Steps are named\n"
        "as the learner sees them: \"ステップ n / N\". Notes (\"note:\") fail nothing.\n"
        "A lesson with steps' tests has them run in the web engine, offscreen: each must pass\n"
        "on the program after its step and fail on the program before it.");
    parser.addPositionalArgument("FILE", "the lesson file (.blsh) or its source");
    const QCommandLineOption programDir(
        "program-dir", "where the lesson folder lies (default: the folder of FILE)", "DIR");
    const QCommandLineOption sourceOption(
        "source", "the lesson's source: a folder of programs or a JSON source", "SOURCE");
    const QCommandLineOption jsonOption(
        "json", "print the findings as JSON: each with step, file, line, column, code, message");
    parser.addOption(programDir);
    parser.addOption(sourceOption);
    parser.addOption(jsonOption);
    ProcessCommandArguments(parser, arguments, 1);
    // Paths are made absolute once, here; messages name them as they were given.
    const QString shown = QDir::cleanPath(parser.positionalArguments().first());
    const QString path = QDir::cleanPath(QDir(shown).absolutePath());
    const QString givenPages = parser.isSet(programDir)
                                   ? QDir::cleanPath(QDir(parser.value(programDir)).absolutePath())
                                   : QString();

    CFindings report;
    CBolto lesson;
    CheckedSource source;
    bool haveSource = false;
    QString pagesDir = givenPages;
    const bool fileIsSource = QFileInfo(path).isDir() || path.endsWith(".json");
    if (fileIsSource) {
        source = readSource(shown, givenPages, report);
        haveSource = source.read;
        if (source.read)
            source.source.FillLesson(lesson);
        // The pages of a source folder are where build puts them.
        if (pagesDir.isEmpty())
            pagesDir = QFileInfo(path).isDir() ? QDir(path).filePath("build")
                                               : QFileInfo(path).absolutePath();
    } else if (!LoadLessonForTool(shown, lesson)) {
        return 1;
    }
    if (parser.isSet(sourceOption)) {
        CheckedSource other =
            readSource(QDir::cleanPath(parser.value(sourceOption)), QString(), report);
        if (other.read) {
            source.source = std::move(other.source);
            haveSource = true;
        }
    }
    if (pagesDir.isEmpty())
        pagesDir = QFileInfo(path).absolutePath();

    CLessonChecker checker(lesson);
    checker.SetLessonFile(shown);
    checker.SetStepFiles(source.stepFiles);
    const bool lessonKnown = !fileIsSource || source.read;
    if (lessonKnown) {
        checker.CheckLists();
        checker.CheckSnippets();
        // A source folder's pages come from the same source; check them once built.
        const bool unbuilt =
            QFileInfo(path).isDir() && givenPages.isEmpty() &&
            !QFileInfo(QDir(pagesDir).filePath(FromCp932(lesson.m_folderName) + "/html")).isDir();
        if (!unbuilt) {
            checker.CheckTutorialPages(pagesDir);
            checker.CheckPageContents(pagesDir);
        }
        // A folder of programs has named what its programs load; a lesson file is checked
        // against its lesson folder as it lies.
        if (!QFileInfo(path).isDir() && !lesson.m_folderName.empty() &&
            IsBelowProgramDirectory(LessonFolderPath(lesson.m_folderName)))
            checker.CheckProgramAssets(CLessonChecker::FolderLookup(
                QDir(pagesDir).filePath(LessonFolderPath(lesson.m_folderName))));
        if (haveSource && !fileIsSource)
            checker.CompareWithSource(source.source);
        checker.ReplaySteps(haveSource ? &source.source : nullptr);
        report.AddAll(checker.Findings());
        checkTests(shown, fileIsSource ? QString() : pagesDir, lesson, report);
    }

    const bool ok = !report.HasFaults() && lessonKnown;
    const QString partial = ok ? checker.Partial() : QString();
    if (parser.isSet(jsonOption)) {
        QJsonObject summary{{"file", shown},
                            {"pages", lesson.GetPageCount()},
                            {"ok", ok},
                            {"partial", partial.isEmpty() ? QJsonValue() : QJsonValue(partial)}};
        const QByteArray json = report.Json(summary);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return ok ? 0 : 1;
    }
    for (const QString &line : report.TextLines())
        PrintOut(line);
    if (!ok)
        return 1;
    if (!partial.isEmpty())
        PrintOut(
            QString("checked partially: %1 pages; %2").arg(lesson.GetPageCount()).arg(partial));
    else
        PrintOut(QString("OK: %1 pages").arg(lesson.GetPageCount()));
    return 0;
}
