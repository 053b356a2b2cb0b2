#include "command.h"

#include "buildoutput.h"
#include "lesson/archive.h"
#include "lesson/bolto.h"
#include "platform/lessonfolder.h"
#include "safefile.h"
#include "sourcefolder.h"
#include "toolio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

// Make-style dependencies, so a build system rebuilds when any step or page changes.
QByteArray depfile(const QString &target, const QStringList &inputs)
{
    auto escape = [](QString path) { return path.replace(' ', "\\ ").toUtf8(); };
    QByteArray text = escape(target) + ":";
    for (const QString &input : inputs)
        text += " \\\n  " + escape(QFileInfo(input).absoluteFilePath());
    return text + "\n";
}

// A file at a path the user named: its folder as named, the file itself never written through.
bool writeNamedFile(const QString &path, const QByteArray &bytes)
{
    int error = 0;
    const CFolder folder = CFolder::Open(QFileInfo(path).absolutePath(), true, &error);
    if (!folder.IsOpen() || !WriteFileAt(folder, QFileInfo(path).fileName(), bytes, &error)) {
        PrintError(QString("%1: cannot write it: %2").arg(path, systemMessage(error)));
        return false;
    }
    return true;
}

struct BuildPaths
{
    QString dir;     // the source folder, absolute
    QString shown;   // the source folder as the user named it, for messages
    QString out;     // the output folder, absolute; empty: DIR/build
    QString depfile; // absolute; empty: none
};

// The output folder: one the user named is theirs, links and all; DIR/build lies in a source
// that may come from anyone, and is opened like every folder in it, never through a link.
CFolder openOutput(const BuildPaths &paths, bool create, int *error)
{
    if (!paths.out.isEmpty())
        return CFolder::Open(paths.out, create, error);
    return CFolder::Open(paths.dir, false, error).Child("build", create, error);
}

QString propagateCommand(const BuildPaths &paths)
{
    QString command = "bolto-lesson propagate " + paths.shown;
    if (!paths.out.isEmpty())
        command += " --out " + paths.out;
    return command;
}

struct BuildResult
{
    bool ok = false;
    QStringList inputs;
};

BuildResult build(const BuildPaths &paths)
{
    BuildResult result;
    CSourceFolder source;
    const bool read = source.Read(paths.dir);
    result.inputs = source.InputFiles();
    CFindings report;
    report.AddAll(source.Findings(), paths.shown + '/', paths.shown + '/');
    int error = 0;
    {
        const CFolder existing = openOutput(paths, false, &error);
        CFindings notes;
        AddPendingNotes(existing, source, propagateCommand(paths), notes);
        report.AddAll(notes, paths.shown + '/', paths.shown + '/');
    }
    for (const QString &line : report.TextLines())
        PrintError(line);
    if (!read)
        return result;

    CFolder out = openOutput(paths, true, &error);
    const QString outShown = paths.out.isEmpty() ? paths.shown + "/build" : paths.out;
    if (!out.IsOpen()) {
        PrintError(
            QString("%1: cannot open the output folder: %2").arg(outShown, FolderErrorText(error)));
        return result;
    }
    const QString name = QFileInfo(source.m_folder).fileName();
    const QString lessonFolder = QDir::cleanPath(LessonFolderPath(source.m_folderBytes));
    CBuildOutput output(std::move(out), name, lessonFolder);
    QString why;
    auto fail = [&] {
        PrintError(QString("%1/%2").arg(outShown, why));
        return result;
    };
    const std::vector<QByteArray> pages = source.RenderPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!output.Write(QString("%1/html/index%2.html").arg(lessonFolder).arg(i), pages[i], &why))
            return fail();
    }
    if (!source.m_style.isEmpty() &&
        !output.Write(lessonFolder + "/html/style.css", source.m_style, &why))
        return fail();
    // The lesson file has no room for a title, the steps' tests and hints, or the lesson that
    // follows: the player finds them beside the pages.
    QJsonArray extras;
    const std::vector<CSourceFolder::Extras> pageExtras = source.PageExtras();
    for (size_t i = 0; i < pageExtras.size(); ++i) {
        const CSourceFolder::Extras &page = pageExtras[i];
        const QString tests = page.tests.isEmpty() ? QString() : QString("tests/index%1.js").arg(i);
        if (!tests.isEmpty() &&
            !output.Write(lessonFolder + "/html/" + tests, page.tests.toUtf8(), &why))
            return fail();
        extras.append(QJsonObject{{"title", page.title},
                                  {"exercise", page.exercise},
                                  {"optional", page.optional},
                                  {"hint", page.hint},
                                  {"tests", tests}});
    }
    const QJsonObject about{{"title", source.m_title}, {"next", source.m_next}, {"pages", extras}};
    if (!output.Write(lessonFolder + "/html/lesson.json", QJsonDocument(about).toJson(), &why))
        return fail();
    if (source.m_hasFiles) {
        // The source's reading named every entry that is not copied.
        QStringList skipped;
        const CFolder files = CFolder::Open(paths.dir, false, &error).Child("files", false, &error);
        if (!files.IsOpen() || !output.CopyLessonFiles(files, skipped, &why)) {
            if (!files.IsOpen())
                why = "files: " + systemMessage(error);
            PrintError(QString("%1/%2").arg(paths.shown, why));
            return result;
        }
    }
    // The lesson file last: a player that watches it finds the pages in place.
    CBolto lesson;
    source.ToSource().FillLesson(lesson);
    std::string bytes;
    CArchive archive(&bytes);
    lesson.Serialize(archive);
    if (!output.Write(name + ".blsh", QByteArray::fromStdString(bytes), &why) ||
        !output.Finish(int(pages.size()), &why))
        return fail();

    std::map<int, QByteArray> programs;
    std::map<int, QString> names;
    ReadStepFiles(source, programs, names);
    CStepRecord record;
    record.Load(output.Folder(), name);
    if (!record.Save(output.Folder(), name, programs, names, true, &why))
        return fail();

    const QString lessonPath = QDir(outShown).filePath(name + ".blsh");
    if (!paths.depfile.isEmpty() &&
        !writeNamedFile(paths.depfile,
                        depfile(QDir(paths.out.isEmpty() ? paths.dir + "/build" : paths.out)
                                    .filePath(name + ".blsh"),
                                result.inputs)))
        return result;
    PrintOut(QString("%1: %2 steps, %3 pages")
                 .arg(lessonPath)
                 .arg(source.m_steps.size())
                 .arg(pages.size()));
    result.ok = true;
    return result;
}

// Every folder of the source a build reads, files/ and its subfolders included, so a new file
// anywhere starts a build.
QStringList watchedFolders(const QString &dir)
{
    QStringList folders{dir};
    for (const char *sub : {"/steps", "/pages", "/tests", "/hints"}) {
        if (QFileInfo(dir + sub).isDir() && !QFileInfo(dir + sub).isSymLink())
            folders << dir + sub;
    }
    QStringList pending{dir + "/files"};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
            continue;
        folders << folder;
        for (const QFileInfo &entry :
             QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!entry.isSymLink())
                pending << entry.filePath();
        }
    }
    return folders;
}
} // namespace

int RunBuild(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Builds a lesson from its source folder: computes every step's kind, line, count and\n"
        "snippet from the programs in steps/, writes the tutorial pages from pages/ and\n"
        "template.html, copies files/ into the lesson folder, and packs <folder>.blsh.\n"
        "Files an earlier build made and this one does not are removed. See\n"
        "docs/author-guide.md.");
    parser.addPositionalArgument("DIR", "the lesson source folder (with lesson.json)");
    const QCommandLineOption outOption(
        "out", "where to put <folder>.blsh and <folder>/html (default: DIR/build)", "OUTDIR");
    const QCommandLineOption watchOption("watch", "build again whenever a source file changes");
    const QCommandLineOption depfileOption(
        "depfile", "also write the files read, as a make-style dependency file", "FILE");
    parser.addOption(outOption);
    parser.addOption(watchOption);
    parser.addOption(depfileOption);
    ProcessCommandArguments(parser, arguments, 1);
    // Paths are made absolute once, here: nothing below depends on the working folder.
    BuildPaths paths;
    paths.shown = QDir::cleanPath(parser.positionalArguments().first());
    paths.dir = QDir::cleanPath(QDir(paths.shown).absolutePath());
    if (parser.isSet(outOption))
        paths.out = QDir::cleanPath(QDir(parser.value(outOption)).absolutePath());
    if (parser.isSet(depfileOption))
        paths.depfile = QDir::cleanPath(QFileInfo(parser.value(depfileOption)).absoluteFilePath());
    if (!CSourceFolder::IsSourceFolder(paths.dir)) {
        PrintError(QString("%1: not a lesson source folder (no lesson.json); "
                           "'bolto-lesson new %1' starts one")
                       .arg(paths.shown));
        return 1;
    }

    BuildResult result = build(paths);
    if (!parser.isSet(watchOption))
        return result.ok ? 0 : 1;

    // Editors save by replacing files, which drops them from the watcher: watch the folders
    // too, and after every build watch what the build read and every folder it reads from.
    QFileSystemWatcher watcher;
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(200);
    auto rewatch = [&] {
        if (!watcher.files().isEmpty())
            watcher.removePaths(watcher.files());
        if (!watcher.directories().isEmpty())
            watcher.removePaths(watcher.directories());
        QStringList watched = result.inputs;
        watched << watchedFolders(paths.dir);
        watched.removeDuplicates();
        for (const QString &path : watched) {
            if (QFileInfo::exists(path))
                watcher.addPath(path);
        }
    };
    rewatch();
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &settle,
                     qOverload<>(&QTimer::start));
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle,
                     qOverload<>(&QTimer::start));
    QObject::connect(&settle, &QTimer::timeout, [&] {
        result = build(paths);
        rewatch();
        std::fflush(stdout); // an editor's output pane shows each build as it ends
        std::fflush(stderr);
    });
    PrintOut(QString("watching %1; Ctrl+C stops").arg(paths.shown));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
