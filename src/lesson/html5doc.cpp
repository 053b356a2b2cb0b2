/*
 * Reads lesson files into the shared theLesson and runs the document's File commands. Opening
 * checks the extension and resets theLesson. ReadLessonFile then opens the file without blocking,
 * accepts only a regular file, and hands a stdio stream to CArchive through Serialize. After a
 * successful read, OnOpenDocument records the path and title, emits lessonOpened and sends the
 * tutorial pane to its start page. Saving runs DoFileSave, then DoSave, then OnSaveDocument, and
 * this class's OnSaveDocument writes nothing and returns true, so a save only takes a path and
 * updates the title. Read failures are shown in message boxes; callers only see false.
 */
#include "lesson/html5doc.h"

#include "app/paths.h"
#include "editor/programmingview.h"
#include "frame/mainwnd.h"
#include "lesson/archive.h"
#include "lesson/bolto.h"
#include "platform/filedialog.h"
#include "platform/fileerror.h"
#include "platform/messagebox.h"
#include "platform/pathbytes.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Shows the wait cursor for as long as a lesson is being read.
class WaitCursor
{
public:
    WaitCursor()
    {
        // The override cursor needs a GUI application; without one the cursor is left alone, and
        // m_active stops the destructor from restoring a cursor that was never set.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            m_active = false;
    }
    ~WaitCursor()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active = true;
};

void reportFileError(int err, const QString &path)
{
    // A name that lost bytes on its way here (a dialog cannot carry them) names no file at all:
    // "not found" would wrongly say that the file the user chose is gone.
    if (err == ENOENT && PathLostBytes(path))
        err = EINVAL;
    AfxMessageBox(FileErrorMessage(err, PathForDisplay(path)), MB_OK | MB_ICONEXCLAMATION);
}
} // namespace

CHTML5Doc::CHTML5Doc(QObject *parent) : QObject(parent) {}

void CHTML5Doc::Serialize(CArchive &ar)
{
    theLesson.Serialize(ar);
}

bool CHTML5Doc::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    emit lessonOpened(QString());
    if (CMainWnd *frame = AfxGetMainWnd())
        frame->m_editorView->SetWindowText(QString());
    theLesson.Reset();
    return true;
}

bool CHTML5Doc::HasLessonExtension(const QString &path)
{
    // Only a dot in the last component starts an extension; a folder named x.blsh is no lesson.
    for (qsizetype i = path.size(); i-- > 0;) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
        if (c != QLatin1Char('.'))
            continue;
        const QString ext = path.mid(i + 1);
        static const QLatin1String lesson(Str::LessonExtension);
        if (ext.size() != lesson.size())
            return false;
        for (qsizetype k = 0; k < ext.size(); ++k) {
            const char16_t u = ext.at(k).unicode();
            const char16_t lower = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
            if (lower != char16_t(lesson.at(k).unicode()))
                return false;
        }
        return true;
    }
    return false;
}

bool CHTML5Doc::OnOpenDocument(const QString &path)
{
    if (!HasLessonExtension(path))
        return false;
    // Serialize appends to theLesson's lists, so without this reset a second lesson's pages would
    // be stacked after the first's.
    theLesson.Reset();
    if (!ReadLessonFile(path))
        return false;

    std::string title;
    const QByteArray utf8 = path.toUtf8();
    if (!FileBaseName(title, std::string_view(utf8.constData(), size_t(utf8.size()))))
        title.clear();
    // The lesson's folder is looked for beside its file first (lesson/lessonlocation.h).
    theLesson.m_fileDirectory = PathToBytes(QFileInfo(path).absolutePath()).toStdString();
    SetTitle(QString::fromStdString(title));
    SetPathName(path, true);
    emit lessonOpened(m_strPathName);

    // During the first open at start-up the window is not known yet; the views' initial update
    // then shows the first page.
    if (CMainWnd *frame = AfxGetMainWnd()) {
        frame->m_tutorialView->NavigateToStartPage();
        frame->m_editorView->SetWindowText(QString());
    }
    return true;
}

bool CHTML5Doc::ReadLessonFile(const QString &path)
{
    const QByteArray name = PathToBytes(path);
    // Non-blocking, so that a named pipe given as a lesson cannot stall the program.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reportFileError(errno, path);
        return false;
    }
    // A directory reports EISDIR; a pipe, device or socket reports EACCES, so the user sees an
    // access message rather than a read failure.
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EACCES;
    if (err != 0) {
        ::close(fd);
        reportFileError(err, path);
        return false;
    }
    // On success the stream owns fd and fclose below closes it. On failure fd is still open here,
    // so it is closed by hand, and errno is saved first because close may change it.
    std::FILE *file = fdopen(fd, "rb");
    if (!file) {
        err = errno;
        ::close(fd);
        reportFileError(err, path);
        return false;
    }

    DeleteContents();
    // The flag is cleared only at the end of a successful read, so a failed read leaves the
    // document marked modified.
    SetModifiedFlag(true);
    QString failure;
    {
        // The wait cursor's scope ends before any message box, so the dialog is shown with the
        // normal cursor.
        WaitCursor wait;
        try {
            // An empty file is an empty lesson, not a damaged one.
            if (st.st_size != 0) {
                CArchive ar(file);
                Serialize(ar);
            }
        } catch (const CArchiveException &e) {
            // endOfFile means the file ended inside a record, which is reported as a bad format;
            // every other archive cause gets the generic message.
            failure = qs(e.m_cause == CArchiveException::endOfFile ? Str::ArchiveBadFormat
                                                                   : Str::ArchiveGeneric);
        } catch (const std::exception &) {
            // Also catches std::bad_alloc, which derives from std::exception.
            failure = qs(Str::ArchiveGeneric);
        }
    }
    std::fclose(file);
    if (!failure.isEmpty()) {
        DeleteContents();
        AfxMessageBox(failure, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CHTML5Doc::OnSaveDocument(const QString &path)
{
    (void)path;
    return true;
}

void CHTML5Doc::OnFileOpen()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Open;
    request.directory = QString::fromStdString(ProgramDirectory());
    request.filter = qs(Str::OpenFilter);
    request.defaultSuffix = qs(Str::LessonExtension);
    // A lesson's file name says little to a learner; its title is what the start page shows.
    request.describe = [](const QString &path) {
        // A title is read only for files with the lesson extension; an empty title leaves the
        // dialog's own description in place.
        const QString title = HasLessonExtension(path) ? LessonTitle(path) : QString();
        return title.isEmpty() ? QString() : qs(Str::OpenDialogLesson).arg(title);
    };
    const std::optional<QString> path = RunFileDialog(AfxGetMainWnd(), request);
    if (!path)
        return;
    OnOpenDocument(*path);
}

void CHTML5Doc::OnFileSave()
{
    DoFileSave();
}

void CHTML5Doc::OnFileSaveAs()
{
    DoSave(QString());
}

bool CHTML5Doc::SaveModified()
{
    if (!IsModified())
        return true;
    // A document with no path is named by its title, and "Untitled" is used when both are empty.
    QString name = m_strPathName.isEmpty() ? m_strTitle : DisplayTitle(m_strPathName);
    if (name.isEmpty())
        name = qs(Str::Untitled);
    switch (AfxMessageBox(qs(Str::SaveChangesPrompt).arg(name), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    // IDNO lands here: the changes are dropped and the caller may go on.
    default:
        return true;
    }
}

bool CHTML5Doc::DoFileSave()
{
    // By the name's bytes: Qt's own look-up would miss a file whose name is not UTF-8.
    const QByteArray name = PathToBytes(m_strPathName);
    if (m_strPathName.isEmpty() || ::access(name.constData(), F_OK) != 0 ||
        ::access(name.constData(), W_OK) != 0)
        return DoSave(QString());
    return DoSave(m_strPathName);
}

bool CHTML5Doc::DoSave(const QString &path, bool replace)
{
    QString newName = path;
    if (newName.isEmpty()) {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Save;
        request.title = qs(Str::SaveAsTitle);
        request.filter = qs(Str::FilterName);
        request.defaultSuffix = qs(Str::LessonExtension);
        if (!m_strPathName.isEmpty()) {
            request.directory = QFileInfo(m_strPathName).absolutePath();
            request.fileName = QFileInfo(m_strPathName).fileName();
        } else {
            // A document with no path offers its title as the file name. For example "Intro"
            // becomes "Intro" plus Str::FilterExtension, while "a.b" stays as it is.
            request.fileName = m_strTitle;
            if (!request.fileName.isEmpty() && !request.fileName.contains(QLatin1Char('.')))
                request.fileName += QLatin1String(Str::FilterExtension);
        }
        const std::optional<QString> chosen = RunFileDialog(AfxGetMainWnd(), request);
        if (!chosen)
            return false;
        newName = *chosen;
    }
    // This class's OnSaveDocument touches no file, so the only effect of a save is the path change
    // below.
    if (!OnSaveDocument(newName))
        return false;
    if (replace)
        SetPathName(newName, true);
    return true;
}

bool CHTML5Doc::OnCmdMsg(int id)
{
    switch (id) {
    // Page setup is claimed and enabled but does nothing.
    case ID_PAGE_SETTING:
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_SAVE:
        OnFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        OnFileSaveAs();
        return true;
    default:
        return false;
    }
}

bool CHTML5Doc::OnUpdateCmdUI(CCmdUI &ui)
{
    switch (ui.m_nID) {
    case ID_PAGE_SETTING:
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        ui.Enable(true);
        return true;
    default:
        return false;
    }
}

void CHTML5Doc::SetTitle(const QString &title)
{
    m_strTitle = title;
    emit titleChanged(title);
}

QString CHTML5Doc::DisplayTitle(const QString &path)
{
    return PathForDisplay(QFileInfo(path).fileName());
}

void CHTML5Doc::SetPathName(const QString &path, bool addToMru)
{
    // The stored path is always absolute and cleaned. For example, "../x/./l.f" opened from
    // /home/u/w becomes /home/u/x/l.f, and this same form is what recentFileAdded emits.
    m_strPathName = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    SetTitle(DisplayTitle(m_strPathName));
    if (addToMru)
        emit recentFileAdded(m_strPathName);
}
