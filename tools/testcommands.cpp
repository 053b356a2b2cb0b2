/*
 * Lists a lesson's pages, one line each: RunSteps reads the lesson named by LESSON through
 * ReadTestedLesson, with --program-dir for a lesson file's folder, and prints each page's number,
 * kind, test count and title. It returns 1 when the lesson cannot be read.
 */
#include "command.h"

#include "lessontests.h"
#include "toolio.h"

#include <QCommandLineParser>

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
        // Negative widths pad on the right, so kinds and counts line up in columns: step 2 with
        // three tests reads "  2  add       3 tests   Title".
        PrintOut(QString("%1  %2  %3  %4")
                     .arg(page.number, 3)
                     .arg(page.kind, -8)
                     .arg(QString("%1 tests").arg(CountTests(page.tests)), -8)
                     .arg(page.title));
    }
    return 0;
}
