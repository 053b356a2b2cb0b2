#include "lessonstep.h"

#include "lesson/bolto.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::vector<std::string> utf8Lines(const QStringList &lines)
{
    std::vector<std::string> result;
    for (const QString &line : lines)
        result.push_back(line.toStdString());
    return result;
}

// How many places the change touches, as a unified diff groups them: changes with at most four
// unchanged lines between them are one place, which the learner's Replace covers in one go (a
// Replace that keeps a line or two in the middle is a normal step).
int changedPlaces(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    dtl::Diff<std::string> diff(a, b);
    diff.onHuge();
    diff.compose();
    diff.composeUnifiedHunks();
    return int(diff.getUniHunks().size());
}
} // namespace

QStringList SplitKeepingEnds(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

StepChange ComputeStep(const QString &before, const QString &after)
{
    const QStringList a = SplitKeepingEnds(before);
    const QStringList b = SplitKeepingEnds(after);
    // The prefix wins where the change could sit in several places (an added line equal to its
    // neighbour): the change goes as late as it can, after the lines the learner already has.
    const auto [common, trailing] = CommonEnds(a, b);
    const qsizetype prefix = qsizetype(common);
    const qsizetype suffix = qsizetype(trailing);
    const QStringList removed = a.mid(prefix, a.size() - prefix - suffix);
    const QStringList added = b.mid(prefix, b.size() - prefix - suffix);

    StepChange change;
    change.line = int32_t(prefix + 1);
    if (removed.isEmpty() && added.isEmpty())
        return change;
    // The lines around the change are equal, so the places are counted in the change alone.
    if (!removed.isEmpty() && !added.isEmpty() &&
        changedPlaces(utf8Lines(removed), utf8Lines(added)) > 1) {
        change.outcome = StepChange::severalHunks;
        change.hunks = UnifiedDiff(before, after, "before", "after");
        return change;
    }
    change.outcome = StepChange::changed;
    if (removed.isEmpty()) {
        change.kind = Add;
        change.count = int32_t(added.size());
        change.snippet = added.join(QString());
    } else if (added.isEmpty()) {
        change.kind = Delete;
        change.count = int32_t(removed.size());
        change.snippet = removed.join(QString());
    } else {
        change.kind = Replace;
        change.count = int32_t(removed.size());
        change.snippet = added.join(QString());
    }
    return change;
}

QString UnifiedDiff(const QString &a, const QString &b, const QString &nameA, const QString &nameB,
                    int firstLine)
{
    if (a == b)
        return {};
    // Lines as views, compared without their line breaks, so a missing last one shows as its
    // own note; only the lines around the difference are copied for the diff engine.
    struct Line
    {
        QStringView text;
        bool ended;
        bool operator==(const Line &other) const
        {
            return ended == other.ended && text == other.text;
        }
    };
    auto split = [](const QString &text) {
        std::vector<Line> lines;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype end = text.indexOf('\n', start);
            if (end < 0) {
                lines.push_back({QStringView(text).mid(start), false});
                break;
            }
            lines.push_back({QStringView(text).mid(start, end - start), true});
            start = end + 1;
        }
        return lines;
    };
    auto bare = [](const Line &line) {
        return line.text.toString().toStdString() +
               (line.ended ? "" : "\n\\ No newline at end of file");
    };
    const std::vector<Line> la = split(a);
    const std::vector<Line> lb = split(b);
    const auto [prefix, suffix] = CommonEnds(la, lb);
    const size_t changedA = la.size() - prefix - suffix;
    const size_t changedB = lb.size() - prefix - suffix;
    const long long shift = firstLine - 1;
    std::ostringstream out;
    out << "--- " << nameA.toStdString() << "\n+++ " << nameB.toStdString() << "\n";
    // A diff's cost grows with the product of the lines that differ: beyond a few thousand,
    // the start of the difference is shown instead.
    constexpr size_t kWholeDiffLines = 4000;
    constexpr size_t kShownLines = 20;
    if (changedA + changedB > kWholeDiffLines) {
        out << "@@ -" << prefix + 1 + shift << "," << changedA << " +" << prefix + 1 + shift << ","
            << changedB << " @@ too many lines differ to show them all; the first of them:\n";
        for (size_t i = 0; i < std::min(changedA, kShownLines); ++i)
            out << "-" << bare(la[prefix + i]) << "\n";
        for (size_t i = 0; i < std::min(changedB, kShownLines); ++i)
            out << "+" << bare(lb[prefix + i]) << "\n";
        return QString::fromStdString(out.str());
    }
    // The three lines of context on either side are all the diff needs of the equal parts.
    constexpr size_t kContext = 3;
    const size_t from = prefix > kContext ? prefix - kContext : 0;
    const size_t tail = suffix > kContext ? suffix - kContext : 0;
    std::vector<std::string> wa;
    std::vector<std::string> wb;
    for (size_t i = from; i < la.size() - tail; ++i)
        wa.push_back(bare(la[i]));
    for (size_t i = from; i < lb.size() - tail; ++i)
        wb.push_back(bare(lb[i]));
    dtl::Diff<std::string> diff(wa, wb);
    diff.onHuge();
    diff.compose();
    diff.composeUnifiedHunks();
    std::ostringstream hunks;
    diff.printUnifiedFormat(hunks);
    // The hunks count lines from the window's start; the reader counts from the text's.
    std::istringstream lines(hunks.str());
    std::string line;
    while (std::getline(lines, line)) {
        long long startA = 0, countA = 0, startB = 0, countB = 0;
        if (std::sscanf(line.c_str(), "@@ -%lld,%lld +%lld,%lld @@", &startA, &countA, &startB,
                        &countB) == 4) {
            const long long offset = (long long)from + shift;
            out << "@@ -" << (startA > 0 ? startA + offset : 0) << "," << countA << " +"
                << (startB > 0 ? startB + offset : 0) << "," << countB << " @@\n";
            continue;
        }
        out << line << "\n";
    }
    return QString::fromStdString(out.str());
}

bool WidenStep(const QString &before, const QString &after, int first, int last, StepChange &change,
               QString *error)
{
    const QStringList a = SplitKeepingEnds(before);
    const QStringList b = SplitKeepingEnds(after);
    if (change.outcome != StepChange::changed) {
        *error = "the step has no single change to widen";
        return false;
    }
    // The lines the computed change removes (for Add, none: it sits before `line`).
    const int changeFirst = change.line;
    const int changeLast = change.kind == Add ? change.line - 1 : change.line + change.count - 1;
    if (first < 1 || last < first || last > a.size() || first > changeFirst || last < changeLast) {
        *error = QString("lines %1-%2 must lie within the program's %3 lines before the step and "
                         "cover the change (lines %4-%5)")
                     .arg(first)
                     .arg(last)
                     .arg(a.size())
                     .arg(changeFirst)
                     .arg(std::max(changeFirst, changeLast));
        return false;
    }
    const qsizetype growth = b.size() - a.size();
    change.kind = Replace;
    change.line = first;
    change.count = last - first + 1;
    change.snippet = b.mid(first - 1, change.count + growth).join(QString());
    return true;
}
