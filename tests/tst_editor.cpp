// The editor pane in the real main window: its control positions, the page's selection, the
// guarded cut and paste, and the gutter read back from its pixels.

#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "framefixture.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "platform/popupmenu.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <climits>

using IntList = QList<int>;
using Selection = std::pair<int, int>;

namespace {
// The gutter's background colour. The pixel checks require rows without an arrow, and the space
// below the last whole row, to be exactly this colour.
const QColor kGrey(200, 200, 200);

// Lines "line 1" ... "line n", the last one without a line break.
QString numberedLines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

// Copies a Qt list into the std::vector<int32_t> that the lesson's fields hold. An empty list
// gives an empty vector, which the tests use to give a page no entry in that list.
std::vector<int32_t> toVector(const IntList &list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

// One page (index 0) unless told otherwise; the lists may have different lengths.
void setLesson(int pages, const IntList &kinds, const IntList &lines, const IntList &counts,
               int current)
{
    // Resetting first means fields this helper does not set start from the lesson's reset state
    // rather than from the previous row or test.
    theLesson.Reset();
    // The pages argument only sizes the text vector, and every page gets the same non-empty text.
    // The kind, line and count vectors keep their own lengths, so a current page can lack an entry
    // in any of them.
    theLesson.m_pageTexts.assign(size_t(pages), "snippet");
    theLesson.m_pageKinds = toVector(kinds);
    theLesson.m_arrowLines = toVector(lines);
    theLesson.m_arrowCounts = toVector(counts);
    theLesson.m_currentPage = current;
}

// A lesson with one page, page 0, which is current and has one kind, line and count.
void setPage(int kind, int line, int count)
{
    setLesson(1, {kind}, {line}, {count}, 0);
}
} // namespace

// All slots share the one frame and editor view built in initTestCase. init puts the lesson, text,
// step state, focus, clipboard and menu record back to a known state before each slot.
class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void controlPositions();
    void controlLinesAreTextLines();
    void controlScrolling();
    void longLines();
    void commandStates();
    void editorLook();

    void showPageLines_data();
    void showPageLines();

    void stepKeys_data();
    void stepKeys();
    void guardedEdits_data();
    void guardedEdits();
    void nothingToCutOrPaste_data();
    void nothingToCutOrPaste();
    void clicks_data();
    void clicks();
    void clicksOnceTheLearnerWrites();
    void deletePageWithNothingToSelect_data();
    void deletePageWithNothingToSelect();
    void editorContextMenu_data();
    void editorContextMenu();
    void noBuiltInContextMenu();
    void keysBeforeWindowShortcuts();

    void gutterPlacement();
    void gutterArrows_data();
    void gutterArrows();
    void gutterNumbers();
    void gutterRepaints();
    void pageChangePaintsGutterOnce_data();
    void pageChangePaintsGutterOnce();
    void gutterClicks();

private:
    // Reads the view's selection as a (start, end) pair. It gives (-1, -1) if GetSel writes
    // neither value.
    Selection selection() const;
    // Returns the point a click should use to land on a line's first character.
    QPoint lineCenter(int line) const;
    // The gutter's row height. controlLinesAreTextLines requires it to equal the editor's line
    // height, and the pixel tests step through the gutter image by it.
    int rowHeight() const { return m_view->m_lineWnd->m_lineHeight; }
    // Renders the gutter as it stands now, so the tests read arrows and numbers from its pixels.
    QImage gutterImage() const { return m_view->m_lineWnd->grab().toImage(); }

    // Owned by the test: created in initTestCase and deleted in cleanupTestCase.
    CMainFrame *m_frame = nullptr;
    // The frame's editor view. The test does not own it.
    CProgrammingView *m_view = nullptr;
    // The ids of the menus the popup hook received, in order. init clears it.
    QVector<int> m_menusShown;
    // The command id the hook returns as if the user chose it. The "dismissed" rows use 0.
    int m_menuAnswer = 0;
};

Selection TestEditor::selection() const
{
    // The -1 start values make it visible if GetSel leaves an output unwritten.
    int start = -1;
    int end = -1;
    m_view->GetSel(start, end);
    return {start, end};
}

// The middle of a zero-based line in viewport coordinates.
QPoint TestEditor::lineCenter(int line) const
{
    // Places a cursor at the start of the zero-based block. The centre of its caret rectangle is
    // moved 2 pixels right so the click falls on the first character instead of the caret's edge.
    QTextCursor cursor(m_view->document()->findBlockByNumber(line));
    return m_view->cursorRect(cursor).center() + QPoint(2, 0);
}

void TestEditor::initTestCase()
{
    // The frame and its views live for the whole run. ShowMainFrame must succeed before the editor
    // view is looked up.
    m_frame = new CMainFrame;
    QVERIFY(ShowMainFrame(m_frame));
    m_view = m_frame->m_editorView;
    QVERIFY(m_view);
    QVERIFY(m_view->m_lineWnd);
    // OnInitialUpdate is called by hand once, after the frame is shown.
    m_view->OnInitialUpdate();
    // The hook stands in for the popup. It records the menu id and returns m_menuAnswer, so menu
    // tests run without a modal menu. cleanupTestCase removes it before the frame is deleted.
    SetPopupMenuHook([this](const PopupMenuResource &menu, const QPoint &) {
        m_menusShown << menu.id;
        return m_menuAnswer;
    });
}

void TestEditor::init()
{
    // Each test starts with an empty lesson, empty text, no remembered steps, both step flags
    // cleared, the editor focused, an empty clipboard and no recorded menus.
    theLesson.Reset();
    m_view->SetWindowText(QString());
    m_view->StepState()->ForgetSteps();
    // The second flag is the copy-disabled state. Tests that preset only the done state pass
    // CopyDisabled() back unchanged for it.
    m_view->StepState()->SetFlags(false, false);
    m_view->setFocus();
    ClipboardEmpty();
    m_menusShown.clear();
    m_menuAnswer = 0;
}

void TestEditor::cleanupTestCase()
{
    // The hook and the main-window pointer are cleared before the frame is deleted.
    SetPopupMenuHook(nullptr);
    AfxSetMainWnd(nullptr);
    delete m_frame;
}

void TestEditor::controlPositions()
{
    // Works through the CEditView interface, the positions and lines that the control exposes.
    CEditView &edit = *m_view;
    QCOMPARE(edit.GetLineCount(), 1);
    QCOMPARE(edit.GetWindowTextLength(), 0);

    const QString text = QStringLiteral("a\r\nあい\r\n\r\nb");
    edit.SetWindowText(text);
    QCOMPARE(edit.GetWindowText(), text);
    QCOMPARE(edit.GetWindowTextLength(), text.size());
    QCOMPARE(edit.GetLineCount(), 4);
    QCOMPARE(IntList({edit.LineIndex(0), edit.LineIndex(1), edit.LineIndex(2), edit.LineIndex(3),
                      edit.LineIndex(4)}),
             IntList({0, 3, 7, 9, -1}));

    // Every selection covers the same characters as the text's positions say.
    for (const auto &[start, end] :
         std::initializer_list<Selection>{{4, 9}, {0, 10}, {3, 5}, {9, 10}}) {
        edit.SetSel(start, end);
        QCOMPARE(selection(), Selection({start, end}));
        // Qt reports block breaks in selectedText as U+2029, so they are turned back into CRLF
        // before comparing. For example, selection {4, 9} must read "い\r\n\r\n".
        QCOMPARE(edit.textCursor().selectedText().replace(QChar::ParagraphSeparator, "\r\n"),
                 text.mid(start, end - start));
    }
    // Between CR and LF stands for the end of the line; outside the text, its ends.
    edit.SetSel(2, 2);
    QCOMPARE(selection(), Selection({1, 1}));
    // Out-of-range ends are clamped: -5 becomes 0 and 999 becomes the length, 10.
    edit.SetSel(-5, 999);
    QCOMPARE(selection(), Selection({0, 10}));
}

void TestEditor::controlLinesAreTextLines()
{
    CEditView &edit = *m_view;
    // Shift+Enter and pasted line separators make hard breaks, as every other break.
    edit.SetWindowText(QStringLiteral("ab"));
    // With the caret between a and b, Shift+Enter must insert CRLF, not a soft line separator.
    edit.SetSel(1, 1);
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(edit.GetWindowText(), QStringLiteral("a\r\nb"));
    QCOMPARE(edit.GetLineCount(), 2);
    // A U+2028 separator in text set on the control counts as a line break, giving two lines.
    const QString softBreak = QStringLiteral("x") + QChar::LineSeparator + QStringLiteral("y");
    edit.SetWindowText(softBreak);
    QCOMPARE(edit.GetLineCount(), 2);
    // The pasted separator also becomes a break. The expected text shows the paste landing after
    // the existing y, giving three lines.
    ClipboardSetText(softBreak);
    edit.Paste();
    QCOMPARE(edit.GetLineCount(), 3);
    QCOMPARE(edit.GetWindowText(), QStringLiteral("x\r\nyx\r\ny"));

    // Every line, Japanese or not, is one row of the gutter's height.
    edit.SetWindowText(QStringLiteral("abc\r\nあいう漢字\r\n\r\nxyz"));
    // Each block's layout height must equal GetLineHeight, the double-byte line included, so text
    // line n sits exactly at gutter row n.
    const auto *layout = edit.document()->documentLayout();
    for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next())
        QCOMPARE(layout->blockBoundingRect(block).height(), qreal(edit.GetLineHeight()));
    QCOMPARE(rowHeight(), edit.GetLineHeight());
}

void TestEditor::longLines()
{
    // A line of 100,000 characters is one text line, typed into and copied out exactly, and
    // keeps its shaped glyphs between keys; short lines do not, nor a line pasted long later.
    CEditView &edit = *m_view;
    // One line of 100,000 characters sits between two short lines.
    const QString line(100000, QLatin1Char('x'));
    edit.SetWindowText(QStringLiteral("short\r\n") + line + QStringLiteral("\r\nend"));
    QCOMPARE(edit.GetLineCount(), 3);
    // Reads QTextLayout::cacheEnabled for a zero-based block. Only a layout with the cache on
    // keeps its shaped glyphs.
    auto keepsGlyphs = [&edit](int number) {
        return edit.document()->findBlockByNumber(number).layout()->cacheEnabled();
    };
    // Only the long middle line is expected to have its cache on.
    QVERIFY(!keepsGlyphs(0));
    QVERIFY(keepsGlyphs(1));
    QVERIFY(!keepsGlyphs(2));
    // "short\r\n" is 7 units, so middle is 7 + 50000 = 50007.
    const int middle = edit.LineIndex(1) + 50000;
    edit.SetSel(middle, middle);
    // After typing "ab" the caret is at middle + 2. Shift+Left then selects the b alone, from
    // middle + 1 to middle + 2.
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    QCOMPARE(start, middle + 1);
    QCOMPARE(end, middle + 2);
    QCOMPARE(edit.GetWindowText(), QStringLiteral("short\r\n") + line.left(50000) +
                                       QStringLiteral("ab") + line.mid(50000) +
                                       QStringLiteral("\r\nend"));
    // Editing inside the long line must not switch its cache off.
    QVERIFY(keepsGlyphs(1));

    // After 100,000 characters are pasted at the start of the short first line, that line is
    // expected to have its cache on as well.
    ClipboardSetText(line);
    edit.SetSel(0, 0);
    edit.Paste();
    QVERIFY(keepsGlyphs(0));
}

void TestEditor::controlScrolling()
{
    CEditView &edit = *m_view;
    edit.SetWindowText(numberedLines(100));
    edit.LineScroll(5);
    QCOMPARE(edit.GetFirstVisibleLine(), 5);
    // The first visible line is a whole line at the top of the text area.
    QCOMPARE(edit.cursorRect(QTextCursor(edit.document()->findBlockByNumber(5))).top(), 0);
    // This is relative too: 5 − 2 = 3.
    edit.LineScroll(-2);
    QCOMPARE(edit.GetFirstVisibleLine(), 3);

    // Selecting never scrolls.
    edit.SetSel(edit.LineIndex(90), edit.LineIndex(95));
    QCOMPARE(edit.GetFirstVisibleLine(), 3);

    // The extreme amounts must not overflow. INT_MIN stops at the top.
    edit.LineScroll(INT_MIN);
    QCOMPARE(edit.GetFirstVisibleLine(), 0);
    // INT_MAX stops at the last scroll position. Its value depends on how many rows fit, so the
    // check only bounds it between 51 and 99.
    edit.LineScroll(INT_MAX);
    const int bottom = edit.GetFirstVisibleLine();
    QVERIFY(bottom > 50 && bottom < 100);
}

void TestEditor::commandStates()
{
    // A fresh editor offers nothing to undo.
    CProgrammingView fresh;
    CCmdUI undo(ID_EDIT_UNDO);
    QVERIFY(fresh.OnUpdateCmdUI(undo));
    QVERIFY(!undo.m_enabled);

    // Making the view active lets QueryCommandUI route the update to m_view.
    m_frame->SetActiveView(m_view);
    m_view->SetWindowText(QStringLiteral("abc"));
    m_view->SetSel(1, 1);
    // With only a caret and the clipboard that init emptied, both Cut and Paste are disabled.
    QVERIFY(!m_frame->QueryCommandUI(ID_EDIT_CUT).m_enabled);
    QVERIFY(!m_frame->QueryCommandUI(ID_EDIT_PASTE).m_enabled);
    // With two characters selected and text on the clipboard, both are enabled.
    m_view->SetSel(0, 2);
    ClipboardSetText(QStringLiteral("x"));
    QVERIFY(m_frame->QueryCommandUI(ID_EDIT_CUT).m_enabled);
    QVERIFY(m_frame->QueryCommandUI(ID_EDIT_PASTE).m_enabled);
}

void TestEditor::editorLook()
{
    m_view->SetWindowText(QStringLiteral("abc\r\n\tx\r\n    x"));
    // Tabs every four characters.
    auto left = [this](int line, int column) {
        QTextCursor cursor(m_view->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        return m_view->cursorRect(cursor).left();
    };
    // The x after the tab equals the x after four spaces, so a tab stop spans four characters.
    QCOMPARE(left(1, 1), left(2, 4));

    // White on black, and the page's selection stays visible while the tutorial has the focus.
    m_view->SetSel(0, 3);
    // Focus goes to the tutorial view. clearFocus is the fallback if setFocus did not take focus
    // away, so the grab below is of an unfocused editor.
    m_frame->m_tutorialView->setFocus();
    if (m_view->hasFocus())
        m_view->clearFocus();
    QVERIFY(!m_view->hasFocus());
    const QImage image = m_view->viewport()->grab().toImage();
    const int h = rowHeight();
    const QColor highlight = m_view->palette().color(QPalette::Active, QPalette::Highlight);
    // The inactive highlight colour equals the active one. This is what keeps the selection
    // visible without focus.
    QCOMPARE(m_view->palette().color(QPalette::Inactive, QPalette::Highlight), highlight);
    int highlighted = 0;
    int white = 0;
    // Scans the first 60 pixel columns. The selected "abc" row must have more than 60 highlight
    // pixels, and the row below must have some light pixels from the text drawn there.
    for (int x = 0; x < 60; ++x) {
        for (int y = 0; y < h; ++y)
            highlighted += image.pixelColor(x, y) == highlight;
        for (int y = h; y < 2 * h; ++y)
            white += image.pixelColor(x, y).lightness() > 200;
    }
    QVERIFY(highlighted > 60);
    QVERIFY(white > 0);
    // Points at the right of the first row and five rows down, below the last line, must be black
    // background.
    QCOMPARE(image.pixelColor(image.width() - 20, h / 2), QColor(Qt::black));
    QCOMPARE(image.pixelColor(image.width() - 20, 5 * h), QColor(Qt::black));
}

void TestEditor::showPageLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<IntList>("kinds");
    QTest::addColumn<IntList>("lines");
    QTest::addColumn<IntList>("counts");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("firstVisible");

    // ae has five lines, each ending in CRLF, so an empty sixth line starts at 15. In it a is at
    // 0, b at 3, c at 6, d at 9 and e at 12.
    const QString hundred = numberedLines(100);
    const QString ae = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n");
    const int line12 = int(hundred.indexOf("line 12"));
    // Before every row: the text scrolled to line index 30 (as far as it goes), 1 to 2 selected.
    QTest::newRow("no pages: nothing changes")
        << hundred << 0 << IntList{1} << IntList{50} << IntList{2} << 0 << 1 << 2 << 30;
    // With no current page, or one beyond every list, the caret goes to 0 and the text scrolls to
    // the top.
    QTest::newRow("no current page: caret at the top")
        << hundred << 1 << IntList{1} << IntList{50} << IntList{2} << -1 << 0 << 0 << 0;
    QTest::newRow("page beyond every list")
        << hundred << 1 << IntList{1} << IntList{50} << IntList{2} << 5 << 0 << 0 << 0;
    QTest::newRow("add at line 12")
        << hundred << 1 << IntList{Add} << IntList{12} << IntList{3} << 0 << line12 << line12 << 2;
    QTest::newRow("replace c and d")
        << ae << 1 << IntList{Replace} << IntList{3} << IntList{2} << 0 << 6 << 12 << 0;
    QTest::newRow("delete c and d")
        << ae << 1 << IntList{Delete} << IntList{3} << IntList{2} << 0 << 6 << 12 << 0;
    QTest::newRow("double-byte") << QStringLiteral("あ\r\nい\r\n") << 1 << IntList{Delete}
                                 << IntList{2} << IntList{1} << 0 << 3 << 6 << 0;
    // A count of 0, a missing kind, or an unknown kind puts only a caret at the line's start, 6.
    QTest::newRow("count 0") << ae << 1 << IntList{Replace} << IntList{3} << IntList{0} << 0 << 6
                             << 6 << 0;
    QTest::newRow("kind of another list")
        << ae << 1 << IntList{} << IntList{3} << IntList{2} << 0 << 6 << 6 << 0;
    QTest::newRow("unknown kind: caret")
        << ae << 1 << IntList{7} << IntList{3} << IntList{2} << 0 << 6 << 6 << 0;
    QTest::newRow("line 1") << hundred << 1 << IntList{Add} << IntList{1} << IntList{1} << 0 << 0
                            << 0 << 0;
    QTest::newRow("line 9") << hundred << 1 << IntList{Add} << IntList{9} << IntList{1} << 0
                            << int(hundred.indexOf("line 9")) << int(hundred.indexOf("line 9"))
                            << 0;
    QTest::newRow("line 50 is the tenth row")
        << hundred << 1 << IntList{Delete} << IntList{50} << IntList{1} << 0
        << int(hundred.indexOf("line 50")) << int(hundred.indexOf("line 51")) << 40;
    QTest::newRow("last line without a break")
        << QStringLiteral("a\r\nb\r\nc") << 1 << IntList{Replace} << IntList{2} << IntList{5} << 0
        << 3 << 7 << 0;
    // A line past the last one puts the caret at the end of the text, 4.
    QTest::newRow("text shorter than the page") << QStringLiteral("a\r\nb") << 1 << IntList{Replace}
                                                << IntList{5} << IntList{2} << 0 << 4 << 4 << 0;
    // The largest line and count must not overflow: both ends clamp to 15, the end of ae.
    QTest::newRow("largest line and count")
        << ae << 1 << IntList{Delete} << IntList{INT_MAX} << IntList{INT_MAX} << 0 << 15 << 15 << 0;
    QTest::newRow("largest count from line 1")
        << ae << 1 << IntList{Delete} << IntList{1} << IntList{INT_MAX} << 0 << 0 << 15 << 0;
    // A negative line and count put the caret at 0.
    QTest::newRow("negative line and count")
        << ae << 1 << IntList{Delete} << IntList{INT_MIN} << IntList{INT_MIN} << 0 << 0 << 0 << 0;
}

void TestEditor::showPageLines()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(IntList, kinds);
    QFETCH(IntList, lines);
    QFETCH(IntList, counts);
    QFETCH(int, current);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, firstVisible);

    // Sets up the state named in the data: text, a scroll of 30 and the selection (1, 2).
    m_view->SetWindowText(text);
    m_view->LineScroll(30);
    m_view->SetSel(1, 2);
    setLesson(pages, kinds, lines, counts, current);
    // The done flag is set beforehand and checked again at the end, so ShowPageLines must not
    // clear it.
    m_view->StepState()->SetFlags(true, m_view->StepState()->CopyDisabled());
    // Focus is given to the tutorial view. ShowPageLines must not take focus from it, as checked
    // below.
    m_frame->m_tutorialView->setFocus();
    QWidget *focus = QApplication::focusWidget();
    // Counts gutter paints. There must be at least one when the lesson has pages, and none when it
    // has none.
    QSignalSpy painted(m_view->m_lineWnd, &CLineWnd::Painted);

    m_view->ShowPageLines();

    QCOMPARE(selection(), Selection({start, end}));
    QCOMPARE(m_view->GetFirstVisibleLine(), firstVisible);
    QCOMPARE(painted.count() > 0, pages > 0);
    QCOMPARE(QApplication::focusWidget(), focus);
    QVERIFY(m_view->PageDone());
}

void TestEditor::stepKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("afterSecondKey");
    QTest::addColumn<QString>("clipboardAfterSecondKey");

    // The step cuts c and d, keeping them on the clipboard; the second key edits as usual.
    const QString cd = QStringLiteral("c\nd\n");
    QTest::newRow("Back Space") << int(Delete) << int(Qt::Key_Backspace) << 0
                                << QStringLiteral("a\r\nbe\r\n") << cd;
    QTest::newRow("Delete") << int(Delete) << int(Qt::Key_Delete) << 0
                            << QStringLiteral("a\r\nb\r\n\r\n") << cd;
    QTest::newRow("Ctrl+Back Space")
        << int(Delete) << int(Qt::Key_Backspace) << int(Qt::ControlModifier)
        << QStringLiteral("a\r\nbe\r\n") << cd;
    // Once done, Shift+Delete is the Cut command, which has nothing selected to cut.
    QTest::newRow("Shift+Delete") << int(Delete) << int(Qt::Key_Delete) << int(Qt::ShiftModifier)
                                  << QStringLiteral("a\r\nb\r\ne\r\n") << cd;
    // Not a Delete page: ordinary editing, the step stays open.
    QTest::newRow("Back Space on a Replace page")
        << int(Replace) << int(Qt::Key_Backspace) << 0 << QStringLiteral("a\r\nbe\r\n")
        << QStringLiteral("snippet");
}

void TestEditor::stepKeys()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, afterSecondKey);
    QFETCH(QString, clipboardAfterSecondKey);

    m_view->SetWindowText(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n"));
    setPage(kind, 3, 2);
    m_view->ShowPageLines();
    // The clipboard is filled after the page is shown, so a key that completes the step visibly
    // replaces it with "c\nd\n", which uses LF breaks.
    ClipboardSetText(QStringLiteral("snippet"));
    const auto mods = Qt::KeyboardModifiers(modifiers);

    // Every row's first key removes the selected lines. Only on a Delete page does that also
    // complete the step and put the lines on the clipboard.
    QTest::keyClick(m_view, Qt::Key(key), mods);
    QCOMPARE(m_view->GetWindowText(), QStringLiteral("a\r\nb\r\ne\r\n"));
    const bool step = kind == Delete;
    QCOMPARE(m_view->PageDone(), step);
    QCOMPARE(ClipboardText(), step ? QStringLiteral("c\nd\n") : QStringLiteral("snippet"));
    // Done by key as by the Cut command: clicks in the page follow its links again.
    QCOMPARE(m_frame->m_tutorialView->CopyDisabled(), step);

    // A second key is ordinary editing. It must not undo the done state or put anything on the
    // clipboard.
    QTest::keyClick(m_view, Qt::Key(key), mods);
    QCOMPARE(m_view->GetWindowText(), afterSecondKey);
    QCOMPARE(m_view->PageDone(), step);
    QCOMPARE(ClipboardText(), clipboardAfterSecondKey);
}

void TestEditor::guardedEdits_data()
{
    // -1 means setPage is not called at all.
    QTest::addColumn<int>("kind"); // -1: no current page
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("doneAfter");
    QTest::addColumn<bool>("copyDisabled");

    // Over "a b c" with b and its line break selected and "X" on the clipboard.
    const QString abc = QStringLiteral("a\r\nb\r\nc");
    const QString pasted = QStringLiteral("a\r\nXc");
    const QString cut = QStringLiteral("a\r\nc");
    // A paste where the page is Delete or an unknown kind, or a cut on an Add page before its
    // paste, is refused. The text, the clipboard and the flags all stay unchanged.
    QTest::newRow("paste on a Delete page")
        << int(Delete) << false << "Ctrl+V" << abc << "X" << false << false;
    // An allowed paste on an Add page, a Replace page or with no page empties the clipboard,
    // completes the step and disables copying in the tutorial.
    QTest::newRow("paste on an Add page")
        << int(Add) << false << "Ctrl+V" << pasted << "" << true << true;
    QTest::newRow("Shift+Insert on a Replace page")
        << int(Replace) << false << "Shift+Ins" << pasted << "" << true << true;
    QTest::newRow("paste command when done")
        << int(Add) << true << "paste" << pasted << "" << true << true;
    QTest::newRow("paste without a page") << -1 << false << "paste" << pasted << "" << true << true;
    QTest::newRow("paste on an unknown kind")
        << 7 << false << "paste" << abc << "X" << false << false;
    QTest::newRow("Ctrl+X before the paste")
        << int(Add) << false << "Ctrl+X" << abc << "X" << false << false;
    // Once the step is done, Cut works normally. The copy flag stays off here because only the
    // done flag was preset.
    QTest::newRow("Ctrl+X after the paste") << int(Add) << true << "Ctrl+X" << cut << "b\n"
                                            << true << false;
    QTest::newRow("Shift+Delete after the paste")
        << int(Replace) << true << "Shift+Del" << cut << "b\n"
        << true << false;
    // A cut on a Delete page completes the step and leaves the clipboard empty.
    QTest::newRow("cut on a Delete page")
        << int(Delete) << false << "cut" << cut << "" << true << true;
    QTest::newRow("cut on a done Delete page")
        << int(Delete) << true << "Ctrl+X" << cut << "" << true << true;
    QTest::newRow("gutter menu: cut on a Delete page")
        << int(Delete) << false << "gutter cut" << cut << "" << true << true;
    QTest::newRow("gutter menu: paste on an Add page")
        << int(Add) << false << "gutter paste" << pasted << "" << true << true;
    QTest::newRow("gutter menu: cut before the paste")
        << int(Add) << false << "gutter cut" << abc << "X" << false << false;
}

void TestEditor::guardedEdits()
{
    QFETCH(int, kind);
    QFETCH(bool, done);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    QFETCH(bool, doneAfter);
    QFETCH(bool, copyDisabled);

    m_view->SetWindowText(QStringLiteral("a\r\nb\r\nc"));
    if (kind != -1)
        setPage(kind, 2, 1);
    m_view->SetSel(3, 6);
    // The done state is preset from the data, and the copy flag is kept as it is.
    m_view->StepState()->SetFlags(done, m_view->StepState()->CopyDisabled());
    ClipboardSetText(QStringLiteral("X"));

    // Three ways in: frame command routing, as menus and toolbars use; the gutter's menu through
    // the hook; or keystrokes sent to the view.
    if (action == "cut" || action == "paste") {
        // The menu and toolbar's road: the frame routes to the active view.
        m_frame->SetActiveView(m_view);
        QVERIFY(m_frame->RouteCommand(action == "cut" ? ID_EDIT_CUT : ID_EDIT_PASTE));
    } else if (action.startsWith("gutter ")) {
        m_menuAnswer = action.endsWith("cut") ? ID_EDIT_CUT : ID_EDIT_PASTE;
        // A right click in the gutter shows the menu, and the hook answers with Cut or Paste.
        QTest::mouseClick(m_view->m_lineWnd, Qt::RightButton, {}, QPoint(10, 5));
        QCOMPARE(m_menusShown, QVector<int>{IDR_MENU_PROGRAMMING});
    } else {
        QTest::keySequence(m_view, QKeySequence(action));
    }

    QCOMPARE(m_view->GetWindowText(), text);
    QCOMPARE(ClipboardText(), clipboard);
    QCOMPARE(m_view->PageDone(), doneAfter);
    QCOMPARE(m_frame->m_tutorialView->CopyDisabled(), copyDisabled);

    // Only for rows that pasted: the clipboard is now empty, so a second Ctrl+V leaves the text
    // unchanged.
    if (text == QStringLiteral("a\r\nXc")) {
        // The clipboard was emptied: a second paste inserts nothing.
        QTest::keySequence(m_view, QKeySequence(QStringLiteral("Ctrl+V")));
        QCOMPARE(m_view->GetWindowText(), text);
    }
}

void TestEditor::nothingToCutOrPaste_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");

    // Nothing selected and nothing on the clipboard: no road completes the step.
    const QString abc = QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("Ctrl+V on an Add page") << int(Add) << "Ctrl+V" << abc;
    QTest::newRow("paste command without a page") << -1 << "paste" << abc;
    QTest::newRow("editor menu paste") << int(Replace) << "editor paste" << abc;
    QTest::newRow("gutter menu paste") << int(Add) << "gutter paste" << abc;
    QTest::newRow("Ctrl+X on a Delete page") << int(Delete) << "Ctrl+X" << abc;
    QTest::newRow("cut command on a Delete page") << int(Delete) << "cut" << abc;
    QTest::newRow("gutter menu cut on a Delete page") << int(Delete) << "gutter cut" << abc;
    // The step keys edit as usual.
    QTest::newRow("Delete on a Delete page") << int(Delete) << "Del"
                                             << "a\r\n\r\nc";
    QTest::newRow("Back Space on a Delete page") << int(Delete) << "Backspace"
                                                 << "ab\r\nc";
}

void TestEditor::nothingToCutOrPaste()
{
    QFETCH(int, kind);
    QFETCH(QString, action);
    QFETCH(QString, after);

    const QString text = QStringLiteral("a\r\nb\r\nc");
    m_view->SetWindowText(text);
    if (kind != -1)
        setPage(kind, 2, 1);
    m_view->SetSel(3, 3);
    ClipboardEmpty();

    if (action == "cut" || action == "paste") {
        m_frame->SetActiveView(m_view);
        QVERIFY(m_frame->RouteCommand(action == "cut" ? ID_EDIT_CUT : ID_EDIT_PASTE));
    } else if (action.contains(' ')) {
        m_menuAnswer = action.endsWith("cut") ? ID_EDIT_CUT : ID_EDIT_PASTE;
        QWidget *target = action.startsWith("gutter") ? static_cast<QWidget *>(m_view->m_lineWnd)
                                                      : m_view->viewport();
        QTest::mouseClick(target, Qt::RightButton, {}, QPoint(10, 5));
        QCOMPARE(m_menusShown, QVector<int>{IDR_MENU_PROGRAMMING});
    } else {
        QTest::keySequence(m_view, QKeySequence(action));
    }

    QCOMPARE(m_view->GetWindowText(), after);
    // None of these ways may complete the step or disable copying in the tutorial.
    QCOMPARE(m_view->PageDone(), false);
    QCOMPARE(m_frame->m_tutorialView->CopyDisabled(), false);
}

void TestEditor::clicks_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<Selection>("expected");

    // The page selects c and d; before the click the caret stands at 1, the click is on line 1.
    const Selection page{6, 12};
    const Selection caret{1, 1};
    const Selection clicked{0, 0};
    // Before the step, a left single or double click brings back the page's selection.
    QTest::newRow("left before the step")
        << 1 << 0 << false << int(Qt::LeftButton) << false << page;
    QTest::newRow("double click before the step")
        << 1 << 0 << false << int(Qt::LeftButton) << true << page;
    // After the step, or with no current page, the click places the caret where it landed.
    QTest::newRow("left after the step")
        << 1 << 0 << true << int(Qt::LeftButton) << false << clicked;
    QTest::newRow("left without a page")
        << 1 << -1 << false << int(Qt::LeftButton) << false << clicked;
    // With no pages and current page 3, and also for any middle-button click, the selection stays
    // at the caret (1, 1).
    QTest::newRow("left on a page beyond an empty lesson")
        << 0 << 3 << false << int(Qt::LeftButton) << false << caret;
    QTest::newRow("middle before the step")
        << 1 << 0 << false << int(Qt::MiddleButton) << false << caret;
    QTest::newRow("middle after the step")
        << 1 << 0 << true << int(Qt::MiddleButton) << true << caret;
}

void TestEditor::clicks()
{
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(bool, done);
    QFETCH(int, button);
    QFETCH(bool, doubleClick);
    QFETCH(Selection, expected);

    const QString text = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n");
    m_view->SetWindowText(text);
    setLesson(pages, {Delete}, {3}, {2}, current);
    m_view->SetSel(1, 1);
    // The done state comes from the data. The check at the end requires no click to change it.
    m_view->StepState()->SetFlags(done, m_view->StepState()->CopyDisabled());
    ClipboardSetText(QStringLiteral("X"));

    const auto mouseButton = Qt::MouseButton(button);
    const QPoint at = lineCenter(0);
    QWidget *viewport = m_view->viewport();
    if (doubleClick)
        QTest::mouseDClick(viewport, mouseButton, {}, at);
    else
        QTest::mouseClick(viewport, mouseButton, {}, at);

    QCOMPARE(selection(), expected);
    QCOMPARE(m_view->GetWindowText(), text);
    QCOMPARE(m_view->PageDone(), done);
}

void TestEditor::clicksOnceTheLearnerWrites()
{
    const QString text = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n");
    const Selection page{6, 12};
    m_view->SetWindowText(text);
    setLesson(1, {Replace}, {3}, {2}, 0);
    // Shows page 0 in the step state, then selects its lines c and d.
    m_view->StepState()->ShowPage(0);
    m_view->ShowPageLines();
    m_view->setFocus();
    // Catches the status messages the view emits.
    QSignalSpy status(m_view, &CProgrammingView::StatusText);

    // Copying and pasting: a click chooses the page's lines again, and says so.
    m_view->SetSel(1, 1);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, lineCenter(0));
    QCOMPARE(selection(), page);
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toString(), qs(Str::ClickRestoresStep));

    // Writing the step by hand: a click places the caret where the learner wants to write.
    QTest::keyClick(m_view, Qt::Key_X);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, lineCenter(0));
    QCOMPARE(selection(), Selection({0, 0}));
    QCOMPARE(m_view->PageDone(), false);

    // A page that asks for nothing (the closing page) lets every click through.
    theLesson.m_pageTexts = {std::string()};
    theLesson.m_pageKinds = {Add};
    m_view->StepState()->ShowPage(0);
    QVERIFY(m_view->PageDone());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, lineCenter(2));
    QCOMPARE(m_view->textCursor().blockNumber(), 2);
}

void TestEditor::deletePageWithNothingToSelect_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("action");
    for (const QString &action : QStringList{"Del", "Backspace", "Ctrl+X", "cut", "gutter cut"}) {
        QTest::newRow(qPrintable("count 0, " + action)) << 2 << 0 << action;
        QTest::newRow(qPrintable("lines past the end, " + action)) << 9 << 1 << action;
    }
}

void TestEditor::deletePageWithNothingToSelect()
{
    QFETCH(int, line);
    QFETCH(int, count);
    QFETCH(QString, action);

    // The lines a delete page names are not in the learner's program: the step's key or Cut
    // finishes the step and deletes nothing.
    const QString text = QStringLiteral("a\r\nb\r\nc");
    m_view->SetWindowText(text);
    setPage(Delete, line, count);
    m_view->StepState()->ShowPage(0);
    m_view->ShowPageLines();
    // Neither case leaves anything selected.
    QVERIFY(!m_view->textCursor().hasSelection());
    m_frame->SetActiveView(m_view);
    // Cut must still be enabled with nothing selected, because it is one of the ways to finish
    // this step.
    m_frame->UpdateCommandUI();
    QVERIFY(m_frame->GetCommandAction(ID_EDIT_CUT)->isEnabled());

    if (action == "cut") {
        QVERIFY(m_frame->RouteCommand(ID_EDIT_CUT));
    } else if (action == "gutter cut") {
        m_menuAnswer = ID_EDIT_CUT;
        QTest::mouseClick(m_view->m_lineWnd, Qt::RightButton, {}, QPoint(10, 5));
    } else {
        QTest::keySequence(m_view, QKeySequence(action));
    }

    // Nothing is deleted, yet the step is done, copying is disabled and the step state records
    // step 0 as done.
    QCOMPARE(m_view->GetWindowText(), text);
    QVERIFY(m_view->PageDone());
    QVERIFY(m_frame->m_tutorialView->CopyDisabled());
    QVERIFY(m_view->StepState()->IsStepDone(0));
}

void TestEditor::editorContextMenu_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("done");

    // b and its line break selected, "X" on the clipboard, an Add page at line 2.
    const QString abc = QStringLiteral("a\r\nb\r\nc");
    // Without a page, the menu's Cut works normally and PageDone reports true even when the menu
    // is dismissed.
    QTest::newRow("no page, dismissed") << -1 << 0 << abc << "X" << true;
    QTest::newRow("no page, cut") << -1 << int(ID_EDIT_CUT) << "a\r\nc"
                                  << "b\n"
                                  << true;
    // On the Add page, a dismissed menu or a Cut before the paste changes nothing. Paste completes
    // the step and empties the clipboard.
    QTest::newRow("page, dismissed") << 0 << 0 << abc << "X" << false;
    QTest::newRow("page, cut before the paste") << 0 << int(ID_EDIT_CUT) << abc << "X" << false;
    QTest::newRow("page, paste") << 0 << int(ID_EDIT_PASTE) << "a\r\nXc"
                                 << "" << true;
}

void TestEditor::editorContextMenu()
{
    QFETCH(int, current);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    QFETCH(bool, done);

    m_view->SetWindowText(QStringLiteral("a\r\nb\r\nc"));
    setLesson(1, {Add}, {2}, {1}, current);
    m_view->SetSel(3, 6);
    ClipboardSetText(QStringLiteral("X"));
    m_menuAnswer = answer;

    QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, lineCenter(2));

    QCOMPARE(m_menusShown, QVector<int>{IDR_MENU_PROGRAMMING});
    QCOMPARE(m_view->GetWindowText(), text);
    QCOMPARE(ClipboardText(), clipboard);
    QCOMPARE(m_view->PageDone(), done);
}

void TestEditor::noBuiltInContextMenu()
{
    // The control's own menu would offer an unguarded paste: it must never open.
    m_view->SetWindowText(QStringLiteral("abc"));
    QWidget *viewport = m_view->viewport();
    // Sends both mouse and keyboard context events straight to the viewport. Any popup that opened
    // is closed before the check, so a failure does not leave it open for later tests.
    for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        QContextMenuEvent event(reason, QPoint(50, 5), viewport->mapToGlobal(QPoint(50, 5)));
        QApplication::sendEvent(viewport, &event);
        QWidget *popup = QApplication::activePopupWidget();
        if (popup)
            popup->close();
        QVERIFY(!popup);
    }
    // These direct events must not open the programming menu either.
    QVERIFY(m_menusShown.isEmpty());
}

void TestEditor::keysBeforeWindowShortcuts()
{
    // A window shortcut on the same keys must not take them from the editor.
    QAction action(m_frame);
    action.setShortcuts(
        {QKeySequence(QStringLiteral("Shift+Ins")), QKeySequence(QStringLiteral("Ctrl+V"))});
    m_frame->addAction(&action);
    int fired = 0;
    connect(&action, &QAction::triggered, this, [&fired] { ++fired; });
    m_view->SetWindowText(QStringLiteral("ab"));
    // An Add page with a count of 0, so the pastes are allowed.
    setPage(Add, 1, 0);
    m_view->SetSel(1, 1);
    // The clipboard is refilled before each key, because an allowed paste empties it.
    for (const char *keys : {"Shift+Ins", "Ctrl+V"}) {
        ClipboardSetText(QStringLiteral("X"));
        QTest::keySequence(m_view, QKeySequence(QString::fromLatin1(keys)));
    }
    QCOMPARE(fired, 0);
    // Both keys reached the editor and pasted once each: "a" + "X" + "X" + "b".
    QCOMPARE(m_view->GetWindowText(), QStringLiteral("aXXb"));
    // The action is removed so it cannot intercept keys in later tests.
    m_frame->removeAction(&action);
}

void TestEditor::gutterPlacement()
{
    CLineWnd *gutter = m_view->m_lineWnd;
    QCOMPARE(gutter->parentWidget(), m_view);
    const QRect client = m_view->contentsRect();
    // The gutter is a 30-pixel strip at the left of the view's contents, the full height of the
    // contents. The 35-pixel left margin leaves a 5-pixel gap before the text.
    QCOMPARE(gutter->geometry(), QRect(client.left(), client.top(), 30, client.height()));
    QCOMPARE(gutter->m_topY, 0);
    QCOMPARE(m_view->GetMargins().left(), 35);
    // Its rows are the text's rows: line 1 of the text starts at the gutter's first row.
    QCOMPARE(m_view->viewport()->geometry().top(), client.top());
    QCOMPARE(m_view->cursorRect(QTextCursor(m_view->document())).top(), 0);

    // After a resize the gutter keeps the full contents height. The window is then set back to
    // 1000 × 700, the size gutterNumbers also restores.
    m_frame->resize(900, 500);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QRect resized = m_view->contentsRect();
    QCOMPARE(gutter->geometry(), QRect(resized.left(), resized.top(), 30, resized.height()));
    m_frame->resize(1000, 700);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestEditor::gutterArrows_data()
{
    QTest::addColumn<IntList>("kinds");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<IntList>("arrowLines");
    QTest::addColumn<QColor>("color");

    // Add and a missing kind draw red, Replace green, Delete blue and any other kind yellow.
    const QColor red(255, 0, 0);
    QTest::newRow("add: red") << IntList{Add} << 3 << 2 << 0 << IntList{3, 4} << red;
    QTest::newRow("replace: green")
        << IntList{Replace} << 1 << 1 << 0 << IntList{1} << QColor(0, 160, 0);
    QTest::newRow("delete: blue") << IntList{Delete} << 5 << 3 << 0 << IntList{5, 6, 7}
                                  << QColor(0, 0, 255);
    QTest::newRow("other kind: yellow")
        << IntList{-3} << 2 << 1 << 0 << IntList{2} << QColor(255, 255, 0);
    QTest::newRow("kind missing: red") << IntList{} << 2 << 1 << 0 << IntList{2} << red;
    // A count of 0 and a line beyond the last of the 60 lines draw no arrows.
    QTest::newRow("count 0: none") << IntList{Delete} << 3 << 0 << 0 << IntList{} << red;
    QTest::newRow("beyond the last line: none")
        << IntList{Add} << 61 << 5 << 60 << IntList{} << red;
    QTest::newRow("partly scrolled out")
        << IntList{Replace} << 3 << 5 << 4 << IntList{5, 6, 7} << QColor(0, 160, 0);
    QTest::newRow("largest count")
        << IntList{Add} << 58 << INT_MAX << 60 << IntList{58, 59, 60} << red;
    QTest::newRow("negative line") << IntList{Add} << -5 << 8 << 0 << IntList{1, 2} << red;
}

void TestEditor::gutterArrows()
{
    QFETCH(IntList, kinds);
    QFETCH(int, line);
    QFETCH(int, count);
    QFETCH(int, scroll);
    QFETCH(IntList, arrowLines);
    QFETCH(QColor, color);

    m_view->SetWindowText(numberedLines(60));
    setLesson(1, kinds, {line}, {count}, 0);
    m_view->LineScroll(scroll);
    const int first = m_view->GetFirstVisibleLine();

    const QImage image = gutterImage();
    const int h = rowHeight();
    // Checks only whole rows and only lines that exist. number is the 1-based line the row shows.
    for (int row = 0; (row + 1) * h <= image.height() && first + row < 60; ++row) {
        const int number = first + row + 1;
        const int y = row * h;
        if (arrowLines.contains(number)) {
            // Every vertex of the arrow polygon, and a point inside it near the left at
            // mid-height, must have the kind's colour.
            for (const QPoint &point : m_view->m_lineWnd->ArrowPolygon(y))
                QCOMPARE(image.pixelColor(point), color);
            QCOMPARE(image.pixelColor(m_view->m_lineWnd->m_arrowX + 4, y + h / 2), color);
        } else {
            // Rows without an arrow must be grey from x 24 to the gutter's edge at mid-height.
            for (int x = 24; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y + h / 2), kGrey);
        }
    }
    // The table's points for h = 16, from the arrows' start (12 beside one-digit numbers).
    m_view->m_lineWnd->m_lineHeight = 16;
    const int x = m_view->m_lineWnd->m_arrowX;
    QVERIFY(x >= 12);
    QCOMPARE(m_view->m_lineWnd->ArrowPolygon(100),
             QPolygon({{12, 104}, {19, 104}, {19, 101}, {27, 108}, {19, 115}, {19, 112}, {12, 112}})
                 .translated(x - 12, 0));
    m_view->m_lineWnd->m_lineHeight = h;
}

void TestEditor::gutterNumbers()
{
    const int h = rowHeight();
    // What a row showing the number n looks like, drawn on its own.
    auto expectedRow = [&](int n) {
        // Draws a grey 30-pixel row with the number in black at x 1, on the ascent baseline, in
        // the gutter's font. The gutter's row must match this pixel for pixel.
        QImage row(30, h, QImage::Format_RGB32);
        row.fill(kGrey);
        QPainter painter(&row);
        painter.setFont(m_view->m_lineWnd->font());
        painter.setPen(Qt::black);
        painter.drawText(1, painter.fontMetrics().ascent(), QString::number(n));
        return row;
    };
    auto rowOf = [&](const QImage &image, int row) {
        // Converts to RGB32 so the comparison with expectedRow uses the same format.
        return image.copy(0, row * h, 30, h).convertToFormat(QImage::Format_RGB32);
    };
    auto isGrey = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) != kGrey)
                    return false;
            }
        }
        return true;
    };

    // An empty editor: one row, numbered 1.
    QImage image = gutterImage();
    QCOMPARE(rowOf(image, 0), expectedRow(1));
    // Everything below the single row must be grey.
    QVERIFY(isGrey(image.copy(0, h, 30, image.height() - h)));

    // The numbers follow the scroll; the partial row at the bottom stays empty.
    m_view->SetWindowText(numberedLines(200));
    // Tries up to h window heights, one pixel apart, until the gutter's height is not a whole
    // number of rows, so that a partial row exists.
    for (int extra = 0; m_view->m_lineWnd->height() % h == 0 && extra < h; ++extra) {
        m_frame->resize(1000, 700 + extra);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QVERIFY(m_view->m_lineWnd->height() % h != 0);
    m_view->LineScroll(7);
    image = gutterImage();
    // rows counts only whole rows. Scrolled by 7, the first row shows 8 and the last whole row
    // shows 7 + rows, and the partial row stays grey.
    const int rows = image.height() / h;
    QCOMPARE(rowOf(image, 0), expectedRow(8));
    QCOMPARE(rowOf(image, rows - 1), expectedRow(7 + rows));
    QVERIFY(isGrey(image.copy(0, rows * h, 30, image.height() - rows * h)));
    QCOMPARE(m_view->m_lineWnd->m_firstVisibleLine, 7);
    QCOMPARE(m_view->m_lineWnd->m_lineCount, 200);
    // Restores the 1000 × 700 window for later tests.
    m_frame->resize(1000, 700);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestEditor::gutterRepaints()
{
    m_view->SetWindowText(QStringLiteral("a\r\nb"));
    m_view->SetSel(1, 1);
    QSignalSpy painted(m_view->m_lineWnd, &CLineWnd::Painted);

    // Typing a character leaves the line count unchanged and must not repaint the gutter. Return
    // and Back Space change it and repaint once each.
    QTest::keyClick(m_view, Qt::Key_X);
    QCOMPARE(painted.count(), 0);
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(painted.count(), 1);
    QTest::keyClick(m_view, Qt::Key_Backspace);
    QCOMPARE(painted.count(), 2);
    QCOMPARE(m_view->m_lastLineCount, 2);

    m_view->SetWindowText(numberedLines(100));
    painted.clear();
    // Moving the scroll bar to 20 repaints once, with 20 as the gutter's first line.
    m_view->verticalScrollBar()->setValue(20);
    QCOMPARE(painted.count(), 1);
    QCOMPARE(m_view->m_lineWnd->m_firstVisibleLine, 20);

    // The text also scrolls to follow the caret, with no scroll bar action: the numbers follow.
    QTest::keyClick(m_view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(m_view->GetFirstVisibleLine() > 50);
    QCOMPARE(m_view->m_lineWnd->m_firstVisibleLine, m_view->GetFirstVisibleLine());
    QTest::keyClick(m_view, Qt::Key_Return);
    QCOMPARE(m_view->m_lineWnd->m_firstVisibleLine, m_view->GetFirstVisibleLine());
    QTest::keyClick(m_view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_view->m_lineWnd->m_firstVisibleLine, 0);
}

void TestEditor::pageChangePaintsGutterOnce_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("mostPaints");
    // A page of another kind has another selection colour, and Qt repaints the whole editor for
    // it, the gutter with it: that paint is Qt's.
    QTest::newRow("same kind") << 1 << 1;
    QTest::newRow("another kind") << 2 << 2;
}

void TestEditor::pageChangePaintsGutterOnce()
{
    QFETCH(int, to);
    QFETCH(int, mostPaints);
    m_view->SetWindowText(numberedLines(300));
    // Three pages whose lines start at 20, 150 and 260 of the 300 lines.
    setLesson(3, {Replace, Replace, Add}, {20, 150, 260}, {3, 3, 3}, 0);
    // Navigates the tutorial view to a page's file. The check at the end confirms that this makes
    // that page current.
    const auto showPage = [this](int page) {
        m_frame->m_tutorialView->OnBeforeNavigate2(
            QStringLiteral("file:///lesson/html/index%1.html").arg(page));
    };
    showPage(0);
    QCoreApplication::processEvents();
    // The spy starts after page 0 has settled, so only the change's paints are counted.
    QSignalSpy painted(m_view->m_lineWnd, &CLineWnd::Painted);

    showPage(to);
    QCoreApplication::processEvents();

    QCOMPARE(theLesson.m_currentPage, to);
    QVERIFY(painted.count() >= 1);
    QVERIFY2(painted.count() <= mostPaints, qPrintable(QString::number(painted.count())));
    // Whichever paint came last drew the new page's rows.
    QCOMPARE(m_view->m_lineWnd->m_firstVisibleLine, m_view->GetFirstVisibleLine());
    QVERIFY(m_view->GetFirstVisibleLine() > 100);
}

void TestEditor::gutterClicks()
{
    m_view->SetWindowText(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n"));
    setPage(Replace, 3, 2);
    m_view->SetSel(1, 1);
    // Left and middle clicks and double clicks in the gutter must neither move the caret from (1,
    // 1) nor open a menu.
    for (const auto button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mouseClick(m_view->m_lineWnd, button, {}, QPoint(5, 5));
        QTest::mouseDClick(m_view->m_lineWnd, button, {}, QPoint(5, 5));
    }
    QCOMPARE(selection(), Selection({1, 1}));
    QVERIFY(m_menusShown.isEmpty());
    // The gutter's menu leaves the step alone, unlike the editor's.
    theLesson.m_currentPage = -1;
    QTest::mouseClick(m_view->m_lineWnd, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(m_menusShown, QVector<int>{IDR_MENU_PROGRAMMING});
    QVERIFY(!m_view->PageDone());
}

int main(int argc, char **argv)
{
    // This attribute must be set before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // qExec runs initTestCase, then each slot with init before it, then cleanupTestCase.
    TestEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editor.moc"
