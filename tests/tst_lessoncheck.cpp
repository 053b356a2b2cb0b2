// The learner's program against the lesson's expected program, in the real main window with the
// demo lesson: the status pane and gutter marks, a step typed by hand, page lines that follow the
// learner's program, the compare window and catching up.

#include "check/comparewnd.h"
#include "check/lessoncheck.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "frame/statusbar.h"
#include "framefixture.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/lessoncompare.h"
#include "lesson/lessonfile.h"
#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "platform/qtcodepage.h"
#include "progress/historydlg.h"
#include "progress/lessonprogress.h"
#include "progress/progressstore.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWebEngineView>

#include <memory>

namespace {
const int kTimeout = 10000;
const QColor kDifferent(255, 140, 0);
const QString kComment = QStringLiteral("<!-- my own note -->");

QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

class TestLessonCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void statusPaneAndGutterMarks();
    void stepTypedByHandCompletes();
    void extraCommentMovesNextPageSelection();
    void compareWindowAndAdopt();
    void catchUpFromFirstPage();
    void catchUpUndoneFromHistory();
    void catchUpKeepsLearnersLines();
    void catchUpConflictOpensCompare();
    void lessonThatCannotBeReplayed();
    void revisitedStepsMatch();
    void compareTakesTheStepBegun();

private:
    CProgrammingView *editor() const { return m_frame->m_editorView; }
    CLessonCheck *check() const { return m_frame->findChild<CLessonCheck *>(); }
    CCompareWnd *compareWnd() const { return m_frame->findChild<CCompareWnd *>(); }
    QString pane() const;
    void goToPage(int page);
    void loadDemoLesson();
    // The control position where 1-based `line` of the editor starts.
    int lineStart(int line) const { return editor()->LineIndex(line - 1); }
    std::pair<int, int> selection() const;
    bool gutterMarked(int line);
    void press(QKeyCombination key);

    CMainFrame *m_frame = nullptr;
    CExpectedPrograms m_programs;
};

void TestLessonCheck::initTestCase()
{
    m_frame = new CMainFrame;
    QVERIFY(ShowMainFrame(m_frame));
}

void TestLessonCheck::init()
{
    // As opening the lesson does.
    loadDemoLesson();
    check()->LessonOpened();
    editor()->StepState()->ForgetSteps();
    editor()->SetWindowText(QString());
    editor()->StepState()->SetFlags(false, false);
    if (compareWnd())
        compareWnd()->close();
    goToPage(0);
}

void TestLessonCheck::cleanupTestCase()
{
    delete m_frame;
    theLesson.Reset();
}

void TestLessonCheck::loadDemoLesson()
{
    theLesson.Reset();
    const std::string path = qEnvironmentVariable("BOLTO_BIN_DIR").toStdString() + "/webgl.blsh";
    QCOMPARE(LoadLessonFile(path, theLesson).m_cause, LessonFileStatus::ok);
    m_programs = CExpectedPrograms(theLesson);
    QCOMPARE(m_programs.ReplayedPages(), theLesson.GetPageCount());
}

// As the tutorial pane learns a new page from a navigation.
void TestLessonCheck::goToPage(int page)
{
    m_frame->m_tutorialView->OnBeforeNavigate2(
        QStringLiteral("file:///lessons/webgl/html/index%1.html").arg(page));
    QCOMPARE(theLesson.m_currentPage, page);
}

QString TestLessonCheck::pane() const
{
    const auto *label = m_frame->m_statusBar->findChild<QLabel *>("lessonCheckPane");
    return label && label->isVisible() ? label->text() : QString();
}

std::pair<int, int> TestLessonCheck::selection() const
{
    int start = -1;
    int end = -1;
    editor()->GetSel(start, end);
    return {start, end};
}

bool TestLessonCheck::gutterMarked(int line)
{
    CLineWnd *gutter = editor()->m_lineWnd;
    const int row = line - 1 - editor()->GetFirstVisibleLine();
    const QImage image = gutter->grab().toImage();
    const QPoint point = QPoint(gutter->width() - 1, gutter->m_topY + row * gutter->m_lineHeight +
                                                         gutter->m_lineHeight / 2) *
                         image.devicePixelRatio();
    return image.pixelColor(point) == kDifferent;
}

void TestLessonCheck::press(QKeyCombination key)
{
    QTest::keyClick(editor(), key.key(), key.keyboardModifiers());
}

void TestLessonCheck::statusPaneAndGutterMarks()
{
    // The program before page 3, with line 5 changed and form that does not count.
    goToPage(3);
    QString program = FromCp932(m_programs.Before(3));
    QStringList lines = program.split(QStringLiteral("\r\n"));
    lines[4] = QStringLiteral("<title>Mine</title>");
    lines[6] = QStringLiteral("   ") + lines[6] + QStringLiteral("  ");
    lines.insert(2, QString());
    editor()->SetWindowText(lines.join(QStringLiteral("\r\n")));
    // The check follows the pause after the last edit.
    QTRY_COMPARE_WITH_TIMEOUT(pane(), qs(Str::CheckDiffers).arg(1), kTimeout);
    QVERIFY(gutterMarked(6));
    for (const int line : {1, 3, 5, 7, 8})
        QVERIFY2(!gutterMarked(line), qPrintable(QString::number(line)));
    // The arrows are still drawn beside the mark.
    QCOMPARE(check()->DifferentLines(), std::vector<int>{6});

    editor()->SetWindowText(program);
    QTRY_COMPARE_WITH_TIMEOUT(pane(), qs(Str::CheckMatches), kTimeout);
    QVERIFY(!gutterMarked(6));
}

void TestLessonCheck::stepTypedByHandCompletes()
{
    // Page 11 adds one line at line 12; the learner types it instead of pasting.
    editor()->SetWindowText(FromCp932(m_programs.Before(11)));
    goToPage(11);
    QCOMPARE(selection(), std::make_pair(lineStart(12), lineStart(12)));
    QGuiApplication::clipboard()->setText(FromCp932(theLesson.GetPageText(11)));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("uniform float"));
    check()->CheckNow();
    QCOMPARE(editor()->PageDone(), false);
    QCOMPARE(pane(), qs(Str::CheckDiffers).arg(1));

    QTest::keyClicks(editor(), QStringLiteral(" angle;"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(editor()->GetWindowText(), FromCp932(m_programs.After(12)));
    // After the pause, the step counts as done, as a paste would.
    QTRY_VERIFY_WITH_TIMEOUT(editor()->PageDone(), kTimeout);
    QCOMPARE(m_frame->m_tutorialView->CopyDisabled(), true);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(pane(), qs(Str::CheckMatches));
    // Compared with the program after the step from now on.
    QCOMPARE(check()->ExpectedProgram(), m_programs.After(12));
}

void TestLessonCheck::extraCommentMovesNextPageSelection()
{
    // Page 6 replaces lines 10 to 13. The same program selects the stored lines.
    editor()->SetWindowText(FromCp932(m_programs.Before(6)));
    goToPage(6);
    QCOMPARE(selection(), std::make_pair(lineStart(10), lineStart(14)));
    // A line typed above them counts at once, before the check's pause.
    editor()->setFocus();
    editor()->SetSel(0, 0);
    press(Qt::Key_Return);
    goToPage(6);
    QCOMPARE(selection(), std::make_pair(lineStart(11), lineStart(15)));

    // With the learner's comment line above them, the selection and the arrows move down.
    goToPage(5);
    editor()->SetWindowText(kComment + "\r\n" + FromCp932(m_programs.Before(6)));
    goToPage(6);
    QCOMPARE(selection(), std::make_pair(lineStart(11), lineStart(15)));
    CLineWnd *gutter = editor()->m_lineWnd;
    const QImage image = gutter->grab().toImage();
    const QColor arrow = CLineWnd::ArrowColor(Replace);
    for (int line = 9; line <= 16; ++line) {
        const int row = line - 1 - editor()->GetFirstVisibleLine();
        const QPoint inside =
            QPoint(15, gutter->m_topY + row * gutter->m_lineHeight + gutter->m_lineHeight / 2) *
            image.devicePixelRatio();
        QCOMPARE(image.pixelColor(inside) == arrow, line >= 11 && line <= 14);
    }

    // Pasting there replaces the lesson's lines, and the comment stays.
    QGuiApplication::clipboard()->setText(FromCp932(theLesson.GetPageText(6)));
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_V);
    QCOMPARE(editor()->PageDone(), true);
    QCOMPARE(editor()->GetWindowText(), kComment + "\r\n" + FromCp932(m_programs.After(7)));
}

void TestLessonCheck::compareWindowAndAdopt()
{
    const QString mine = kComment + "\r\n" + FromCp932(m_programs.Before(4));
    editor()->SetWindowText(mine);
    goToPage(4);
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_D);
    CCompareWnd *window = compareWnd();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->MineView()->toPlainText(), lf(mine));
    QCOMPARE(window->ExpectedView()->toPlainText(), lf(FromCp932(m_programs.Before(4))));
    // The learner's extra line is coloured; the lines both have are not.
    const QList<QTextEdit::ExtraSelection> marks = window->MineView()->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().cursor.blockNumber(), 0);
    // The two sides scroll together, line beside line: the extra line puts the learner's one
    // line further down.
    window->resize(600, 200);
    QTRY_VERIFY(window->MineView()->verticalScrollBar()->maximum() > 5);
    window->MineView()->verticalScrollBar()->setValue(5);
    QCOMPARE(window->ExpectedView()->verticalScrollBar()->value(), 4);
    window->ExpectedView()->verticalScrollBar()->setValue(2);
    QCOMPARE(window->MineView()->verticalScrollBar()->value(), 3);

    // 「手本に合わせる」 takes the expected program once the learner agrees to lose their line;
    // the editor's undo brings it back.
    QStringList asked;
    int answer = IDNO;
    SetMessageBoxHook([&](const QString &text, unsigned) {
        asked << text;
        return answer;
    });
    const auto unhook = qScopeGuard([] { SetMessageBoxHook(nullptr); });
    QTest::mouseClick(window->AdoptButton(), Qt::LeftButton);
    QCOMPARE(asked, QStringList{qs(Str::AdoptPrompt)});
    QCOMPARE(editor()->GetWindowText(), mine);
    QVERIFY(window->isVisible());
    answer = IDYES;
    QTest::mouseClick(window->AdoptButton(), Qt::LeftButton);
    QCOMPARE(editor()->GetWindowText(), FromCp932(m_programs.Before(4)));
    QVERIFY(!window->isVisible());
    QCOMPARE(pane(), qs(Str::CheckMatches));
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(editor()->GetWindowText(), mine);
}

void TestLessonCheck::catchUpFromFirstPage()
{
    // The learner on page 0 followed a link to page 5 without doing a step.
    goToPage(5);
    // The command is on while steps before the page are open, and the page, once shown, says so.
    QVERIFY(m_frame->GetCommandAction(ID_LESSON_CATCH_UP)->isEnabled());
    emit m_frame->m_tutorialView->loadFinished(true);
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CatchUpOffered));
    editor()->setFocus();
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    QCOMPARE(editor()->GetWindowText(), FromCp932(m_programs.Before(5)));
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CatchUpApplied).arg(5));
    QCOMPARE(pane(), qs(Str::CheckMatches));
    QCOMPARE(editor()->PageDone(), false);
    // The page's lines are shown in the program caught up.
    QCOMPARE(selection(), std::make_pair(lineStart(51), lineStart(51)));

    // Nothing more to bring in: the command is off until a step before the page is open again;
    // and the whole catch-up is one undo step.
    QVERIFY(!m_frame->GetCommandAction(ID_LESSON_CATCH_UP)->isEnabled());
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(editor()->GetWindowText(), QString());
}

void TestLessonCheck::catchUpUndoneFromHistory()
{
    // The lesson's progress is kept, as when the lesson is opened from its file.
    CLessonProgress *progress = m_frame->Progress();
    QTemporaryDir data;
    progress->SetStore(std::make_unique<CSqliteProgressStore>(data.filePath("progress.sqlite")));
    progress->OpenLesson(qEnvironmentVariable("BOLTO_BIN_DIR") + "/webgl.blsh");
    const auto close = qScopeGuard([progress] {
        progress->OpenLesson(QString());
        progress->SetStore(CreateDefaultProgressStore());
    });
    QVERIFY(progress->HasLesson());
    // The learner on page 0 followed a link to page 5 without doing a step.
    goToPage(0);
    goToPage(5);

    editor()->setFocus();
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CatchUpApplied).arg(5));
    QCOMPARE(editor()->StepState()->DoneSteps(), (std::set<int>{0, 1, 2, 3, 4}));
    // One snapshot: the program before the catch-up, not one per step caught up.
    const QList<CSnapshot> history = progress->Snapshots();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().reason, qs(Str::SnapshotCatchUp));
    QVERIFY(history.first().program.isEmpty());
    QCOMPARE(editor()->GetWindowText(), FromCp932(m_programs.Before(5)));

    QVERIFY(m_frame->RouteCommand(ID_PROGRESS_HISTORY));
    auto *dialog = m_frame->findChild<CHistoryDlg *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QVERIFY(dialog->List()->item(0)->text().contains(qs(Str::SnapshotCatchUp)));
    dialog->List()->setCurrentRow(0);
    QSignalSpy loaded(m_frame->m_tutorialView, &QWebEngineView::loadFinished);
    QTest::mouseClick(dialog->RestoreButton(), Qt::LeftButton);
    QVERIFY(editor()->GetWindowText().isEmpty());
    QVERIFY(editor()->StepState()->DoneSteps().empty());
    QTRY_VERIFY(!m_frame->findChild<CHistoryDlg *>());
    // The offscreen platform does not hand the activation back when the dialog closes.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
    // The restore went back to the snapshot's page.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, kTimeout);
    QCOMPARE(theLesson.m_currentPage, 5);

    // With no steps done again, the same catch-up is offered again.
    editor()->setFocus();
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CatchUpApplied).arg(5));
}

void TestLessonCheck::catchUpKeepsLearnersLines()
{
    // Step 0 pasted, a comment of the learner's own on top, then a jump to page 5.
    QGuiApplication::clipboard()->setText(FromCp932(theLesson.GetPageText(0)));
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_V);
    QCOMPARE(editor()->PageDone(), true);
    QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor(), kComment);
    QTest::keyClick(editor(), Qt::Key_Return);
    goToPage(5);
    QCOMPARE(check()->GetState(), CLessonCheck::differs);

    press(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    // Steps 1 to 4 applied around the learner's line.
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CatchUpApplied).arg(4));
    QCOMPARE(editor()->GetWindowText(), kComment + "\r\n" + FromCp932(m_programs.Before(5)));
    QCOMPARE(selection(), std::make_pair(lineStart(52), lineStart(52)));
}

void TestLessonCheck::catchUpConflictOpensCompare()
{
    // Step 0 pasted; then the learner's own line where the next steps put their scripts.
    QGuiApplication::clipboard()->setText(FromCp932(theLesson.GetPageText(0)));
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_V);
    goToPage(1);
    QString mine = FromCp932(m_programs.Before(1));
    mine.replace(QStringLiteral("</body>"), QStringLiteral("<p>mine</p>\r\n</body>"));
    editor()->SetWindowText(mine);
    goToPage(3);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    // Nothing applied; the compare window shows both sides and says why.
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CompareConflict));
    QCOMPARE(editor()->GetWindowText(), mine);
    CCompareWnd *window = compareWnd();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->NoteLabel()->text(), qs(Str::CompareConflict));
    QCOMPARE(window->ExpectedView()->toPlainText(), lf(FromCp932(m_programs.Before(3))));
    QCOMPARE(window->MineView()->toPlainText(), lf(mine));
}

void TestLessonCheck::lessonThatCannotBeReplayed()
{
    // The third page replaces a line the program never has.
    theLesson.m_arrowLines[2] = 500;
    theLesson.m_pageKinds[2] = Replace;
    editor()->SetWindowText(QStringLiteral("x"));
    goToPage(1);
    QCOMPARE(pane(), qs(Str::CheckDiffers).arg(10));
    goToPage(4);
    QCOMPARE(pane(), qs(Str::CheckNotReplayed));
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CheckCannotReplay).arg(3));
    // The stored numbers, and no catching up.
    QCOMPARE(selection(), std::make_pair(int(editor()->GetWindowTextLength()),
                                         int(editor()->GetWindowTextLength())));
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("x"));
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::CheckCannotReplay).arg(3));
    press(Qt::CTRL | Qt::Key_D);
    QVERIFY(!compareWnd() || !compareWnd()->isVisible());

    // The note is about this lesson: it goes when another one opens.
    CHTML5Doc document;
    m_frame->SetDocument(&document);
    const auto detach = qScopeGuard([this] { m_frame->SetDocument(nullptr); });
    emit document.lessonOpened(QString());
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::Ready));
}

void TestLessonCheck::revisitedStepsMatch()
{
    // The learner did steps 0 to 4, the last by pasting, and goes back and forth: every page
    // they pass is checked against their program, which holds all five steps.
    editor()->SetWindowText(FromCp932(m_programs.Before(4)));
    editor()->StepState()->SetDoneSteps({0, 1, 2, 3});
    goToPage(4);
    QGuiApplication::clipboard()->setText(FromCp932(theLesson.GetPageText(4)));
    editor()->setFocus();
    press(Qt::CTRL | Qt::Key_V);
    QCOMPARE(editor()->GetWindowText(), FromCp932(m_programs.After(5)));
    QCOMPARE(pane(), qs(Str::CheckMatches));
    for (const int page : {3, 4, 1, 4}) {
        goToPage(page);
        QVERIFY(editor()->PageDone());
        check()->CheckNow();
        QCOMPARE(pane(), qs(Str::CheckMatches));
        QVERIFY(check()->DifferentLines().empty());
        // The arrows stand on what the page's step produced, where it stands now; later steps
        // may have written inside it (page 1's script holds the next pages' code).
        const CPageLines lines = check()->GutterLines(page);
        const QStringList snippet =
            FromCp932(theLesson.GetPageText(page)).split(QStringLiteral("\r\n"));
        QVERIFY(lines.count >= CLessonReplay::LineCount(theLesson.GetPageText(page)));
        const auto line = [&](qint64 number) {
            return editor()->document()->findBlockByNumber(int(number) - 1).text();
        };
        QCOMPARE(line(lines.line), snippet.first());
        QCOMPARE(line(lines.line + lines.count - 1), snippet.at(snippet.size() - 2));
    }
    // A page whose step is still open is checked against the program before it.
    goToPage(5);
    QVERIFY(!editor()->PageDone());
    QCOMPARE(check()->ExpectedProgram(), m_programs.Before(5));
    QCOMPARE(pane(), qs(Str::CheckMatches));
}

void TestLessonCheck::compareTakesTheStepBegun()
{
    // Page 11 adds one line; the learner has typed most of it.
    editor()->SetWindowText(FromCp932(m_programs.Before(11)));
    goToPage(11);
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("uniform float angel;"));
    QTest::keyClick(editor(), Qt::Key_Return);
    press(Qt::CTRL | Qt::Key_D);
    CCompareWnd *window = compareWnd();
    QVERIFY(window && window->isVisible());
    // Compared with the step's end, the typed line is one changed line, not a line too many.
    QCOMPARE(window->ExpectedView()->toPlainText(), lf(FromCp932(m_programs.After(12))));
    QCOMPARE(window->MineView()->extraSelections().size(), 2);
    // The characters that differ within it are marked too.
    const QList<QTextEdit::ExtraSelection> marks = window->MineView()->extraSelections();
    QCOMPARE(marks.last().cursor.selectedText(), QStringLiteral("el"));
}

QTEST_MAIN(TestLessonCheck)
#include "tst_lessoncheck.moc"
