// What tells the learner what to do next, through the real window: the start page's lesson list,
// step-aware undo and redo, arrows over a done step's lines, a gutter wide enough for its numbers,
// a layout that keeps the editor readable, Run with the desktop's browser and the learner guide.

#include "app/aboutdlg.h"
#include "app/guidewindow.h"
#include "app/html5app.h"
#include "app/paths.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/defaultbrowser.h"
#include "frame/mainframe.h"
#include "frame/smartsplitter.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/html5doc.h"
#include "lesson/stepstate.h"
#include "lessonbytes.h"
#include "pagescript.h"
#include "platform/clipboard.h"
#include "platform/lessonroots.h"
#include "platform/messagebox.h"
#include "playerfixture.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {
const int kTimeout = 60000;

// Three steps on an empty program: add four lines, replace the middle two with five, delete one.
const QByteArray kAdd = "<html>\r\n<body>\r\n</body>\r\n</html>\r\n";
const QByteArray kReplace = "<body>\r\n<p>a</p>\r\n<p>b</p>\r\n<p>c</p>\r\n</body>\r\n";

QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QByteArray page(const char *title)
{
    return QByteArray("<html><head><title>") + title +
           "</title></head><body style='margin:0;height:100vh'><p>step</p></body></html>";
}
} // namespace

class TestGuidance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startPageLinkOpensLesson();
    void undoAndRedoFollowTheStep();
    void deletePageFeedback();
    void newTextStartsFreshHistory();
    void gutterWidensForThreeDigits();
    void pastedBlockScrollsIntoView();
    void narrowWindowKeepsEditorColumns();
    void runUsesBrowserVariable();
    void runWithoutAnyBrowser();
    void browserCommands_data();
    void browserCommands();
    void guideOpensInItsOwnWindow();
    void guideSpeaksTheLearnersLanguage_data();
    void guideSpeaksTheLearnersLanguage();

private:
    CMainFrame *frame() const { return m_player.frame(); }
    CProgrammingView *editor() const { return m_player.editor(); }
    CHTML5View *tutorial() const { return m_player.tutorial(); }
    QString status() const { return frame()->m_statusBar->GetPaneText(0); }
    QVariant evaluate(const QString &script) const { return m_player.evaluate(script); }
    bool showPage(int page);
    void clickPage();
    void key(const QKeySequence &keys);
    void writeFile(const QString &relative, const QByteArray &bytes);

    PlayerFixture m_player;
};

void TestGuidance::writeFile(const QString &relative, const QByteArray &bytes)
{
    QVERIFY(m_player.writeFile(relative, bytes));
}

void TestGuidance::initTestCase()
{
    QVERIFY(m_player.isValid());
    // The start page as the build puts it next to the program, and a lesson beside it.
    QFile start(qEnvironmentVariable("BOLTO_BIN_DIR") + "/index.html");
    QVERIFY(start.open(QIODevice::ReadOnly));
    writeFile("index.html", start.readAll());
    LessonBytes lesson;
    lesson.count(3).text(kAdd).text(kReplace).text(QByteArray());
    lesson.count(3).integer(Add).integer(Replace).integer(Delete);
    lesson.count(3).integer(1).integer(2).integer(3);
    lesson.count(3).integer(0).integer(2).integer(1);
    lesson.folder("les");
    writeFile("les.blsh", lesson.bytes());
    writeFile("les/html/index0.html", page("First &amp; lesson"));
    writeFile("les/html/index1.html", page("two"));
    writeFile("les/html/index2.html", page("three"));
    // A lesson installed for every user of the machine is listed after the program's own.
    LessonBytes machine;
    machine.count(1).text(kAdd).count(1).integer(Add).count(1).integer(1).count(1).integer(2);
    machine.folder("machine");
    const QString system = QDir(m_player.folder()).relativeFilePath(SystemLessonRoot());
    writeFile(system + "/machine.blsh", machine.bytes());
    writeFile(system + "/machine/html/index0.html", page("Lesson of the machine"));
    QVERIFY(m_player.start({}, QSize(1000, 700)));
}

void TestGuidance::cleanupTestCase()
{
    m_player.stop();
}

bool TestGuidance::showPage(int number)
{
    const QString target = m_player.path(QStringLiteral("les/html/index%1.html").arg(number));
    return LoadEnds(
               tutorial()->page(), CHtmlView::TargetUrl(target),
               [&] { tutorial()->Navigate2(target); }, kTimeout) &&
           theLesson.m_currentPage == number;
}

void TestGuidance::clickPage()
{
    QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
}

void TestGuidance::key(const QKeySequence &keys)
{
    editor()->setFocus();
    QTest::keySequence(editor(), keys);
}

void TestGuidance::startPageLinkOpensLesson()
{
    // The list is filled once the page is there: one card per lesson file, a link each.
    QVariant cards;
    QVERIFY(QTest::qWaitFor(
        [&] {
            cards = evaluate("(function () { var a = document.querySelectorAll('#lessons a');"
                             " return a.length ? [a.length, a[0].textContent] : 0; })()");
            return cards.typeId() == QMetaType::QVariantList;
        },
        kTimeout));
    const QVariantList list = cards.toList();
    QCOMPARE(list.value(0).toInt(), 2);
    const QVariant machine = evaluate("document.querySelectorAll('#lessons a')[1].textContent");
    QVERIFY2(machine.toString().contains("Lesson of the machine — machine.blsh"),
             qPrintable(machine.toString()));
    // The page's own script cannot open a lesson; only the learner's click does.
    evaluate("document.querySelector('#lessons a').click(); 1");
    evaluate("1");
    QCoreApplication::processEvents();
    QCOMPARE(theLesson.GetPageCount(), 0);
    QVERIFY2(list.value(1).toString().contains("First & lesson — les.blsh"),
             qPrintable(list.value(1).toString()));
    QVERIFY(list.value(1).toString().contains(qs(Str::StartLessonSteps).arg(3)));

    const QPoint card = ElementPoint(tutorial(), "#lessons a", kTimeout);
    QVERIFY(!card.isNull());
    QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, card);
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.GetPageCount(), 3, kTimeout);
    QVERIFY(frame()->GetActiveDocument());
    QCOMPARE(frame()->GetActiveDocument()->GetPathName(),
             QDir::cleanPath(m_player.path("les.blsh")));
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 0, kTimeout);
    QCOMPARE(m_player.messages, QStringList());
}

void TestGuidance::undoAndRedoFollowTheStep()
{
    if (theLesson.GetPageCount() != 3)
        QVERIFY(m_player.app()->OpenDocumentFile(m_player.path("les.blsh")));
    QVERIFY(showPage(0));

    // Step 1: copy, paste; the status bar says what comes next.
    clickPage();
    QCOMPARE(lf(ClipboardText()), lf(QString::fromLatin1(kAdd)));
    QCOMPARE(status(), qs(Str::SnippetCopied));
    // A second click copies again and reminds the learner of the paste.
    clickPage();
    QCOMPARE(status(), qs(Str::SnippetCopied) + qs(Str::PasteFirstHint));
    key(QKeySequence::Paste);
    QVERIFY(editor()->PageDone());
    QCOMPARE(status(), qs(Str::StepPasted));
    const QString afterStep1 = editor()->GetWindowText();

    // Step 2 replaces lines 2 and 3 with five lines; step 1's message went with its page.
    QVERIFY(showPage(1));
    QCOMPARE(status(), qs(Str::Ready));
    clickPage();
    // The copy message goes with the clipboard's content.
    ClipboardEmpty();
    QTRY_COMPARE(status(), qs(Str::Ready));
    clickPage();
    key(QKeySequence::Paste);
    QVERIFY(editor()->PageDone());
    QVERIFY(tutorial()->CopyDisabled());
    const QString afterStep2 = editor()->GetWindowText();
    QCOMPARE(editor()->GetLineCount(), 4 + 3 + 1);

    // The arrows now mark the new block, lines 2 to 6, in the page's colour.
    int first = -1;
    int count = -1;
    QVERIFY(editor()->ResultLines(first, count));
    QCOMPARE(first, 1);
    QCOMPARE(count, 5);
    CLineWnd *gutter = editor()->m_lineWnd;
    QTRY_VERIFY(gutter->m_showResult);
    const QImage image = gutter->grab().toImage();
    const int h = gutter->m_lineHeight;
    const int top = editor()->GetFirstVisibleLine();
    const QColor green = CLineWnd::ArrowColor(Replace);
    for (int line = 0; line < editor()->GetLineCount(); ++line) {
        const int y = (line - top) * h;
        if (y < 0 || y + h > image.height())
            continue;
        const QPoint inside(gutter->m_arrowX + 4, y + h / 2);
        QCOMPARE(image.pixelColor(inside * image.devicePixelRatio()) == green,
                 line >= 1 && line <= 5);
    }

    // Undo takes the paste back and re-opens the step: the page copies again.
    key(QKeySequence::Undo);
    QCOMPARE(editor()->GetWindowText(), afterStep1);
    QVERIFY(!editor()->PageDone());
    QVERIFY(!tutorial()->CopyDisabled());
    QCOMPARE(status(), qs(Str::StepReopened));
    int start = 0;
    int end = 0;
    editor()->GetSel(start, end);
    QCOMPARE(start, editor()->LineIndex(1));
    QCOMPARE(end, editor()->LineIndex(3));
    QVERIFY(!gutter->m_showResult);
    ClipboardEmpty();
    clickPage();
    QCOMPARE(lf(ClipboardText()), lf(QString::fromLatin1(kReplace)));

    // Redo brings it back, done as before.
    editor()->setFocus();
    frame()->UpdateCommandUI();
    QVERIFY(frame()->GetCommandAction(ID_EDIT_REDO_STEP)->isEnabled());
    key(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(editor()->GetWindowText(), afterStep2);
    QVERIFY(editor()->PageDone());
    QVERIFY(tutorial()->CopyDisabled());
    QVERIFY(editor()->ResultLines(first, count));
    QCOMPARE(std::pair(first, count), std::pair(1, 5));

    // Undo, then undo again: the second stops at the step's start, the page and the program stay
    // in step, and the menu's Undo says so by being disabled.
    key(QKeySequence::Undo);
    QCOMPARE(editor()->GetWindowText(), afterStep1);
    key(QKeySequence::Undo);
    QCOMPARE(editor()->GetWindowText(), afterStep1);
    QCOMPARE(theLesson.m_currentPage, 1);
    QCOMPARE(status(), qs(Str::UndoAtStepStart));
    QVERIFY(!editor()->PageDone());
    frame()->UpdateCommandUI();
    QVERIFY(!frame()->GetCommandAction(ID_EDIT_UNDO)->isEnabled());
    // Ctrl+Shift+Z redoes as Ctrl+Y does.
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(editor()->GetWindowText(), afterStep2);
    QVERIFY(editor()->PageDone());
}

void TestGuidance::deletePageFeedback()
{
    if (theLesson.GetPageCount() != 3)
        QVERIFY(m_player.app()->OpenDocumentFile(m_player.path("les.blsh")));
    editor()->SetWindowText(QStringLiteral("a\r\nb\r\nc\r\nd"));
    QVERIFY(showPage(2));
    // Ctrl+V has nothing to do here; the status bar says what has.
    ClipboardSetText(QStringLiteral("x"));
    key(QKeySequence::Paste);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    QCOMPARE(status(), qs(Str::DeletePageNoPaste));
    key(QKeySequence(Qt::Key_Delete));
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("a\r\nb\r\nd"));
    QCOMPARE(status(), qs(Str::StepDeleted));
    // The arrow marks where the lines joined.
    int first = -1;
    int count = -1;
    QVERIFY(editor()->ResultLines(first, count));
    QCOMPARE(std::pair(first, count), std::pair(2, 1));
    // Undoing it speaks of the delete, not of a paste; redoing finishes the step again.
    key(QKeySequence::Undo);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    QVERIFY(!editor()->PageDone());
    QCOMPARE(status(), qs(Str::StepDeleteUndone));
    key(QKeySequence::Redo);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("a\r\nb\r\nd"));
    QVERIFY(editor()->PageDone());
    // The selection of a delete page is blue; others are not.
    QCOMPARE(editor()->palette().color(QPalette::Active, QPalette::Highlight).blue() > 150, true);
    QVERIFY(showPage(0));
    const QColor add = editor()->palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(add.red() > add.blue() && add.red() > add.green());
}

void TestGuidance::newTextStartsFreshHistory()
{
    // History left by earlier steps, then a new text without a new page (a new document).
    editor()->SetWindowText(QStringLiteral("a"));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "bc");
    editor()->StartStep();
    QVERIFY(editor()->m_history.Start() > 0);
    editor()->SetWindowText(QStringLiteral("new"));
    QCOMPARE(editor()->m_history.Start(), 0);
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "x");
    key(QKeySequence::Undo);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("new"));
}

void TestGuidance::gutterWidensForThreeDigits()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor()->SetWindowText(lines.join("\r\n"));
    theLesson.m_arrowLines = {100, 100, 100};
    theLesson.m_arrowCounts = {1, 1, 1};
    theLesson.m_currentPage = 0;
    editor()->ShowPageLines();
    QCoreApplication::processEvents();
    CLineWnd *gutter = editor()->m_lineWnd;
    QVERIFY(gutter->width() >= 30);
    QCOMPARE(editor()->GetMargins().left(), gutter->width() + 5);

    // Paint the gutter into an image; the row of line 100 holds its number and its arrow.
    QImage image(gutter->size(), QImage::Format_RGB32);
    gutter->render(&image);
    const int h = gutter->m_lineHeight;
    const int y = (99 - editor()->GetFirstVisibleLine()) * h;
    QVERIFY(y >= 0 && y + h <= image.height());
    const QColor arrow = CLineWnd::ArrowColor(Add);
    int numberRight = -1;
    int arrowLeft = image.width();
    for (int x = 0; x < image.width(); ++x) {
        for (int row = y; row < y + h; ++row) {
            const QColor c = image.pixelColor(x, row);
            if (c == arrow)
                arrowLeft = std::min(arrowLeft, x);
            else if (c.red() < 120 && c.green() < 120 && c.blue() < 120)
                numberRight = x;
        }
    }
    QVERIFY(numberRight > 0);
    QVERIFY(arrowLeft < image.width());
    QVERIFY2(numberRight < arrowLeft,
             qPrintable(
                 QString("number ends at %1, arrow starts at %2").arg(numberRight).arg(arrowLeft)));
    // Back to short numbers, back to the narrow gutter.
    editor()->SetWindowText(QStringLiteral("one"));
    QTRY_COMPARE(gutter->width(), 30);
}

void TestGuidance::pastedBlockScrollsIntoView()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor()->SetWindowText(lines.join("\r\n"));
    theLesson.m_pageKinds = {Add, Add, Add};
    theLesson.m_arrowLines = {90, 90, 90};
    theLesson.m_currentPage = 0;
    editor()->StepState()->SetFlags(false, editor()->StepState()->CopyDisabled());
    editor()->ShowPageLines();
    const int rows = editor()->viewport()->height() / editor()->GetLineHeight();
    QVERIFY(rows > 20);
    // The learner scrolled on: the caret's line stays in view, the block's start would not.
    editor()->LineScroll(100 - editor()->GetFirstVisibleLine());
    QStringList block;
    for (int i = 0; i < 20; ++i)
        block << QStringLiteral("new %1").arg(i);
    ClipboardSetText(block.join("\n") + "\n");
    editor()->OnEditPaste();
    QVERIFY(editor()->PageDone());
    const int first = editor()->GetFirstVisibleLine();
    QVERIFY2(first <= 89 && first + rows - 1 >= 108, qPrintable(QString::number(first)));
}

void TestGuidance::narrowWindowKeepsEditorColumns()
{
    // A wide window with a wide tutorial, then narrowed: the tutorial gives way.
    frame()->resize(1400, 800);
    frame()->m_splitter->SetColumnInfo(0, 1000, 0);
    frame()->m_splitter->RecalcLayout();
    QCoreApplication::processEvents();
    frame()->resize(800, 500);
    QTRY_COMPARE(frame()->width(), 800);
    QCoreApplication::processEvents();
    const int columns =
        editor()->viewport()->width() / editor()->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    QVERIFY2(columns >= 40, qPrintable(QString::number(columns)));
    // All of the editor is inside the window, beside what is left of the tutorial.
    const QRect inside = frame()->m_splitter->contentsRect();
    QVERIFY(inside.contains(editor()->geometry()));
    QVERIFY(tutorial()->width() > 0);
    QVERIFY(tutorial()->geometry().right() < editor()->geometry().left());
    // The bar is there to be seen and grabbed.
    QSplitterHandle *bar = frame()->m_splitter->handle(1);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->width(), int(CSmartSplitterWnd::BarWidth));
    QCOMPARE(editor()->cursorWidth(), 2);
    frame()->resize(1000, 700);
}

void TestGuidance::runUsesBrowserVariable()
{
    if (theLesson.GetPageCount() != 3)
        QVERIFY(m_player.app()->OpenDocumentFile(m_player.path("les.blsh")));
    // A stand-in browser that notes its arguments.
    const QString log = m_player.path("browser.log");
    writeFile("bin/stand-in-browser",
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log.toUtf8() + "'\n");
    QFile script(m_player.path("bin/stand-in-browser"));
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    QVERIFY(frame()->m_browserPath.isEmpty());
    qputenv("BROWSER", QFile::encodeName(script.fileName()));
    m_player.messages.clear();
    QVERIFY(frame()->RouteCommand(ID_RUN));
    qunsetenv("BROWSER");
    QCOMPARE(m_player.messages, QStringList());
    const auto written = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!written().isEmpty(), kTimeout);
    QCOMPARE(written(), QDir::cleanPath(m_player.path("les/index.html")));
    QCOMPARE(status(), qs(Str::RunDefaultBrowser).arg("stand-in-browser"));
}

void TestGuidance::runWithoutAnyBrowser()
{
    if (theLesson.GetPageCount() != 3)
        QVERIFY(m_player.app()->OpenDocumentFile(m_player.path("les.blsh")));
    // No BROWSER, and neither xdg-settings nor x-www-browser on the path.
    const QByteArray path = qgetenv("PATH");
    QVERIFY(QDir(m_player.folder()).mkpath("empty"));
    qputenv("PATH", QFile::encodeName(m_player.path("empty")));
    qunsetenv("BROWSER");
    m_player.messages.clear();
    frame()->RouteCommand(ID_RUN);
    qputenv("PATH", path);
    QCOMPARE(m_player.messages, QStringList{qs(Str::NoBrowser)});
}

void TestGuidance::browserCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments"); // for the page "P"; empty: no browser
    QTest::newRow("plain program") << "sh" << QStringList{"P"};
    QTest::newRow("with options") << "sh --new-window" << QStringList{"--new-window", "P"};
    QTest::newRow("%s placeholder") << "sh -x %s -y" << QStringList{"-x", "P", "-y"};
    QTest::newRow("desktop entry") << "sh %U --icon %i" << QStringList{"P", "--icon"};
    QTest::newRow("inside an argument") << "sh --url=%s" << QStringList{"--url=P"};
    QTest::newRow("missing program") << "no-such-browser-here %s" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestGuidance::browserCommands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    const std::optional<BrowserCommand> browser = ParseBrowserCommand(command);
    QCOMPARE(browser.has_value(), !arguments.isEmpty());
    if (browser)
        QCOMPARE(BrowserArguments(*browser, "P"), arguments);
}

void TestGuidance::guideOpensInItsOwnWindow()
{
    QVERIFY(frame()->RouteCommand(ID_HELP_GUIDE));
    auto *guide = frame()->findChild<QTextBrowser *>("learnerGuide");
    QVERIFY(guide);
    QVERIFY(guide->isWindow());
    QVERIFY(guide->isVisible());
    QVERIFY(guide->toPlainText().contains("Bolto"));
    // Once more raises the same window.
    QVERIFY(frame()->RouteCommand(ID_HELP_GUIDE));
    QCOMPARE(frame()->findChildren<QTextBrowser *>("learnerGuide").size(), 1);
    guide->close();

    // The About box leads there too.
    CAboutDlg about;
    QSignalSpy asked(&about, &CAboutDlg::GuideRequested);
    emit about.m_lines[3]->linkActivated("guide");
    QCOMPARE(asked.size(), 1);
}

void TestGuidance::guideSpeaksTheLearnersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Japanese") << "ja_JP" << qs(Str::GuideTitle);
    QTest::newRow("English") << "en_US"
                             << "Learning with Bolto";
    QTest::newRow("German") << "de_DE"
                            << "Learning with Bolto";
    // No language chosen: the window's own.
    QTest::newRow("C") << "C" << qs(Str::GuideTitle);
}

void TestGuidance::guideSpeaksTheLearnersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, heading);
    // The window of an earlier case is gone first.
    QTRY_VERIFY(!frame()->findChild<QTextBrowser *>("learnerGuide"));
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });

    QVERIFY(frame()->RouteCommand(ID_HELP_GUIDE));
    auto *guide = frame()->findChild<QTextBrowser *>("learnerGuide");
    QVERIFY(guide);
    const QString text = guide->toPlainText();
    QVERIFY2(text.startsWith(heading), qPrintable(text.left(80)));
    // What is left for later rounds is a comment in the source, never shown.
    QVERIFY(!text.contains("TODO"));
    // Every picture the guide names is compiled in and found from the guide.
    QFile source(LearnerGuideResource(QLocale()));
    QVERIFY(source.open(QIODevice::ReadOnly));
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    int pictures = 0;
    for (const QRegularExpressionMatch &match :
         picture.globalMatch(QString::fromUtf8(source.readAll()))) {
        const QVariant image =
            guide->loadResource(QTextDocument::ImageResource, QUrl(match.captured(1)));
        QVERIFY2(!image.toByteArray().isEmpty(), qPrintable(match.captured(1)));
        ++pictures;
    }
    QCOMPARE(pictures, 3);

    guide->close();
    QTRY_VERIFY(!frame()->findChild<QTextBrowser *>("learnerGuide"));
}

QTEST_MAIN(TestGuidance)
#include "tst_guidance.moc"
