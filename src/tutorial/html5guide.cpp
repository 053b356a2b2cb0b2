// The tutorial pane's guidance: the start page's lesson list, lesson links and the copy hints.

#include "app/paths.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/qtcodepage.h"
#include "progress/lessonprogress.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QDir>
#include <QUrl>
#include <QWebEngineScript>

namespace {
// What the learner's progress saved for a lesson, read through the store's one owner.
std::optional<LessonSaved> savedWork(CLessonProgress *progress, const QString &lessonPath)
{
    const std::optional<CLessonProgress::Summary> summary =
        progress ? progress->ReadSummary(lessonPath) : std::nullopt;
    if (!summary)
        return std::nullopt;
    return LessonSaved{summary->page, summary->doneSteps, summary->savedAt};
}
} // namespace

void CHTML5View::setupStartPage()
{
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        const QUrl start = QUrl::fromLocalFile(FromPath(ProgramDirectory() + "index.html"));
        if (ok && theLesson.m_folderName.empty() &&
            url().adjusted(QUrl::NormalizePathSegments) ==
                start.adjusted(QUrl::NormalizePathSegments))
            fillStartPage();
    });
}

void CHTML5View::fillStartPage()
{
    // Lessons beside the program first, then those installed into the user's own folder, then
    // the machine's.
    QList<LessonSummary> lessons;
    QStringList listed;
    for (const QString &root : LessonRoots(FromPath(ProgramDirectory()))) {
        const QString canonical = QDir(root).canonicalPath();
        if (canonical.isEmpty() || listed.contains(canonical))
            continue;
        listed << canonical;
        lessons += ListLessons(root);
    }
    QList<std::optional<LessonSaved>> saved;
    for (const LessonSummary &lesson : lessons)
        saved.append(savedWork(m_progress, lesson.path));
    page()->runJavaScript(StartPageScript(lessons, saved), QWebEngineScript::ApplicationWorld);
}

bool CHTML5View::OnFollowLink(const QUrl &url, bool byLearner)
{
    if (!url.isLocalFile() || !CHTML5Doc::HasLessonExtension(url.toLocalFile()))
        return false;
    // A page's own script opens nothing, and a link opens only a lesson that lies where lessons
    // are kept: a shared page must not send the learner into files elsewhere on the disk.
    const QString path = url.toLocalFile();
    const QString resolved = ResolvedPath(path);
    bool inRoot = false;
    for (const QString &root : LessonRoots(FromPath(ProgramDirectory())))
        inRoot = inRoot || IsStrictlyInside(resolved, ResolvedPath(root));
    if (!byLearner || !inRoot)
        return true;
    // Opening may ask questions and replaces the page: not from inside the engine's callback.
    QMetaObject::invokeMethod(
        this, [this, path] { emit OpenLessonRequested(path); }, Qt::QueuedConnection);
    return true;
}

QString CHTML5View::copiedText(bool stepOpen) const
{
    if (m_copiesOnPage == 0 || !stepOpen)
        return qs(Str::SnippetCopied);
    const int page = theLesson.m_currentPage;
    const bool deletePage =
        CBolto::isValidIndex(theLesson.m_pageKinds, page) && theLesson.GetPageKind(page) == Delete;
    return qs(Str::SnippetCopied) + qs(deletePage ? Str::DeleteFirstHint : Str::PasteFirstHint);
}
