// The tutorial pane's guidance: the start page's lesson list, lesson links and the copy hints.

#include "app/paths.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/qtcodepage.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineScript>

#include <utility>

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
    // Lessons beside the program first, then those installed into the user's own folder.
    QList<LessonSummary> lessons = ListLessons(FromPath(ProgramDirectory()));
    const QString userRoot = UserLessonRoot();
    if (QDir(userRoot).canonicalPath() != QDir(FromPath(ProgramDirectory())).canonicalPath())
        lessons += ListLessons(userRoot);
    QStringList progress;
    for (const LessonSummary &lesson : lessons)
        progress.append(m_lessonProgress ? m_lessonProgress(lesson.path) : QString());
    page()->runJavaScript(StartPageScript(lessons, progress), QWebEngineScript::ApplicationWorld);
}

bool CHTML5View::OnFollowLink(const QUrl &url, bool byLearner)
{
    if (!url.isLocalFile() || !CHTML5Doc::HasLessonExtension(url.toLocalFile()))
        return false;
    // A page's own script opens nothing, and a link opens only a lesson that lies where lessons
    // are kept: a shared page must not send the learner into files elsewhere on the disk.
    const QString path = url.toLocalFile();
    const QString resolved = ResolvedPath(path);
    const bool inRoot = IsStrictlyInside(resolved, ResolvedPath(FromPath(ProgramDirectory()))) ||
                        IsStrictlyInside(resolved, ResolvedPath(UserLessonRoot()));
    if (!byLearner || !inRoot)
        return true;
    // Opening may ask questions and replaces the page: not from inside the engine's callback.
    QMetaObject::invokeMethod(
        this, [this, path] { emit OpenLessonRequested(path); }, Qt::QueuedConnection);
    return true;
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
