#include "tutorial/html5view.h"

#include "app/paths.h"
#include "editor/programmingview.h"
#include "frame/mainwnd.h"
#include "frame/smartsplitter.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/lessonlocation.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "platform/lessonfolder.h"
#include "platform/messagebox.h"
#include "platform/popupmenu.h"
#include "platform/qtcodepage.h"
#include "platform/sound.h"
#include "platform/webprofile.h"
#include "progress/lessonprogress.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>

#include <algorithm>
#include <climits>

CHTML5View::CHTML5View(QWidget *parent) : CHtmlView(parent)
{
    setupStartPage();
    SetStepState(nullptr);
}

void CHTML5View::SetStepState(CStepState *state)
{
    // In the window both panes share the window's state.
    if (!state)
        state = CStepState::OwnedBy(this);
    m_step = state;
}

bool CHTML5View::CopyDisabled() const
{
    return m_step->CopyDisabled();
}

void CHTML5View::NavigateToStartPage()
{
    if (theLesson.m_folderName.empty()) {
        ConfineTo({});
        Navigate2(FromPath(ProgramDirectory() + "index.html"));
        return;
    }
    // The lesson's pages may use the files of its folder and nothing else, and only a folder that
    // really lies inside its lesson root (beside the lesson file, the program directory, the
    // user's or the machine's) is shown at all.
    const QString name = LessonFolderPath(theLesson.m_folderName);
    const std::optional<QString> folder = TheLessonFolder();
    if (!folder) {
        ConfineTo({});
        ShowNotice(qs(Str::FolderRefusedTitle),
                   {qs(Str::FolderRefused)
                        .arg(QStringLiteral("<code>%1</code>").arg(name.toHtmlEscaped())),
                    qs(Str::FolderRefusedHint)});
        return;
    }
    ConfineTo(*folder);
    Navigate2(*folder + QStringLiteral("/html/index0.html"));
}

void CHTML5View::OnInitialUpdate()
{
    CHtmlView::OnInitialUpdate();
    m_step->SetFlags(m_step->PageDone(), false);
    NavigateToStartPage();
    ClipboardEmpty();
}

void CHTML5View::SetEditor(CProgrammingView *editor)
{
    m_editor = editor;
}

void CHTML5View::OnBeforeNavigate2(const QString &url)
{
    // Only this literal is left alone: web pages are not tutorial pages, while https and local
    // pages are tracked alike.
    const std::string text = url.toStdString();
    if (text.find("http://") == std::string::npos && m_editor) {
        m_editor->HoldGutter();
        const auto paintOnce = qScopeGuard([this] {
            if (m_editor)
                m_editor->ReleaseGutter();
        });
        std::string title;
        const int left = theLesson.m_currentPage;
        theLesson.m_currentPage = FileBaseName(title, text) ? ParsePageNumber(title, "index") : -1;
        // The page's state is known before the editor shows its lines, which are looked up in the
        // program before the step or, for a step done before, after it. A finished step stays
        // finished: its page follows its links at once. The clipboard is emptied so that the
        // snippet of the page being left can no longer be pasted; a page loaded again leaves it,
        // or a page that keeps reloading itself would empty the desktop's clipboard all the time.
        m_step->ShowPage(theLesson.m_currentPage);
        m_editor->ShowPageLines();
        if (theLesson.m_currentPage != left || theLesson.m_currentPage < 0)
            ClipboardEmpty();
        m_editor->StartStep();
        m_copiesOnPage = 0;
        if (m_progress)
            m_progress->NotePageShown(theLesson.m_currentPage);
    }
    CHtmlView::OnBeforeNavigate2(url);
}

bool CHTML5View::PreTranslateMessage(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool alt = key->modifiers().testFlag(Qt::AltModifier);
        if (!alt && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)) {
            // The learner meant to edit: hand over to the editor, and the key goes nowhere.
            if (CMainWnd *frame = AfxGetMainWnd(); frame && frame->m_splitter)
                frame->m_splitter->SetActivePane(0, 1);
            return true;
        }
        // The tutorial moves only by its own links.
        if (alt && key->key() == Qt::Key_Left) {
            AfxMessageBox(qs(Str::CannotGoBack), MB_OK);
            return true;
        }
        if (alt && key->key() == Qt::Key_Right) {
            AfxMessageBox(qs(Str::CannotGoForward), MB_OK);
            return true;
        }
        // Enter and Space follow the focused link.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Space)
            static_cast<CConfinedPage *>(page())->NoteUserActivation();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (OnLeftButtonDown())
                return true;
            // The click reaches the page: a web link under it is the learner's to open.
            static_cast<CConfinedPage *>(page())->NoteUserActivation();
            return false;
        }
        if (mouse->button() == Qt::RightButton) {
            OnContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        // Already answered by the right button press.
        return true;
    default:
        return false;
    }
}

bool CHTML5View::OnLeftButtonDown()
{
    if (CopySnippet())
        return true;
    // An exercise's clicks reach the page: its links, its text. Only the way on waits for the
    // step (OnFollowLink).
    if (m_step->ExerciseShown())
        return false;
    // A delete page is done in the editor: until it is, clicks must not lead away from it.
    const int page = theLesson.m_currentPage;
    const bool pageDone = m_step->PageDone();
    return CBolto::isValidIndex(theLesson.m_pageKinds, page) &&
           theLesson.m_pageKinds[size_t(page)] == Delete && !pageDone;
}

void CHTML5View::OnContextMenu(const QPoint &globalPos)
{
    const int menuId = theLesson.m_folderName.empty() ? IDR_MENU_HTML_PLAIN : IDR_MENU_HTML;
    if (const int command = TrackPopupMenu(menuId, globalPos, this))
        OnCmdMsg(command);
}

bool CHTML5View::CopySnippet(bool evenIfDisabled)
{
    CMainWnd *frame = AfxGetMainWnd();
    const int page = theLesson.m_currentPage;
    std::string text = theLesson.GetPageText(page);
    // An exercise's snippet is its answer: the learner writes it, and the hints lead to it.
    if (m_step->ExerciseShown()) {
        if (!m_step->PageDone() && frame && frame->m_statusBar)
            frame->m_statusBar->SetPaneText(0, qs(Str::ExerciseWriteYourself), true,
                                            CStatusBar::PageHint);
        return false;
    }
    if (CopyDisabled() && !evenIfDisabled)
        return false;
    // The clipboard takes plain text, which ends at the first NUL.
    text.resize(std::min(text.size(), text.find('\0')));
    if (text.empty())
        return false;
    if (!ClipboardSetText(FromCp932(text))) {
        AfxMessageBox(qs(Str::ClipboardUnavailable), MB_OK);
        return false;
    }
    PlayCopySound();
    if (frame && frame->m_statusBar)
        frame->m_statusBar->SetPaneText(0, copiedText(!m_step->PageDone()), true,
                                        CStatusBar::SnippetCopied);
    ++m_copiesOnPage;
    return true;
}

void CHTML5View::OnCopyScript(unsigned id)
{
    if (id == ID_COPY_SCRIPT)
        CopySnippet(true);
}

bool CHTML5View::OnCmdMsg(int id)
{
    if (id == ID_COPY_SCRIPT) {
        OnCopyScript(unsigned(id));
        return true;
    }
    return CHtmlView::OnCmdMsg(id);
}

bool CHTML5View::OnUpdateCmdUI(CCmdUI &ui)
{
    if (ui.m_nID == ID_COPY_SCRIPT) {
        ui.Enable(true);
        return true;
    }
    return CHtmlView::OnUpdateCmdUI(ui);
}

int CHTML5View::ParsePageNumber(const std::string &title, const std::string &key)
{
    if (title.compare(0, key.size(), key) != 0 || title.size() == key.size())
        return -1;
    // The rest reads as the C library's atoi would, saturating at the 32-bit limits.
    size_t i = key.size();
    while (i < title.size() && (title[i] == ' ' || (title[i] >= '\t' && title[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < title.size() && (title[i] == '+' || title[i] == '-'))
        negative = title[i++] == '-';
    long long value = 0;
    for (; i < title.size() && title[i] >= '0' && title[i] <= '9'; ++i) {
        value = value * 10 + (title[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void CHTML5View::SetProgress(CLessonProgress *progress)
{
    if (m_progress)
        disconnect(m_progress, nullptr, this, nullptr);
    m_progress = progress;
    if (!progress)
        return;
    connect(progress, &CLessonProgress::pageRequested, this, &CHTML5View::NavigateToPage);
    // The caret comes back once the page has loaded, after every navigation of the way there.
    connect(this, &QWebEngineView::loadFinished, progress, [this] {
        if (m_progress)
            m_progress->NotePageLoaded(theLesson.m_currentPage);
    });
}

void CHTML5View::NavigateToPage(int page)
{
    if (page < 0 || theLesson.m_folderName.empty())
        return;
    // The folder the first page came from, found and confined the same way. A refused folder
    // has had its notice already.
    const std::optional<QString> folder = TheLessonFolder();
    if (!folder)
        return;
    ConfineTo(*folder);
    Navigate2(*folder + QStringLiteral("/html/index%1.html").arg(page));
}
