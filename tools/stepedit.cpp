/*
 * Edits a lesson's numbered step programs as a set: Read loads steps/ and pages/ into CStepSource,
 * a planning method builds a CStepPlan, and Apply carries it out. Propagate and Remove carry one
 * step's change, or its undoing, into each later step through CarryChange, which runs a three-way
 * merge and resolves some conflict blocks itself with settle. Insert and Remove rename later step
 * and page files through renumber, and the plans then call updateSettings to move lesson.json's
 * "replace" entries to the new numbers and lines. The planning methods are const and only build
 * the plan; Apply alone writes. CStepText strips and restores each file's byte order mark and CRLF
 * ends, so merges work on LF text.
 */
#include "stepedit.h"

#include "jsontext.h"
#include "lesson/lessoncompare.h"
#include "lessonstep.h"
#include "platform/pathbytes.h"
#include "safefile.h"
#include "sourcefolder.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
using Lines = std::vector<QByteArray>;

// Splits text into lines that keep their '\n'. A last line without one is kept as it is, and empty
// text gives no lines, so joinLines restores the text exactly. Example: "a\nb" gives "a\n" and
// "b".
Lines splitLines(const QByteArray &text)
{
    Lines lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        lines.push_back(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

// Concatenates the lines unchanged, since each one already carries its own line end.
QByteArray joinLines(Lines::const_iterator first, Lines::const_iterator last)
{
    QByteArray text;
    for (auto it = first; it != last; ++it)
        text += *it;
    return text;
}

QByteArray joinLines(const Lines &lines)
{
    return joinLines(lines.begin(), lines.end());
}

// One block the merge could not settle, settled where one side only adds lines around the lines
// the other side changes: the addition goes around the change.
std::optional<Lines> settle(const Lines &mine, const Lines &base, const Lines &theirs)
{
    // mine is the later step's lines, base the program before the change and theirs the program
    // after it, as CarryChange fills them. When the change leaves the block alone, or the step
    // already has its result, the step's lines stand. When only the change touches the block, the
    // change's lines stand.
    if (mine == theirs || base == theirs)
        return mine;
    if (base == mine)
        return theirs;
    if (base.empty())
        return std::nullopt; // both add at one place: which goes first is the author's choice
    // around keeps the adding side and puts the changing side's lines in place of the first run
    // equal to base. It fails when base is not found intact inside the adding side. Example: base
    // [b], mine [a, b, c] and theirs [B] give [a, B, c]. An empty base is excluded above because
    // it would match at the start of any side.
    auto around = [&](const Lines &adding, const Lines &changing) -> std::optional<Lines> {
        const auto at = std::search(adding.begin(), adding.end(), base.begin(), base.end());
        if (at == adding.end())
            return std::nullopt;
        Lines result(adding.begin(), at);
        result.insert(result.end(), changing.begin(), changing.end());
        result.insert(result.end(), at + qsizetype(base.size()), adding.end());
        return result;
    };
    const std::optional<Lines> fromMine = around(mine, theirs);
    const std::optional<Lines> fromTheirs = around(theirs, mine);
    // The block is resolved only when exactly one direction fits; when both fit, or neither, it
    // stays a conflict.
    if (fromMine && !fromTheirs)
        return fromMine;
    if (fromTheirs && !fromMine)
        return fromTheirs;
    return std::nullopt;
}

// Gives the message for an errno value; zero falls back to EIO, so a failure always has a message.
QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

// Builds the unified diff of a file's old and new text, labelled name and "name (new)" and
// trimmed, for the report.
QString diffOf(const QByteArray &a, const QByteArray &b, const QString &name)
{
    return UnifiedDiff(QString::fromUtf8(a), QString::fromUtf8(b), name, name + " (new)").trimmed();
}

// Indents each line of a conflict side by four spaces and gives it exactly one '\n'. An empty side
// prints as "(no lines)", so the message still shows it.
QString indented(const QByteArray &text)
{
    QString out;
    for (const QByteArray &line : splitLines(text))
        out += "    " + QString::fromUtf8(line).chopped(line.endsWith('\n') ? 1 : 0) + '\n';
    return out.isEmpty() ? QString("    (no lines)\n") : out;
}

// The starting text of an inserted step's page, in the pages/NN.md form: a "# " title line, a
// blank line, then the text.
const char kNewPage[] = "# 新しいステップ\n\nこのステップで何をするかを書きます。\n";
} // namespace

// Splits a step file into merge text and the form to restore. A leading UTF-8 byte order mark is
// removed and remembered, and every CRLF becomes LF, with crlf set if any was found.
CStepText CStepText::FromFile(const QByteArray &bytes)
{
    CStepText result;
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) {
        result.byteOrderMark = true;
        text.remove(0, 3);
    }
    result.crlf = text.contains("\r\n");
    result.text = text.replace("\r\n", "\n");
    return result;
}

// Reverses FromFile on merged LF text: LF becomes CRLF when the file had CRLF, and the byte order
// mark is put back, so a rewritten step keeps the author's file form.
QByteArray CStepText::ToFile(const QByteArray &merged) const
{
    QByteArray bytes = merged;
    if (crlf)
        bytes.replace("\n", "\r\n");
    if (byteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

// Applies the change from before to after onto later. The result is failed when the merge cannot
// run or leaves markers unclosed, and clean with the merged text when all is resolved. Otherwise
// it carries conflictLine and the three sides of the first block settle cannot resolve.
CCarryResult CarryChange(const QByteArray &before, const QByteArray &after, const QByteArray &later)
{
    CCarryResult result;
    const CMergeResult merged =
        MergePrograms(std::string_view(before.constData(), size_t(before.size())),
                      std::string_view(later.constData(), size_t(later.size())),
                      std::string_view(after.constData(), size_t(after.size())), true);
    if (merged.failed) {
        result.failed = true;
        return result;
    }
    const QByteArray text = QByteArray::fromStdString(merged.program);
    if (merged.clean) {
        result.clean = true;
        result.text = text;
        return result;
    }
    // Conflict blocks as the merge marks them: mine, then the base after "|||||||", then
    // theirs after "=======".
    enum Part { outside, inMine, inBase, inTheirs } part = outside;
    Lines out;
    Lines mine;
    Lines base;
    Lines theirs;
    int line = 1; // in `later`
    int blockLine = 0;
    // Marker lines are dropped. Only lines outside blocks and on the mine side advance `line`, so
    // blockLine counts lines in the later step's own file. Example: two plain lines and then a
    // block give blockLine 3.
    for (const QByteArray &piece : splitLines(text)) {
        if (part == outside && piece.startsWith("<<<<<<<")) {
            part = inMine;
            blockLine = line;
            mine.clear();
            base.clear();
            theirs.clear();
        } else if (part == inMine && piece.startsWith("|||||||")) {
            part = inBase;
        } else if (part == inBase && piece.startsWith("=======")) {
            part = inTheirs;
        } else if (part == inTheirs && piece.startsWith(">>>>>>>")) {
            part = outside;
            // A resolved block's lines take the block's place in the output; the first unresolved
            // one ends the walk with its sides joined for the report.
            const std::optional<Lines> settled = settle(mine, base, theirs);
            if (!settled) {
                result.conflictLine = blockLine;
                result.mine = joinLines(mine);
                result.base = joinLines(base);
                result.theirs = joinLines(theirs);
                return result;
            }
            out.insert(out.end(), settled->begin(), settled->end());
        } else if (part == inMine) {
            mine.push_back(piece);
            ++line;
        } else if (part == inBase) {
            base.push_back(piece);
        } else if (part == inTheirs) {
            theirs.push_back(piece);
        } else {
            out.push_back(piece);
            ++line;
        }
    }
    if (part != outside) {
        result.failed = true; // markers the merge did not close: nothing is trusted
        return result;
    }
    // Every block was resolved, so the result counts as clean even though the merge reported
    // conflicts.
    result.clean = true;
    result.text = joinLines(out);
    return result;
}

// Makes the new file name for a step number, keeping the old digit count as a minimum width and
// the rest of the name. "03.html" with 4 gives "04.html", and "9.js" with 10 gives "10.js". A name
// without leading digits and a dot gets two digits and ".html".
QString RenumberedName(const QString &name, int number)
{
    static const QRegularExpression pattern("^(\\d+)(\\..*)$");
    const QRegularExpressionMatch match = pattern.match(name);
    const int width = match.hasMatch() ? int(match.captured(1).size()) : 2;
    const QString rest = match.hasMatch() ? match.captured(2) : QString(".html");
    return QString("%1").arg(number, width, 10, QChar('0')) + rest;
}

// Loads lesson.json's raw text (kept for updateSettings) and its "folder", the bytes of each
// numbered file in steps/ and the names of those in pages/. Names that give no number above zero
// are ignored. The read fails with *error set on a non-regular numbered entry, on two files with
// one number ("1.html" and "01.html"), on gaps or on no steps at all.
bool CStepSource::Read(const QString &dir, QString *error)
{
    m_dir = dir;
    int err = 0;
    const CFolder folder = CFolder::Open(dir, false, &err);
    QByteArray settings;
    if (!folder.IsOpen() || ReadFileAt(folder, "lesson.json", CSourceFolder::kFileLimit, settings,
                                       &err) != ReadResult::ok) {
        *error = "lesson.json: cannot read it; is this a lesson source folder?";
        return false;
    }
    m_settings = QString::fromUtf8(settings);
    QJsonObject object;
    QString why;
    if (!ParseJsonObject(settings, object, &why)) {
        *error = "lesson.json: " + why;
        return false;
    }
    m_folder = object.value("folder").toString();

    for (const char *sub : {"steps", "pages"}) {
        const bool steps = QLatin1String(sub) == QLatin1String("steps");
        const CFolder files = folder.Child(sub, false, &err);
        std::vector<CFolderEntry> entries;
        if (!files.IsOpen() || !ListFolder(files, entries, &err)) {
            // A missing pages/ is allowed; any other failure, or a missing steps/, stops the read.
            // ELOOP and ENOTDIR (a link, or not a folder) are reported as not a real folder.
            if (!steps && err == ENOENT)
                continue;
            *error = QString("%1/: %2").arg(sub, err == ELOOP || err == ENOTDIR
                                                     ? QString("not a real folder")
                                                     : systemMessage(err));
            return false;
        }
        for (const CFolderEntry &entry : entries) {
            const int number = StepFileNumber(entry.name);
            if (number < 1)
                continue;
            const QString relative = QString("%1/%2").arg(sub, entry.name);
            if (entry.kind != CFolderEntry::file) {
                *error = QString("%1: %2, not a regular file; the steps are edited only in a "
                                 "folder of regular files")
                             .arg(relative, EntryKindName(files, entry.name));
                return false;
            }
            if ((steps && m_steps.count(number)) || (!steps && m_pages.count(number))) {
                *error =
                    QString("%1: a second file for step %2; keep one").arg(relative).arg(number);
                return false;
            }
            if (!steps) {
                m_pages[number] = entry.name;
                continue;
            }
            StepFile step{number, entry.name, {}};
            if (ReadFileAt(files, entry.name, CSourceFolder::kFileLimit, step.bytes, &err) !=
                ReadResult::ok) {
                *error = relative + ": cannot read it";
                return false;
            }
            m_steps[number] = std::move(step);
        }
    }
    // m_steps is ordered by number, so a counter finds the first gap: steps 1, 2, 4 fail at 4 and
    // name step 3 as missing.
    int expected = 1;
    for (const auto &[number, step] : m_steps) {
        if (number != expected) {
            *error = QString("steps/%1: step %2 is missing before it; number the steps 1, 2, 3 "
                             "... without gaps first")
                         .arg(step.name)
                         .arg(expected);
            return false;
        }
        ++expected;
    }
    if (m_steps.empty()) {
        *error = "steps/: no programs";
        return false;
    }
    return true;
}

// Carries the change from before to after into each step after `from`, in order. Each later step
// is merged with the previous step's own old and new text, so each merge's base is the program
// just before that step. Example: carrying step 2's edit merges step 3 with 2 old→2 new, then step
// 4 with 3 old→3 merged. On a failed or unresolved merge it sets plan.conflict, empties
// plan.changes and returns false.
bool CStepSource::carry(int from, QByteArray before, QByteArray after, const QString &what,
                        const std::pair<QString, QString> &labels, CStepPlan &plan) const
{
    bool any = false;
    // How a conflict names the two programs the next step is merged with.
    QString had = labels.first;
    QString hasNow = labels.second;
    for (auto it = m_steps.upper_bound(from); it != m_steps.end(); ++it) {
        any = true;
        const StepFile &step = it->second;
        const QString relative = "steps/" + step.name;
        const CStepText later = CStepText::FromFile(step.bytes);
        const CCarryResult carried = CarryChange(before, after, later.text);
        if (carried.failed) {
            plan.conflict = QString("%1: the merge could not run (is libgit2 installed?); nothing "
                                    "was written")
                                .arg(relative);
            plan.changes.clear();
            return false;
        }
        if (!carried.clean) {
            plan.conflict =
                QString("%1, line %2: %3 cannot be carried into this step, which changes these "
                        "lines itself; nothing was written.\n  %4:\n%5  %6:\n%7  %1 has:\n%8"
                        "Make the change in %1 by hand and run the command again: steps that "
                        "already have it are left as they are.")
                    .arg(relative)
                    .arg(carried.conflictLine)
                    .arg(what, had, indented(carried.base), hasNow, indented(carried.theirs),
                         indented(carried.mine));
            plan.changes.clear();
            return false;
        }
        // A step whose merged text equals its own already has the change; it is reported and not
        // rewritten.
        if (carried.text == later.text) {
            plan.report << relative + ": already has it";
        } else {
            plan.changes.push_back(
                {CStepPlan::Change::write, relative, {}, later.ToFile(carried.text)});
            plan.report << relative + ": changed:" << diffOf(later.text, carried.text, relative);
        }
        before = later.text;
        after = carried.text;
        // From the second later step on, a conflict names the previous step's file as the program
        // that had and now has the lines.
        had = relative + " had";
        hasNow = "and has now";
    }
    // Nothing followed `from`, so nothing was carried; the report says so when `from` is a real
    // step.
    if (!any && m_steps.count(from))
        plan.report << QString("steps/%1: the last step: no later step to carry it into")
                           .arg(m_steps.at(from).name);
    return true;
}

CStepPlan CStepSource::Propagate(int number, const QByteArray &before) const
{
    CStepPlan plan;
    const StepFile &step = m_steps.at(number);
    const QByteArray earlier = CStepText::FromFile(before).text;
    const QByteArray now = CStepText::FromFile(step.bytes).text;
    for (const auto &[n, file] : m_steps)
        plan.renumbered[n] = n;
    if (earlier == now) {
        plan.report << QString("steps/%1: unchanged since the program it is compared with; "
                               "nothing to carry on")
                           .arg(step.name);
        return plan;
    }
    plan.report << QString("steps/%1: the change to carry on:").arg(step.name)
                << UnifiedDiff(QString::fromUtf8(earlier), QString::fromUtf8(now),
                               "steps/" + step.name + " (before)", "steps/" + step.name)
                       .trimmed();
    if (carry(number, earlier, now, "the change to steps/" + step.name,
              {"steps/" + step.name + " had", "and has now"}, plan))
        updateSettings(plan, 0);
    return plan;
}

// Rewrites lesson.json's "replace" object for the plan: entries follow plan.renumbered, removed
// steps lose theirs, and line ranges shift with edits to the program before their step. `inserted`
// is the new step's number from Insert, or 0. Nothing changes when there is no "replace" object,
// no closing brace is found or its text does not parse. The file is written only when an entry
// moved or changed.
void CStepSource::updateSettings(CStepPlan &plan, int inserted) const
{
    // Only the "replace" object changes; the rest of the author's file stays as written.
    static const QRegularExpression start("\"replace\"\\s*:\\s*\\{");
    const QRegularExpressionMatch match = start.match(m_settings);
    if (!match.hasMatch())
        return;
    const qsizetype open = match.capturedEnd() - 1; // at '{'
    qsizetype end = open + 1;
    // The scan stops at the first '}' outside a string and skips the character after each
    // backslash inside one, so a brace or an escaped quote in a value does not end the object.
    for (bool inString = false; end < m_settings.size(); ++end) {
        const QChar c = m_settings.at(end);
        if (inString && c == '\\')
            ++end;
        else if (c == '"')
            inString = !inString;
        else if (!inString && c == '}')
            break;
    }
    QJsonObject object;
    QString why;
    if (end >= m_settings.size() ||
        !ParseJsonObject(m_settings.mid(open, end + 1 - open).toUtf8(), object, &why))
        return;

    // Every step's program after the plan, by its new number.
    std::map<QString, QByteArray> written;
    for (const CStepPlan::Change &change : plan.changes) {
        if (change.kind == CStepPlan::Change::write)
            written[change.path] = change.bytes;
    }
    std::map<int, QByteArray> after;
    for (const auto &[number, step] : m_steps) {
        const int now = plan.renumbered.at(number);
        const auto rewritten = written.find("steps/" + step.name);
        // A step mapped to 0 is being removed and has no program after the plan.
        if (now > 0)
            after[now] =
                CStepText::FromFile(rewritten != written.end() ? rewritten->second : step.bytes)
                    .text;
    }
    // The inserted step starts as a copy of the step before it, or empty when it comes first, as
    // Insert writes it; no old step is renumbered to that number.
    if (inserted > 0)
        after[inserted] = inserted > 1 ? after[inserted - 1] : QByteArray();
    // Gives the program a step's lines are counted in: that of the step before it, or empty for
    // step 1.
    auto programBefore = [](const std::map<int, QByteArray> &programs, int step) {
        const auto it = programs.find(step - 1);
        return it == programs.end() ? QByteArray() : it->second;
    };
    std::map<int, QByteArray> before;
    for (const auto &[number, step] : m_steps)
        before[number] = CStepText::FromFile(step.bytes).text;

    // A step's lines count in the program before it: where that program changed above them,
    // they move with it.
    static const QRegularExpression range("^\\s*(\\d+)\\s*-\\s*(\\d+)\\s*$");
    std::map<int, QString> entries;
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool numbered = false;
        const int number = it.key().toInt(&numbered);
        // Entries whose number is no current step get -1 and keep their value; 0 marks the removed
        // step.
        const int now = numbered && plan.renumbered.count(number) ? plan.renumbered.at(number) : -1;
        if (now == 0) {
            changed = true; // the step is gone, and its entry with it
            continue;
        }
        if (now < 0) {
            entries[number] = it.value().toString();
            continue;
        }
        QString value = it.value().toString();
        const QRegularExpressionMatch lines = range.match(value);
        if (lines.hasMatch()) {
            const Lines old = splitLines(programBefore(before, number));
            const Lines fresh = splitLines(programBefore(after, now));
            // As move uses them, prefix and suffix count the leading and trailing lines that the
            // old and new program share. A line in the shared start keeps its number, and one in
            // the shared end moves by the growth. A line in between has no sure place and is
            // reported. Example: old 10 lines, new 12, prefix 4, suffix 5: "7-9" becomes "9-11",
            // "2-3" stays, and "5-6" is reported.
            const auto [prefix, suffix] = CommonEnds(old, fresh);
            const long long growth = (long long)fresh.size() - (long long)old.size();
            auto move = [&](long long line) -> long long {
                if (line <= (long long)prefix)
                    return line;
                if (line > (long long)(old.size() - suffix))
                    return line + growth;
                return -1;
            };
            const long long first = move(lines.captured(1).toLongLong());
            const long long last = move(lines.captured(2).toLongLong());
            if (first < 0 || last < 0)
                plan.report << QString("lesson.json: \"replace\" of step %1 names lines %2, "
                                       "which this edit changes; see that they are still right")
                                   .arg(now)
                                   .arg(value);
            else
                value = QString("%1-%2").arg(first).arg(last);
        }
        if (now != number || value != it.value().toString())
            changed = true;
        entries[now] = value;
    }
    if (!changed)
        return;
    // Entries are written back in step-number order as "N": "lines" pairs, replacing the old
    // object's text from its '{' to its '}'.
    QStringList members;
    for (const auto &[number, lines] : entries)
        members << QString("\"%1\": \"%2\"").arg(number).arg(lines);
    QString settings = m_settings;
    settings.replace(open, end + 1 - open, '{' + members.join(", ") + '}');
    plan.changes.push_back({CStepPlan::Change::write, "lesson.json", {}, settings.toUtf8()});
    plan.report << "lesson.json: \"replace\" follows the steps: " + members.join(", ");
}

// Adds renames that move every step and page file numbered `first` or above by `shift`, keeping
// each name's width and suffix; a step without a page adds only its step rename. Apply renames
// without replacing, so order matters. For +1 the highest goes first (04→05 before 03→04); for -1
// the lowest goes first, after the freed number's files are removed.
void CStepSource::renumber(int first, int shift, CStepPlan &plan) const
{
    // Renamed from the end the names move towards, so no name is taken while still in use.
    std::vector<std::pair<QString, QString>> renames;
    auto collect = [&](const QString &sub, int number, const QString &name) {
        if (number >= first)
            renames.push_back({sub + '/' + name, sub + '/' + RenumberedName(name, number + shift)});
    };
    std::vector<int> numbers;
    for (const auto &[number, step] : m_steps)
        numbers.push_back(number);
    if (shift > 0)
        std::reverse(numbers.begin(), numbers.end());
    for (const int number : numbers) {
        collect("steps", number, m_steps.at(number).name);
        if (m_pages.count(number))
            collect("pages", number, m_pages.at(number));
    }
    for (const auto &[from, to] : renames) {
        plan.changes.push_back({CStepPlan::Change::rename, from, to, {}});
        plan.report << QString("%1: becomes %2").arg(from, to);
    }
}

// Plans a new step after `after` (0: first). Later steps and pages move up by one. The new step
// takes the model step's name form and program, or is empty when first. A new two-digit
// pages/NN.md is added. The renames come before the writes, so the new names are free. Example:
// after 2 of 4, steps 4→5 and 3→4 are renamed, then steps/03 and pages/03.md are written.
CStepPlan CStepSource::Insert(int after) const
{
    CStepPlan plan;
    for (const auto &[number, step] : m_steps)
        plan.renumbered[number] = number > after ? number + 1 : number;
    renumber(after + 1, 1, plan);
    const StepFile &model = m_steps.count(after) ? m_steps.at(after) : m_steps.begin()->second;
    const QString stepName = "steps/" + RenumberedName(model.name, after + 1);
    const QByteArray program = after > 0 ? model.bytes : QByteArray();
    plan.changes.push_back({CStepPlan::Change::write, stepName, {}, program});
    plan.report << (after > 0 ? QString("%1: new, a copy of steps/%2: change it into the program "
                                        "after the new step")
                                    .arg(stepName, model.name)
                              : QString("%1: new and empty: write the program after the new "
                                        "first step")
                                    .arg(stepName));
    const QString pageName = QString("pages/%1.md").arg(after + 1, 2, 10, QChar('0'));
    plan.changes.push_back({CStepPlan::Change::write, pageName, {}, QByteArray(kNewPage)});
    plan.report << pageName + ": new: write the page of the new step";
    updateSettings(plan, after + 1);
    return plan;
}

// Plans removing step `number`. Unless keepChange, its change is first undone in each later step
// by carrying the difference from its program back to the previous one (empty for step 1); a
// conflict returns the plan with only the report and the conflict. Its files are then removed and
// later ones renumbered down. The writes use the old names and precede the renames in the plan.
CStepPlan CStepSource::Remove(int number, bool keepChange) const
{
    CStepPlan plan;
    for (const auto &[n, step] : m_steps)
        plan.renumbered[n] = n == number ? 0 : n > number ? n - 1 : n;
    const StepFile &step = m_steps.at(number);
    if (!keepChange) {
        // The step's change undone in the steps after it: from its program back to the one
        // before it.
        const QByteArray made = CStepText::FromFile(step.bytes).text;
        const QByteArray previous =
            number > 1 ? CStepText::FromFile(m_steps.at(number - 1).bytes).text : QByteArray();
        plan.report
            << QString("steps/%1: its change is taken out of the later steps").arg(step.name);
        if (!carry(number, made, previous, "taking out the change of steps/" + step.name,
                   {"steps/" + step.name + " makes them", "without it they are"}, plan))
            return plan;
    }
    plan.changes.push_back({CStepPlan::Change::remove, "steps/" + step.name, {}, {}});
    plan.report << QString("steps/%1: removed").arg(step.name);
    if (m_pages.count(number)) {
        plan.changes.push_back({CStepPlan::Change::remove, "pages/" + m_pages.at(number), {}, {}});
        plan.report << QString("pages/%1: removed").arg(m_pages.at(number));
    }
    renumber(number + 1, -1, plan);
    updateSettings(plan, 0);
    return plan;
}

// Performs the plan's changes in order inside the source folder. Each change acts in the folder
// named by the part of its path before the last '/', on the file name after it, and a rename stays
// within that folder. The first failure stops it with *error naming the path, the system message
// and the changes already made, which are not undone. A failed remove always reports EPERM's
// message.
bool CStepSource::Apply(const CStepPlan &plan, QString *error) const
{
    int err = 0;
    const CFolder folder = CFolder::Open(m_dir, false, &err);
    QStringList done;
    auto fail = [&](const QString &path, int why) {
        *error = QString("%1: %2").arg(path, systemMessage(why));
        if (!done.isEmpty())
            *error += "\nalready done: " + done.join(", ");
        return false;
    };
    for (const CStepPlan::Change &change : plan.changes) {
        const QString sub = change.path.section('/', 0, -2);
        const QString name = change.path.section('/', -1);
        const CFolder parent = folder.Child(sub, false, &err);
        if (!parent.IsOpen())
            return fail(change.path, err);
        switch (change.kind) {
        case CStepPlan::Change::write: {
            // The author's file keeps its permission.
            struct stat st;
            // Checks the name without following a link: an existing regular file keeps its
            // permission bits, and a new file, or anything else at that name, gets 0644.
            const mode_t mode = ::fstatat(parent.Fd(), PathToBytes(name).constData(), &st,
                                          AT_SYMLINK_NOFOLLOW) == 0 &&
                                        S_ISREG(st.st_mode)
                                    ? st.st_mode & 0777
                                    : 0644;
            if (!WriteFileAt(
                    parent, name, mode,
                    [&](int fd) {
                        return WriteAll(fd, change.bytes.constData(), size_t(change.bytes.size()),
                                        &err);
                    },
                    &err))
                return fail(change.path, err);
            break;
        }
        case CStepPlan::Change::rename: {
            const QByteArray from = PathToBytes(name);
            const QByteArray to = PathToBytes(change.target.section('/', -1));
            // RENAME_NOREPLACE makes the rename fail rather than overwrite a file already at the
            // new name, which is why renumber orders its renames.
            if (::renameat2(parent.Fd(), from.constData(), parent.Fd(), to.constData(),
                            RENAME_NOREPLACE) != 0)
                return fail(change.path, errno);
            break;
        }
        case CStepPlan::Change::remove:
            if (!RemoveFileAt(parent, name))
                return fail(change.path, EPERM);
            break;
        }
        done << change.path;
    }
    return true;
}
