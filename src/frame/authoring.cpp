/*
 * Lets an author watch a lesson while writing it. The open document's file is watched, the lesson
 * is reloaded when the file changes, and any step can be shown with the program that the earlier
 * pages build. SetDocument points the watcher at the document's path, and again after each title
 * change once the event loop is back. A file change restarts a 300 ms single-shot timer, so a
 * burst of writes ends in one reload. reload first checks that the file loads on its own, then
 * reopens the document while keeping the editor's text and the tutorial's page.
 */
#include "frame/authoring.h"

#include "editor/programmingview.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/lessonfile.h"
#include "lesson/lessonlocation.h"
#include "lesson/lessonreplay.h"
#include "platform/lessonfolder.h"
#include "platform/qtcodepage.h"
#include "tutorial/html5view.h"

#include <QFile>
#include <QFileInfo>

CAuthoring::CAuthoring(CHTML5View *tutorial, CProgrammingView *editor, QObject *parent)
    : QObject(parent), m_tutorial(tutorial), m_editor(editor)
{
    // A build writes the file in several steps; read it once the writing has settled.
    m_settle.setSingleShot(true);
    m_settle.setInterval(300);
    // Each change restarts the timer, so reload runs 300 ms after the last change of a burst.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, &CAuthoring::reload);
}

void CAuthoring::SetDocument(CHTML5Doc *document)
{
    // The old document's signals to this object are cut, so a replaced document no longer sets the
    // watcher.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (m_document) {
        // The title changes before the path does; look at the path once the open is done.
        connect(m_document, &CHTML5Doc::titleChanged, this,
                [this] { QTimer::singleShot(0, this, &CAuthoring::watchDocument); });
    }
    // Watching starts at once too, so a document that is already open, or none, sets the watcher
    // right away.
    watchDocument();
}

void CAuthoring::watchDocument()
{
    const QString path = m_document ? m_document->GetPathName() : QString();
    // Every watched file is dropped first, so the watcher holds at most the one path of the
    // current document.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    m_path = path;
    // A document with no path, or a path that is not a regular file, leaves nothing watched;
    // m_path still records it.
    if (!m_path.isEmpty() && QFileInfo(m_path).isFile())
        m_watcher.addPath(m_path);
}

QString CAuthoring::PagePath(int page)
{
    // The page is zero-based: page 0 gives ".../html/index0.html".
    return TheLessonRoot() + LessonFolderPath(theLesson.m_folderName) +
           QString("/html/index%1.html").arg(page);
}

// The step is one-based; `error` is written only when false is returned.
bool CAuthoring::ShowStep(int step, QString *error)
{
    const int pages = theLesson.GetPageCount();
    if (step < 1 || step > pages) {
        *error = QString("the lesson has no step %1; it has pages 1 to %2").arg(step).arg(pages);
        return false;
    }
    CLessonReplay replay;
    // Replays pages 0 to step-2 from an empty program. Step 3 applies pages 0 and 1, and step 1
    // applies none, so the editor shows the program as it stands when that step's page opens.
    for (int page = 0; page < step - 1; ++page) {
        const CLessonReplay::Result result = replay.ApplyPage(theLesson, page);
        // The first page that cannot be applied stops the replay; the message counts it from one.
        if (result != CLessonReplay::applied) {
            *error = QString("step %1 cannot be carried out: %2")
                         .arg(page + 1)
                         .arg(CLessonReplay::Describe(result));
            return false;
        }
    }
    // The replayed program is passed through FromCp932 before it goes into the editor.
    m_editor->SetWindowText(FromCp932(replay.GetProgram()));
    m_tutorial->Navigate2(PagePath(step - 1));
    return true;
}

void CAuthoring::reload()
{
    // A file replaced by a rename leaves the watcher; follow the path, not the old file.
    if (!m_path.isEmpty() && !m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
    if (!m_document || m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return;
    // Read it aside first: a half-written or broken file leaves the lesson as it was.
    CBolto fresh;
    if (LoadLessonFile(QFile::encodeName(m_path).toStdString(), fresh).m_cause !=
        LessonFileStatus::ok) {
        emit lessonReloaded(false);
        return;
    }
    // The page and the editor's text are taken before the reopen and put back after it, so the
    // learner's program and place survive a reload.
    const int page = theLesson.m_currentPage;
    const QString text = m_editor->GetWindowText();
    if (!m_document->OnOpenDocument(m_path)) {
        emit lessonReloaded(false);
        return;
    }
    m_editor->SetWindowText(text);
    // Page 0 and a page beyond the reloaded lesson's count are not navigated to.
    if (page > 0 && page < theLesson.GetPageCount())
        m_tutorial->Navigate2(PagePath(page));
    emit lessonReloaded(true);
}
