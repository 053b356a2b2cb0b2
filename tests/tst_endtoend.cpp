#include "app/html5app.h"
#include "app/paths.h"
#include "appfixture.h"
#include "check/steptests.h"
#include "editor/linewnd.h"
#include "editor/programmingview.h"
#include "frame/authoring.h"
#include "frame/mainframe.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/lessonfile.h"
#include "lesson/lessonreplay.h"
#include "lessonsource.h"
#include "pagescript.h"
#include "platform/clipboard.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/messagebox.h"
#include "platform/popupmenu.h"
#include "platform/qtcodepage.h"
#include "platform/sound.h"
#include "playerfixture.h"
#include "progress/progressstore.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "sourcefolder.h"
#include "toolrun.h"
#include "tutorial/html5view.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <utility>

// Each bundled lesson played from its first page to its last as a learner plays it, in the real
// window that the program opens for a lesson on its command line: click the page, paste or cut in
// the editor, follow the page's own link onward, and run the finished program.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void learnerPlaysLesson_data();
    void learnerPlaysLesson();
    void authorOpensStepAndReloads();
    void authorSeesBuildLive();
    void lessonInstalledElsewhere_data();
    void lessonInstalledElsewhere();

private:
    CMainFrame *frame() const { return m_player.frame(); }
    CProgrammingView *editor() const { return m_player.editor(); }
    CHTML5View *tutorial() const { return m_player.tutorial(); }
    QVariant evaluate(const QString &script) const { return m_player.evaluate(script); }
    QPoint nextLinkWhenShown(int page);
    void verifyPageLines(int page, const std::string &program);
    void verifyGutter(int page);
    void readSource(const QString &lesson);

    PlayerFixture m_player;
    CLessonSource m_source;
};

namespace {
const int kTimeout = 60000;

// The clipboard and the editor show line breaks each their own way; compare them as LF.
QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool copyFile(const QString &from, const QString &to)
{
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to);
}
} // namespace

void TestEndToEnd::initTestCase()
{
    QVERIFY(m_player.isValid());
    QStringList files{"index.html"};
    for (const char *lesson : {"firstpage", "game", "webgl"})
        files << QLatin1String(lesson) + ".blsh" << QLatin1String(lesson);
    QVERIFY(m_player.copyFromBuild(files));
    QVERIFY(m_player.installBrowser());
}

void TestEndToEnd::readSource(const QString &lesson)
{
    CSourceFolder folder;
    QVERIFY2(folder.Read(qEnvironmentVariable("BOLTO_TEST_SOURCE_DIR") + "/lessons/" + lesson),
             qPrintable(folder.Faults().join('\n')));
    m_source = folder.ToSource();
    QVERIFY(m_source.m_pages.size() > 2);
}

void TestEndToEnd::cleanupTestCase()
{
    m_player.stop();
}

// Once page `page` has finished loading, its fonts are in and it shows: the middle of its link to
// the next page, scrolled into view, in the coordinates of the widget that takes the page's input;
// null without such a link. A late font moves the link, so the place is the same twice running.
QPoint TestEndToEnd::nextLinkWhenShown(int page)
{
    const QString script =
        QStringLiteral("(function () {"
                       " if (!location.pathname.endsWith('/index%1.html')"
                       "     || document.readyState !== 'complete'"
                       "     || document.fonts.status !== 'loaded' || !%3) return 'loading';"
                       " var a = document.querySelector('a[href=\"index%2.html\"]');"
                       " if (!a) return 'none';"
                       " a.scrollIntoView({block: 'center', behavior: 'instant'});"
                       " var r = a.getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(page)
            .arg(page + 1)
            .arg(PagePaintedScript());
    QVariant link;
    QVariant before;
    const bool shown = QTest::qWaitFor(
        [&] {
            before = std::exchange(link, evaluate(script));
            return link.toString() != QStringLiteral("loading") && link == before;
        },
        kTimeout);
    if (!shown || link.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList xy = link.toList();
    const qreal zoom = tutorial()->zoomFactor();
    return QPointF(xy.at(0).toDouble() * zoom, xy.at(1).toDouble() * zoom).toPoint();
}

// The page's lines are selected, or the caret waits where its snippet goes.
void TestEndToEnd::verifyPageLines(int page, const std::string &program)
{
    const CLessonSource::Page &step = m_source.m_pages[size_t(page)];
    // Control positions count UTF-16 units, with CR LF as two.
    const auto position = [&program](int line) {
        return int(FromCp932(program.substr(0, CLessonReplay::LineStart(program, line))).size());
    };
    const int start = position(step.line);
    const int end = step.kind == Add ? start : position(step.line + step.count);
    int selStart = -1;
    int selEnd = -1;
    editor()->GetSel(selStart, selEnd);
    QCOMPARE(selStart, start);
    QCOMPARE(selEnd, end);
}

// Arrows in the page's colour beside exactly the page's lines, as far as the gutter shows lines.
void TestEndToEnd::verifyGutter(int page)
{
    const CLessonSource::Page &step = m_source.m_pages[size_t(page)];
    CLineWnd *gutter = editor()->m_lineWnd;
    const QImage image = gutter->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor arrow = CLineWnd::ArrowColor(step.kind);
    const int h = gutter->m_lineHeight;
    const int lines = editor()->GetLineCount();
    int row = editor()->GetFirstVisibleLine();
    int arrows = 0;
    for (int y = gutter->m_topY; row < lines && y + h <= gutter->height(); y += h, ++row) {
        const bool marked = row >= step.line - 1 && row < step.line - 1 + step.count;
        const QPoint inside = QPoint(gutter->m_arrowX + 3, y + h / 2) * ratio;
        QVERIFY2((image.pixelColor(inside) == arrow) == marked,
                 qPrintable(QString("page %1, line %2").arg(page).arg(row + 1)));
        arrows += marked ? 1 : 0;
    }
    // The page's first line is scrolled into view, so its arrow at least shows.
    QCOMPARE(arrows > 0, step.count > 0);
}

void TestEndToEnd::learnerPlaysLesson_data()
{
    QTest::addColumn<QString>("lesson");
    QTest::newRow("first web page") << "firstpage";
    QTest::newRow("canvas game") << "game";
    QTest::newRow("WebGL") << "webgl";
}

void TestEndToEnd::learnerPlaysLesson()
{
    QFETCH(QString, lesson);
    readSource(lesson);
    QFile::remove(m_player.browserLog);
    m_player.messages.clear();
    const QString lessonPath = m_player.path(lesson + ".blsh");
    QVERIFY(m_player.start({lessonPath}));
    QVERIFY(frame()->isVisible());

    // The packed lesson is its source's.
    const int pages = int(m_source.m_pages.size());
    QCOMPARE(theLesson.GetPageCount(), pages);
    for (int page = 0; page < pages; ++page) {
        const CLessonSource::Page &step = m_source.m_pages[size_t(page)];
        QCOMPARE(theLesson.GetPageText(page), step.snippet);
        QCOMPARE(theLesson.GetPageKind(page), step.kind);
        QCOMPARE(theLesson.GetArrowLine(page), step.line);
        QCOMPARE(theLesson.GetArrowCount(page), step.count);
    }
    QCOMPARE(theLesson.m_folderName, m_source.m_folder);

    // The pages the learner writes: their snippet is the answer, never copied.
    const CLessonSteps extras = CLessonSteps::Load(m_player.path(lesson + "/html"));
    std::string program; // what the editor holds before the page's step
    for (int page = 0; page < pages; ++page) {
        const CLessonSource::Page &step = m_source.m_pages[size_t(page)];
        const bool last = page == pages - 1;
        QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, page, kTimeout);
        const QPoint next = nextLinkWhenShown(page);
        QCOMPARE(next.isNull(), last);

        // A fresh page: nothing copied yet, the step open, the page's lines shown. A page
        // without a snippet (the closing page) asks for nothing: the editor is free there.
        const bool exercise = extras.IsExercise(page) && !step.snippet.empty();
        const bool copies = !step.snippet.empty() && !exercise;
        QCOMPARE(editor()->GetWindowText(), FromCp932(program));
        QCOMPARE(ClipboardText(), QString());
        QCOMPARE(editor()->PageDone(), !copies && !exercise);
        if (!exercise) {
            QCOMPARE(tutorial()->CopyDisabled(), !copies);
            verifyPageLines(page, program);
        }
        verifyGutter(page);

        // A click anywhere in the page copies its snippet.
        frame()->m_statusBar->SetPaneText(0, qs(Str::Ready));
        const int sounds = CopySoundRequests();
        QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        QCOMPARE(lf(ClipboardText()), exercise ? QString() : lf(FromCp932(step.snippet)));
        QCOMPARE(CopySoundRequests() - sounds, copies ? 1 : 0);
        if (!exercise)
            QCOMPARE(frame()->m_statusBar->GetPaneText(0),
                     qs(copies ? Str::SnippetCopied : Str::Ready));

        // An exercise: the learner writes the step, here the whole program after it pasted
        // over the old one, and the step's tests finish it.
        if (exercise) {
            QVERIFY(ClipboardSetText(FromCp932(*step.program)));
            editor()->setFocus();
            QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(editor()->PageDone(), kTimeout);
            QCOMPARE(tutorial()->CopyDisabled(), true);
            ClipboardEmpty();
        }

        // The step in the editor: paste the snippet, or delete the marked lines.
        if (copies) {
            QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(editor()->viewport()->width() / 2, 5));
            QTRY_VERIFY_WITH_TIMEOUT(editor()->hasFocus(), kTimeout);
            // The click brought the page's lines back rather than moving the caret.
            verifyPageLines(page, program);
            if (step.kind == Delete)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(editor()->PageDone(), true);
            // Done: a click in the page now reaches its links instead of copying.
            QCOMPARE(tutorial()->CopyDisabled(), true);
        }
        QVERIFY(step.program.has_value());
        program = *step.program;
        QCOMPARE(editor()->GetWindowText(), FromCp932(program));
        QCOMPARE(WithoutLessonFinished(m_player.messages), QStringList());
        QCOMPARE(m_player.menus, QList<int>());

        // Where the learner sees the link now: the page may have settled since it was shown.
        if (!last)
            QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                              nextLinkWhenShown(page));
    }
    QCOMPARE(theLesson.m_currentPage, pages - 1);

    // Run writes the finished program beside the lesson's pages and shows it in the browser.
    QVERIFY(frame()->RouteCommand(ID_RUN));
    const QString exported = m_player.path(lesson + "/index.html");
    QFile page(exported);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll(), FromCp932(program).toUtf8());
    QVERIFY(FromCp932(program).contains(QStringLiteral("\r\n")));
    QFile log(m_player.browserLog);
    QTRY_VERIFY_WITH_TIMEOUT(log.exists() && log.size() > 0, kTimeout);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()), "1|" + exported + '\n');
    QCOMPARE(WithoutLessonFinished(m_player.messages), QStringList());
    QCOMPARE(std::count_if(m_player.messages.cbegin(), m_player.messages.cend(),
                           IsLessonFinishedMessage),
             qsizetype(1));
}

// An author opens the lesson at step 5 and sees page 5 with the program the first four steps
// give; a rebuilt lesson file is read again on the same page, and a broken one leaves it be.
void TestEndToEnd::authorOpensStepAndReloads()
{
    m_player.stop();
    readSource("webgl");
    const QString lessonPath = m_player.path("webgl.blsh");
    QVERIFY(m_player.start({"--step", "5", lessonPath}));
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 4, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate("document.readyState === 'complete' && document.querySelector('.step')"
                 " ? document.querySelector('.step').textContent : ''")
            .toString(),
        QString::fromUtf8("WebGL入門 — ステップ 5 / 13"), kTimeout);
    QCOMPARE(editor()->GetWindowText(), FromCp932(*m_source.m_pages[3].program));
    // The editor shows page 5's place, as on arrival by the page's link.
    verifyPageLines(4, *m_source.m_pages[3].program);

    // The author adds a line to step 5's snippet and builds again.
    editor()->SetWindowText(QStringLiteral("learner's text"));
    CBolto changed = theLesson;
    changed.m_pageTexts.set(4, std::string(changed.m_pageTexts[4]) + "// more\r\n");
    changed.m_arrowCounts[4] += 1;
    QSignalSpy reloaded(frame()->findChild<CAuthoring *>(), &CAuthoring::lessonReloaded);
    const QString written = m_player.path("rebuilt.blsh");
    QCOMPARE(StoreLessonFile(written.toStdString(), changed).m_cause, LessonFileStatus::ok);
    QVERIFY(QFile::remove(lessonPath) && QFile::rename(written, lessonPath));
    QVERIFY(reloaded.wait(kTimeout));
    QCOMPARE(reloaded.last().at(0).toBool(), true);
    QCOMPARE(theLesson.GetPageText(4), changed.m_pageTexts[4]);
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 4, kTimeout);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("learner's text"));

    // A half-written file is not taken: the lesson stays as it was.
    QFile broken(lessonPath);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("\x01\x00");
    broken.close();
    QVERIFY(reloaded.wait(kTimeout));
    QCOMPARE(reloaded.last().at(0).toBool(), false);
    QCOMPARE(theLesson.GetPageText(4), changed.m_pageTexts[4]);
    QCOMPARE(m_player.messages.filter("rebuilt").size(), 0);
}

// The author's live loop: a lesson opened from its build folder shows the pages built beside it
// (not an installed copy of the same folder), and a build with a changed page shows the new page
// on the same step, with the text in the editor kept.
void TestEndToEnd::authorSeesBuildLive()
{
    m_player.stop();
    QTemporaryDir source;
    QVERIFY(source.isValid());
    const auto write = [](const QString &path, const QByteArray &bytes) {
        return QDir().mkpath(QFileInfo(path).path()) &&
               !WriteFile(path, bytes.toStdString()).isEmpty();
    };
    const QString live = source.filePath("live/");
    QVERIFY(write(live + "lesson.json", R"({"title": "Live", "folder": "live"})"));
    QVERIFY(write(live + "template.html",
                  "<h1>{{step}} {{title}}</h1>{{body}}{{task}}<nav>{{links}}</nav>\n"));
    QVERIFY(write(live + "steps/01.html", "<p>one</p>\n"));
    QVERIFY(write(live + "steps/02.html", "<p>one</p>\n<p>two</p>\n"));
    QVERIFY(write(live + "pages/01.md", "# First\n\nfirst words\n"));
    QVERIFY(write(live + "pages/02.md", "# Second\n\nsecond words\n"));
    // An installed copy of the same lesson folder next to the program.
    for (const char *page : {"index0.html", "index1.html"})
        QVERIFY(write(m_player.path(QStringLiteral("live/html/") + page), "installed copy"));
    const auto build = [&] {
        const ToolResult built = RunTool(qEnvironmentVariable("BOLTO_BIN_DIR") + "/bolto-lesson",
                                         {"build", "live"}, source.path());
        return built.code == 0;
    };
    QVERIFY(build());
    const auto shown = [this] {
        return evaluate("document.readyState === 'complete' ? document.body.textContent : ''")
            .toString();
    };

    const QString lessonPath = source.filePath("live/build/live.blsh");
    QVERIFY(m_player.start({"--step", "2", lessonPath}));
    QTRY_VERIFY2_WITH_TIMEOUT(shown().contains("second words"), qPrintable(shown()), kTimeout);
    QCOMPARE(theLesson.m_currentPage, 1);
    QCOMPARE(tutorial()->url().toLocalFile(),
             ResolvedPath(source.filePath("live/build/live/html/index1.html")));

    // The author changes the page's words and builds again.
    editor()->SetWindowText(QStringLiteral("learner's text"));
    QSignalSpy reloaded(frame()->findChild<CAuthoring *>(), &CAuthoring::lessonReloaded);
    QVERIFY(write(live + "pages/02.md", "# Second\n\nchanged words\n"));
    QVERIFY(build());
    QVERIFY(reloaded.wait(kTimeout));
    QCOMPARE(reloaded.last().at(0).toBool(), true);
    QTRY_VERIFY2_WITH_TIMEOUT(shown().contains("changed words"), qPrintable(shown()), kTimeout);
    QCOMPARE(theLesson.m_currentPage, 1);
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("learner's text"));
    m_player.stop();
    QVERIFY(QDir(m_player.path("live")).removeRecursively());
}

void TestEndToEnd::lessonInstalledElsewhere_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("the user's lesson folder") << UserLessonRoot();
    QTest::newRow("the machine's lesson folder") << SystemLessonRoot();
}

// A lesson whose folder lies in the user's or the machine's lesson folder, not next to the
// program, plays from there (install puts it there when the program's folder cannot be written,
// or for every user when run as root).
void TestEndToEnd::lessonInstalledElsewhere()
{
    QFETCH(QString, root);
    m_player.stop();
    // A learner new to the lesson: the first test's saved place in it is gone.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(CSqliteProgressStore::DefaultFilePath() + suffix);
    QDir(root + "/webgl").removeRecursively();
    // The lesson file as built: the test before left a broken one.
    QFile::remove(m_player.path("webgl.blsh"));
    QVERIFY(copyFile(qEnvironmentVariable("BOLTO_BIN_DIR") + "/webgl.blsh",
                     m_player.path("webgl.blsh")));
    const QDir from(qEnvironmentVariable("BOLTO_BIN_DIR") + "/webgl/html");
    for (const QString &page : from.entryList(QDir::Files))
        QVERIFY(copyFile(from.filePath(page), root + "/webgl/html/" + page));
    QDir(m_player.path("webgl")).removeRecursively();
    QVERIFY(m_player.start({m_player.path("webgl.blsh")}));
    QTRY_COMPARE_WITH_TIMEOUT(tutorial()->url().toLocalFile(),
                              QFileInfo(root + "/webgl/html/index0.html").absoluteFilePath(),
                              kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 0, kTimeout);
    m_player.stop();
    QVERIFY(QDir(root + "/webgl").removeRecursively());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
