/*
 * Reads the lesson.json file in a lesson's folder: a title, the file name of the next lesson, and
 * extras for each page (exercise and optional flags, a hint, and the text of a tests script). File
 * sizes, the page count and the tests' paths are all bounded. A missing file gives empty extras. A
 * file that breaks any rule is refused as a whole, and the reason goes into the caller's note.
 * Page answers default extras for any index outside the list. FirstFailure picks the text that a
 * verdict shows.
 */
#include "check/steptests.h"

#include "platform/lessonfolder.h"
#include "platform/regularfile.h"
#include "resources/texts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Far above what a lesson's extras or one step's tests need; a file past them is not a lesson's.
constexpr qint64 kLessonJsonLimit = 1024 * 1024;
// The limit for each step's tests file, which is checked separately from lesson.json.
constexpr qint64 kTestsLimit = 256 * 1024;
// As many pages as a lesson file can hold.
constexpr qsizetype kPagesLimit = 10000;

// Reads at most `limit` bytes; a longer file is refused rather than cut.
std::optional<QByteArray> readBounded(const QString &path, qint64 limit, QString *why)
{
    // One byte past the limit is asked for, so that a file of exactly `limit` bytes passes and a
    // longer one can be told apart. With a limit of 1024, a read that returns 1025 bytes is
    // refused.
    std::optional<QByteArray> bytes = ReadRegularFile(path, limit + 1);
    if (!bytes)
        *why = qs("ファイルがありません");
    if (!bytes || bytes->size() <= limit)
        return bytes;
    *why = qs("ファイルが大きすぎます");
    return std::nullopt;
}

// The tests file a page names: a .js file inside tests/ of the page folder, links resolved.
std::optional<QString> testsPath(const QString &htmlFolder, const QString &name)
{
    // Only one level under tests/ is allowed, with letters, digits, `_`, `.` and `-` before `.js`.
    // The character class allows dots, so `..` is refused separately.
    static const QRegularExpression shape(QStringLiteral("^tests/[A-Za-z0-9_.-]+\\.js$"));
    if (!shape.match(name).hasMatch() || name.contains(QLatin1String("..")))
        return std::nullopt;
    // Both paths are resolved before comparing, so a link inside tests/ that points outside the
    // folder is caught. A folder that does not resolve refuses every name.
    const QString folder = ResolvedPath(QDir(htmlFolder).absolutePath());
    const QString path = ResolvedPath(QDir(htmlFolder).absoluteFilePath(name));
    if (folder.isEmpty() || !IsStrictlyInside(path, folder))
        return std::nullopt;
    return path;
}

bool readPage(const QJsonValue &value, const QString &htmlFolder, CStepExtras *page, QString *why)
{
    if (!value.isObject()) {
        *why = qs("pages の項目がオブジェクトではありません");
        return false;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue exercise = object.value(QLatin1String("exercise"));
    const QJsonValue optional = object.value(QLatin1String("optional"));
    const QJsonValue hint = object.value(QLatin1String("hint"));
    const QJsonValue tests = object.value(QLatin1String("tests"));
    // Any key may be absent, but a key that is present must have its type. `tests` may also be
    // null, which, like absence, gives an empty name and so no tests.
    if ((!exercise.isUndefined() && !exercise.isBool()) ||
        (!optional.isUndefined() && !optional.isBool()) ||
        (!hint.isUndefined() && !hint.isString()) ||
        (!tests.isUndefined() && !tests.isString() && !tests.isNull())) {
        *why = qs("pages の項目の型が違います");
        return false;
    }
    page->exercise = exercise.toBool();
    page->optional = optional.toBool();
    page->hint = hint.toString();
    const QString name = tests.toString();
    if (name.isEmpty())
        return true;
    const std::optional<QString> path = testsPath(htmlFolder, name);
    if (!path) {
        *why = qs("テストのファイル名 %1 はフォルダーの tests/ の中を指していません").arg(name);
        return false;
    }
    QString fileWhy;
    const std::optional<QByteArray> bytes = readBounded(*path, kTestsLimit, &fileWhy);
    if (!bytes) {
        *why = QStringLiteral("%1: %2").arg(name, fileWhy);
        return false;
    }
    // The tests are decoded as UTF-8.
    page->tests = QString::fromUtf8(*bytes);
    return true;
}
} // namespace

const CStepExtras &CLessonSteps::Page(int page) const
{
    static const CStepExtras none;
    return page >= 0 && page < m_pages.size() ? m_pages.at(page) : none;
}

CLessonSteps CLessonSteps::Load(const QString &htmlFolder, QString *note)
{
    const QString path = QDir(htmlFolder).filePath(QStringLiteral("lesson.json"));
    CLessonSteps steps;
    QString why;
    // An empty CLessonSteps is returned, so one bad entry drops the title, the next lesson and
    // every page. The note names the file and the reason.
    auto refuse = [&] {
        if (note)
            *note = qs(Str::LessonStepsUnreadable).arg(QDir::toNativeSeparators(path), why);
        return CLessonSteps();
    };
    // Cleared so that a missing file or a successful read leaves the caller an empty note.
    if (note)
        note->clear();
    // A lesson built before it had extras has none to read.
    if (!QFileInfo::exists(path))
        return steps;
    const std::optional<QByteArray> bytes = readBounded(path, kLessonJsonLimit, &why);
    if (!bytes)
        return refuse();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        why = qs("JSON として読めません");
        return refuse();
    }
    const QJsonObject about = document.object();
    const QJsonValue title = about.value(QLatin1String("title"));
    const QJsonValue next = about.value(QLatin1String("next"));
    const QJsonValue pages = about.value(QLatin1String("pages"));
    if ((!title.isUndefined() && !title.isString()) || (!next.isUndefined() && !next.isString()) ||
        (!pages.isUndefined() && !pages.isArray())) {
        why = qs("title、next、pages の型が違います");
        return refuse();
    }
    // The next lesson is a file name beside this lesson's, never a path.
    const QString nextName = next.toString();
    // An empty or absent `next` passes these checks.
    if (nextName.contains(QLatin1Char('/')) || nextName.contains(QLatin1Char('\\')) ||
        nextName.contains(QChar(0)) || nextName == QLatin1String("..") ||
        nextName == QLatin1String(".")) {
        why = qs("next はファイル名だけを書きます");
        return refuse();
    }
    const QJsonArray list = pages.toArray();
    if (list.size() > kPagesLimit) {
        why = qs("ページが多すぎます");
        return refuse();
    }
    steps.m_title = title.toString();
    steps.m_next = nextName;
    steps.m_pages.reserve(list.size());
    // Pages keep the array's order, so the array index is the page number.
    for (const QJsonValue &value : list) {
        CStepExtras page;
        if (!readPage(value, htmlFolder, &page, &why))
            return refuse();
        steps.m_pages.append(page);
    }
    return steps;
}

// A Failed verdict gives the message of its first failing result. Any other outcome, or a Failed
// verdict without a failing result, gives `note`.
QString CTestVerdict::FirstFailure() const
{
    if (outcome == Outcome::Failed) {
        for (const CTestResult &result : results) {
            if (!result.passed)
                return result.message;
        }
    }
    return note;
}
