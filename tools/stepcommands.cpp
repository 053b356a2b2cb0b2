/*
 * Implements the propagate, insert and remove commands on a lesson source folder's numbered steps.
 * All three entry points call runEdit, which parses the command line, reads the folder into a
 * CStepSource and checks N. It then asks CStepSource for a CStepPlan: report lines, a list of file
 * changes and, on a merge conflict, the conflict text. The report is always printed, and a
 * conflict (exit 1) or a dry run (exit 0) stops before anything is written. Otherwise the plan is
 * applied, and updateRecord brings the build's record of step programs in line with the new files
 * and numbers.
 */
#include "command.h"

#include "buildoutput.h"
#include "safefile.h"
#include "stepedit.h"
#include "toolio.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {
// The order must match the descriptions array in runEdit, which is indexed by int(edit).
enum class Edit { propagate, insert, remove };

struct EditPaths
{
    QString shown; // the source folder as given
    QString dir;   // absolute
    QString out;   // the build's output folder, absolute; empty: DIR/build
};

// Opens --out when it was given, else the build subfolder of the source folder. Open errors are
// not reported: callers test IsOpen() and treat a closed folder as having no record.
CFolder openOutput(const EditPaths &paths)
{
    int error = 0;
    if (!paths.out.isEmpty())
        return CFolder::Open(paths.out, false, &error);
    return CFolder::Open(paths.dir, false, &error).Child("build", false, &error);
}

// Reads the --from file whole through OpenRegularFile. A failure with error code zero is reported
// as not a regular file. The QFile takes the descriptor and closes it, and an empty file still
// counts as read.
bool readWhole(const QString &path, QByteArray &bytes)
{
    int error = 0;
    const int fd = OpenRegularFile(path, &error);
    if (fd < 0) {
        PrintError(QString("%1: cannot read it%2")
                       .arg(path, error == 0 ? QString(": not a regular file") : QString()));
        return false;
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    bytes = file.readAll();
    return true;
}

// The build's record follows the steps: a step the edit rewrote is recorded as it is now, unless
// a change of its own was still waiting to be carried on; renumbered steps keep their records.
void updateRecord(const EditPaths &paths, const CStepSource &before, const CStepPlan &plan,
                  int propagated)
{
    const CFolder out = openOutput(paths);
    const QString name = QFileInfo(before.FolderName()).fileName();
    CStepRecord record;
    if (!out.IsOpen() || name.isEmpty())
        return;
    // Only an existing, non-empty record is rewritten; with no build output or no record, the edit
    // leaves nothing to update.
    record.Load(out, name);
    if (record.IsEmpty())
        return;
    // The folder is read again because Apply has changed it. `programs` starts as every step's
    // current program under its new number, an inserted step included.
    CStepSource after;
    QString error;
    if (!after.Read(paths.dir, &error))
        return;
    std::map<int, QByteArray> programs;
    std::map<int, QString> names;
    for (const auto &[number, step] : after.Steps()) {
        names[number] = step.name;
        programs[number] = step.bytes;
    }
    // Example: inserting after step 2 maps old 3 to 4. If the record's program for step 3 differs
    // from step 3 before the edit, that recorded program becomes step 4's record, so the change
    // still counts as waiting. A removed step (now 0) gets no record. The propagated step is
    // recorded as it is now, because its change has just been carried.
    for (const auto &[old, now] : plan.renumbered) {
        if (now == 0 || !programs.count(now) || !record.Has(old))
            continue;
        const bool waiting = record.Program(old) != before.Steps().at(old).bytes;
        if (waiting && old != propagated)
            programs[now] = record.Program(old);
    }
    // A failed save only prints the error: the edit is already applied, and the command still ends
    // with 0.
    if (!record.Save(out, name, programs, names, false, &error))
        PrintError(error);
}

// Runs one edit and returns the exit code. It returns 0 when the plan was applied or only shown.
// It returns 1 on bad arguments, an unreadable folder, a missing earlier program, a conflict or a
// failed write.
int runEdit(Edit edit, const QStringList &arguments)
{
    QCommandLineParser parser;
    const char *descriptions[] = {
        "Carries the change just made to step N's program into every later step, by a\n"
        "three-way merge: the change is the difference between steps/N as the last build\n"
        "recorded it (or --from FILE) and steps/N now. Stops with a report at the first step\n"
        "that changes the same lines, and then writes nothing.",
        "Inserts a new step after step N (0: before the first): a copy of step N's program\n"
        "and a new page, to be changed into the new step; later steps and pages are\n"
        "renumbered, and so is \"replace\" in lesson.json.",
        "Removes step N and its page, renumbering later steps and pages. Its change is taken\n"
        "out of every later step by a three-way merge, as if it had never been made, unless\n"
        "--keep-change leaves the later steps as they are (the next step then makes both\n"
        "changes). Stops with a report at a conflict, and then writes nothing."};
    parser.setApplicationDescription(descriptions[int(edit)]);
    parser.addPositionalArgument("DIR", "the lesson source folder (with lesson.json)");
    parser.addPositionalArgument("N", "the step's number, as 「ステップ N」 counts");
    const QCommandLineOption dryRun("dry-run", "print what would change, and change nothing");
    const QCommandLineOption outOption(
        "out", "where the lesson is built, with the build's record (default: DIR/build)", "OUTDIR");
    const QCommandLineOption fromOption(
        "from", "the step's earlier program, instead of the last build's record", "FILE");
    const QCommandLineOption keepOption("keep-change",
                                        "leave the step's change in the later steps");
    parser.addOption(dryRun);
    parser.addOption(outOption);
    // --from exists only for propagate and --keep-change only for remove, so isSet on them is
    // false for the other commands.
    if (edit == Edit::propagate)
        parser.addOption(fromOption);
    if (edit == Edit::remove)
        parser.addOption(keepOption);
    ProcessCommandArguments(parser, arguments, 2);

    EditPaths paths;
    paths.shown = QDir::cleanPath(parser.positionalArguments().at(0));
    paths.dir = QDir::cleanPath(QDir(paths.shown).absolutePath());
    if (parser.isSet(outOption))
        paths.out = QDir::cleanPath(QDir(parser.value(outOption)).absolutePath());
    const QString command = arguments.first();
    bool numbered = false;
    const int number = parser.positionalArguments().at(1).toInt(&numbered);
    CStepSource source;
    QString error;
    if (!source.Read(paths.dir, &error)) {
        PrintError(QString("%1/%2").arg(paths.shown, error));
        return 1;
    }
    // Read refuses an empty steps/ and gaps in the numbers, so here the steps are 1..last and
    // rbegin is valid.
    const int last = source.Steps().rbegin()->first;
    // Insert takes 0 to put the new step first; the other edits need an existing step. A
    // non-number such as 'x' leaves numbered false and is refused below.
    const int lowest = edit == Edit::insert ? 0 : 1;
    if (!numbered || number < lowest || number > last) {
        PrintError(QString("%1: N must be a step number from %2 to %3, not '%4'")
                       .arg(command)
                       .arg(lowest)
                       .arg(last)
                       .arg(parser.positionalArguments().at(1)));
        return 1;
    }

    CStepPlan plan;
    if (edit == Edit::propagate) {
        QByteArray before;
        if (parser.isSet(fromOption)) {
            if (!readWhole(QFileInfo(parser.value(fromOption)).absoluteFilePath(), before))
                return 1;
        } else {
            // Without --from, the earlier program is the one the last build recorded for step N.
            // With no build output or no record of N, the command stops.
            CStepRecord record;
            const CFolder out = openOutput(paths);
            if (out.IsOpen())
                record.Load(out, QFileInfo(source.FolderName()).fileName());
            if (!record.Has(number)) {
                PrintError(QString("%1/steps/%2: no earlier program to compare it with: build "
                                   "the lesson before changing a step, or give the earlier "
                                   "program with --from FILE")
                               .arg(paths.shown, source.Steps().at(number).name));
                return 1;
            }
            before = record.Program(number);
        }
        plan = source.Propagate(number, before);
    } else if (edit == Edit::insert) {
        plan = source.Insert(number);
    } else {
        plan = source.Remove(number, parser.isSet(keepOption));
    }
    // Each line names a file of the source; a diff below it is printed as it is.
    for (const QString &line : plan.report)
        PrintOut(line.startsWith("---") ? line : paths.shown + '/' + line);
    // A conflicting plan carries no changes; the report printed above already lists the steps
    // merged before the conflict.
    if (!plan.conflict.isEmpty()) {
        PrintError(paths.shown + '/' + plan.conflict);
        return 1;
    }
    if (parser.isSet(dryRun)) {
        PrintOut("dry run: nothing was written");
        return 0;
    }
    // Apply stops at the first failing change. Its error names the changes already made, which
    // stay on disk.
    if (!source.Apply(plan, &error)) {
        PrintError(QString("%1/%2").arg(paths.shown, error));
        return 1;
    }
    // Only propagate passes its step number, so only that step is recorded as it is now even if
    // the record differed.
    updateRecord(paths, source, plan, edit == Edit::propagate ? number : 0);
    PrintOut(QString("%1 files changed").arg(plan.changes.size()));
    return 0;
}
} // namespace

// `arguments` starts with the command's own name, which runEdit uses in its messages.
int RunPropagate(const QStringList &arguments)
{
    return runEdit(Edit::propagate, arguments);
}

int RunInsert(const QStringList &arguments)
{
    return runEdit(Edit::insert, arguments);
}

int RunRemove(const QStringList &arguments)
{
    return runEdit(Edit::remove, arguments);
}
