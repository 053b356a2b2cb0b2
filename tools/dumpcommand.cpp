/*
 * Implements the dump subcommand. It loads the lesson named by the positional argument and streams
 * its JSON form to standard output through WriteLessonJson. It returns 0 only when the lesson
 * loads and every piece is written in full.
 */
#include "command.h"

#include "lesson/bolto.h"
#include "lessonjson.h"
#include "toolio.h"

#include <QCommandLineParser>

#include <cstdio>

int RunDump(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints a lesson file as JSON, in file order: texts, kinds, arrowLines, arrowCounts,\n"
        "folder. Strings are decoded from code page 932; a string whose bytes are not exact\n"
        "code page 932 is written as {\"hex\": \"<its bytes>\"}.");
    parser.addPositionalArgument("FILE", "the lesson file (.blsh)");
    ProcessCommandArguments(parser, arguments, 1);

    CBolto lesson;
    if (!LoadLessonForTool(parser.positionalArguments().first(), lesson))
        return 1;
    // Written a piece at a time: the lesson and its whole JSON text never exist side by side.
    const bool written = WriteLessonJson(lesson, [](const QByteArray &piece) {
        // A short write makes the callback return false, and WriteLessonJson's result turns that
        // into exit code 1.
        return std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout) ==
               size_t(piece.size());
    });
    return written ? 0 : 1;
}
