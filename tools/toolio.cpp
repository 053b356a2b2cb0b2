/*
 * Input and output shared by the lesson tool's commands. Lines go to stdout and stderr as path
 * bytes, and FinishOutput checks at the end that stdout was written. Files the user names are
 * opened only when they are regular, and lesson files and JSON objects are loaded with errors
 * printed where they arise. The command line is parsed here too: help, bad options or a wrong
 * argument count end the process.
 */
#include "toolio.h"

#include "jsontext.h"
#include "platform/fileerror.h"
#include "safefile.h"

#include "lesson/bolto.h"
#include "lesson/lessonfile.h"
#include "platform/pathbytes.h"
#include "resources/texts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
// Adds the line end before converting and leaves flushing to the stream until FinishOutput.
void print(std::FILE *stream, const QString &line)
{
    // Paths go out as the bytes they came in as.
    const QByteArray bytes = PathToBytes(line + '\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}
} // namespace

void PrintOut(const QString &line)
{
    print(stdout, line);
}

void PrintError(const QString &line)
{
    print(stderr, line);
}

// Flushes stdout and checks its error flag, so a full disk or a closed pipe still shows up as
// failure. errno is cleared first so that a stale value is not reported, and EIO is used when the
// flush set none.
bool FinishOutput()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int err = errno != 0 ? errno : EIO;
    PrintError(QString("bolto-lesson: cannot write the standard output: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(err))));
    return false;
}

namespace {
// Opens what the user named only when it is a regular file, so a pipe or a device never keeps a
// command waiting; on failure prints why.
int openRegular(const QString &path)
{
    int error = 0;
    const int fd = OpenRegularFile(path, &error);
    if (fd < 0)
        PrintError(error == 0 ? QString("%1: not a regular file").arg(path)
                              : FileErrorMessage(error, path));
    return fd;
}
} // namespace

bool LoadLessonForTool(const QString &path, CBolto &lesson)
{
    const int fd = openRegular(path);
    if (fd < 0)
        return false;
    // Loaded through the descriptor just checked, so the file cannot be swapped meanwhile.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    const LessonFileStatus status = LoadLessonFile(opened, lesson);
    ::close(fd);
    // Format errors carry an offset into the file and print it; the other causes fall through to
    // the system error in m_error.
    switch (status.m_cause) {
    case LessonFileStatus::ok:
        return true;
    case LessonFileStatus::endOfFile:
    case LessonFileStatus::generic: {
        const char *message = status.m_cause == LessonFileStatus::endOfFile ? Str::ArchiveBadFormat
                                                                            : Str::ArchiveGeneric;
        PrintError(QString("%1: offset %2: %3").arg(path).arg(status.m_offset).arg(qs(message)));
        return false;
    }
    case LessonFileStatus::openFailed:
    case LessonFileStatus::writeFailed:
    case LessonFileStatus::notRegularFile:
        break;
    }
    PrintError(FileErrorMessage(status.m_error, path));
    return false;
}

bool ReadJsonObject(const QString &path, QJsonObject &object)
{
    const int fd = openRegular(path);
    if (fd < 0)
        return false;
    QFile file;
    // AutoCloseHandle gives the descriptor to the QFile, which closes it when it goes out of
    // scope.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    QString error;
    if (!ParseJsonObject(file.readAll(), object, &error)) {
        PrintError(QString("%1: %2").arg(path, error));
        return false;
    }
    return true;
}

void ProcessCommandArguments(QCommandLineParser &parser, const QStringList &arguments,
                             qsizetype positionalCount)
{
    const QCommandLineOption help = parser.addHelpOption();
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        // The parser names the program by its path; the usage line should show the command.
        QString text = parser.helpText();
        // Replaces what lies between "Usage: " (7 characters) and " [options]" with the command:
        // "Usage: /opt/x/bolto [options] N" becomes "Usage: bolto-lesson test [options] N".
        const qsizetype options = text.indexOf(" [options]");
        if (text.startsWith("Usage: ") && options > 0)
            text.replace(7, options - 7, arguments.first());
        std::fputs(text.toUtf8().constData(), stdout);
        std::exit(0);
    }
    // Callers can index positionalArguments() without checks, because every other case has already
    // ended the process: 0 for help, 1 otherwise.
    if (!parsed) {
        PrintError(QString("%1: %2").arg(arguments.first(), parser.errorText()));
        std::exit(1);
    }
    if (parser.positionalArguments().size() != positionalCount) {
        PrintError(QString("%1: expects %2 argument(s); see --help")
                       .arg(arguments.first())
                       .arg(positionalCount));
        std::exit(1);
    }
}
