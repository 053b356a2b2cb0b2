/*
 * Reads a lesson source folder and turns it into a lesson and its pages. Read opens the folder
 * once and, through safe CFolder lookups, reads lesson.json, the numbered programs in steps/, then
 * computes each step's change from the program before it, then reads pages/, files/, tests/ and
 * hints/, template.html and style.css; each problem becomes a fault or note in m_findings instead
 * of stopping the read. The order matters: m_lastNumber and m_steps from readSteps number the
 * closing page and match pages, tests and hints, and readPages sets m_closing before the extras
 * look for it. After Read, CheckAssets, ToSource and RenderPages work only from the stored
 * members.
 */
#include "sourcefolder.h"

#include "jsontext.h"
#include "lessonchecker.h"
#include "lessonjson.h"
#include "safefile.h"

#include "lesson/bolto.h"
#include "platform/lessonfolder.h"
#include "platform/pathbytes.h"
#include "platform/qtcodepage.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <md4c-html.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace {
// The lesson stores text with CR LF line ends in code page 932: "a\nb" becomes "a\r\nb" and is
// then converted.
std::string toLessonBytes(const QString &lfText)
{
    QString text = lfText;
    text.replace('\n', "\r\n");
    return ToCp932(text);
}

QString markdownToHtml(const QString &markdown)
{
    const QByteArray input = markdown.toUtf8();
    QByteArray output;
    // md4c hands the HTML over in chunks through the callback; each is appended to `output`,
    // passed as the user data pointer. The GitHub dialect enables its tables, strikethrough and
    // autolinks.
    md_html(
        input.constData(), MD_SIZE(input.size()),
        [](const MD_CHAR *text, MD_SIZE size, void *out) {
            static_cast<QByteArray *>(out)->append(text, qsizetype(size));
        },
        &output, MD_DIALECT_GITHUB, 0);
    return QString::fromUtf8(output).trimmed();
}

// `quotes` also escapes both quote marks, which attribute values need; text between tags needs
// only &, < and >.
QString escapeHtml(const QString &text, bool quotes)
{
    QString out;
    for (QChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (quotes && c == '"')
            out += "&quot;";
        else if (quotes && c == '\'')
            out += "&#x27;";
        else
            out += c;
    }
    return out;
}

// Example: (7, 1) gives "7行目" and (10, 4) gives "10〜13行目"; a count of 0 is worded like a single
// line.
QString lineSpan(int first, int count)
{
    if (count <= 1)
        return QString("%1行目").arg(first);
    return QString("%1〜%2行目").arg(first).arg(first + count - 1);
}

QString pre(const QString &cssClass, const QString &text)
{
    // The parser drops one line break right after <pre>; give it one so a snippet that starts
    // with an empty line keeps it.
    return QString("<pre class=\"%1\">\n%2</pre>").arg(cssClass, escapeHtml(text, false));
}

// An exercise states its task in the page text; the learner writes the change, and its tests
// say when it is done. A page that states it under the exercise's heading itself gets the box
// without a second one.
QString exerciseSection(const StepChange &change, const QString &body)
{
    // change.kind indexes these tables, so their order must match the order of the change kinds.
    static const char *kindNames[] = {"add", "replace", "delete"};
    static const char *kindWords[] = {"追加", "書き換え", "削除"};
    static const QString heading = QString::fromUtf8("自分で書いてみよう");
    // Matches an h1 to h6 whose text starts with the heading, with any attributes on the tag.
    static const QRegularExpression pageHeading(
        QString("<h[1-6][^>]*>\\s*%1").arg(QRegularExpression::escape(heading)));
    QStringList parts{QString("<section class=\"task exercise %1\">").arg(kindNames[change.kind])};
    if (!pageHeading.match(body).hasMatch())
        parts << QString("<h2>%1</h2>").arg(heading);
    parts << QString("<p class=\"where\">書く場所：%1を%2（右のエディタの矢印が示しています）</p>")
                 .arg(lineSpan(change.line, change.count), kindWords[change.kind])
          << "<ol class=\"howto\">"
          << "<li>上の説明を読んで、右のエディタに<strong>自分で</strong>書きます。"
             "このページをクリックしてもコードはコピーされません。</li>"
          << "<li>書いたプログラムはテストで確かめられ、足りないところはプレビューの下に出ます。"
             "すべてのテストが通ると<strong>「次へ」</strong>に進めます。</li>"
          << "<li>困ったら<strong>「ヒント」</strong>を使いましょう。</li>"
          << "</ol>"
          << "</section>";
    // The trailing line break keeps the section on lines of its own inside the template.
    return parts.join('\n') + '\n';
}

QString taskSection(const StepChange &change, const QString &previousProgram)
{
    static const char *kindNames[] = {"add", "replace", "delete"};
    static const char *kindWords[] = {"追加", "置き換え", "削除"};
    const QString kind = kindNames[change.kind];
    const QString span = lineSpan(change.line, change.count);
    QStringList parts{QString("<section class=\"task %1\">").arg(kind),
                      QString("<h2>やること：%1を%2</h2>").arg(span, kindWords[change.kind])};
    parts << pre("snippet " + kind, change.snippet);
    if (change.kind == Add) {
        parts << "<ol class=\"howto\">"
              << "<li>このページのどこかを<strong>クリック</strong>すると、上の赤いコードがコピーさ"
                 "れます（音が鳴り、ステータスバーにお知らせが出ます）。</li>"
              << QString("<li>右のエディタをクリックして、<strong>Ctrl+V</strong> で貼り付けます"
                         "（右クリックして「貼り付け」でもかまいません）。カーソルは%1行目の先頭"
                         "にあり、赤い矢印が追加する場所を示しています。</li>")
                     .arg(change.line)
              << "<li>貼り付けたら、下の<strong>「次へ」</strong>をクリックします。</li>"
              << "</ol>";
    } else if (change.kind == Replace) {
        const QStringList lines = SplitKeepingEnds(previousProgram);
        parts << "<p class=\"was\">置き換えられる今の行：</p>"
              << pre("old", lines.mid(change.line - 1, change.count).join(QString()))
              << "<ol class=\"howto\">"
              << "<li>このページのどこかを<strong>クリック</strong>すると、上の緑のコードがコピーさ"
                 "れます（音が鳴り、ステータスバーにお知らせが出ます）。</li>"
              << QString("<li>右のエディタでは%1が選ばれています（緑の矢印）。エディタをクリックし"
                         "て、<strong>Ctrl+V</strong> で貼り付けると、選ばれた行が新しいコードに置"
                         "き換わります。</li>")
                     .arg(span)
              << "<li>貼り付けたら、下の<strong>「次へ」</strong>をクリックします。</li>"
              << "</ol>";
    } else {
        parts << "<ol class=\"howto\">"
              << QString("<li>右のエディタをクリックします。%1（青い矢印）が選ばれたままになりま"
                         "す。</li>")
                     .arg(span)
              << "<li><strong>Delete</strong> キー（または <strong>Back Space</strong> キー）を押"
                 "すと、選ばれた行が消えます。</li>"
              << "<li>消えたら、下の<strong>「次へ」</strong>をクリックします。</li>"
              << "</ol>"
              << "<p class=\"note\">このページをクリックすると青い行がコピーされますが、貼り付け"
                 "る必要はありません。行を消すまで、このページのリンクは反応しません。</p>";
    }
    parts << "</section>";
    return parts.join('\n') + '\n';
}

// From a page (<root>/<folder>/html/) to the lesson beside this one (<root>/<next>).
QString nextLessonLink(const QString &next)
{
    // No next lesson means the field is filled with nothing.
    if (next.isEmpty())
        return QString();
    // The file name is percent-encoded for the URL and then escaped for the attribute, so a name
    // with spaces or quotes still makes a valid link.
    const QString href = QString::fromLatin1(QUrl::toPercentEncoding(next));
    return QString("<a class=\"next-lesson\" href=\"../../%1\">次のレッスンへ →</a>")
        .arg(escapeHtml(href, true));
}

// One pass, so a snippet that happens to contain "{{body}}" stays as it is.
QString fillTemplate(const QString &text, const std::map<QString, QString> &fields)
{
    // Fields not in `fields` are left as written. Example: "{{x}} {{body}}" with only body known
    // gives "{{x}} " followed by the body, because `done` only moves past fields that were
    // replaced.
    static const QRegularExpression field("\\{\\{(\\w+)\\}\\}");
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = field.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto value = fields.find(match.captured(1));
        if (value == fields.end())
            continue;
        out += text.mid(done, match.capturedStart() - done) + value->second;
        done = match.capturedEnd();
    }
    return out + text.mid(done);
}

// Where bytes stop being UTF-8: the offset of the first byte that does not fit, or -1.
qsizetype firstInvalidUtf8(const QByteArray &bytes)
{
    // Lead bytes C0, C1 and F5 to FF are refused at once; the checks after the loop refuse
    // overlong three- and four-byte forms, UTF-16 surrogates and code points above 10FFFF.
    // Example: E0 80 80 decodes to 0, below 0x800, so the offset of E0 is returned; a sequence cut
    // off by the end of the data returns its first byte.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        int more = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= size || (p[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return i;
        i += more + 1;
    }
    return -1;
}

// Put before every page's tests: helpers the pages share.
const QString kTestsCommonName = QStringLiteral("common.js");

QString twoDigits(int number)
{
    // Pads to two digits: 3 gives "03", while 123 stays "123".
    return QString("%1").arg(number, 2, 10, QChar('0'));
}
} // namespace

int StepFileNumber(const QString &name)
{
    // One to four digits, one dot, and a suffix without a further dot: "01.html" gives 1,
    // "01.a.html" and "12345.md" give -1, and "0.md" gives 0, which callers then refuse as below
    // 1.
    static const QRegularExpression pattern("^(\\d{1,4})\\.[^.]+$");
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool CSourceFolder::IsSourceFolder(const QString &path)
{
    return QFileInfo(path).isDir() && QFileInfo::exists(QDir(path).filePath("lesson.json"));
}

QString CSourceFolder::StepLabel(int number) const
{
    return QString("ステップ %1 / %2").arg(number).arg(m_lastNumber);
}

QString CSourceFolder::stepWhere(const Step &step) const
{
    return QString("%1 (%2)").arg(StepLabel(step.number), step.file);
}

void CSourceFolder::fault(const QString &where, int step, const QString &file, const QString &code,
                          const QString &message, int line, int column)
{
    // The final flag marks the finding as a note rather than a fault; faults carry a line and
    // column when one is known.
    m_findings.Add({step, where, file, line, column, code, message, false});
}

void CSourceFolder::note(const QString &where, int step, const QString &file, const QString &code,
                         const QString &message)
{
    m_findings.Add({step, where, file, 0, 0, code, message, true});
}

bool CSourceFolder::readText(const CFolder &folder, const QString &relative, int step,
                             QString &text)
{
    // Every file read is recorded as an input, even one that then fails to read. `relative` is
    // from the source folder, but `folder` is already the folder holding the file, so only its
    // last part is looked up.
    m_inputs.append(QDir(m_dir).filePath(relative));
    const QString name = relative.section('/', -1);
    QByteArray bytes;
    int error = 0;
    switch (ReadFileAt(folder, name, kFileLimit, bytes, &error)) {
    case ReadResult::ok:
        break;
    case ReadResult::missing:
        fault(relative, step, relative, "file-missing", "missing");
        return false;
    case ReadResult::notRegular:
        fault(relative, step, relative, "file-not-regular",
              QString("%1, not a regular file; the source is read from regular files only")
                  .arg(EntryKindName(folder, name)));
        return false;
    case ReadResult::tooLarge:
        fault(relative, step, relative, "file-too-large",
              QString("larger than %1 MB; a lesson's source files are far smaller")
                  .arg(kFileLimit >> 20));
        return false;
    case ReadResult::failed:
        fault(relative, step, relative, "file-unreadable",
              "cannot read it: " + QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    const qsizetype bad = firstInvalidUtf8(bytes);
    if (bad >= 0) {
        bool cp932 = false;
        // CP932 decoding is tried only to choose the message: a file that decodes as CP932 is told
        // to be saved as UTF-8 with that name for it.
        FromCp932(bytes.toStdString(), &cp932);
        int line = 0;
        int column = 0;
        // The line and column of the first byte that is not UTF-8, so the finding points where the
        // editor would show it.
        LineAndColumn(bytes.left(bad), bad, line, column);
        fault(relative, step, relative, "file-not-utf8",
              cp932 ? QString("the file is in Shift_JIS (code page 932); save it as UTF-8")
                    : QString("the file is not UTF-8 from here on; save it as UTF-8"),
              line, column);
        return false;
    }
    text = QString::fromUtf8(bytes);
    bytes = QByteArray();
    // A byte order mark is dropped and CR LF becomes LF, so the rest of the code sees one form of
    // line end; toLessonBytes restores CR LF on the way out.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace("\r\n", "\n");
    return true;
}

bool CSourceFolder::readSettings(const CFolder &folder)
{
    QString text;
    if (!readText(folder, "lesson.json", 0, text))
        return false;
    QJsonObject object;
    QString error;
    // Only an unreadable file or a syntax error ends the reading of the settings with false; every
    // other problem below is recorded and reading goes on.
    if (!ParseJsonObject(text.toUtf8(), object, &error)) {
        fault("lesson.json", 0, "lesson.json", "json-syntax", error);
        return false;
    }
    // "$schema" names the schema for an editor; the tool has no use for it.
    static const QStringList keys = {"title", "folder", "replace", "exercises", "next", "$schema"};
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.contains(it.key()))
            fault("lesson.json", 0, "lesson.json", "json-unknown-key",
                  QString("unknown key \"%1\"; a lesson source has title, folder, replace, "
                          "exercises, next")
                      .arg(it.key()));
    }
    const QJsonValue exercises = object.value("exercises");
    if (!exercises.isUndefined() && !exercises.isArray())
        fault("lesson.json", 0, "lesson.json", "json-value",
              "\"exercises\" must be a list of step numbers such as [3, 7]");
    for (const QJsonValue &value : exercises.toArray()) {
        const double number = value.toDouble(-1);
        // A number must be a whole number from 1 to 1000000: 3 is kept, while 0, 3.5 and "3" are
        // each reported.
        if (!value.isDouble() || number < 1 || number > 1000000 || number != int(number))
            fault("lesson.json", 0, "lesson.json", "json-value",
                  "exercises: each is a step number, as 「ステップ N」 counts it, such as 3");
        else
            m_exerciseNumbers.insert(int(number));
    }
    const QJsonValue next = object.value("next");
    m_next = next.toString();
    // A file beside this lesson's: the link goes from the pages up to the lesson root.
    if (!next.isUndefined() &&
        (!next.isString() || !m_next.endsWith(".blsh") || m_next.contains('/') ||
         m_next.contains('\\') || m_next.startsWith('.') || m_next.contains(QChar(0)))) {
        fault("lesson.json", 0, "lesson.json", "json-value",
              "\"next\" must be the file name of the lesson that follows, such as "
              "\"game.blsh\", without a folder");
        m_next.clear();
    }
    static const QRegularExpression range("^\\s*(\\d{1,6})\\s*-\\s*(\\d{1,6})\\s*$");
    const QJsonObject widen = object.value("replace").toObject();
    if (object.contains("replace") && !object.value("replace").isObject())
        fault("lesson.json", 0, "lesson.json", "json-value",
              "\"replace\" must be an object such as {\"7\": \"10-13\"}");
    for (auto it = widen.begin(); it != widen.end(); ++it) {
        const QRegularExpressionMatch match = range.match(it.value().toString());
        bool numbered = false;
        const int step = it.key().toInt(&numbered);
        if (!numbered || step < 1 || !match.hasMatch())
            fault("lesson.json", 0, "lesson.json", "json-value",
                  QString("replace: \"%1\": expected a step number and lines such as "
                          "\"7\": \"10-13\"")
                      .arg(it.key()));
        else
            m_widen[step] = {match.captured(1).toInt(), match.captured(2).toInt()};
    }
    for (const QString &key : {QString("title"), QString("folder")}) {
        if (!object.value(key).isString() || object.value(key).toString().isEmpty())
            fault("lesson.json", 0, "lesson.json", "json-value",
                  QString("\"%1\" must be a non-empty string").arg(key));
    }
    m_title = object.value("title").toString();
    m_folder = object.value("folder").toString();
    // The folder name must survive conversion to code page 932, since the lesson stores it in
    // those bytes.
    const std::vector<Cp932Problem> problems = FindCp932Problems(m_folder, {}, 1);
    if (!problems.empty())
        fault("lesson.json", 0, "lesson.json", "cp932-character",
              "folder: " + problems.front().message);
    m_folderBytes = ToCp932(m_folder);
    // Checked on the path the player would build from the stored bytes; the message suggests the
    // source folder's own name as an example.
    if (!m_folder.isEmpty() && !IsBelowProgramDirectory(LessonFolderPath(m_folderBytes)))
        fault("lesson.json", 0, "lesson.json", "folder-outside",
              QString("folder \"%1\" is not below the program directory, so the player refuses "
                      "it; name a folder such as \"%2\"")
                  .arg(m_folder, QFileInfo(m_dir).fileName()));
    return true;
}

void CSourceFolder::readSteps(const CFolder &folder)
{
    int error = 0;
    // The steps folder is opened without following a link; ENOENT is told apart so a missing
    // folder and a folder that is a link or file get different findings.
    const CFolder steps = folder.Child("steps", false, &error);
    if (!steps.IsOpen()) {
        if (error == ENOENT)
            fault("steps/", 0, "steps", "steps-missing",
                  "no programs; write the learner's whole program after step 1 as "
                  "steps/01.html, after step 2 as steps/02.html, and so on");
        else
            fault("steps/", 0, "steps", "folder-not-real",
                  QString("%1; the source's folders are read only when they are real folders")
                      .arg(EntryKindName(folder, "steps")));
        return;
    }
    std::vector<CFolderEntry> entries;
    ListFolder(steps, entries, &error);
    std::map<int, QString> files;
    for (const CFolderEntry &entry : entries) {
        const QString relative = "steps/" + entry.name;
        const int number = StepFileNumber(entry.name);
        // A subfolder whose name is not a step number is ignored quietly; any other entry that is
        // not a regular file is reported.
        if (entry.kind != CFolderEntry::file) {
            if (entry.kind != CFolderEntry::folder || number > 0)
                fault(relative, std::max(number, 0), relative, "file-not-regular",
                      QString("%1, not a regular file; the source is read from regular files "
                              "only")
                          .arg(EntryKindName(steps, entry.name)));
            continue;
        }
        if (number < 1) {
            fault(relative, 0, relative, "step-name",
                  "a step file is named by its number, such as 01.html");
            continue;
        }
        // Two names can give one number, for example "01.html" and "1.html"; the first in the
        // sorted listing is kept and the other reported.
        if (files.count(number)) {
            fault(relative, number, relative, "step-duplicate",
                  QString("steps/%1 and steps/%2 are both step %3")
                      .arg(files[number], entry.name)
                      .arg(number));
            continue;
        }
        files[number] = entry.name;
    }
    if (files.empty()) {
        fault("steps/", 0, "steps", "steps-missing",
              "no programs; write the learner's whole program after step 1 as "
              "steps/01.html, after step 2 as steps/02.html, and so on");
        return;
    }
    m_lastNumber = files.rbegin()->first;
    int expected = 1;
    for (const auto &[number, name] : files) {
        // Example: files 1, 2 and 5. At 5, `expected` is 3, so one finding names steps 3 to 4 and
        // both go into m_missingNumbers; step 5 is still read, and `expected` becomes 6.
        if (number != expected) {
            // One finding per gap; the steps after it are still read and checked.
            fault("steps/" + name, number, "steps/" + name, "step-gap",
                  number == expected + 1
                      ? QString("step %1 is missing before it (steps are numbered 1, 2, 3 ... "
                                "without gaps)")
                            .arg(expected)
                      : QString("steps %1 to %2 are missing before it (steps are numbered 1, 2, "
                                "3 ... without gaps)")
                            .arg(expected)
                            .arg(number - 1));
            for (int missing = expected; missing < number; ++missing)
                m_missingNumbers << missing;
        }
        expected = number + 1;
        Step step;
        step.number = number;
        step.file = "steps/" + name;
        step.readable = readText(steps, step.file, number, step.program);
        // An empty file is marked unreadable, so it neither gets a change nor serves as the
        // previous program of the next step.
        if (step.readable && step.program.isEmpty()) {
            fault(stepWhere(step), number, step.file, "step-empty",
                  "the file is empty; a step's file holds the learner's whole program after the "
                  "step");
            step.readable = false;
        }
        m_steps.push_back(std::move(step));
    }
}

void CSourceFolder::computeSteps()
{
    const Step *previous = nullptr; // the nearest earlier step that was read
    for (Step &step : m_steps) {
        // A step's change is what its program adds to the step right before it; after a gap,
        // or a step that could not be read, it is not known, and nothing is said about it.
        const bool follows = step.number == 1 || (previous && previous->number == step.number - 1);
        const QString before = step.number == 1 ? QString()
                               : previous       ? previous->program
                                                : QString();
        if (step.readable && follows && (step.number == 1 || previous->readable)) {
            step.change = ComputeStep(before, step.program);
            step.changeKnown = true;
            const auto widen = m_widen.find(step.number);
            QString why;
            // A replace range from lesson.json adjusts the computed change in place; a range
            // WidenStep cannot apply is reported with its reason.
            if (widen != m_widen.end() && !WidenStep(before, step.program, widen->second.first,
                                                     widen->second.second, step.change, &why))
                fault("lesson.json: replace: " + stepWhere(step), step.number, "lesson.json",
                      "replace-range", why);
        }
        // The program checks run even when the change is unknown, against the nearest earlier
        // readable program.
        if (step.readable)
            checkProgram(step, previous ? previous->program : QString());
        if (step.readable)
            previous = &step;
    }
    // Ranges for steps beyond the last one are reported once here, after every step has been
    // looked at.
    for (const auto &[number, lines] : m_widen) {
        if (number > m_lastNumber)
            fault("lesson.json", 0, "lesson.json", "replace-range",
                  QString("replace: there is no step %1").arg(number));
    }
}

void CSourceFolder::checkProgram(const Step &step, const QString &previous)
{
    const QString where = stepWhere(step);
    // A character is reported in the step whose program brings the line it stands in, not
    // again in every later step that keeps the line.
    QSet<size_t> earlier;
    // Lines are compared by hash, so a line repeated unchanged from the previous program is not
    // reported again for its characters.
    for (const QStringView line : QStringView(previous).split('\n'))
        earlier.insert(qHash(line));
    const auto isNew = [&](QStringView line) { return !earlier.contains(qHash(line)); };
    for (const Cp932Problem &problem : FindCp932Problems(step.program, isNew))
        fault(where, step.number, step.file, "cp932-character", problem.message, problem.line,
              problem.column);
    if (!step.program.endsWith('\n'))
        fault(where, step.number, step.file, "program-no-final-line-break",
              "the program does not end with a line break, so its last line would run into "
              "what the learner types after it");
    // The checks below need the change, which only steps computed against the step right before
    // them have.
    if (!step.changeKnown)
        return;
    const StepChange &change = step.change;
    if (change.outcome == StepChange::unchanged) {
        fault(where, step.number, step.file, "step-unchanged",
              "the step does not change the program");
    } else if (change.outcome == StepChange::severalHunks) {
        fault(where, step.number, step.file, "step-several-places",
              QString("the step changes the program in more than one place (a place is a run of "
                      "changes with at most four unchanged lines between them); make it one step "
                      "per place, or, if an earlier step's program was changed and this one was "
                      "not, carry that change on with 'bolto-lesson propagate':\n%1")
                  .arg(change.hunks.trimmed()));
    } else {
        const qsizetype tab = change.snippet.indexOf('\t');
        if (tab >= 0 && change.kind != Delete) {
            const int snippetLine = int(change.snippet.left(tab).count('\n')) + 1;
            const int programLine = change.line + snippetLine - 1;
            const int column = int(tab - change.snippet.lastIndexOf('\n', tab));
            fault(where, step.number, step.file, "snippet-tab",
                  QString("the snippet has a tab at its line %1; write spaces so the learner's "
                          "indentation matches")
                      .arg(snippetLine),
                  programLine, column);
        }
    }
}

std::optional<CSourceFolder::Page> CSourceFolder::readPage(const CFolder &pages,
                                                           const QString &name, int step)
{
    Page page;
    page.file = "pages/" + name;
    QString text;
    if (!readText(pages, page.file, step, text))
        return std::nullopt;
    const qsizetype end = text.indexOf('\n');
    const QString first = end < 0 ? text : text.left(end);
    // A page without a "# title" first line is reported, but still returned, with an empty title
    // and body, so it also counts as present.
    if (!first.startsWith("# ") || first.mid(2).trimmed().isEmpty()) {
        fault(page.file, step, page.file, "page-title", "expected the page title as \"# title\"",
              1);
        return page;
    }
    page.title = first.mid(2).trimmed();
    // Blank lines around the body are trimmed; a .md page is converted to HTML, and an .html page
    // is used as written.
    QString body = end < 0 ? QString() : text.mid(end + 1);
    while (body.startsWith('\n'))
        body.remove(0, 1);
    while (body.endsWith('\n'))
        body.chop(1);
    page.bodyHtml = name.endsWith(".md") ? markdownToHtml(body) : body;
    return page;
}

void CSourceFolder::readPages(const CFolder &folder)
{
    int error = 0;
    const CFolder pages = folder.Child("pages", false, &error);
    if (!pages.IsOpen() && error != ENOENT)
        fault("pages/", 0, "pages", "folder-not-real",
              QString("%1; the source's folders are read only when they are real folders")
                  .arg(EntryKindName(folder, "pages")));
    std::vector<CFolderEntry> entries;
    if (pages.IsOpen())
        ListFolder(pages, entries, &error);
    // Maps step numbers to their steps, so each page file finds its step in one lookup.
    std::map<int, Step *> byNumber;
    for (Step &step : m_steps)
        byNumber[step.number] = &step;
    for (const CFolderEntry &entry : entries) {
        const QString relative = "pages/" + entry.name;
        const int number = StepFileNumber(entry.name);
        if (entry.kind != CFolderEntry::file) {
            fault(relative, std::max(number, 0), relative, "file-not-regular",
                  QString("%1, not a regular file; the source is read from regular files only")
                      .arg(EntryKindName(pages, entry.name)));
            continue;
        }
        // The suffix is checked before the name, so "end.txt" is reported as a wrong kind of page,
        // not as a closing page.
        if (!entry.name.endsWith(".md") && !entry.name.endsWith(".html")) {
            fault(relative, std::max(number, 0), relative, "page-name",
                  "a page is a .md or .html file");
            continue;
        }
        if (entry.name.startsWith("end.")) {
            // The closing page is numbered one after the last step, for its findings and for the
            // tests and hints that belong to it.
            if (m_closing)
                fault(relative, m_lastNumber + 1, relative, "page-duplicate",
                      "a second closing page");
            else
                m_closing = readPage(pages, entry.name, m_lastNumber + 1);
            continue;
        }
        if (number < 1) {
            fault(relative, 0, relative, "page-name",
                  "a page is named by its step's number, such as 01.md, or end.md for the "
                  "closing page");
            continue;
        }
        const auto step = byNumber.find(number);
        if (step == byNumber.end()) {
            // The page of a step missing in a gap is named by the gap's finding.
            if (!m_missingNumbers.contains(number))
                fault(relative, number, relative, "page-extra",
                      QString("an extra page: there is no steps/%1 program for it")
                          .arg(twoDigits(number)));
            continue;
        }
        if (step->second->page) {
            fault(relative, number, relative, "page-duplicate",
                  QString("a second page for step %1").arg(number));
            continue;
        }
        step->second->page = readPage(pages, entry.name, number);
        if (!step->second->page)
            step->second->page = Page{relative, {}, {}}; // named already; not missing as well
    }
    for (const Step &step : m_steps) {
        if (!step.page)
            fault(stepWhere(step), step.number, step.file, "page-missing",
                  QString("no page; write pages/%1.md").arg(twoDigits(step.number)));
    }
}

void CSourceFolder::readFiles(const CFolder &folder)
{
    int error = 0;
    const CFolder files = folder.Child("files", false, &error);
    if (!files.IsOpen()) {
        if (error != ENOENT)
            fault("files/", 0, "files", "folder-not-real",
                  QString("%1; the lesson's files are copied only from a real folder, and "
                          "nothing was copied")
                      .arg(EntryKindName(folder, "files")));
        return;
    }
    m_hasFiles = true;
    // Walked as the build copies it: regular files only, no link followed.
    std::vector<std::pair<CFolder, QString>> pending;
    // Child(".") gives the walk its own descriptor, since each pending entry owns the CFolder it
    // holds and CFolder cannot be copied.
    pending.emplace_back(files.Child(".", false, &error), QString());
    while (!pending.empty()) {
        auto [dir, prefix] = std::move(pending.back());
        pending.pop_back();
        std::vector<CFolderEntry> entries;
        // A folder that cannot be opened or listed is passed over here without a finding.
        if (!dir.IsOpen() || !ListFolder(dir, entries, &error))
            continue;
        for (const CFolderEntry &entry : entries) {
            const QString relative = prefix.isEmpty() ? entry.name : prefix + '/' + entry.name;
            if (entry.kind == CFolderEntry::folder) {
                pending.emplace_back(dir.Child(entry.name, false, &error), relative);
            } else if (entry.kind == CFolderEntry::file) {
                // These paths are what CheckAssets accepts as files the lesson brings.
                m_lessonFiles.insert(relative);
                m_inputs.append(QDir(m_dir).filePath("files/" + relative));
            } else {
                note("files/" + relative, 0, "files/" + relative, "file-skipped",
                     QString("skipped: %1; only regular files are copied into the lesson")
                         .arg(EntryKindName(dir, entry.name)));
            }
        }
    }
    // index.html is refused because the learner's program takes that name in the lesson folder.
    if (m_lessonFiles.contains("index.html"))
        fault("files/index.html", 0, "files/index.html", "files-index",
              "index.html is the name of the learner's program; the lesson cannot bring its own");
}

void CSourceFolder::readExtraFolder(const CFolder &folder, const QString &name,
                                    const QStringList &suffixes, bool hints)
{
    int error = 0;
    const CFolder sub = folder.Child(name, false, &error);
    if (!sub.IsOpen()) {
        if (error != ENOENT)
            fault(name + "/", 0, name, "folder-not-real",
                  QString("%1; the source's folders are read only when they are real folders")
                      .arg(EntryKindName(folder, name)));
        return;
    }
    const QString kind = hints ? QString("hint") : QString("tests");
    std::vector<CFolderEntry> entries;
    ListFolder(sub, entries, &error);
    std::map<int, Step *> byNumber;
    for (Step &step : m_steps)
        byNumber[step.number] = &step;
    std::set<int> seen;
    for (const CFolderEntry &entry : entries) {
        const QString relative = name + "/" + entry.name;
        const QString suffix = entry.name.mid(entry.name.lastIndexOf('.'));
        // common.js in tests/ holds shared helpers, is not a page's tests, and is read separately;
        // the same name in hints/ is treated as an ordinary hint name.
        if (!hints && entry.name == kTestsCommonName) {
            if (entry.kind != CFolderEntry::file)
                fault(relative, 0, relative, "file-not-regular",
                      QString("%1, not a regular file; the source is read from regular files only")
                          .arg(EntryKindName(sub, entry.name)));
            else if (readText(sub, relative, 0, m_testsCommon) &&
                     m_testsCommon.toUtf8().size() > kTestsLimit) {
                fault(relative, 0, relative, "tests-too-large",
                      QString("larger than %1 KB, which the player does not read")
                          .arg(kTestsLimit / 1024));
                m_testsCommon.clear();
            }
            continue;
        }
        const bool closing = entry.name.startsWith("end.");
        // A closing file is numbered one after the last step, so it shares the duplicate check
        // with the step files.
        const int number = closing ? m_lastNumber + 1 : StepFileNumber(entry.name);
        if (entry.kind != CFolderEntry::file) {
            fault(relative, std::max(number, 0), relative, "file-not-regular",
                  QString("%1, not a regular file; the source is read from regular files only")
                      .arg(EntryKindName(sub, entry.name)));
            continue;
        }
        // The suffix is taken from the last dot; a closing file must have exactly one dot, so
        // "end.x.js" is refused.
        if (number < 1 || !suffixes.contains(suffix) || (closing && entry.name.count('.') != 1)) {
            fault(relative, 0, relative, kind + "-name",
                  QString("named by its step's number, such as %1/01%2, or %1/end%2 for the "
                          "closing page")
                      .arg(name, suffixes.first()));
            continue;
        }
        const auto step = byNumber.find(number);
        if (!closing && step == byNumber.end()) {
            if (!m_missingNumbers.contains(number))
                fault(relative, number, relative, kind + "-extra",
                      QString("there is no steps/%1 program for it").arg(twoDigits(number)));
            continue;
        }
        if (closing && !m_closing) {
            fault(relative, number, relative, kind + "-extra",
                  "there is no closing page (pages/end.md) for it");
            continue;
        }
        // Two files for one page, such as 03.md and 03.txt in hints/, keep the first in the sorted
        // listing.
        if (!seen.insert(number).second) {
            fault(relative, number, relative, kind + "-duplicate",
                  QString("a second %1 for the same page").arg(kind));
            continue;
        }
        QString text;
        if (!readText(sub, relative, number, text))
            continue;
        // The size limit is on the UTF-8 bytes, as the player stores and reads them.
        const qsizetype limit = hints ? kHintLimit : kTestsLimit;
        if (text.toUtf8().size() > limit) {
            fault(relative, number, relative, kind + "-too-large",
                  QString("larger than %1 KB, which the player does not read").arg(limit / 1024));
            continue;
        }
        if (hints)
            text = text.trimmed();
        QString &field = closing ? (hints ? m_closingHint : m_closingTests)
                                 : (hints ? step->second->hint : step->second->tests);
        field = text;
    }
    if (hints || m_testsCommon.isEmpty())
        return;
    // The shared part goes into each page's own file: the player reads one file per page.
    const auto withCommon = [this](QString &tests, int number, const QString &file) {
        if (tests.isEmpty())
            return;
        tests = m_testsCommon + (m_testsCommon.endsWith('\n') ? "" : "\n") + tests;
        if (tests.toUtf8().size() > kTestsLimit)
            fault(file, number, file, "tests-too-large",
                  QString("with tests/%1, larger than %2 KB, which the player does not read")
                      .arg(kTestsCommonName)
                      .arg(kTestsLimit / 1024));
    };
    for (Step &step : m_steps)
        withCommon(step.tests, step.number, "tests/" + twoDigits(step.number) + ".js");
    withCommon(m_closingTests, m_lastNumber + 1, "tests/end.js");
}

void CSourceFolder::readExtras(const CFolder &folder)
{
    // Tests are read before exercises are checked, since an exercise with no tests is reported
    // below.
    readExtraFolder(folder, "tests", {".js"}, false);
    readExtraFolder(folder, "hints", {".md", ".txt"}, true);
    for (const int number : m_exerciseNumbers) {
        const auto step = std::find_if(m_steps.begin(), m_steps.end(),
                                       [number](const Step &s) { return s.number == number; });
        if (step == m_steps.end()) {
            fault("lesson.json", 0, "lesson.json", "exercise-no-step",
                  QString("exercises: there is no step %1").arg(number));
            continue;
        }
        step->exercise = true;
        // An exercise is only finished by its tests passing, so an exercise without tests is a
        // fault.
        if (step->tests.isEmpty())
            fault(stepWhere(*step), number, "lesson.json", "exercise-no-tests",
                  QString("an exercise is done when its tests pass; write tests/%1.js")
                      .arg(twoDigits(number)));
    }
    if (!m_next.isEmpty() && !m_closing)
        note("lesson.json", 0, "lesson.json", "next-without-end",
             "the link to the next lesson shows on the closing page, and there is none "
             "(pages/end.md)");
}

bool CSourceFolder::HasTests() const
{
    // True when any step or the closing page has tests; common.js alone does not count.
    return !m_closingTests.isEmpty() ||
           std::any_of(m_steps.begin(), m_steps.end(),
                       [](const Step &step) { return !step.tests.isEmpty(); });
}

std::vector<CSourceFolder::Extras> CSourceFolder::PageExtras() const
{
    std::vector<Extras> extras;
    for (const Step &step : m_steps)
        extras.push_back({step.page ? step.page->title : QString(), step.exercise, false,
                          step.tests, step.hint});
    // The closing page's challenges: written by the learner, and nothing waits on them.
    if (m_closing)
        extras.push_back(
            {m_closing->title, !m_closingTests.isEmpty(), true, m_closingTests, m_closingHint});
    return extras;
}

bool CSourceFolder::Read(const QString &dir)
{
    // The path is made absolute and clean, so findings and recorded inputs name files the same way
    // wherever the tool was started.
    m_dir = QDir::cleanPath(QDir(dir).absolutePath());
    int error = 0;
    const CFolder folder = CFolder::Open(m_dir, false, &error);
    if (!folder.IsOpen()) {
        fault(QString(), 0, QString(), "source-unreadable",
              "cannot open the source folder: " + QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    // Every part is read however the others went, so one run names every fault.
    readSettings(folder);
    readSteps(folder);
    computeSteps();
    // Pages are matched to steps, so without steps there is nothing to match them to; readSteps
    // has already reported that.
    if (!m_steps.empty())
        readPages(folder);
    readFiles(folder);
    readExtras(folder);

    struct stat st;
    // Looked at without following a link, so a link at the name still exists here and readText
    // then reports it as not a regular file.
    if (fstatat(folder.Fd(), "template.html", &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (readText(folder, "template.html", 0, m_template)) {
            for (const char *field : {"{{body}}", "{{task}}", "{{links}}"}) {
                if (!m_template.contains(QLatin1String(field)))
                    fault("template.html", 0, "template.html", "template-field",
                          QString("it has no %1, so the pages would lack it").arg(field));
            }
        }
    } else {
        fault("template.html", 0, "template.html", "template-missing",
              "missing; bolto-lesson new writes one to start from");
    }
    if (fstatat(folder.Fd(), "style.css", &st, AT_SYMLINK_NOFOLLOW) == 0) {
        m_inputs.append(QDir(m_dir).filePath("style.css"));
        QByteArray bytes;
        // The style sheet is kept as raw bytes, without the UTF-8 check other source files get.
        switch (ReadFileAt(folder, "style.css", kFileLimit, bytes, &error)) {
        case ReadResult::ok:
            m_style = bytes;
            break;
        case ReadResult::notRegular:
            fault("style.css", 0, "style.css", "file-not-regular",
                  QString("%1, not a regular file; the source is read from regular files only")
                      .arg(EntryKindName(folder, "style.css")));
            break;
        default:
            fault("style.css", 0, "style.css", "file-unreadable", "cannot read it");
        }
    }
    // True only when no fault was recorded; notes do not affect the result.
    return !m_findings.HasFaults();
}

void CSourceFolder::CheckAssets()
{
    // Each target is checked once over all steps, so a missing file is reported in the first step
    // that loads it.
    QSet<QString> seen;
    for (const Step &step : m_steps) {
        if (!step.readable)
            continue;
        for (const CReference &reference : FindReferences(step.program)) {
            const QString relative = QDir::cleanPath(reference.target);
            if (seen.contains(relative))
                continue;
            seen.insert(relative);
            // cleanPath resolves inner "..", so "img/../../x.png" becomes "../x.png" and counts as
            // outside the lesson folder.
            const bool outside = relative.startsWith('/') || relative == QLatin1String("..") ||
                                 relative.startsWith(QLatin1String("../"));
            // html/ holds the pages the build writes; the rest of the lesson folder is files/.
            if (!outside && (m_lessonFiles.contains(relative) || relative.startsWith("html/")))
                continue;
            const int line = int(QStringView(step.program).left(reference.offset).count('\n')) + 1;
            const int column =
                int(reference.offset - step.program.lastIndexOf('\n', reference.offset - 1));
            fault(stepWhere(step), step.number, step.file,
                  outside ? "asset-outside" : "asset-missing",
                  outside ? QString("the program loads %1, outside the lesson folder, where the "
                                    "learner's copy cannot find it")
                                .arg(reference.target)
                          : QString("the program loads %1, which files/ does not have, so the "
                                    "lesson folder will not either")
                                .arg(reference.target),
                  line, column);
        }
    }
}

CLessonSource CSourceFolder::ToSource() const
{
    CLessonSource source;
    source.m_folder = m_folderBytes;
    for (const Step &step : m_steps) {
        CLessonSource::Page page;
        // Each step becomes one page holding its change and its whole program, converted to CR LF
        // and code page 932.
        page.snippet = toLessonBytes(step.change.snippet);
        page.kind = step.change.kind;
        page.line = step.change.line;
        page.count = step.change.count;
        page.program = toLessonBytes(step.program);
        source.m_pages.push_back(std::move(page));
    }
    if (m_closing) {
        // The closing page changes nothing: an empty Add at the top.
        CLessonSource::Page page;
        page.kind = Add;
        page.line = 1;
        page.count = 0;
        // The closing page's program is the last step's, so the editor shows the finished program
        // there.
        page.program = m_steps.empty() ? std::string() : toLessonBytes(m_steps.back().program);
        source.m_pages.push_back(std::move(page));
    }
    return source;
}

std::vector<QByteArray> CSourceFolder::RenderPages() const
{
    std::vector<const Page *> pages;
    for (const Step &step : m_steps)
        pages.push_back(step.page ? &*step.page : nullptr);
    if (m_closing)
        pages.push_back(&*m_closing);

    std::vector<QByteArray> result;
    QString previousProgram;
    for (size_t i = 0; i < pages.size(); ++i) {
        const bool isStep = i < m_steps.size();
        const Page empty;
        const Page &page = pages[i] ? *pages[i] : empty;
        QStringList links;
        if (i > 0)
            links << QString("<a class=\"back\" href=\"index%1.html\">← 戻る</a>").arg(i - 1);
        if (i + 1 < pages.size())
            links << QString("<a class=\"next\" href=\"index%1.html\">次へ →</a>").arg(i + 1);
        // The title is escaped, but the body goes in as written, since it is already HTML from the
        // author or from Markdown.
        const std::map<QString, QString> fields = {
            {"lesson", m_title},
            {"step", isStep ? StepLabel(m_steps[i].number) : QString("完成")},
            {"title", escapeHtml(page.title, true)},
            {"body", page.bodyHtml},
            {"task", !isStep               ? QString()
                     : m_steps[i].exercise ? exerciseSection(m_steps[i].change, page.bodyHtml)
                                           : taskSection(m_steps[i].change, previousProgram)},
            {"links", links.join('\n')},
            {"next", isStep ? QString() : nextLessonLink(m_next)}};
        const QString html = fillTemplate(m_template, fields);
        result.push_back(html.toUtf8());
        // The previous program follows the steps only, so each step's task shows the old lines of
        // the step right before it.
        if (isStep)
            previousProgram = m_steps[i].program;
    }
    return result;
}
