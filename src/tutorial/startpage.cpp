/*
 * Turns lesson files into start-page cards: each file is read with a size bound and deserialised
 * into a CBolto, its step pages are counted and its title is taken from the lesson folder's
 * lesson.json or its first page's <title>. StartPageScript joins these summaries with the
 * learner's saved work, picks the lesson saved last for a resume card, and returns a script that
 * rebuilds the "resume" and "lessons" elements, creating them when the page lacks them. Every
 * title and label reaches the page through textContent, so nothing from a lesson is parsed as
 * markup.
 */
#include "tutorial/startpage.h"

#include "app/paths.h"
#include "lesson/archive.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/qtcodepage.h"
#include "platform/regularfile.h"
#include "resources/texts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {
// Larger files are no lessons worth reading only to count their pages.
constexpr qint64 kMaxLessonBytes = 16 * 1024 * 1024;
// Bound for lesson.json and for a first page read only for its <title>; a title beyond the first
// 64 KiB is not found.
constexpr qint64 kMaxTitleBytes = 64 * 1024;
// A title longer than this is no title a card can show.
constexpr qsizetype kMaxTitleLength = 200;

// Whitespace runs collapse to single spaces first; a 250-character title then becomes its first
// 199 characters plus an ellipsis, 200 in all.
QString shortened(const QString &title)
{
    const QString text = title.simplified();
    return text.size() > kMaxTitleLength ? text.left(kMaxTitleLength - 1) + QChar(0x2026) : text;
}

// The first page's <title>, as plain text; empty when there is none.
QString pageTitle(const QString &path)
{
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxTitleBytes);
    if (!bytes)
        return {};
    const QString head = QString::fromUtf8(*bytes);
    // Built once and shared by every call; the lazy match ends at the first </title>, and a title
    // may span lines.
    static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = title.match(head);
    if (!match.hasMatch())
        return {};
    // Tags are dropped and entities decoded, so "A &amp; <b>B</b>" becomes "A & B".
    return shortened(QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText());
}

// The lesson in the file at `path`, read bounded; nothing when it is no readable lesson.
std::optional<CBolto> readLesson(const QString &path)
{
    // Asking for one byte past the limit lets the size check keep a file of exactly 16 MiB and
    // refuse a longer one.
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxLessonBytes + 1);
    if (!bytes || bytes->size() > kMaxLessonBytes)
        return std::nullopt;
    CBolto read;
    // A file that fails to deserialise throws; catching it lists the lesson as unreadable instead
    // of ending the whole listing.
    try {
        CArchive ar(std::string_view(bytes->constData(), size_t(bytes->size())));
        read.Serialize(ar);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return read;
}

// The title `lesson`, read from `path`, carries in its folder: found as the tutorial pane finds
// the folder (beside the file first, then the lesson roots) and through the same check.
QString titleOf(const CBolto &lesson, const QString &path)
{
    const QString directory = QFileInfo(path).absolutePath();
    const QString folder = LessonFolderPath(lesson.m_folderName);
    // The only root allowed is the one LessonRootFor picks; a folder that does not resolve inside
    // it gives no title.
    const std::optional<QString> resolved = ResolveLessonFolder(
        folder, {LessonRootFor(FromPath(ProgramDirectory()), lesson.m_folderName, directory)});
    if (!resolved)
        return {};
    const QString title = LessonFolderTitle(*resolved);
    // A lesson.json title wins; only without one is the first page opened.
    return title.isEmpty() ? pageTitle(*resolved + QStringLiteral("/html/index0.html")) : title;
}

LessonSummary summarise(const QString &path)
{
    LessonSummary lesson;
    lesson.path = path;
    // The fallback title: "a.b.ext" becomes "a.b".
    lesson.title = QFileInfo(path).completeBaseName();
    // An unreadable file keeps steps -1 and the file-name title.
    lesson.steps = -1;
    const std::optional<CBolto> read = readLesson(path);
    if (!read)
        return lesson;
    // A closing page that neither brings nor marks a line is no step.
    for (int page = 0; page < read->GetPageCount(); ++page) {
        // With pages 0 to 3, where page 3 has neither text nor arrows, stepPages is {0, 1, 2} and
        // steps is 3.
        if (!read->GetPageText(page).empty() || read->GetArrowCount(page) > 0)
            lesson.stepPages.append(page);
    }
    // May be 0 when no page qualifies; such a lesson is never finished and never resumed.
    lesson.steps = int(lesson.stepPages.size());
    if (const QString title = titleOf(*read, path); !title.isEmpty())
        lesson.title = title;
    return lesson;
}

int doneStepCount(const LessonSummary &lesson, const LessonSaved &saved)
{
    // Pages the lesson no longer counts as steps (it changed since) are not counted.
    return int(std::count_if(lesson.stepPages.cbegin(), lesson.stepPages.cend(),
                             [&](int page) { return saved.doneSteps.contains(page); }));
}

// The lesson saved last, or -1.
qsizetype lastSaved(const QList<LessonSummary> &lessons,
                    const QList<std::optional<LessonSaved>> &saved)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < lessons.size() && i < saved.size(); ++i) {
        const std::optional<LessonSaved> &entry = saved.at(i);
        // Skipping lessons without steps keeps resumeCard from dividing by zero or reading the
        // last of an empty stepPages.
        if (lessons.at(i).steps <= 0 || !entry || !entry->savedAt.isValid())
            continue;
        // Only a strictly later time wins, so of equal times the earlier-listed lesson stays;
        // saved.at(last) always holds a value here.
        if (last < 0 || entry->savedAt > saved.at(last)->savedAt)
            last = i;
    }
    return last;
}

QJsonValue resumeCard(const LessonSummary &lesson, const LessonSaved &saved)
{
    const int done = doneStepCount(lesson, saved);
    // With stepPages {0, 2, 5} and saved page 2, this is 1, shown as step 2 of 3.
    const qsizetype step = lesson.stepPages.indexOf(saved.page);
    QString where;
    if (step >= 0)
        where = qs(Str::StartResumeStep).arg(step + 1).arg(lesson.steps);
    else if (saved.page > lesson.stepPages.constLast())
        where = qs(Str::StartResumeEnd);
    QJsonObject card;
    card.insert("href", QUrl::fromLocalFile(lesson.path).toString(QUrl::FullyEncoded));
    card.insert("title", lesson.title);
    card.insert("step", where);
    card.insert("progress", qs(Str::StartResumeDone).arg(done).arg(lesson.steps));
    // Integer division truncates: 2 of 3 steps gives 66; lastSaved guarantees steps is above zero.
    card.insert("percent", done * 100 / lesson.steps);
    return card;
}
} // namespace

LessonSummary SummariseLesson(const QString &path)
{
    // An absolute path keeps the card's href and the saved-work lookup independent of the working
    // directory.
    return summarise(QFileInfo(path).absoluteFilePath());
}

QString LessonFolderTitle(const QString &lessonFolder)
{
    const std::optional<QByteArray> bytes =
        ReadRegularFile(lessonFolder + QStringLiteral("/html/lesson.json"), kMaxTitleBytes);
    if (!bytes)
        return {};
    // Unparseable JSON yields an empty object, hence an empty title and the caller's fallback.
    return shortened(QJsonDocument::fromJson(*bytes).object().value("title").toString());
}

QString LessonTitle(const QString &lessonFile)
{
    const std::optional<CBolto> lesson = readLesson(lessonFile);
    return lesson ? titleOf(*lesson, lessonFile) : QString();
}

bool IsLessonFinished(const LessonSummary &lesson, const LessonSaved &saved)
{
    // Requiring steps above zero keeps unreadable and stepless lessons from ever counting as
    // finished.
    return lesson.steps > 0 && doneStepCount(lesson, saved) == lesson.steps;
}

QList<LessonSummary> ListLessons(const QString &directory)
{
    QList<LessonSummary> lessons;
    const QDir dir(directory);
    // Only plain readable files directly in the directory, in name order; subdirectories are not
    // searched.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        if (CHTML5Doc::HasLessonExtension(info.fileName()))
            lessons.append(summarise(info.absoluteFilePath()));
    }
    return lessons;
}

QString StartPageScript(const QList<LessonSummary> &lessons,
                        const QList<std::optional<LessonSaved>> &saved)
{
    QJsonArray items;
    for (qsizetype i = 0; i < lessons.size(); ++i) {
        const LessonSummary &lesson = lessons.at(i);
        // value(i) yields an empty optional when `saved` is shorter than `lessons`, so such
        // lessons show no progress.
        const bool finished = saved.value(i) && IsLessonFinished(lesson, *saved.value(i));
        QJsonObject item;
        item.insert("href", QUrl::fromLocalFile(lesson.path).toString(QUrl::FullyEncoded));
        item.insert("title", lesson.title);
        item.insert("file", QFileInfo(lesson.path).fileName());
        item.insert("steps",
                    lesson.steps >= 0 ? qs(Str::StartLessonSteps).arg(lesson.steps) : QString());
        // The raw size of doneSteps, unlike doneStepCount, which counts only the current step
        // pages.
        const qsizetype done = saved.value(i) ? saved.value(i)->doneSteps.size() : 0;
        item.insert("progress",
                    finished || done == 0 ? QString() : qs(Str::ProgressStartPageDone).arg(done));
        item.insert("finished", finished);
        items.append(item);
    }
    const qsizetype last = lastSaved(lessons, saved);
    const QJsonValue resume =
        last >= 0 ? resumeCard(lessons.at(last), *saved.at(last)) : QJsonValue();
    const QJsonObject texts{{"empty", qs(Str::StartNoLessons)},
                            {"resume", qs(Str::StartResumeHeading)},
                            {"finished", qs(Str::StartFinished)}};
    // Wrapping each value in a one-element array makes any JSON value, null included, a valid
    // literal that the script reads back at [0]; the three-argument arg() substitutes in one pass,
    // so a "%2" inside a title is not replaced again.
    auto json = [](const QJsonValue &value) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    };
    // Text goes in as text: titles come from lesson pages and are never parsed as markup.
    return QStringLiteral(R"JS((function () {
var lessons = %1[0], resume = %2[0], texts = %3[0];
function element(parent, tag, className, text) {
  var e = document.createElement(tag); if (className) e.className = className;
  if (text !== undefined) e.textContent = text; parent.appendChild(e); return e;
}
var box = document.getElementById('resume');
if (!box) {
  box = document.createElement('div'); box.id = 'resume';
  var header = document.querySelector('header');
  document.body.insertBefore(box, header ? header.nextSibling : document.body.firstChild);
}
while (box.firstChild) box.removeChild(box.firstChild);
box.hidden = !resume;
if (resume) {
  var r = element(box, 'a', 'card resume'); r.href = resume.href;
  element(r, 'p', 'label', texts.resume);
  element(r, 'h3', '', resume.title);
  element(r, 'p', '', [resume.step, resume.progress].filter(function (t) { return t; }).join(' ・ '));
  var bar = element(element(r, 'div', 'bar'), 'div');
  bar.style.width = resume.percent + '%';
}
var list = document.getElementById('lessons');
if (!list) { list = document.createElement('div'); list.id = 'lessons'; document.body.appendChild(list); }
while (list.firstChild) list.removeChild(list.firstChild);
if (lessons.length === 0) element(list, 'p', '', texts.empty);
lessons.forEach(function (l) {
  var a = element(list, 'a', l.finished ? 'card lesson finished' : 'card lesson'); a.href = l.href;
  var h = element(a, 'h3', '', l.title + ' — '); element(h, 'code', '', l.file);
  if (l.finished) element(h, 'span', 'mark', texts.finished);
  element(a, 'p', '', [l.steps, l.progress].filter(function (t) { return t; }).join(' ・ '));
});
return lessons.length;
})())JS")
        .arg(json(items), json(resume), json(texts));
}
