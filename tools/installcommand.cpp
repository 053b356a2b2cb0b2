/*
 * Implements the install subcommand. It loads the lesson, checks that its folder name stays below
 * the program directory, opens the folder beside the lesson file through CFolder handles, and
 * requires html/index0.html there to be a regular file. It then picks a target root, copies the
 * folder tree with CopyTree and copies the lesson file last with CopyOpenFile. Every failure
 * prints an error and returns 1; skipped entries are only reported.
 */
#include "command.h"

#include "lesson/bolto.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "safefile.h"
#include "toolio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool writableDir(const QString &dir)
{
    // The path must be a directory and writable by the real user, which is the user access()
    // checks.
    return QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

QString systemMessage(int error)
{
    // An error of 0 is shown as EIO's text, so a failure that left no errno still has a message.
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}
} // namespace

int RunInstall(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Puts a lesson file and its lesson folder (the one next to it, named in the lesson)\n"
        "where the player finds them: run as root, in the machine's lesson folder\n"
        "/usr/local/share/bolto/lessons for every user; otherwise next to the program when\n"
        "that folder can be written, else in the user's own lesson folder, which the player\n"
        "also searches. Only regular files are copied, none with more permission than\n"
        "rw-r--r--; a lesson folder that is a symbolic link is refused.");
    parser.addPositionalArgument("LESSON", "the lesson file (.blsh), its folder beside it");
    const QCommandLineOption programDir(
        "program-dir", "the program's folder (default: this tool's folder)", "DIR");
    const QCommandLineOption userOption("user", "install in the user's own lesson folder");
    parser.addOption(programDir);
    parser.addOption(userOption);
    ProcessCommandArguments(parser, arguments, 1);
    const QString lessonPath = QDir::cleanPath(parser.positionalArguments().first());
    const QString lessonAbsolute = QFileInfo(lessonPath).absoluteFilePath();

    CBolto lesson;
    if (!LoadLessonForTool(lessonPath, lesson))
        return 1;
    // The folder name is cleaned before the check, so it is judged in the form it resolves to.
    const QString folder = QDir::cleanPath(LessonFolderPath(lesson.m_folderName));
    if (!IsBelowProgramDirectory(folder)) {
        PrintError(QString("%1: the lesson's folder \"%2\" is not below the program directory; "
                           "the player would refuse it")
                       .arg(lessonPath, folder));
        return 1;
    }
    // The lesson folder beside the file, every part of it a real folder: a lesson that is a
    // link to elsewhere would install whatever it points at.
    int error = 0;
    // The folder is reached from the lesson file's own directory, so a relative lesson path works
    // from any working directory.
    const CFolder beside = CFolder::Open(QFileInfo(lessonAbsolute).absolutePath(), false, &error);
    const CFolder source = beside.Child(folder, false, &error);
    if (!source.IsOpen()) {
        PrintError(QString("%1: the lesson folder %2 beside it: %3")
                       .arg(lessonPath, folder, FolderErrorText(error)));
        return 1;
    }
    const CFolder pages = source.Child("html", false, &error);
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link named index0.html fail S_ISREG instead of being judged by
    // what it points at.
    if (!pages.IsOpen() || ::fstatat(pages.Fd(), "index0.html", &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
        PrintError(QString("%1: no first page %2/html/index0.html next to the lesson file")
                       .arg(lessonPath, folder));
        return 1;
    }

    // Root installs for the machine, never into the package's own folder.
    QString root;
    // Order of choice: --user first. Then --program-dir, falling back to the user's folder when
    // that one cannot be written. Then the system folder when running as root. Otherwise the
    // program's own folder if it is writable, else the user's folder.
    if (parser.isSet(userOption))
        root = UserLessonRoot();
    else if (parser.isSet(programDir))
        root = writableDir(parser.value(programDir)) ? parser.value(programDir) : UserLessonRoot();
    else if (::geteuid() == 0)
        root = SystemLessonRoot();
    else
        root = writableDir(QCoreApplication::applicationDirPath())
                   ? QCoreApplication::applicationDirPath()
                   : UserLessonRoot();
    root = QDir::cleanPath(QDir(root).absolutePath());
    // The target is the only folder opened with true, and its failure is reported as not being
    // able to create it.
    const CFolder target = CFolder::Open(root, true, &error);
    if (!target.IsOpen()) {
        PrintError(QString("%1: cannot create the folder: %2").arg(root, systemMessage(error)));
        return 1;
    }
    const QString name = QFileInfo(lessonAbsolute).fileName();
    // When the lesson file already sits in the chosen root, source and target are the same place,
    // so nothing is copied and 0 is returned.
    if (QDir::cleanPath(QFileInfo(lessonAbsolute).absolutePath()) == root) {
        PrintOut(QString("%1 is installed in %2 already").arg(name, root));
        return 0;
    }
    const CFolder targetFolder = target.Child(folder, true, &error);
    CTreeCopy copy;
    // CopyTree is not tried when the target folder failed to open. In that case the message takes
    // its text from FolderErrorText instead of copy.error.
    if (!targetFolder.IsOpen() || !CopyTree(source, targetFolder, copy)) {
        PrintError(
            QString("%1/%2: cannot write it: %3")
                .arg(root, QDir(folder).filePath(copy.failedPath),
                     targetFolder.IsOpen() ? systemMessage(copy.error) : FolderErrorText(error)));
        return 1;
    }
    // Each skipped entry is "path: reason": the part before the first ": " is the path and
    // everything after it is the reason.
    for (const QString &skipped : copy.skipped)
        PrintError(QString("%1/%2/%3: note: skipped, %4; only regular files are installed")
                       .arg(QFileInfo(lessonPath).path(), folder, skipped.section(": ", 0, 0),
                            skipped.section(": ", 1)));
    // The lesson file last: the player lists it only once its pages are in place.
    const int in = OpenRegularFile(lessonAbsolute, &error);
    struct stat lessonStat;
    // The mode is read from the open descriptor, so it belongs to the file actually copied;
    // CopyMode then derives the mode to give the copy.
    const bool copied = in >= 0 && ::fstat(in, &lessonStat) == 0 &&
                        CopyOpenFile(in, CopyMode(lessonStat.st_mode), target, name, &error);
    // Closed whether or not the copy worked.
    if (in >= 0)
        ::close(in);
    if (!copied) {
        PrintError(QString("%1/%2: cannot write it: %3").arg(root, name, systemMessage(error)));
        return 1;
    }
    PrintOut(QString("%1 and %2/ installed in %3").arg(name, folder, root));
    return 0;
}
