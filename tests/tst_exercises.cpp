// Learners who write code themselves, through the real window, the real web engine and a real
// progress database: an exercise page judged by its tests, a copy step typed in another form, a
// program that never ends, the staged hints and the finished lesson with the way to the next.

#include "app/html5app.h"
#include "app/paths.h"
#include "appfixture.h"
#include "check/comparewnd.h"
#include "check/lessoncheck.h"
#include "check/steptestsrunner.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "frame/statusbar.h"
#include "lesson/html5doc.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "playerfixture.h"
#include "preview/previewdock.h"
#include "progress/lessonprogress.h"
#include "progress/progressstore.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"
#include "tutorial/startpage.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

namespace {
const int kTimeout = 30000;
// Each page: a link onward in its top third, text in the middle, a link back in the bottom third.
const QPoint kNextLink(40, 20);
const QPoint kPageText(40, 150);

const char kH1[] = "<h1>Hi</h1>\r\n";
const char kH2[] = "<h2>Two</h2>\r\n";
const char kHint[] = "h2 タグで見出しを書きます";
const char kNoClosingTag[] = "h2 の閉じタグ </h2> がありません";

// Page 0 is copied, page 1 is an exercise, page 2 closes the lesson with a challenge.
std::string lessonBytes(const std::string &folder)
{
    CBolto lesson;
    lesson.m_pageTexts = {kH1, kH2, ""};
    lesson.m_pageKinds = {Add, Add, Add};
    lesson.m_arrowLines = {1, 2, 0};
    lesson.m_arrowCounts = {1, 1, 0};
    lesson.m_folderName = folder;
    std::string bytes;
    CArchive ar(&bytes);
    lesson.Serialize(ar);
    return bytes;
}

QString pageHtml(int page, int pages, const QString &title)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1"
                                  "</title></head><body style=\"margin:0\">")
                       .arg(title);
    const QString style = QStringLiteral("position:fixed;left:0;width:100%;height:30%;"
                                         "display:block;top:");
    if (page + 1 < pages)
        html += QStringLiteral("<a class=\"next\" href=\"index%1.html\" style=\"%2 0\">next</a>")
                    .arg(page + 1)
                    .arg(style);
    html += QStringLiteral("<p style=\"%1 35%\">text</p>").arg(style);
    if (page > 0)
        html += QStringLiteral("<a class=\"back\" href=\"index%1.html\" style=\"%2 70%\">back</a>")
                    .arg(page - 1)
                    .arg(style);
    return html + QStringLiteral("</body></html>");
}
} // namespace

class TestExercises : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exerciseJudgedByItsTestsToTheNextLesson();
    void copyStepTypedInAnotherForm();
    void endlessProgramIsStoppedWindowAnswers();
    void hintsInOrderAnswerUndoableCountsKept();

private:
    QString file(const QString &name) const { return m_player.path(name); }
    void writeFolder(const QString &folder, int pages, const QString &title);
    bool start(const QString &lesson);
    void stop();
    bool pageReady(int page);
    void clickPage(const QPoint &at);
    void pasteStep0();
    void goToExercise();
    void key(QKeyCombination combination);
    QString pane() const;
    QString status() const { return frame()->m_statusBar->GetPaneText(0); }
    QStringList results() const;
    CMainFrame *frame() const { return m_player.frame(); }
    CProgrammingView *editor() const { return frame()->m_editorView; }
    CHTML5View *tutorial() const { return frame()->m_tutorialView; }
    CStepState *step() const { return frame()->StepState(); }
    CLessonProgress *progress() const { return frame()->Progress(); }
    CStepTestsRunner *tests() const { return frame()->findChild<CStepTestsRunner *>(); }

    // The program's folder, beside which the lessons are written.
    PlayerFixture m_player;
    UserStandIn m_user;
    QString m_lesson;
    QString m_next;
};

void TestExercises::initTestCase()
{
    QVERIFY(m_player.isValid());
    QCoreApplication::setOrganizationName(qs(Str::SettingsOrganization));
    QCoreApplication::setApplicationName(qs(Str::AppName));
    m_user.install();

    m_lesson = WriteFile(file("ex.blsh"), lessonBytes("ex"));
    writeFolder(QStringLiteral("ex"), 3, QStringLiteral("練習"));
    const QString html = file("ex/html/");
    QVERIFY(QDir().mkpath(html + "tests"));
    WriteFile(html + "tests/index0.js", "check('h1 の見出しがありません', () => $('h1'));\n");
    WriteFile(html + "tests/index1.js",
              "check('h2 の閉じタグ </h2> がありません', () => /<\\/h2>/i.test(source()));\n"
              "check('h2 の見出しに文字がありません', () => text('h2'));\n");
    WriteFile(html + "tests/index2.js", "check('段落を足してみましょう', () => $('p'));\n");
    WriteFile(
        html + "lesson.json",
        QStringLiteral(
            R"({"title": "練習", "next": "next.blsh", "pages": [)"
            R"({"exercise": false, "optional": false, "hint": "", "tests": "tests/index0.js"},)"
            R"({"exercise": true, "optional": false, "hint": "%1", "tests": "tests/index1.js"},)"
            R"({"exercise": false, "optional": true, "hint": "", "tests": "tests/index2.js"}]})")
            .arg(qs(kHint))
            .toStdString());
    m_next = WriteFile(file("next.blsh"), LessonBytes("next", 1));
    writeFolder(QStringLiteral("next"), 1, QStringLiteral("つぎのレッスン"));
}

void TestExercises::writeFolder(const QString &folder, int pages, const QString &title)
{
    QVERIFY(QDir().mkpath(file(folder + "/html")));
    for (int page = 0; page < pages; ++page)
        QVERIFY(!WriteFile(file(QStringLiteral("%1/html/index%2.html").arg(folder).arg(page)),
                           pageHtml(page, pages, title).toStdString())
                     .isEmpty());
}

void TestExercises::init()
{
    // Each case starts without saved progress.
    const QDir data = QFileInfo(CSqliteProgressStore::DefaultFilePath()).dir();
    for (const QString &name : data.entryList(QDir::Files))
        QFile::remove(data.filePath(name));
    m_user.clear();
    ClipboardEmpty();
    QVERIFY(start(m_lesson));
    QVERIFY(pageReady(0));
}

void TestExercises::cleanup()
{
    stop();
}

bool TestExercises::start(const QString &lesson)
{
    return m_player.start({lesson}, QSize(1000, 700));
}

void TestExercises::stop()
{
    m_player.stop();
}

bool TestExercises::pageReady(int page)
{
    return TutorialPageReady(tutorial(), page, kTimeout);
}

void TestExercises::clickPage(const QPoint &at)
{
    QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestExercises::key(QKeyCombination combination)
{
    editor()->setFocus();
    QTest::keyClick(editor(), combination.key(), combination.keyboardModifiers());
}

// Page 0 as copied: a click copies its snippet, Ctrl+V pastes it.
void TestExercises::pasteStep0()
{
    clickPage(kPageText);
    QCOMPARE(ClipboardText(), qs(kH1));
    key(Qt::CTRL | Qt::Key_V);
    QVERIFY(step()->IsStepDone(0));
}

void TestExercises::goToExercise()
{
    pasteStep0();
    key(Qt::CTRL | Qt::Key_PageDown);
    QVERIFY(pageReady(1));
    QVERIFY(step()->ExerciseShown());
}

QString TestExercises::pane() const
{
    const auto *label = frame()->m_statusBar->findChild<QLabel *>("lessonCheckPane");
    return label && label->isVisible() ? label->text() : QString();
}

QStringList TestExercises::results() const
{
    QStringList rows;
    const QListWidget *list = frame()->findChild<QListWidget *>("testResults");
    for (int i = 0; list && i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

void TestExercises::exerciseJudgedByItsTestsToTheNextLesson()
{
    // A copy step's tests run after its paste; the program is the lesson's own.
    pasteStep0();
    QTRY_COMPARE_WITH_TIMEOUT(results(),
                              (QStringList{qs(Str::TestsSummary).arg(1).arg(1),
                                           qs(Str::TestPassedRow).arg("h1 の見出しがありません")}),
                              kTimeout);
    QCOMPARE(pane(), qs(Str::CheckMatches));

    key(Qt::CTRL | Qt::Key_PageDown);
    QVERIFY(pageReady(1));
    QVERIFY(step()->ExerciseShown());
    // A click copies nothing and says what to do instead.
    clickPage(kPageText);
    QCOMPARE(ClipboardText(), QString());
    QCOMPARE(status(), qs(Str::ExerciseWriteYourself));
    // The program is the learner's: a paste is a paste, and leaves the clipboard alone.
    ClipboardSetText(QStringLiteral("<h2>Two"));
    editor()->moveCursor(QTextCursor::End);
    key(Qt::CTRL | Qt::Key_V);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("<h1>Hi</h1>\n<h2>Two"));
    QCOMPARE(ClipboardText(), QStringLiteral("<h2>Two"));
    QVERIFY(!step()->PageDone());

    // The failing test names the fault, and the way on stays closed by key and by link.
    QTRY_COMPARE_WITH_TIMEOUT(pane(), qs(kNoClosingTag), kTimeout);
    QVERIFY(results().contains(qs(Str::TestFailedRow).arg(qs(kNoClosingTag))));
    key(Qt::CTRL | Qt::Key_PageDown);
    QCOMPARE(status(), qs(Str::ExerciseNotDone));
    clickPage(kNextLink);
    QTest::qWait(500);
    QCOMPARE(theLesson.m_currentPage, 1);
    QCOMPARE(m_user.messages.size(), 0);

    // Right in another form than the lesson's: the step is done, the lesson too.
    QTest::keyClicks(editor(), QStringLiteral(" ok</h2>"));
    QTRY_VERIFY_WITH_TIMEOUT(step()->IsStepDone(1), kTimeout);
    QCOMPARE(pane(), qs(Str::TestsPassed));
    QCOMPARE(progress()->OwnSteps(), (QSet<int>{1}));
    QTRY_COMPARE_WITH_TIMEOUT(m_user.messages.size(), 1, kTimeout);
    QCOMPARE(m_user.messages.first().text,
             qs(Str::LessonFinished).arg(2).arg(1).arg(0) +
                 qs(Str::LessonFinishedNext).arg(QStringLiteral("つぎのレッスン")));

    // The closing page's challenge runs and shows; nothing waits on it.
    key(Qt::CTRL | Qt::Key_PageDown);
    QVERIFY(pageReady(2));
    QTRY_COMPARE_WITH_TIMEOUT(results().value(0), qs(Str::TestsChallengeSummary).arg(0).arg(1),
                              kTimeout);
    QVERIFY(!pane().contains(QStringLiteral("段落")));

    // Not now; later the command opens the next lesson, and the finished one is kept, marked
    // as finished.
    QAction *next = frame()->GetCommandAction(ID_NEXT_LESSON);
    frame()->UpdateCommandUI();
    QVERIFY(next->isEnabled());
    next->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_player.app()->m_document->GetPathName(), m_next, kTimeout);
    const std::optional<CLessonProgress::Summary> saved = progress()->ReadSummary(m_lesson);
    QVERIFY(saved);
    QVERIFY(IsLessonFinished(SummariseLesson(m_lesson), {saved->page, saved->doneSteps, {}}));
}

void TestExercises::copyStepTypedInAnotherForm()
{
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("<h1 class=\"big\">Hi</h1>"));
    QTRY_VERIFY_WITH_TIMEOUT(step()->IsStepDone(0), kTimeout);
    QCOMPARE(pane(), qs(Str::TestsPassed));
    QCOMPARE(status(), qs(Str::TestsPassedStep));
    QCOMPARE(progress()->OwnSteps(), (QSet<int>{0}));
}

void TestExercises::endlessProgramIsStoppedWindowAnswers()
{
    tests()->Tester()->SetTimeLimit(2000);
    editor()->setFocus();
    editor()->setPlainText(QStringLiteral("<h1>Hi</h1><script>while (true) {}</script>"));
    tests()->RunNow();
    QElapsedTimer clock;
    clock.start();
    // The window answers and takes keys while the program runs.
    QVERIFY(tests()->Tester()->IsRunning());
    QTest::qWait(300);
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("<!-- -->"));
    QVERIFY(editor()->toPlainText().endsWith(QStringLiteral("<!-- -->")));
    QVERIFY(tests()->Tester()->IsRunning());
    // Stopped within its bound, with its note; the step stays open.
    QTRY_VERIFY_WITH_TIMEOUT(tests()->Verdict(), kTimeout);
    QCOMPARE(tests()->Verdict()->outcome, CTestVerdict::Outcome::Stopped);
    QVERIFY(clock.elapsed() < 15000);
    QVERIFY(!tests()->Verdict()->note.isEmpty());
    QCOMPARE(pane(), tests()->Verdict()->note);
    QVERIFY(!step()->IsStepDone(0));

    // Mended, it passes.
    editor()->setPlainText(qs(kH1));
    QTRY_VERIFY_WITH_TIMEOUT(step()->IsStepDone(0), kTimeout);
}

void TestExercises::hintsInOrderAnswerUndoableCountsKept()
{
    goToExercise();
    // The learner's own line, away from where the step's goes.
    const QString mine = QStringLiteral("<p>mine</p>\n<h1>Hi</h1>\n");
    editor()->setPlainText(mine);

    // 1: the author's hint.
    key(Qt::Key_F2);
    QCOMPARE(m_user.messages.size(), 1);
    QVERIFY(m_user.messages.first().text.contains(qs(kHint)));
    // 2: the lines that differ from the program after the step, marked.
    key(Qt::Key_F2);
    CLessonCheck *check = frame()->findChild<CLessonCheck *>();
    QVERIFY(!check->DifferentLines().empty());
    QCOMPARE(status(), qs(Str::HintLinesMarked).arg(check->DifferentLines().size()));
    // 3: the answer, brought in keeping the learner's line, after they say yes.
    key(Qt::Key_F2);
    CCompareWnd *compare = frame()->findChild<CCompareWnd *>();
    QVERIFY(compare && compare->isVisible());
    QCOMPARE(compare->GetExpected(), std::string(kH1) + kH2);
    m_user.answer = IDYES;
    compare->AdoptButton()->click();
    m_user.answer = IDNO;
    QCOMPARE(m_user.messages.last().text, qs(Str::AnswerPrompt));
    const QString adopted = editor()->toPlainText();
    QVERIFY2(adopted.contains(QStringLiteral("<p>mine</p>")) &&
                 adopted.contains(QStringLiteral("<h2>Two</h2>")),
             qPrintable(adopted));
    QTRY_VERIFY_WITH_TIMEOUT(step()->IsStepDone(1), kTimeout);
    QCOMPARE(progress()->HintCount(1), 3);

    // The program before the answer is in the history.
    const QList<CSnapshot> history = progress()->Snapshots();
    const auto before = std::find_if(history.cbegin(), history.cend(), [](const CSnapshot &s) {
        return s.reason == qs(Str::SnapshotAnswer);
    });
    QVERIFY(before != history.cend());
    QVERIFY(progress()->RestoreSnapshot(before->id));
    QCOMPARE(editor()->toPlainText(), mine);

    // The hints taken are kept with the lesson.
    stop();
    QVERIFY(start(m_lesson));
    QTRY_COMPARE_WITH_TIMEOUT(progress()->HintCount(1), 3, kTimeout);
}

QTEST_MAIN(TestExercises)
#include "tst_exercises.moc"
