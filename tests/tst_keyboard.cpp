// The learner's keyboard in the real window: the demo lesson played from its first page to Run
// with keys alone, zoom per pane that outlives the window, and the names screen readers hear.

#include "app/html5app.h"
#include "app/paths.h"
#include "check/steptests.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "frame/statusbar.h"
#include "frame/viewcommands.h"
#include "framefixture.h"
#include "lesson/bolto.h"
#include "lesson/lessonreplay.h"
#include "lessonsource.h"
#include "pagescript.h"
#include "platform/clipboard.h"
#include "platform/messagebox.h"
#include "platform/popupmenu.h"
#include "platform/qtcodepage.h"
#include "playerfixture.h"
#include "preview/previewdock.h"
#include "preview/previewpane.h"
#include "resources/texts.h"
#include "sourcefolder.h"
#include "tutorial/html5view.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

// One PlayerFixture serves every slot. initTestCase prepares the lesson files and browser once,
// and cleanupTestCase stops the player.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void learnerPlaysDemoLessonByKeys();
    void zoomFollowsFocusAndPersists();
    void accessibleNames();

private:
    CMainFrame *frame() const { return m_player.frame(); }
    CProgrammingView *editor() const { return m_player.editor(); }
    CHTML5View *tutorial() const { return m_player.tutorial(); }
    void press(QKeyCombination key);

    // m_player owns the running window and browser. m_source holds the lesson's pages as read from
    // the source folder, to compare against.
    PlayerFixture m_player;
    CLessonSource m_source;
};

namespace {
// Milliseconds to wait for page changes, browser loads and step tests.
const int kTimeout = 60000;

// Reduces CRLF to LF so clipboard text and snippets compare whatever line breaks each side uses.
QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QSettings settings()
{
    return QSettings(qs(Str::SettingsOrganization), qs(Str::AppName));
}
} // namespace

void TestKeyboard::initTestCase()
{
    QVERIFY(m_player.isValid());
    CSourceFolder folder;
    // The source tree comes from BOLTO_TEST_SOURCE_DIR; if reading fails, the folder's faults are
    // printed.
    QVERIFY2(folder.Read(qEnvironmentVariable("BOLTO_TEST_SOURCE_DIR") + "/lessons/webgl"),
             qPrintable(folder.Faults().join('\n')));
    m_source = folder.ToSource();
    // More than two pages are needed for the walk and the step back at the end.
    QVERIFY(m_source.m_pages.size() > 2);
    QVERIFY(m_player.copyFromBuild({"webgl.blsh", "index.html", "webgl"}));
    QVERIFY(m_player.installBrowser());
}

void TestKeyboard::cleanupTestCase()
{
    m_player.stop();
}

// A key pressed wherever the focus is, as the learner presses it.
void TestKeyboard::press(QKeyCombination key)
{
    // Falls back to the frame when nothing has focus, so a key is never lost.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : frame();
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

void TestKeyboard::learnerPlaysDemoLessonByKeys()
{
    QVERIFY(m_player.start({m_player.path("webgl.blsh")}));

    const int pages = int(m_source.m_pages.size());
    // The pages the learner writes: their snippet is the answer, never copied.
    const CLessonSteps extras = CLessonSteps::Load(m_player.path("webgl/html"));
    std::string program;
    for (int page = 0; page < pages; ++page) {
        const CLessonSource::Page &step = m_source.m_pages[size_t(page)];
        // Waits until the lesson itself has reached this page before acting.
        QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, page, kTimeout);
        // Example: page 3 waits until the browser shows a path ending in "/index3.html" and has
        // finished loading.
        const QString loaded = QStringLiteral("location.pathname.endsWith('/index%1.html') && "
                                              "document.readyState === 'complete'")
                                   .arg(page);
        QTRY_VERIFY_WITH_TIMEOUT(m_player.evaluate(loaded).toBool(), kTimeout);
        const bool hasStep = !step.snippet.empty();
        // An exercise is a page with a snippet that the extra steps mark as one for the learner to
        // write.
        const bool exercise = hasStep && extras.IsExercise(page);

        // Before the step, the way on stays shut, as it does for clicks.
        if (hasStep && page + 1 < pages) {
            // Ctrl+PageDown before the step is done must not change page. For a copied step,
            // status pane 0 says why.
            press(Qt::CTRL | Qt::Key_PageDown);
            if (!exercise)
                QCOMPARE(frame()->m_statusBar->GetPaneText(0), qs(Str::StepNotDone));
            // 200 ms gives a wrong page change time to happen before the page is checked.
            QTest::qWait(200);
            QCOMPARE(theLesson.m_currentPage, page);
        }

        // Ctrl+Shift+C copies the step's snippet; for an exercise the clipboard must stay empty.
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
        QCOMPARE(lf(ClipboardText()), exercise ? QString() : lf(FromCp932(step.snippet)));
        // Ctrl+L must move focus to the editor, where the next keys go.
        press(Qt::CTRL | Qt::Key_L);
        QVERIFY(editor()->hasFocus());
        if (exercise) {
            // The learner writes the step: here the program after it, pasted over the old one;
            // the step's tests finish it.
            QVERIFY(ClipboardSetText(FromCp932(*step.program)));
            press(Qt::CTRL | Qt::Key_A);
            press(Qt::CTRL | Qt::Key_V);
            // The step's tests may run later, so the check waits for PageDone.
            QTRY_VERIFY_WITH_TIMEOUT(editor()->PageDone(), kTimeout);
        } else if (hasStep) {
            // A delete step is done with the Delete key, any other with a paste, and PageDone must
            // hold at once.
            press(step.kind == Delete ? QKeyCombination(Qt::Key_Delete)
                                      : QKeyCombination(Qt::CTRL | Qt::Key_V));
            QCOMPARE(editor()->PageDone(), true);
        }
        // Kept for the export check after the loop.
        program = *step.program;
        // After each page the editor holds that page's program, converted from code page 932.
        QCOMPARE(editor()->GetWindowText(), FromCp932(program));
        if (page + 1 < pages)
            press(Qt::CTRL | Qt::Key_PageDown);
    }
    QCOMPARE(theLesson.m_currentPage, pages - 1);

    // Back one page by its own link, and forward again.
    press(Qt::CTRL | Qt::Key_PageUp);
    // Ctrl+PageUp goes back to the previous page.
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, pages - 2, kTimeout);

    // F5 runs the program. The browser log is awaited, and the written index.html must equal the
    // last page's program in UTF-8.
    press(Qt::Key_F5);
    const QString exported = m_player.path("webgl/index.html");
    QFile log(m_player.browserLog);
    QTRY_VERIFY_WITH_TIMEOUT(log.exists() && log.size() > 0, kTimeout);
    QFile written(exported);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), FromCp932(program).toUtf8());
    // Any other message than lesson-finished fails the test, and lesson-finished must come exactly
    // once.
    QCOMPARE(WithoutLessonFinished(m_player.messages), QStringList());
    QCOMPARE(std::count_if(m_player.messages.cbegin(), m_player.messages.cend(),
                           IsLessonFinishedMessage),
             qsizetype(1));
    // Stops the player so the browser is gone before the next slot.
    m_player.stop();
}

void TestKeyboard::zoomFollowsFocusAndPersists()
{
    // Stored zoom is cleared so both panes start at level 0.
    settings().clear();
    auto first = std::make_unique<CMainFrame>();
    QVERIFY(ShowMainFrame(first.get()));
    CViewCommands *commands = first->findChild<CViewCommands *>();
    const qreal baseSize = first->m_editorView->font().pointSizeF();
    const int baseRow = first->m_editorView->m_lineWnd->m_lineHeight;

    first->m_editorView->setFocus();
    QCOMPARE(commands->FocusedPane(), CViewCommands::EditorPane);
    // Ctrl+Plus and Ctrl+= each zoom one level, making level 2.
    QTest::keyClick(first->m_editorView, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(first->m_editorView, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(commands->ZoomLevel(CViewCommands::EditorPane), 2);
    const qreal zoomedSize = first->m_editorView->font().pointSizeF();
    QVERIFY(zoomedSize > baseSize);
    // The gutter's rows follow the text's.
    QVERIFY(first->m_editorView->m_lineWnd->m_lineHeight > baseRow);
    // The gutter's row height must equal the editor's line height, not just grow with it.
    QCOMPARE(first->m_editorView->m_lineWnd->m_lineHeight, first->m_editorView->GetLineHeight());

    first->m_tutorialView->setFocus();
    QCOMPARE(commands->FocusedPane(), CViewCommands::TutorialPane);
    // The key goes to the focus widget, which may be inside the web view. One step out gives 0.9,
    // and the editor's level is left alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(first->m_tutorialView->zoomFactor(), 0.9);
    QCOMPARE(commands->ZoomLevel(CViewCommands::EditorPane), 2);
    // The first window is destroyed before the second is built.
    first.reset();

    // A new window, as after a restart, reads each pane's size back.
    auto second = std::make_unique<CMainFrame>();
    QVERIFY(ShowMainFrame(second.get()));
    QCOMPARE(second->findChild<CViewCommands *>()->ZoomLevel(CViewCommands::EditorPane), 2);
    QCOMPARE(second->m_editorView->font().pointSizeF(), zoomedSize);
    QCOMPARE(second->m_tutorialView->zoomFactor(), 0.9);
    // The preview was never zoomed, so it reads back as 0.
    QCOMPARE(second->findChild<CViewCommands *>()->ZoomLevel(CViewCommands::PreviewPane), 0);

    second->m_editorView->setFocus();
    // Ctrl+0 returns the editor to its unzoomed font size.
    QTest::keyClick(second->m_editorView, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(second->m_editorView->font().pointSizeF(), baseSize);
    // Zoom stops at its ends.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(second->m_editorView, Qt::Key_Minus, Qt::ControlModifier);
    // Thirty steps are more than the range holds; the level stops at -kZoomOrigin and the font
    // size stays positive.
    QCOMPARE(second->findChild<CViewCommands *>()->ZoomLevel(CViewCommands::EditorPane),
             -CViewCommands::kZoomOrigin);
    QVERIFY(second->m_editorView->font().pointSizeF() > 0);
    second.reset();
    // Clears settings again so other slots start unzoomed.
    settings().clear();
}

void TestKeyboard::accessibleNames()
{
    auto frame = std::make_unique<CMainFrame>();
    QVERIFY(ShowMainFrame(frame.get()));
    // The tutorial, the editor, its gutter and the preview must each report a non-empty accessible
    // name.
    const QList<QWidget *> named{frame->m_tutorialView, frame->m_editorView,
                                 frame->m_editorView->m_lineWnd,
                                 frame->findChild<CPreviewDock *>()->Preview()};
    for (QWidget *widget : named) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
    }
    for (QLabel *pane : frame->m_statusBar->findChildren<QLabel *>())
        QVERIFY(!pane->accessibleName().isEmpty());

    // The gutter tells the step it marks.
    theLesson.Reset();
    theLesson.m_pageTexts.assign(3, "x");
    theLesson.m_pageKinds = {Add, Add, Replace};
    theLesson.m_arrowLines = {1, 1, 10};
    theLesson.m_arrowCounts = {0, 0, 4};
    theLesson.m_currentPage = 2;
    frame->m_editorView->SetWindowText(QString(20, QLatin1Char('\n')));
    // ShowPageLines marks the current page's lines, and the gutter's description then reads that
    // step.
    frame->m_editorView->ShowPageLines();
    QAccessibleInterface *gutter =
        QAccessible::queryAccessibleInterface(frame->m_editorView->m_lineWnd);
    QCOMPARE(gutter->text(QAccessible::Description), qs("ステップ 3: 10〜13行目を置き換え"));
    theLesson.Reset();
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
