// The tutorial pane's guidance: the start page's lesson list, lesson links and the copy hints.

#include "app/paths.h"
#include "frame/mainwnd.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/stepstate.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/qtcodepage.h"
#include "progress/lessonprogress.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QDir>
#include <QFileInfo>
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
    if (leadsPastOpenExercise(url)) {
        // Offered twice for a click (before and after it is known to be the learner's): the
        // reason is given once.
        if (!byLearner) {
            if (CMainWnd *frame = AfxGetMainWnd(); frame && frame->m_statusBar)
                frame->m_statusBar->SetPaneText(0, qs(Str::ExerciseNotDone), true,
                                                CStatusBar::PageHint);
        }
        return true;
    }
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

bool CHTML5View::leadsPastOpenExercise(const QUrl &url) const
{
    // The way on from an exercise opens once its tests pass; back and elsewhere stay open.
    if (!m_step->ExerciseShown() || m_step->PageDone() || !url.isLocalFile())
        return false;
    std::string title;
    if (!FileBaseName(title, url.toLocalFile().toStdString()))
        return false;
    return ParsePageNumber(title, "index") > theLesson.m_currentPage;
}

QStringList CHTML5View::NoticeLinks(const QUrl &page)
{
    // Hidden: the keys find them as they find the page's own links, a click cannot skip a step.
    const int current = theLesson.m_currentPage;
    if (current < 0 || !page.isLocalFile())
        return {};
    const QDir folder = QFileInfo(page.toLocalFile()).dir();
    QStringList links;
    for (const auto &[name, to] :
         {std::pair{"next", current + 1}, std::pair{"back", current - 1}}) {
        if (to < 0)
            continue;
        const QUrl target =
            QUrl::fromLocalFile(folder.filePath(QStringLiteral("index%1.html").arg(to)));
        links << QStringLiteral("<a class=\"%1\" hidden href=\"%2\"></a>")
                     .arg(QLatin1String(name),
                          QString::fromUtf8(target.toEncoded()).toHtmlEscaped());
    }
    return links;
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
