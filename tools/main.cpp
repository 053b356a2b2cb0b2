#include "command.h"

#include "lessontests.h"
#include "platform/pathbytes.h"
#include "toolio.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {
struct Command
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &arguments);
};

constexpr Command kCommands[] = {
    {"dump", "print a lesson file as JSON", RunDump},
    {"pack", "write a lesson file from JSON or from an authoring source", RunPack},
    {"check", "find faults in a lesson, its tutorial pages and its steps", RunCheck},
    {"build", "compute a lesson and its pages from a source folder of programs", RunBuild},
    {"new", "start a lesson source folder with one example step", RunNew},
    {"install", "put a lesson where the player finds it", RunInstall},
    {"expected", "print the program expected after step N", RunExpected},
    {"propagate", "carry a change made to step N into every later step", RunPropagate},
    {"insert", "insert a new step after step N, renumbering the later ones", RunInsert},
    {"remove", "remove step N and its change, renumbering the later ones", RunRemove},
    {"steps", "list the steps with their kind, tests and title", RunSteps},
    {"test", "run the tests of step N against a program", nullptr},
};

QString description()
{
    QString text = "Reads, writes and checks Bolto lesson files (.blsh).\n\nCommands:\n";
    for (const Command &command : kCommands)
        text += QString("  %1  %2\n").arg(QString(command.name), -9).arg(command.summary);
    text += "\nRun 'bolto-lesson COMMAND --help' for the arguments of a command.";
    return text;
}
} // namespace

int main(int argc, char *argv[])
{
    // The steps' tests need the web engine, which a module holds: the other commands start
    // without its libraries. "redgreen" is check's own, run in a process of its own.
    if (argc > 1 && (std::strcmp(argv[1], "test") == 0 || std::strcmp(argv[1], "redgreen") == 0))
        return RunTestsModule(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("bolto-lesson");
    QCoreApplication::setApplicationVersion(BOLTO_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("command",
                                 "dump, pack, check, build, new, install, expected, propagate, "
                                 "insert, remove, steps or test",
                                 "COMMAND [ARGS...]");
    // Everything after the command word belongs to the command, its options included.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // Arguments are read as bytes, so that file names that are not UTF-8 open as they are.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << PathFromBytes(QByteArray(argv[i]));
    parser.process(arguments);

    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty())
        parser.showHelp(1);
    for (const Command &command : kCommands) {
        if (rest.first() == QLatin1String(command.name)) {
            // Only as the first word does it reach the module (above).
            if (!command.run) {
                std::fprintf(stderr, "bolto-lesson: '%s' must be the first argument\n",
                             command.name);
                return 1;
            }
            QStringList commandArguments = rest;
            commandArguments.first() = QCoreApplication::applicationName() + ' ' + command.name;
            const int code = command.run(commandArguments);
            return FinishOutput() ? code : 1;
        }
    }
    std::fprintf(stderr, "bolto-lesson: unknown command '%s'; try --help\n",
                 qPrintable(rest.first()));
    return 1;
}
