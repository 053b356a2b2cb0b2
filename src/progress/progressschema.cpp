/*
 * Defines the progress database's schema and the text forms its fields take, apart from Qt. The
 * store runs the create or upgrade list chosen by the file's user_version. It writes step sets and
 * per-step counts as comma lists that read back leniently, stores CountLineChanges' totals with
 * each snapshot, and renames a damaged file to the name BrokenFileName gives.
 */
#include "progress/progressschema.h"

#include <algorithm>
#include <charconv>

namespace ProgressSchema {

// Built once; the views point at string literals, so they stay valid for the whole run.
const std::vector<std::string_view> &CreateStatements()
{
    // A lesson is known by its resolved absolute path; its hash tells a changed lesson file.
    // Times are milliseconds since 1970 in UTC. Caret positions count the editor's characters.
    static const std::vector<std::string_view> statements = {
        "CREATE TABLE IF NOT EXISTS lessons ("
        " id INTEGER PRIMARY KEY,"
        " path TEXT NOT NULL UNIQUE,"
        " lesson_hash TEXT NOT NULL DEFAULT '',"
        " program TEXT NOT NULL DEFAULT '',"
        " page INTEGER NOT NULL DEFAULT -1,"
        " done_steps TEXT NOT NULL DEFAULT '',"
        " caret_anchor INTEGER NOT NULL DEFAULT 0,"
        " caret_position INTEGER NOT NULL DEFAULT 0,"
        " first_line INTEGER NOT NULL DEFAULT 0,"
        " saved_at INTEGER NOT NULL DEFAULT 0,"
        " hints TEXT NOT NULL DEFAULT '',"
        " own_steps TEXT NOT NULL DEFAULT '')",
        "CREATE TABLE IF NOT EXISTS snapshots ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " lesson_id INTEGER NOT NULL REFERENCES lessons(id),"
        " taken_at INTEGER NOT NULL,"
        " reason TEXT NOT NULL,"
        " page INTEGER NOT NULL,"
        " done_steps TEXT NOT NULL,"
        " program TEXT NOT NULL,"
        " lines_added INTEGER NOT NULL DEFAULT 0,"
        " lines_removed INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS snapshots_by_lesson ON snapshots(lesson_id, id)",
    };
    return statements;
}

std::vector<std::string_view> UpgradeStatements(int from)
{
    if (from <= 0)
        return CreateStatements();
    std::vector<std::string_view> statements;
    // A version 1 file gets the two columns version 2 added; a file already at 2 gets an empty
    // list.
    if (from < 2) {
        statements.push_back("ALTER TABLE lessons ADD COLUMN hints TEXT NOT NULL DEFAULT ''");
        statements.push_back("ALTER TABLE lessons ADD COLUMN own_steps TEXT NOT NULL DEFAULT ''");
    }
    return statements;
}

std::string FormatSteps(const std::set<int> &steps)
{
    std::string text;
    // A std::set iterates in ascending order, so no sort is needed, and negatives are dropped:
    // {-1, 0, 4} becomes "0,4".
    for (const int step : steps) {
        if (step < 0)
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(step);
    }
    return text;
}

std::set<int> ParseSteps(std::string_view text)
{
    std::set<int> steps;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view item = text.substr(start, end - start);
        int value = -1;
        const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The end check rejects "4a", an out-of-range number fails with ec, and value >= 0 rejects
        // "-2": "0,,x,-2,3" reads as {0, 3}.
        if (!item.empty() && ec == std::errc() && ptr == item.data() + item.size() && value >= 0)
            steps.insert(value);
        start = end + 1;
    }
    return steps;
}

namespace {
bool readNumber(std::string_view item, int &value)
{
    const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    return !item.empty() && ec == std::errc() && ptr == item.data() + item.size() && value >= 0;
}
} // namespace

std::string FormatCounts(const std::map<int, int> &counts)
{
    std::string text;
    for (const auto &[page, count] : counts) {
        if (page < 0 || count <= 0)
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(page) + ':' + std::to_string(count);
    }
    return text;
}

std::map<int, int> ParseCounts(std::string_view text)
{
    std::map<int, int> counts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view item = text.substr(start, end - start);
        const size_t colon = item.find(':');
        int page = -1;
        int count = -1;
        // A page seen twice keeps its last count: "2:1,x,5:0,2:4" reads as {2:4}.
        if (colon != std::string_view::npos && readNumber(item.substr(0, colon), page) &&
            readNumber(item.substr(colon + 1), count) && count > 0)
            counts[page] = count;
        start = end + 1;
    }
    return counts;
}

namespace {
// No line follows a final LF: "a\r\nb\n" gives "a" and "b", and empty text gives no lines.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Above this many cells the exact count would cost more than a history row is worth.
constexpr size_t kMaxCells = size_t(4) << 20;
} // namespace

LineChanges CountLineChanges(std::string_view before, std::string_view after)
{
    const std::vector<std::string_view> a = splitLines(before);
    const std::vector<std::string_view> b = splitLines(after);
    // Trimming the common start and end keeps the quadratic count to the changed middle: "a\nb\nc"
    // against "a\nx\nc" leaves one line on each side.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    // Bounded by what head left, so the two ends never overlap: "a" against "a\na" gives n 0 and m
    // 1, one line added.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const size_t n = a.size() - head - tail;
    const size_t m = b.size() - head - tail;
    // With nothing left on one side, the rest is all added or all removed; above kMaxCells no
    // middle line is matched.
    if (n == 0 || m == 0 || n * m > kMaxCells)
        return {int(m), int(n)};

    // The longest common subsequence of the middle lines; what it leaves out changed.
    std::vector<int> row(m + 1, 0);
    // One rolling row: row[j+1] holds the common-subsequence length of a's middle lines so far and
    // b's first j+1, and diagonal carries the previous row's value at j.
    for (size_t i = 0; i < n; ++i) {
        int diagonal = 0;
        for (size_t j = 0; j < m; ++j) {
            const int above = row[j + 1];
            row[j + 1] = a[head + i] == b[head + j] ? diagonal + 1 : std::max(above, row[j]);
            diagonal = above;
        }
    }
    const int common = row[m];
    // In the example above common is 0, giving one line added and one removed.
    return {int(m) - common, int(n) - common};
}

std::string BrokenFileName(std::string_view path, std::string_view stamp)
{
    std::string name(path);
    name += ".broken-";
    name += stamp;
    return name;
}

} // namespace ProgressSchema
