/*
 * Checks a loaded lesson for faults and records each one as a finding tagged with its page. Each
 * check method of CLessonChecker looks at one aspect: the four parallel lists, the tutorial folder
 * and its indexN.html pages, agreement with an authoring source, a replay of the steps, the
 * snippets' bytes and line counts, and the files the program and the pages load. All of them
 * report through fault, pageFault or lessonFault into m_findings; page findings carry step page+1
 * and PageLabel's name. Lesson text is code page 932 and may be as large as the lesson, so the
 * helpers here look at it as bytes or decode it a piece at a time.
 */
#include "lessonchecker.h"

#include "cp932text.h"
#include "lesson/bolto.h"
#include "lesson/lessonreplay.h"
#include "lessonsource.h"
#include "lessonstep.h"
#include "platform/codepage.h"
#include "platform/lessonfolder.h"
#include "platform/qtcodepage.h"
#include "safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {
// A tutorial page larger than this is not read for its contents.
constexpr qint64 kPageLimit = qint64(16) << 20;

QString kindName(int32_t kind)
{
    // A value outside the three kinds is shown as its number, the same way CheckLists reports it.
    switch (kind) {
    case Add:
        return "add";
    case Replace:
        return "replace";
    case Delete:
        return "delete";
    default:
        return QString::number(kind);
    }
}

QString quoteLine(std::string_view bytes)
{
    // Tabs are written as \t so they show up in a one-line message.
    return '"' + FromCp932(bytes).replace('\t', "\\t") + '"';
}

// Lesson text as "\n"-separated text, for diffs.
QString lfText(std::string_view bytes)
{
    return FromCp932(bytes).replace("\r\n", "\n");
}

QString htmlUnescape(QString text)
{
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<": each escape is undone
    // once.
    return text.replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&#x27;", "'")
        .replace("&#39;", "'")
        .replace("&amp;", "&");
}

// A unified diff of two lesson texts. Long ones are not decoded whole: from the first line that
// differs, a few lines of each are shown.
QString bytesDiff(std::string_view a, std::string_view b, const QString &nameA,
                  const QString &nameB)
{
    constexpr size_t kWhole = size_t(1) << 20;
    // When both texts are at most 1 MiB, they are decoded and diffed in full; otherwise only an
    // excerpt is shown, starting at the first line that differs.
    if (a.size() <= kWhole && b.size() <= kWhole)
        return UnifiedDiff(lfText(a), lfText(b), nameA, nameB);
    const int first = CLessonReplay::FirstDifferentLine(a, b);
    // A first different line of 0 gives no diff at all.
    if (first == 0)
        return {};
    constexpr int kShown = 20;
    // Skips first-1 lines by LF, then shows up to kShown lines, each with its CR removed and
    // prefixed by `mark`.
    auto linesFrom = [&](std::string_view text, QChar mark) {
        size_t pos = 0;
        for (int line = 1; line < first && pos < text.size(); ++line) {
            const size_t lf = text.find('\n', pos);
            pos = lf == std::string_view::npos ? text.size() : lf + 1;
        }
        QString shown;
        for (int i = 0; i < kShown && pos < text.size(); ++i) {
            size_t lf = text.find('\n', pos);
            const size_t end = lf == std::string_view::npos ? text.size() : lf;
            std::string_view line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            shown += mark + FromCp932(line) + '\n';
            pos = end + 1;
        }
        return shown;
    };
    // The hunk header gives both sides the same line number, since both excerpts start at `first`.
    return QString("--- %1\n+++ %2\n@@ -%3 +%3 @@ long texts; where they first differ:\n")
               .arg(nameA, nameB)
               .arg(first) +
           linesFrom(a, '-') + linesFrom(b, '+');
}

// Splits lesson text into pieces of about `size` bytes that end after a byte below 0x40, which
// is never the first byte of a two-byte character: each piece decodes on its own.
template <typename Visit> void forEachPiece(std::string_view text, size_t size, Visit visit)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + size);
        if (end < text.size()) {
            size_t cut = end;
            // Shift_JIS trail bytes are also 0x40 or above, so a byte below 0x40 always ends a
            // character and is a safe place to cut.
            while (cut > start && static_cast<unsigned char>(text[cut - 1]) >= 0x40)
                --cut;
            // A window with no byte below 0x40 is not cut inside a character: the piece runs to
            // the end of the text instead.
            end = cut > start ? cut : text.size();
        }
        visit(text.substr(start, end - start), start);
        start = end;
    }
}

// Whether lesson text is code page 932 throughout, decoded a piece at a time.
bool isCp932(std::string_view text)
{
    bool valid = true;
    std::u16string buffer;
    forEachPiece(text, size_t(1) << 16, [&](std::string_view piece, size_t) {
        // Each byte gives at most one UTF-16 unit, so a buffer of the piece's size is enough.
        buffer.resize(piece.size());
        bool pieceValid = false;
        codepage::Cp932ToUtf16(piece, buffer.data(), &pieceValid);
        // Every piece is decoded even after one fails; the result is false if any piece was
        // invalid.
        valid = valid && pieceValid;
    });
    return valid;
}

// Whether lesson text ends a line with LF alone somewhere.
bool hasBareLineFeed(std::string_view text)
{
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        // An LF at the very start of the text has no CR before it, so it counts as bare.
        if (at == 0 || text[at - 1] != '\r')
            return true;
    }
    return false;
}

// Whether a reference leaves the text's own folder for somewhere a file cannot be (a web
// address, data:, a fragment) or is no file name at all.
bool isLocalFile(const QString &target)
{
    if (target.isEmpty() || target.startsWith('#') || target.startsWith("//") ||
        target.endsWith('/') || target.contains("${") || target.contains("{{"))
        return false;
    const qsizetype colon = target.indexOf(':');
    const qsizetype slash = target.indexOf('/');
    // Examples: "data:image/png" has its colon before any slash, so it is not local. "img/a:b.png"
    // has a slash first, so the colon belongs to a path and the reference is local.
    return colon < 0 || (slash >= 0 && slash < colon);
}

// 1-based line and column of `offset` in `text`.
void lineAndColumn(const QString &text, qsizetype offset, int &line, int &column)
{
    line = int(QStringView(text).left(offset).count('\n')) + 1;
    // With no LF before `offset`, lastIndexOf gives -1 and the column is offset + 1.
    column = int(offset - text.lastIndexOf('\n', offset - 1));
}
} // namespace

std::vector<CReference> FindReferences(const QString &text)
{
    // There are three patterns: src= attributes, href on <link> tags, and CSS url(). Each one has
    // alternative groups for double quotes, single quotes and, for url(), no quotes.
    static const QRegularExpression patterns[] = {
        QRegularExpression(R"re(\bsrc\s*=\s*(?:"([^"\n]*)"|'([^'\n]*)'))re",
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(R"re(<link\b[^>]*?\bhref\s*=\s*(?:"([^"\n]*)"|'([^'\n]*)'))re",
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(R"re(\burl\(\s*(?:"([^"\n]*)"|'([^'\n]*)'|([^)'"\s]+))\s*\))re",
                           QRegularExpression::CaseInsensitiveOption),
    };
    std::vector<CReference> references;
    for (const QRegularExpression &pattern : patterns) {
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // The alternatives are separate groups, so the first group that captured holds the
            // value.
            int group = 1;
            while (group < match.lastCapturedIndex() && !match.hasCaptured(group))
                ++group;
            if (!match.hasCaptured(group))
                continue;
            // A string a script joins with more names no file by itself.
            qsizetype after = match.capturedEnd(0);
            while (after < text.size() && (text.at(after) == ' ' || text.at(after) == '\t'))
                ++after;
            if (after < text.size() && text.at(after) == '+')
                continue;
            QString target = htmlUnescape(match.captured(group).trimmed());
            // The query and the fragment, whichever comes first, are cut off: "a.png?v=2#x"
            // becomes "a.png".
            target = target.left(
                std::min(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'),
                         target.indexOf('#') < 0 ? target.size() : target.indexOf('#')));
            if (!isLocalFile(target))
                continue;
            // Percent-decoding happens after the checks, so "a%20b.png" is looked up as "a b.png";
            // the offset is where the value starts in `text`.
            references.push_back(
                {QUrl::fromPercentEncoding(target.toUtf8()), match.capturedStart(group)});
        }
    }
    // Each pattern appends its own matches in turn, so sorting by offset puts all of them back in
    // text order.
    std::sort(references.begin(), references.end(),
              [](const CReference &a, const CReference &b) { return a.offset < b.offset; });
    return references;
}

std::string_view CLessonChecker::textOf(int page) const
{
    // The lesson's own text, not the copy GetPageText makes: a page may be as large as the
    // lesson.
    return page >= 0 && size_t(page) < m_lesson.m_pageTexts.size()
               ? std::string_view(m_lesson.m_pageTexts[size_t(page)])
               : std::string_view();
}

QString CLessonChecker::PageLabel(int page) const
{
    const int pages = m_lesson.GetPageCount();
    // A last page that copies nothing is the closing page, not a step.
    const bool closing = pages > 1 && textOf(pages - 1).empty();
    const int steps = closing ? pages - 1 : pages;
    if (page >= steps)
        return QString("完成 (index%1.html)").arg(page);
    return QString("ステップ %1 / %2 (index%3.html)").arg(page + 1).arg(steps).arg(page);
}

int CLessonChecker::pageSlots() const
{
    // The longest of the four lists is used, so a page present in any one of them is counted even
    // when the lists disagree.
    return int(std::max({m_lesson.m_pageTexts.size(), m_lesson.m_pageKinds.size(),
                         m_lesson.m_arrowLines.size(), m_lesson.m_arrowCounts.size()}));
}

QString CLessonChecker::pageFile(int page) const
{
    // Falls back to the lesson file when no step file is known for the page.
    if (page >= 0 && size_t(page) < m_stepFiles.size() && !m_stepFiles[size_t(page)].isEmpty())
        return m_stepFiles[size_t(page)];
    return m_lessonFile;
}

void CLessonChecker::fault(int page, const QString &code, const QString &message, int line,
                           int column)
{
    // The step is page+1; the place and the file come from PageLabel and pageFile.
    m_findings.Add({page + 1, PageLabel(page), pageFile(page), line, column, code, message, false});
}

void CLessonChecker::pageFault(int page, const QString &file, const QString &code,
                               const QString &message, int line, int column)
{
    // Like fault, but with the file given by the caller.
    m_findings.Add({page + 1, PageLabel(page), file, line, column, code, message, false});
}

void CLessonChecker::lessonFault(const QString &code, const QString &message)
{
    // Step 0, with no place label and no line or column.
    m_findings.Add({0, QString(), m_lessonFile, 0, 0, code, message, false});
}

void CLessonChecker::CheckLists()
{
    const size_t texts = m_lesson.m_pageTexts.size();
    // Unequal lengths give one lesson-level finding. Each list is still checked below, entry by
    // entry, over its own length.
    if (m_lesson.m_pageKinds.size() != texts || m_lesson.m_arrowLines.size() != texts ||
        m_lesson.m_arrowCounts.size() != texts) {
        lessonFault("lists-unequal", QString("lists of unequal length: %1 texts, %2 kinds, %3 "
                                             "arrow lines, %4 arrow counts")
                                         .arg(texts)
                                         .arg(m_lesson.m_pageKinds.size())
                                         .arg(m_lesson.m_arrowLines.size())
                                         .arg(m_lesson.m_arrowCounts.size()));
    }
    for (size_t i = 0; i < m_lesson.m_pageKinds.size(); ++i) {
        const int32_t kind = m_lesson.m_pageKinds[i];
        // This relies on the kinds being numbered Add through Delete, as the message's 0 to 2
        // says.
        if (kind < Add || kind > Delete)
            fault(int(i), "kind-invalid",
                  QString("kind %1 is not 0 (add), 1 (replace) or 2 (delete)").arg(kind));
    }
    for (size_t i = 0; i < m_lesson.m_arrowLines.size(); ++i) {
        if (m_lesson.m_arrowLines[i] < 1)
            fault(int(i), "line-below-one",
                  QString("arrow line %1 is below 1").arg(m_lesson.m_arrowLines[i]));
    }
    for (size_t i = 0; i < m_lesson.m_arrowCounts.size(); ++i) {
        if (m_lesson.m_arrowCounts[i] < 0)
            fault(int(i), "count-negative",
                  QString("arrow count %1 is negative").arg(m_lesson.m_arrowCounts[i]));
    }
}

void CLessonChecker::CheckTutorialPages(const QString &programDir)
{
    if (m_lesson.m_folderName.empty()) {
        // A missing folder is a fault only when there are pages to show.
        if (pageSlots() > 0)
            lessonFault("folder-missing",
                        "the lesson names no folder, so none of its tutorial pages can be shown");
        return;
    }
    const QString folder = LessonFolderPath(m_lesson.m_folderName);
    // Run writes the learner's program into the folder and refuses one outside the program's.
    if (!IsBelowProgramDirectory(folder))
        lessonFault("folder-outside",
                    QString("folder %1 is not below the program directory, so Run refuses it")
                        .arg(quoteLine(m_lesson.m_folderName)));
    else if (!ResolveLessonFolder(folder, {programDir}))
        lessonFault("folder-link",
                    QString("folder %1 leads out of the program directory through a link, so the "
                            "tutorial pane and Run refuse it")
                        .arg(quoteLine(m_lesson.m_folderName)));
    const QString html = QDir(programDir).filePath(folder + "/html");
    if (!QFileInfo(html).isDir()) {
        lessonFault("tutorial-folder-missing",
                    QString("no tutorial folder %1").arg(QDir::cleanPath(html)));
        return;
    }
    std::set<qint64> present;
    std::map<qint64, QString> unusable; // a page name held by a pipe, a link, a folder
    // At most nine digits, so the number always fits an int as a page index.
    static const QRegularExpression pageName("^index(\\d{1,9})\\.html$");
    int error = 0;
    const CFolder folderHandle = CFolder::Open(html, false, &error);
    std::vector<CFolderEntry> entries;
    ListFolder(folderHandle, entries, &error);
    for (const CFolderEntry &entry : entries) {
        const QRegularExpressionMatch match = pageName.match(entry.name);
        if (!match.hasMatch())
            continue;
        // A link to a page is the player's to confine; only a pipe, a device or a folder is no
        // page at all.
        if (entry.kind == CFolderEntry::file ||
            (entry.kind == CFolderEntry::link && QFileInfo(html + '/' + entry.name).isFile()))
            present.insert(match.captured(1).toLongLong());
        else
            unusable[match.captured(1).toLongLong()] = EntryKindName(folderHandle, entry.name);
    }
    const int pages = pageSlots();
    // Every page slot needs a page; an unusable entry is reported as not regular instead of
    // missing, never as both.
    for (int i = 0; i < pages; ++i) {
        const QString file = QDir::cleanPath(html + QString("/index%1.html").arg(i));
        if (unusable.count(i))
            pageFault(i, file, "page-not-regular",
                      QString("tutorial page %1 is %2, not a page").arg(file, unusable[i]));
        else if (!present.count(i))
            pageFault(i, file, "page-missing", QString("no tutorial page %1").arg(file));
    }
    for (qint64 number : present) {
        // A page numbered beyond the lesson gets step number+1, clamped to INT_MAX, and no place
        // label, since PageLabel names only real pages.
        if (number >= pages) {
            const QString file = QDir::cleanPath(html + QString("/index%1.html").arg(number));
            m_findings.Add(
                {int(std::min<qint64>(number + 1, INT_MAX)), QString(), file, 0, 0, "page-extra",
                 QString("extra tutorial page %1: the lesson has no page for it").arg(file),
                 false});
        }
    }
}

void CLessonChecker::CompareWithSource(const CLessonSource &source)
{
    const int pages = int(source.m_pages.size());
    // Both counts must match: pageSlots also catches lists that run longer than GetPageCount.
    if (pageSlots() != pages || m_lesson.GetPageCount() != pages)
        lessonFault("source-differs",
                    QString("the lesson has %1 pages, the source %2").arg(pageSlots()).arg(pages));
    if (m_lesson.m_folderName != source.m_folder)
        lessonFault("source-differs",
                    QString("folder %1 in the lesson, %2 in the source")
                        .arg(quoteLine(m_lesson.m_folderName), quoteLine(source.m_folder)));
    for (int i = 0; i < pages; ++i) {
        const CLessonSource::Page &page = source.m_pages[size_t(i)];
        // Only pages the lesson has are compared. The line given is where the texts first differ,
        // and the diff puts the source first.
        if (i < m_lesson.GetPageCount() && textOf(i) != page.snippet) {
            const int line = CLessonReplay::FirstDifferentLine(textOf(i), page.snippet);
            fault(
                i, "source-differs",
                QString("the snippet differs from the source's from line %1:\n%2")
                    .arg(line)
                    .arg(bytesDiff(page.snippet, textOf(i), "the source", "the lesson").trimmed()));
        }
        auto compare = [&](const std::vector<int32_t> &list, int32_t expected, const char *what) {
            // Only entries the list has are compared; a list that is too short was already
            // reported by the count check.
            if (CBolto::isValidIndex(list, i) && list[size_t(i)] != expected)
                fault(i, "source-differs",
                      QString("%1 %2 in the lesson, %3 in the source")
                          .arg(what)
                          .arg(list[size_t(i)])
                          .arg(expected));
        };
        compare(m_lesson.m_pageKinds, page.kind, "kind");
        compare(m_lesson.m_arrowLines, page.line, "arrow line");
        compare(m_lesson.m_arrowCounts, page.count, "arrow count");
    }
}

void CLessonChecker::ReplaySteps(const CLessonSource *source)
{
    CLessonReplay replay;
    const int pages = m_lesson.GetPageCount();
    // With a source, only the pages it also has are replayed, so the program comparisons never
    // index past it.
    const int steps = source ? std::min(int(source->m_pages.size()), pages) : pages;
    const bool programs =
        source && std::any_of(source->m_pages.begin(), source->m_pages.end(),
                              [](const CLessonSource::Page &page) { return page.program; });
    if (!programs)
        m_partial = "the source has no programs, so the steps were replayed but not compared "
                    "with what they should give";
    for (int i = 0; i < steps; ++i) {
        const int32_t kind = m_lesson.GetPageKind(i);
        const int32_t line = m_lesson.GetArrowLine(i);
        const int32_t count = m_lesson.GetArrowCount(i);
        const std::string_view snippet = textOf(i);
        // What the page does, worked out before it is done, so that the program, which may be
        // as large as the lesson, is never copied.
        const std::string &program = replay.GetProgram();
        // An add, or a replace of zero lines, inserts at start and removes nothing.
        const bool inserts = kind == Add || (kind == Replace && count == 0);
        const size_t start = line >= 1 ? replay.ProgramLineStart(line) : 0;
        const size_t end = inserts || line < 1 || count < 1
                               ? start
                               : start + CLessonReplay::LineStart(
                                             std::string_view(program).substr(start),
                                             int(std::min<int64_t>(int64_t(count) + 1, INT32_MAX)));
        const bool changes =
            inserts ? !snippet.empty()
                    : kind == Delete || program.compare(start, end - start, snippet) != 0;
        // A delete page's snippet against the lines it deletes, compared while they are there.
        const QString deleteDiff =
            kind == Delete && !snippet.empty() && end <= program.size() &&
                    program.compare(start, end - start, snippet) != 0
                ? bytesDiff(std::string_view(program).substr(start, end - start), snippet,
                            "deleted lines", "the page's snippet")
                : QString();
        const CLessonReplay::Result result = replay.Apply(kind, line, count, snippet);
        // Later pages build on this step's program, so the replay stops at the first step that
        // fails.
        if (result != CLessonReplay::applied) {
            fault(i, "replay-failed",
                  QString("%1 (%2, line %3, count %4, the program has %5 lines)")
                      .arg(CLessonReplay::Describe(result), kindName(kind))
                      .arg(line)
                      .arg(count)
                      .arg(CLessonReplay::LineCount(replay.GetProgram())));
            return;
        }
        if (!deleteDiff.isEmpty())
            fault(i, "delete-snippet",
                  QString("the page shows lines the step does not delete:\n%1")
                      .arg(deleteDiff.trimmed()));
        // Only the last page, with an empty snippet, may leave the program unchanged without a
        // fault.
        const bool closing = i == pages - 1 && snippet.empty();
        if (!changes && !closing)
            fault(i, "step-unchanged", "the step does not change the program");
        if (!programs || !source->m_pages[size_t(i)].program)
            continue;
        const std::string &expected = *source->m_pages[size_t(i)].program;
        if (replay.GetProgram() != expected) {
            fault(i, "program-differs",
                  QString("the program after the step differs from the source's:\n%1")
                      .arg(bytesDiff(expected, replay.GetProgram(), "the source's program",
                                     "after the step")
                               .trimmed()));
            // Later programs build on this one, so the replay stops at the first program that
            // differs from the source's.
            return;
        }
    }
}

void CLessonChecker::CheckSnippets()
{
    for (int i = 0; i < int(m_lesson.m_pageTexts.size()); ++i) {
        const std::string_view snippet = m_lesson.m_pageTexts[size_t(i)];
        // A page that has no kind is checked as an add.
        const int32_t kind = CBolto::isValidIndex(m_lesson.m_pageKinds, i)
                                 ? m_lesson.m_pageKinds[size_t(i)]
                                 : int32_t(Add);
        // Looked at as bytes: tab, CR and LF are never part of a two-byte character, and a
        // snippet as large as the lesson is not decoded whole.
        if (!isCp932(snippet)) {
            fault(i, "snippet-bytes", "the snippet has bytes that are not code page 932 text");
            // Bytes that are not code page 932 make the line checks below meaningless, so they are
            // skipped for this page.
            continue;
        }
        // Lines as the snippet ends them: CR LF as the editor does, or LF alone, which is its own
        // fault, and not also a missing line break or a wrong count.
        const bool bareLineFeeds = hasBareLineFeed(snippet);
        if (bareLineFeeds)
            fault(i, "snippet-lf-only",
                  "the snippet ends lines with LF alone (\\n); lesson text ends them with CR LF "
                  "(\\r\\n), by which the player counts lines: write \\r\\n in the JSON, or "
                  "pack an authoring source, whose \\n become CR LF");
        // When there is any bare LF, lines are counted by LF alone, so a snippet with mixed
        // endings is counted by its LFs.
        const std::string_view ending = bareLineFeeds ? "\n" : "\r\n";
        const size_t tab = snippet.find('\t');
        // Delete pages are exempt from the tab check. The reported line is the number of LFs
        // before the first tab, plus 1.
        if (tab != std::string_view::npos && kind != Delete)
            fault(
                i, "snippet-tab",
                QString("the snippet has a tab at its line %1; write spaces so the learner's "
                        "indentation matches")
                    .arg(std::count(snippet.begin(), snippet.begin() + qsizetype(tab), '\n') + 1));
        const bool ended = snippet.size() >= ending.size() &&
                           snippet.substr(snippet.size() - ending.size()) == ending;
        if (!snippet.empty() && !ended)
            fault(i, "snippet-no-final-line-break",
                  "the snippet does not end with a line break, so its last line runs into the "
                  "line after it when pasted");
        int breaks = 0;
        for (size_t at = snippet.find(ending); at != std::string_view::npos;
             at = snippet.find(ending, at + ending.size()))
            ++breaks;
        // Example: "a\r\nb" has one break and no final one, so it has 2 lines; "a\r\nb\r\n" also
        // has 2.
        const int lines = breaks + (ended || snippet.empty() ? 0 : 1);
        // For an add page, the arrow count must equal the number of lines the snippet adds.
        if (kind == Add && CBolto::isValidIndex(m_lesson.m_arrowCounts, i) &&
            m_lesson.m_arrowCounts[size_t(i)] != lines)
            fault(i, "add-count",
                  QString("the arrow count is %1, but the snippet adds %2 lines")
                      .arg(m_lesson.m_arrowCounts[size_t(i)])
                      .arg(lines));
        if (kind == Replace && snippet.empty())
            fault(i, "replace-empty",
                  "a replace page without a snippet leaves the learner nothing to paste");
    }
}

QString CLessonChecker::htmlDir(const QString &programDir) const
{
    return QDir::cleanPath(
        QDir(programDir).filePath(LessonFolderPath(m_lesson.m_folderName) + "/html"));
}

std::function<CLessonChecker::Asset(const QString &)>
CLessonChecker::FolderLookup(const QString &lessonFolder)
{
    // The root is resolved once, so each lookup only resolves the relative path and compares. The
    // root itself is not strictly inside, and "../x.png" resolves above the root, so both count as
    // outside.
    const QString root = ResolvedPath(QDir(lessonFolder).absolutePath());
    return [root](const QString &relative) {
        // An absolute reference counts as outside however it resolves.
        if (relative.startsWith('/'))
            return Asset::outside;
        const QString resolved = ResolvedPath(QDir(root).absoluteFilePath(relative));
        if (!IsStrictlyInside(resolved, root))
            return Asset::outside;
        // A target is present only when it is a regular file, with links followed; a folder counts
        // as missing.
        return QFileInfo(resolved).isFile() ? Asset::present : Asset::missing;
    };
}

void CLessonChecker::CheckProgramAssets(const std::function<Asset(const QString &)> &lookup)
{
    std::set<QString> seen;
    for (int i = 0; i < m_lesson.GetPageCount(); ++i) {
        // Delete pages remove text, so their snippets add nothing for the program to load.
        if (m_lesson.GetPageKind(i) == Delete)
            continue;
        // A piece of whole lines at a time: a snippet as large as the lesson is never decoded
        // whole, and no reference spans a line break.
        const std::string_view text = textOf(i);
        int linesBefore = 0;
        size_t start = 0;
        while (start < text.size()) {
            // A piece is at least 64 KiB, unless the text ends first, and is then extended through
            // the next LF. That keeps CR LF together and lines whole.
            size_t end = text.find('\n', std::min(text.size(), start + (size_t(1) << 16)));
            end = end == std::string_view::npos ? text.size() : end + 1;
            const QString piece = lfText(text.substr(start, end - start));
            const int pieceLines = int(piece.count('\n'));
            for (const CReference &reference : FindReferences(piece)) {
                // seen is shared by all pages, so each target is looked up and reported once for
                // the lesson, at its first occurrence; targets that are present are remembered
                // too.
                if (!seen.insert(reference.target).second)
                    continue;
                const Asset asset = lookup(reference.target);
                if (asset == Asset::present)
                    continue;
                int line = 0;
                int column = 0;
                lineAndColumn(piece, reference.offset, line, column);
                line += linesBefore;
                // Where the learner's program has it: the snippet starts at the page's line.
                const int programLine = m_lesson.GetArrowLine(i) + line - 1;
                fault(i, asset == Asset::missing ? "asset-missing" : "asset-outside",
                      asset == Asset::missing
                          ? QString("the program loads %1, which the lesson folder does not have; "
                                    "put it in files/")
                                .arg(reference.target)
                          : QString("the program loads %1, outside the lesson folder, where the "
                                    "learner's copy cannot find it")
                                .arg(reference.target),
                      m_stepFiles.empty() ? 0 : programLine, m_stepFiles.empty() ? 0 : column);
            }
            linesBefore += pieceLines;
            start = end;
        }
    }
}

void CLessonChecker::CheckPageContents(const QString &programDir)
{
    // Pages are not read when the folder is missing or outside the program directory;
    // CheckTutorialPages reports those cases.
    if (m_lesson.m_folderName.empty() ||
        !IsBelowProgramDirectory(LessonFolderPath(m_lesson.m_folderName)))
        return;
    const QString dir = htmlDir(programDir);
    // Only the first snippet box is examined, and a newline right after its opening tag is not
    // part of its content.
    static const QRegularExpression snippetBox("<pre class=\"snippet[^\"]*\">\\n?(.*?)</pre>",
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression link("href=\"([^\"#?]+)[^\"]*\"");
    int error = 0;
    const CFolder html = CFolder::Open(dir, false, &error);
    // What the pages load must be in the lesson folder, where the tutorial pane lets them look.
    const std::function<Asset(const QString &)> inLesson =
        FolderLookup(QDir::cleanPath(dir + "/.."));
    const int pages = m_lesson.GetPageCount();
    std::set<QString> seen;
    for (int i = 0; i < pages; ++i) {
        const QString name = QString("index%1.html").arg(i);
        const QString file = QDir(dir).filePath(name);
        QByteArray bytes;
        // Regular files only, never a pipe: CheckTutorialPages names what is missing.
        if (!html.IsOpen() || ReadFileAt(html, name, kPageLimit, bytes, &error) != ReadResult::ok)
            continue;
        const QString text = QString::fromUtf8(bytes);
        // The raw bytes are released once decoded, so a large page is not held twice.
        bytes = QByteArray();
        const QRegularExpressionMatch box = snippetBox.match(text);
        const QString snippet = lfText(textOf(i));
        // Both sides are compared as LF text after unescaping, so HTML escapes and the snippet's
        // CR LF do not count as differences.
        if (box.hasMatch() && htmlUnescape(box.captured(1)) != snippet)
            pageFault(
                i, file, "page-snippet-stale",
                QString("the page shows other code than its snippet, which a click copies; "
                        "build the pages again:\n%1")
                    .arg(UnifiedDiff(snippet, htmlUnescape(box.captured(1)), "the snippet", name)
                             .trimmed()));
        // The code box shows the learner's program, not what the page loads.
        QString outsideBox = text;
        if (box.hasMatch())
            outsideBox.replace(box.capturedStart(1), box.capturedLength(1),
                               QString(box.capturedLength(1), ' '));
        bool linksOn = false;
        for (QRegularExpressionMatchIterator it = link.globalMatch(outsideBox); it.hasNext();) {
            const QString target =
                QUrl::fromPercentEncoding(htmlUnescape(it.next().captured(1)).toUtf8());
            if (target.contains(':') || target.startsWith('/') || !target.endsWith(".html"))
                continue; // other sites and files are the page's own business
            // Any link to the next page satisfies the check, wherever it is among the other links.
            if (target == QString("index%1.html").arg(i + 1))
                linksOn = true;
            // Each HTML link target is checked relative to the html folder.
            if (!QFileInfo(QDir(dir).filePath(target)).isFile())
                pageFault(i, file, "page-link-missing",
                          QString("links to %1, which does not exist").arg(target));
        }
        // The last page needs no link to a next page.
        if (i + 1 < pages && !linksOn)
            pageFault(i, file, "page-no-next-link",
                      QString("no link to the next page index%1.html, so the learner is stuck")
                          .arg(i + 1));
        for (const CReference &reference : FindReferences(outsideBox)) {
            // Relative to the html folder, as the page finds it; named once for all pages.
            const QString relative = QDir::cleanPath("html/" + reference.target);
            // Shared across pages, so an asset that every page uses is reported once.
            if (!seen.insert(relative).second)
                continue;
            const Asset asset =
                reference.target.startsWith('/') ? Asset::outside : inLesson(relative);
            if (asset == Asset::present)
                continue;
            int line = 0;
            int column = 0;
            lineAndColumn(outsideBox, reference.offset, line, column);
            pageFault(i, file,
                      asset == Asset::missing ? "page-asset-missing" : "page-asset-outside",
                      asset == Asset::missing
                          ? QString("the page loads %1, which the lesson folder does not have")
                                .arg(reference.target)
                          : QString("the page loads %1, outside the lesson folder, which the "
                                    "tutorial pane refuses")
                                .arg(reference.target),
                      line, column);
        }
    }
}
