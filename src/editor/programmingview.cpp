#include "editor/programmingview.h"

#include "editor/lineguide.h"
#include "editor/linewnd.h"
#include "lesson/bolto.h"
#include "lesson/stepdescription.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "platform/popupmenu.h"
#include "progress/lessonprogress.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
constexpr int kLeftMargin = 35;
constexpr int kTabStops = 16; // dialog units: four characters
constexpr int kTargetRow = 10;
} // namespace

CProgrammingView::CProgrammingView(QWidget *parent) : CEditView(parent)
{
    setupColors();
    SetMargins(kLeftMargin, GetMargins().right());
    SetTabStops(kTabStops);
    // Text reaches the editor only through the guarded paste; a drop would bypass it.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setCursorWidth(2);
    setupStepHistory();
    SetStepState(nullptr);
    createLineWnd();
    connect(this, &CEditView::EnChange, this, &CProgrammingView::OnEnChange);
    connect(this, &CEditView::EnVscroll, this, [this] {
        if (!m_showingPage)
            repaintLineWnd();
    });
}

CProgrammingView::~CProgrammingView() = default;

void CProgrammingView::setupColors()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::black);
    colors.setColor(QPalette::Text, Qt::white);
    // The page's selection stays visible while the learner works in the tutorial pane.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colors.setColor(QPalette::Inactive, role, colors.color(QPalette::Active, role));
    setPalette(colors);
    // The margin between the gutter and the text is the editor's, so it is black too.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void CProgrammingView::createLineWnd()
{
    m_lineWnd = new CLineWnd(this);
    m_lineWnd->setAccessibleName(qs(Str::NameGutter));
    // Assistive technology hears the step the arrows show, kept current as the gutter paints.
    connect(m_lineWnd, &CLineWnd::Painted, this, [this] {
        const QString text = QString::fromStdString(CurrentStepDescription(theLesson));
        if (m_lineWnd->accessibleDescription() != text)
            m_lineWnd->setAccessibleDescription(text);
    });
    m_lineWnd->m_lineHeight = GetLineHeight();
    m_lineWnd->setFont(font());
    placeLineWnd();
}

void CProgrammingView::placeLineWnd()
{
    if (!m_lineWnd)
        return;
    const QRect client = contentsRect();
    m_lineWnd->setGeometry(client.left(), client.top(), m_gutterWidth, client.height());
    m_lineWnd->m_topY = 0;
}

void CProgrammingView::repaintLineWnd()
{
    if (!m_lineWnd)
        return;
    if (m_gutterHolds > 0) {
        m_gutterPending = true;
        return;
    }
    updateGutter();
    m_lineWnd->repaint();
}

void CProgrammingView::ReleaseGutter()
{
    if (m_gutterHolds == 0 || --m_gutterHolds > 0)
        return;
    const bool colorsChanged = std::exchange(m_colorsChanged, false);
    if (!std::exchange(m_gutterPending, false))
        return;
    if (!colorsChanged) {
        repaintLineWnd();
        return;
    }
    // New colours repaint the whole editor, gutter included, when the events are next handled:
    // painting the gutter now as well would paint it twice.
    updateGutter();
    m_lineWnd->update();
}

void CProgrammingView::OnInitialUpdate()
{
    repaintLineWnd();
    SetTabStops(kTabStops);
}

void CProgrammingView::ShowPageLines()
{
    if (theLesson.GetPageCount() == 0)
        return;
    const int page = theLesson.m_currentPage;
    // The lesson's numbers, moved to where those lines stand when the learner's program differs.
    const CPageLines pageLines =
        m_lineGuide ? m_lineGuide->FollowPage(page)
                    : CPageLines{theLesson.GetArrowLine(page), theLesson.GetArrowCount(page)};
    const int firstVisible = GetFirstVisibleLine();
    const auto [start, end] = pageSelection(page, pageLines);
    m_showingPage = true;
    SetSel(start, end);

    // The page's first line becomes the tenth visible row, as far as the text allows.
    const qint64 scroll = pageLines.line - kTargetRow - firstVisible;
    LineScroll(int(std::clamp<qint64>(scroll, INT_MIN, INT_MAX)));
    m_showingPage = false;
    // Last: the lesson check's note above repaints the status bar at once, and Qt then paints
    // every part of the window waiting for it, the gutter too if the colours had changed.
    applyKindColors();
    repaintLineWnd();
}

void CProgrammingView::SetLineGuide(CPageLineGuide *guide)
{
    m_lineGuide = guide;
    if (m_lineWnd)
        m_lineWnd->SetLineGuide(guide);
}

bool CProgrammingView::isDeletePage() const
{
    const int page = theLesson.m_currentPage;
    return CBolto::isValidIndex(theLesson.m_pageKinds, page) &&
           theLesson.GetPageKind(page) == Delete;
}

bool CProgrammingView::exerciseShown() const
{
    return m_step->ExerciseShown();
}

void CProgrammingView::SetStepState(CStepState *state)
{
    if (m_step)
        disconnect(m_step, nullptr, this, nullptr);
    // In the window both panes share the window's state.
    if (!state)
        state = CStepState::OwnedBy(this);
    m_step = state;
    connect(m_step, &CStepState::stepReopened, this, &CProgrammingView::onStepReopened);
    connect(m_step, &CStepState::doneStepsReplaced, this, &CProgrammingView::onDoneStepsReplaced);
}

bool CProgrammingView::PageDone() const
{
    return m_step->PageDone();
}

std::pair<int, int> CProgrammingView::pageSelection(int page, const CPageLines &lines) const
{
    // Positions come from the control's own lines. A page may name lines the learner's text does
    // not have: the selection then stops at the end of the text.
    const int lineCount = GetLineCount();
    const int textEnd = GetWindowTextLength();
    auto lineStart = [&](qint64 index) {
        return index < lineCount ? LineIndex(int(index)) : textEnd;
    };
    const qint64 startLine = std::max<qint64>(lines.line - 1, 0);
    const int start = lineStart(startLine);
    int end = start;
    const int kind = theLesson.GetPageKind(page);
    // An exercise only shows where its change belongs: nothing is selected to be replaced.
    if (exerciseShown())
        return {start, end};
    if (CBolto::isValidIndex(theLesson.m_pageKinds, page) && (kind == Replace || kind == Delete)) {
        if (lines.count > 0)
            end = lineStart(std::min<qint64>(startLine, lineCount) + lines.count);
    }
    return {start, end};
}

bool CProgrammingView::deleteStepSelectsNothing() const
{
    // A delete page whose lines are not in the learner's program (a count of 0, or lines past
    // its end) has nothing to cut: its key, Cut and the gutter's Cut finish the step as they are.
    if (PageDone() || !isDeletePage() || exerciseShown())
        return false;
    const int page = theLesson.m_currentPage;
    const CPageLines lines =
        m_lineGuide ? m_lineGuide->GutterLines(page)
                    : CPageLines{theLesson.GetArrowLine(page), theLesson.GetArrowCount(page)};
    const auto [start, end] = pageSelection(page, lines);
    return start == end;
}

void CProgrammingView::OnEditCut()
{
    if (deleteStepSelectsNothing() && !textCursor().hasSelection()) {
        const int at = textCursor().position();
        completeStep(at, at, true);
        return;
    }
    // As the menu's Cut is disabled without a selection, so is every other road to it: a step
    // must not count as done when nothing was cut.
    if (!textCursor().hasSelection())
        return;
    if (exerciseShown()) {
        Cut();
    } else if (isDeletePage()) {
        // The step is done: the cut lines are not kept for a paste elsewhere.
        const int at = textCursor().selectionStart();
        Cut();
        ClipboardEmpty();
        completeStep(at, at, true);
    } else if (PageDone()) {
        Cut();
    }
}

void CProgrammingView::OnEditPaste()
{
    if (exerciseShown()) {
        // The learner's own text, pasted as in any editor: nothing here finishes an exercise.
        if (ClipboardHasText()) {
            Paste();
            emit Pasted();
        }
        return;
    }
    const int page = theLesson.m_currentPage;
    if (CBolto::isValidIndex(theLesson.m_pageKinds, page) &&
        theLesson.GetPageKind(page) > Replace) {
        if (!PageDone() && theLesson.GetPageKind(page) == Delete)
            emit StatusText(qs(Str::DeletePageNoPaste));
        return;
    }
    // Nothing to paste, as for the menu's disabled Paste: the step stays open and a click in the
    // page still copies its snippet.
    if (!ClipboardHasText())
        return;
    // One paste per snippet: the clipboard is emptied so that a second paste inserts nothing.
    const int from = textCursor().selectionStart();
    Paste();
    ClipboardEmpty();
    completeStep(from, textCursor().position(), false);
    emit Pasted();
}

bool CProgrammingView::OnCmdMsg(int id)
{
    switch (id) {
    case ID_EDIT_CUT:
        OnEditCut();
        return true;
    case ID_EDIT_PASTE:
        OnEditPaste();
        return true;
    case ID_EDIT_UNDO:
        OnEditUndo();
        return true;
    case ID_EDIT_REDO_STEP:
        OnEditRedo();
        return true;
    default:
        return CEditView::OnCmdMsg(id);
    }
}

void CProgrammingView::OnEnChange()
{
    const int lines = GetLineCount();
    if (lines != m_lastLineCount) {
        repaintLineWnd();
        m_lastLineCount = lines;
    }
}

bool CProgrammingView::isStepKey(const QKeyEvent *e) const
{
    const bool stepKey = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    const Qt::KeyboardModifiers others =
        e->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    // With the page's lines no longer selected the key edits as usual, as Cut would cut nothing.
    return stepKey && others == Qt::NoModifier && !PageDone() && isDeletePage() &&
           !exerciseShown() && (textCursor().hasSelection() || deleteStepSelectsNothing());
}

bool CProgrammingView::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Cut and paste keys stay here, whatever the window's shortcuts say: both roads end in
        // the guarded commands, and this one is sure to.
        const auto *key = static_cast<QKeyEvent *>(e);
        if (isStepKey(key) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
            isRedoKey(key)) {
            e->accept();
            return true;
        }
    }
    return CEditView::event(e);
}

void CProgrammingView::keyPressEvent(QKeyEvent *e)
{
    if (isStepKey(e)) {
        // The key path keeps the cut lines on the clipboard. Click-copying goes off as after the
        // Cut command: otherwise every click in the page would copy again and be swallowed, and
        // the page's link onward could never be followed.
        const int at = textCursor().selectionStart();
        if (textCursor().hasSelection())
            Cut();
        completeStep(at, at, true);
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Undo)) {
        OnEditUndo();
        e->accept();
        return;
    }
    if (isRedoKey(e)) {
        OnEditRedo();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        OnEditCut();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        OnEditPaste();
        e->accept();
        return;
    }
    // A key that changes the text while the step is open: the learner writes the step by hand.
    const int revision = document()->revision();
    CEditView::keyPressEvent(e);
    if (!PageDone() && document()->revision() != revision)
        m_step->NoteWritingByHand(true);
}

void CProgrammingView::mousePressEvent(QMouseEvent *e)
{
    switch (e->button()) {
    case Qt::LeftButton:
        // Until the step is done, a click brings the page's lines back instead of moving the
        // caret, while the learner copies and pastes; one writing the step by hand places the
        // caret. Only the page index is tested: a page beyond the lists still holds the caret.
        if (clickRestoresStep()) {
            restoreStepByClick();
            e->accept();
            return;
        }
        break;
    case Qt::MiddleButton:
        // No paste of the selection clipboard: the middle button does nothing.
        e->accept();
        return;
    case Qt::RightButton:
        OnRButtonDown(e->globalPosition().toPoint());
        break;
    default:
        break;
    }
    CEditView::mousePressEvent(e);
}

void CProgrammingView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && clickRestoresStep()) {
        restoreStepByClick();
        e->accept();
        return;
    }
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    CEditView::mouseDoubleClickEvent(e);
}

bool CProgrammingView::clickRestoresStep() const
{
    return !PageDone() && theLesson.m_currentPage >= 0 && !m_step->WritingByHand() &&
           !exerciseShown();
}

void CProgrammingView::restoreStepByClick()
{
    ShowPageLines();
    m_swallowingLeft = true;
    emit StatusText(qs(Str::ClickRestoresStep));
}

void CProgrammingView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && m_swallowingLeft)) {
        if (e->button() == Qt::LeftButton)
            m_swallowingLeft = false;
        e->accept();
        return;
    }
    CEditView::mouseReleaseEvent(e);
}

void CProgrammingView::mouseMoveEvent(QMouseEvent *e)
{
    if (m_swallowingLeft) {
        e->accept();
        return;
    }
    CEditView::mouseMoveEvent(e);
}

void CProgrammingView::OnRButtonDown(const QPoint &globalPos)
{
    if (LoadPopupMenu(IDR_MENU_PROGRAMMING).id == 0)
        return;
    const int command = TrackPopupMenu(IDR_MENU_PROGRAMMING, globalPos, this);
    // Without a page, the menu's Cut is an ordinary cut.
    if (theLesson.m_currentPage < 0)
        m_step->FreeWithoutPage();
    if (command != 0)
        OnCmdMsg(command);
}

void CProgrammingView::contextMenuEvent(QContextMenuEvent *e)
{
    // Menu 311 came with the right button; the control's own menu would bypass the guard.
    e->accept();
}

void CProgrammingView::resizeEvent(QResizeEvent *e)
{
    CEditView::resizeEvent(e);
    placeLineWnd();
    updateGutter();
}

void CProgrammingView::changeEvent(QEvent *e)
{
    CEditView::changeEvent(e);
    if (e->type() == QEvent::FontChange && m_lineWnd) {
        m_lineWnd->setFont(font());
        m_lineWnd->m_lineHeight = GetLineHeight();
        SetTabStops(kTabStops);
        repaintLineWnd();
    }
}

void CProgrammingView::SetProgress(CLessonProgress *progress)
{
    if (m_progress)
        disconnect(m_progress, nullptr, this, nullptr);
    m_progress = progress;
    if (!progress)
        return;
    progress->SetEditorProbe([view = QPointer<CProgrammingView>(this)] {
        CLessonProgress::EditorState state;
        if (view) {
            state.program = view->GetWindowText();
            state.caretAnchor = view->textCursor().anchor();
            state.caretPosition = view->textCursor().position();
            state.firstLine = view->GetFirstVisibleLine();
        }
        return state;
    });
    connect(this, &CEditView::EnChange, progress, &CLessonProgress::NoteEdited);
    connect(progress, &CLessonProgress::programReplaced, this, &CEditView::SetWindowText);
    connect(progress, &CLessonProgress::caretRestored, this, &CProgrammingView::restoreCaret);
}

void CProgrammingView::restoreCaret(int anchor, int position, int firstLine)
{
    const int end = document()->characterCount() - 1;
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(anchor, 0, end));
    cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    LineScroll(firstLine - GetFirstVisibleLine());
    repaintLineWnd();
}

void CProgrammingView::onStepReopened(int page, CStepRules::Cause cause)
{
    // A step opened again on purpose is opened as undo opens it: its lines show again.
    if (page != theLesson.m_currentPage || cause == CStepState::Cause::Undone)
        return;
    m_hasResult = false;
    ShowPageLines();
}

void CProgrammingView::onDoneStepsReplaced()
{
    // A restored history or a start over may open the page shown.
    if (!PageDone() && theLesson.m_currentPage >= 0) {
        m_hasResult = false;
        ShowPageLines();
    }
}
