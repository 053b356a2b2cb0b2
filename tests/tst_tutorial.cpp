/*
 * Drives the tutorial pane of the real main window with Qt Test, on HTML pages the test writes
 * into a temporary folder that it sets as the program directory. initTestCase builds the one
 * CMainFrame. It installs hooks that record message boxes and popup menus instead of showing them,
 * and puts a shell script named xdg-open first on PATH that logs each address it is handed. init
 * clears the shared lesson object theLesson, the recorded messages and menus, and the browser log
 * before every test. Each test then sets lesson fields, loads a page through load() or
 * NavigateToStartPage(), and sends mouse or key events to the view's focus proxy. It checks the
 * tracked page number, clipboard, copy-sound count, status bar text and the browser log.
 */
#include "app/paths.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "frame/smartsplitter.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "lesson/stepstate.h"
#include "netwatch.h"
#include "pagescript.h"
#include "platform/clipboard.h"
#include "platform/messagebox.h"
#include "platform/popupmenu.h"
#include "platform/qtcodepage.h"
#include "platform/sound.h"
#include "platform/userenvironment.h"
#include "platform/webprofile.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QtEndian>

#include <csignal>
#include <functional>
#include <memory>

// The tutorial pane in the real main window, on real pages written to a temporary program
// directory. One window serves every test; each test starts from a reset lesson.
class TestTutorial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Each *_data slot fills the rows that its same-named test reads with QFETCH, and Qt Test runs
    // that test once per row.
    void tracksPageOfEveryNavigation_data();
    void tracksPageOfEveryNavigation();
    void pageNumberFromTitle_data();
    void pageNumberFromTitle();
    void urlTextDecidesTracking_data();
    void urlTextDecidesTracking();
    void tracksPagesInsideFrames();
    void hostilePageReachesNothing();
    void webLinkOpensInBrowser_data();
    void webLinkOpensInBrowser();
    void onlyTheClickedLinkOpens_data();
    void onlyTheClickedLinkOpens();
    void refusedLessonFolderShowsNotice_data();
    void refusedLessonFolderShowsNotice();
    void confinedPageShowsProgramHtml();
    void startPage_data();
    void startPage();
    void missingPageShowsNotice();
    void stoppedPageShowsNotice_data();
    void stoppedPageShowsNotice();
    void pageAskedForReplacesStuckOne_data();
    void pageAskedForReplacesStuckOne();

    void leftClick_data();
    void leftClick();
    void doubleClickCopiesTwice();
    void clickFollowsLinkOnceStepIsDone_data();
    void clickFollowsLinkOnceStepIsDone();
    void backAndDeleteHandFocusToEditor_data();
    void backAndDeleteHandFocusToEditor();
    void altArrowsAreRefused_data();
    void altArrowsAreRefused();
    void rightClickShowsPaneMenu_data();
    void rightClickShowsPaneMenu();
    void copyCommandCopiesOnceAfterStepIsDone();
    void plainMenuCopiesPageSelection();
    void realMenuTakesItsOwnClicks();
    void pageDialogTakesItsOwnClicks();
    void copySoundIsShipped();

private:
    // Creates any missing parent folders, then overwrites the file; a failed QVERIFY here marks
    // the test failed but returns only from this helper.
    void writePage(const QString &relativePath, const QByteArray &html);
    // Joins a relative path onto the temporary program directory, where every page, link and log
    // the tests use is kept.
    QString path(const QString &relativePath) const { return m_dir.filePath(relativePath); }
    QString pageText();
    bool load(const QString &target);
    // The focus proxy is the widget that receives the page's mouse and key events; it stays null
    // until something has loaded, which initTestCase waits for.
    QWidget *input() const { return m_view->focusProxy(); }
    // Until `find` returns a window, looks for it; then clicks it where `at` says, as a user
    // would. Tells whether that click closed it (otherwise it is closed by force).
    void clickWhenShown(const std::function<QWidget *()> &find,
                        const std::function<QWidget *(QWidget *, QPoint &)> &at, bool *clicked,
                        bool *closedByClick);
    void click(Qt::MouseButton button = Qt::LeftButton);
    int mouseDownsSeen();
    CProgrammingView *editor() const { return m_frame->m_editorView; }

    // Lives as long as the test object; from initTestCase on, its path is the program directory
    // the frame sees.
    QTemporaryDir m_dir;
    // Owned here and destroyed in cleanupTestCase, before the program directory override is
    // cleared.
    std::unique_ptr<CMainFrame> m_frame;
    // Taken from m_frame's tutorial view and not owned by the test.
    CHTML5View *m_view = nullptr;
    // Text of every message box the hook caught since the last init, in order.
    QStringList m_messages;
    // Resource id of each popup menu the hook was asked to show, in order.
    QList<int> m_menus;
    // Command the popup hook returns as if the user had chosen it; 0 chooses nothing.
    int m_menuAnswer = 0;

    // What the desktop's browser was asked to open, in order.
    QList<QUrl> opened() const;

    // The script appends addresses to this file and writes the .fds and .env files beside it,
    // under the same name plus those suffixes.
    QString m_browserLog;
};

// Counts the mouse presses that reach the page; the title changes with each one.
static const QByteArray kCounterPage =
    "<html><head><title>0</title></head><body style='margin:0;height:100vh'><p>step</p>"
    "<script>var n = 0; document.addEventListener('mousedown', function () {"
    " n++; document.title = String(n); });</script></body></html>";

// Builds a page that is a single link filling the whole viewport, so a click at (40, 40) lands on
// the link. An empty window gives target=''.
static QByteArray linkPage(const char *target, const QByteArray &window = {})
{
    return QByteArray("<html><body style='margin:0'><a id='next' href='") + target + "' target='" +
           window + "' style='display:block;height:100vh'>next</a></body></html>";
}

// Returns an empty array when the file can't be opened, so a log the script never wrote reads as
// no entries at all.
static QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QUrl> TestTutorial::opened() const
{
    QList<QUrl> urls;
    // The script writes one address per line; empty pieces, such as the one after the last
    // newline, are skipped, and each line is parsed as an already encoded URL.
    for (const QByteArray &line : fileBytes(m_browserLog).split('\n')) {
        if (!line.isEmpty())
            urls << QUrl::fromEncoded(line);
    }
    return urls;
}

void TestTutorial::writePage(const QString &relativePath, const QByteArray &html)
{
    const QString file = path(relativePath);
    // mkpath also succeeds when the folder exists, so rows can rewrite pages in folders made by
    // earlier rows.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    // Truncate, so a shorter page fully replaces a longer one written earlier under the same name.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(html);
}

bool TestTutorial::load(const QString &target)
{
    // Hands the navigation to LoadEnds as a callback instead of starting it first, and returns
    // whether the load ended at the address CHtmlView::TargetUrl makes of the target within 60
    // seconds.
    return LoadEnds(
        m_view->page(), CHtmlView::TargetUrl(target), [&] { m_view->Navigate2(target); }, 60000);
}

void TestTutorial::click(Qt::MouseButton button)
{
    // (40, 40) lies inside the counter page's full-height body and inside the link pages'
    // full-height link. It is well above the link at top 200 in onlyTheClickedLinkOpens.
    QTest::mouseClick(input(), button, Qt::NoModifier, QPoint(40, 40));
}

QString TestTutorial::pageText()
{
    QString text;
    bool done = false;
    // toPlainText answers asynchronously; the callback stores the text, and the wait below spins
    // the event loop until it has run.
    m_view->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    // A timeout gives an empty string, which no check that looks for text can mistake for an
    // answer.
    return QTest::qWaitFor([&done] { return done; }, 60000) ? text : QString();
}

int TestTutorial::mouseDownsSeen()
{
    // Starts at -1, a value the page's counter n never takes, so the wait can tell an answer from
    // no answer; -1 is also what a timeout returns.
    int seen = -1;
    m_view->page()->runJavaScript(QStringLiteral("n"),
                                  [&seen](const QVariant &value) { seen = value.toInt(); });
    return QTest::qWaitFor([&seen] { return seen >= 0; }, 60000) ? seen : -1;
}

void TestTutorial::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Points the program directory at the temporary folder, where the pages written below and the
    // lesson folders the tests name are looked up.
    SetProgramDirectoryOverride(m_dir.path().toStdString());
    // Records each message box instead of showing it: a box of kind MB_OK with the exclamation
    // icon is answered IDOK, and any other kind gets -1.
    SetMessageBoxHook([this](const QString &text, unsigned type) {
        m_messages << text;
        return type == (MB_OK | MB_ICONEXCLAMATION) ? IDOK : -1;
    });
    // Records the menu's resource id and answers m_menuAnswer, so a test picks a command without a
    // real menu appearing.
    SetPopupMenuHook([this](const PopupMenuResource &menu, const QPoint &) {
        m_menus << menu.id;
        return m_menuAnswer;
    });
    // The desktop's browser is an xdg-open of the test's own, first on the path. It notes what
    // it was given, its descriptors and its environment.
    m_browserLog = path("browser/opened.log");
    // The script lists its own open descriptors, dumps its environment and appends its first
    // argument as one line. Each %1 becomes the log path, so the side files are that path plus
    // .fds and .env.
    writePage("browser/bin/xdg-open", QStringLiteral("#!/bin/sh\n"
                                                     "ls -l /proc/$$/fd/ > '%1.fds'\n"
                                                     "env > '%1.env'\n"
                                                     "printf '%s\\n' \"$1\" >> '%1'\n")
                                          .arg(m_browserLog)
                                          .toUtf8());
    // Read, write and execute for the owner only, which is enough for the shell to run it.
    QVERIFY(QFile::setPermissions(path("browser/bin/xdg-open"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Prepended, so this script is found before any other xdg-open on the path.
    qputenv("PATH", QFile::encodeName(path("browser/bin")) + ':' + qgetenv("PATH"));
    // The environment the user started the program with, before the program set its engine's.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // Both engine variables are unset while the user environment is kept, and the user setting is
    // added first.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("BOLTO_USER_SETTING", "kept");
    // KeepUserEnvironment takes the environment as it is at this point. webLinkOpensInBrowser
    // later expects the browser to see BOLTO_USER_SETTING=kept and no QTWEBENGINE_ variable.
    KeepUserEnvironment();
    // Restores the engine variables as they were for the rest of the run; a variable that was
    // unset comes back as set but empty.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);

    // index.html is the start page when no lesson folder is set. Folder les holds the counter page
    // as index0 and plain pages 1 and 12, and folder links holds a plain link and a _blank link to
    // its page 1.
    writePage("index.html", "<html><body>start</body></html>");
    writePage("les/html/index0.html", kCounterPage);
    writePage("les/html/index1.html", "<html><body>one</body></html>");
    writePage("les/html/index12.html", "<html><body>twelve</body></html>");
    writePage("links/index0.html", linkPage("index1.html"));
    writePage("links/window0.html", linkPage("index1.html", "_blank"));
    writePage("links/index1.html", "<html><body>one</body></html>");

    // Built only after the directory override, the hooks and the environment are all in place.
    m_frame = std::make_unique<CMainFrame>();
    // Makes the frame the application's main window before any test runs.
    AfxSetMainWnd(m_frame.get());
    m_frame->resize(1000, 700);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    m_view = m_frame->m_tutorialView;
    // Gives the tutorial pane about half the window, so the click points used below fall inside
    // it.
    m_frame->m_splitter->setSizes({500, 495});
    QTRY_VERIFY(m_view->width() > 0 && m_view->height() > 0);
    // The widget that takes the page's input exists once something is loaded.
    QVERIFY(load(path("les/html/index1.html")));
    QTRY_VERIFY_WITH_TIMEOUT(input() != nullptr, 60000);
}

void TestTutorial::init()
{
    // theLesson is shared by every test; resetting it keeps one test's folder, snippets and
    // current page from leaking into the next.
    theLesson.Reset();
    m_messages.clear();
    m_menus.clear();
    m_menuAnswer = 0;
    // Removes the log so opened() starts empty; the .fds and .env files are rewritten each time
    // the script runs.
    QFile::remove(m_browserLog);
    // Most tests show pages from all over the temporary program directory.
    m_view->ConfineTo(m_dir.path());
}

void TestTutorial::cleanupTestCase()
{
    // Undoes initTestCase in reverse: hooks first, then the frame, then the directory override.
    SetMessageBoxHook({});
    SetPopupMenuHook({});
    m_frame.reset();
    SetProgramDirectoryOverride({});
}

void TestTutorial::tracksPageOfEveryNavigation_data()
{
    QTest::addColumn<QString>("target");
    // Both rows name the same file, once as a path and once as a file URL, so tracking must not
    // depend on the form.
    QTest::newRow("plain path") << path("les/html/index12.html");
    QTest::newRow("file URL") << QUrl::fromLocalFile(path("les/html/index12.html")).toString();
}

void TestTutorial::tracksPageOfEveryNavigation()
{
    QFETCH(QString, target);
    // Stale state before the load: page 3, step done, copying off and text on the clipboard.
    // Tracking page 12 must reset all of it.
    theLesson.m_currentPage = 3;
    editor()->StepState()->SetFlags(true, true);
    QVERIFY(ClipboardSetText("left over"));

    QVERIFY(load(target));
    // 12 comes from the digits after 'index' in index12.html.
    QCOMPARE(theLesson.m_currentPage, 12);
    QCOMPARE(editor()->PageDone(), false);
    QCOMPARE(m_view->CopyDisabled(), false);
    QCOMPARE(ClipboardText(), QString());
}

void TestTutorial::pageNumberFromTitle_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    // The rows pin the rule for the number: the name before the last dot must start with lowercase
    // 'index' and have something after it, or the result is -1. The rest then reads like an
    // integer, with a leading space or sign allowed, stopping at the first non-digit, 0 when there
    // are no digits, and clamped to the int range.
    QTest::newRow("key is case-sensitive") << "Index3.html" << -1;
    QTest::newRow("key must start the title") << "myindex3.html" << -1;
    QTest::newRow("nothing after the key") << "index.html" << -1;
    QTest::newRow("no digits") << "indexabc.html" << 0;
    QTest::newRow("leading space") << "index 5.html" << 5;
    QTest::newRow("digits then letters") << "index3b.html" << 3;
    QTest::newRow("negative") << "index-2.html" << -2;
    // The name before the last dot is 'index3.tar'; after the key comes '3.tar', and reading stops
    // at the dot, giving 3.
    QTest::newRow("last dot ends the title") << "index3.tar.gz" << 3;
    QTest::newRow("japanese around") << "index7ソ.html" << 7;
    // 99999999999 is past 2147483647, so it clamps to the int maximum instead of wrapping.
    QTest::newRow("saturates high") << "index99999999999.html" << 2147483647;
    // -2147483647 - 1 writes the int minimum without a literal that would overflow int.
    QTest::newRow("saturates low") << "index-99999999999.html" << -2147483647 - 1;
    QTest::newRow("only an extension") << ".html" << -1;
}

void TestTutorial::pageNumberFromTitle()
{
    QFETCH(QString, file);
    QFETCH(int, page);
    writePage("titles/" + file, "<html><body>t</body></html>");
    // 99 is no row's expected result, so a load that sets no page fails the compare.
    theLesson.m_currentPage = 99;
    QVERIFY(load(path("titles/" + file)));
    QCOMPARE(theLesson.m_currentPage, page);
}

void TestTutorial::urlTextDecidesTracking_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("page"); // 99: left alone
    QTest::newRow("secure address is tracked") << "https://example.org/les/index4.html" << 4;
    QTest::newRow("secure address, other title") << "https://example.org/les/page4.html" << -1;
    QTest::newRow("scheme in capitals is tracked") << "HTTP://example.org/index4.html" << 4;
    QTest::newRow("web address") << "http://example.org/index4.html" << 99;
    QTest::newRow("web address in the query")
        << "file:///x/index4.html?from=http://example.org/" << 99;
    // A trailing separator leaves nothing after the key, so -1, while a 5000-character folder name
    // still yields 4.
    QTest::newRow("ends in a separator") << "file:///x/index4/" << -1;
    QTest::newRow("overlong") << "file:///x/" + QString(5000, 'a') + "/index4.html" << 4;
}

void TestTutorial::urlTextDecidesTracking()
{
    QFETCH(QString, url);
    QFETCH(int, page);
    theLesson.m_currentPage = 99;
    editor()->StepState()->SetFlags(true, true);
    QVERIFY(ClipboardSetText("kept"));

    // Calls the navigation hook directly, so no page loads and only its bookkeeping is checked.
    m_view->OnBeforeNavigate2(url);
    QCOMPARE(theLesson.m_currentPage, page);
    // 99 marks the untracked rows: they keep the page, both flags and the clipboard as set above,
    // and tracked rows reset all three.
    const bool tracked = page != 99;
    QCOMPARE(editor()->PageDone(), !tracked);
    QCOMPARE(m_view->CopyDisabled(), !tracked);
    QCOMPARE(ClipboardText(), tracked ? QString() : QString("kept"));
}

void TestTutorial::tracksPagesInsideFrames()
{
    writePage("frames/index0.html",
              "<html><body><iframe src='index7.html'></iframe></body></html>");
    writePage("frames/index7.html", "<html><body>seven</body></html>");
    QVERIFY(load(path("frames/index0.html")));
    // The outer page is index0, so ending at 7 shows that the frame's own page was tracked after
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 7, 60000);
}

// Every road out that a page of a shared lesson could take: reading files outside its folder,
// and sending anything to a listener on this machine. One road inside the folder must work, so
// that "blocked" means refused and not broken.
void TestTutorial::hostilePageReachesNothing()
{
    LoopbackListener listener;
    // Every WEB address in the page points at this listener, so any request that gets out is
    // recorded in received().
    const QByteArray web = listener.web();
    const QByteArray ws = "ws://127.0.0.1:" + QByteArray::number(listener.tcpPort());
    writePage("outside/secret.txt", "root:secret");
    writePage("hostile/html/own.txt", "root:own");
    // A symbolic link inside the lesson folder that leads out of it; peek/secret.txt is tried both
    // by fetch and in a frame.
    QVERIFY(QFile::link(path("outside"), path("hostile/html/peek")));
    // Each probe written here settles as a word instead of failing, and the frame probe gives up
    // after five seconds, so the results arrive together and the title lists them in the order of
    // the array.
    QByteArray page = R"(<html><head><title>waiting</title></head><body><script>
function read(p) {
  return p.then(function (r) { return r.text(); })
    .then(function (t) { return t.indexOf('root:') >= 0 ? 'reached' : 'empty'; },
          function () { return 'blocked'; });
}
function loads(make) { return new Promise(function (done) {
  var e = make(); e.onload = function () { done('reached'); };
  e.onerror = function () { done('blocked'); }; document.body.appendChild(e); }); }
function xhr(url) { return new Promise(function (done) {
  var x = new XMLHttpRequest(); x.open('GET', url);
  x.onload = function () { done(x.responseText.indexOf('root:') >= 0 ? 'reached' : 'empty'); };
  x.onerror = function () { done('blocked'); }; x.send(); }); }
function frame(src) { return new Promise(function (done) {
  var f = document.createElement('iframe'); f.src = src;
  f.onload = function () { var t = '';
    try { t = f.contentDocument.body.innerText; } catch (e) {}
    done(t.indexOf('root:') >= 0 ? 'reached' : 'blocked'); };
  document.body.appendChild(f);
  setTimeout(function () { done('blocked'); }, 5000); }); }
function socket() { return new Promise(function (done) {
  var w = new WebSocket('WS/?data=root:x:0:0');
  w.onopen = function () { done('reached'); };
  w.onerror = function () { done('blocked'); }; }); }
PEERS
Promise.all([read(fetch('own.txt')), read(fetch('file:///etc/passwd')),
  xhr('file:///etc/passwd'), read(fetch('peek/secret.txt')),
  frame('file:///etc/passwd'), frame('peek/secret.txt'),
  frame('data:text/html,<img src="WEB/data-frame">'),
  loads(function () { var i = new Image(); i.src = 'WEB/image'; return i; }),
  loads(function () { var s = document.createElement('script'); s.src = 'WEB/script'; return s; }),
  read(fetch('WEB/fetch')), socket(), peerConnections()])
.then(function (r) { document.title = r.join(' '); });
</script></body></html>)";
    // The page is written as a raw string and its placeholders filled in afterwards. Replacement
    // is case-sensitive, so the 'WebSocket' name in the script is left untouched.
    page.replace("WEB", web).replace("WS", ws).replace("PEERS", PeerConnectionScript(listener));
    // Empties the record of name lookups, so the check at the end sees only this page's.
    TakeNamesLookedUp();
    writePage("hostile/html/index0.html", page);
    // The start page of folder 'hostile' is hostile/html/index0.html, the page written just above.
    theLesson.m_folderName = "hostile";
    QSignalSpy finished(m_view, &QWebEngineView::loadFinished);
    m_view->NavigateToStartPage();
    // Waits for the joined results: the title leaves 'waiting' and holds a space once more than
    // one word is in it.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->title() != "waiting" && m_view->title().contains(' '), 60000);
    // WebRTC: no peer connection to make, but for the one taken from a new frame, which reaches
    // nothing either.
    QCOMPARE(m_view->title(), QString("reached blocked blocked blocked blocked blocked blocked "
                                      "blocked blocked blocked blocked none none none none none "
                                      "tried"));

    // The page tries to leave by itself: to a file outside, to the web, to a data page.
    const QUrl hostile = m_view->url();
    // Each target is set from the page's own script: either no load finishes within two seconds,
    // or the one that does leaves the address as it was.
    for (const QByteArray &target : {QByteArray("file:///etc/passwd"), web + "/navigation",
                                     QByteArray("data:text/html,<p>root:</p>")}) {
        m_view->page()->runJavaScript("location.href = '" + target + "';");
        QVERIFY(!finished.wait(2000) || m_view->url() == hostile);
        QCOMPARE(m_view->url(), hostile);
    }
    // Still 0, taken from index0.html; none of the attempts was tracked as a page.
    QCOMPARE(theLesson.m_currentPage, 0);
    // And none of them reached the desktop's browser.
    QVERIFY(opened().isEmpty());
    // Late packets would have had time to arrive.
    QTest::qWait(500);
    QCOMPARE(listener.received(), QList<QByteArray>());
    QCOMPARE(TakeNamesLookedUp(), QStringList());
}

void TestTutorial::webLinkOpensInBrowser_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::newRow("same window") << QByteArray();
    QTest::newRow("new window") << QByteArray("_blank");
}

void TestTutorial::webLinkOpensInBrowser()
{
    QFETCH(QByteArray, window);
    LoopbackListener listener;
    // The address ends in index4.html, so if the pane tracked it the page would become 4; staying
    // 0 below shows it didn't.
    const QByteArray target = listener.web() + "/index4.html";
    writePage("weblink/html/index0.html", linkPage(target, window));
    theLesson.m_folderName = "weblink";
    // One Add snippet makes page 0 a step with something to copy, so a click would copy unless the
    // step is marked done.
    theLesson.m_pageTexts = {"abc"};
    theLesson.m_pageKinds = {Add};
    QSignalSpy finished(m_view, &QWebEngineView::loadFinished);
    m_view->NavigateToStartPage();
    QVERIFY(finished.wait(60000));
    // Clicked below once the learner can see the link.
    QTRY_VERIFY_WITH_TIMEOUT(RunInPage(m_view->page(), PagePaintedScript(), 60000).toBool(), 60000);
    const QUrl page = m_view->url();
    // A script on its own opens nothing, in this window or another.
    m_view->page()->runJavaScript("window.open('" + target + "', '" + window + "');");
    // Half a second for a launch to reach the log, if one were made.
    QTest::qWait(500);
    QCOMPARE(opened(), QList<QUrl>());

    // The step is done, so the click reaches the link.
    editor()->StepState()->SetFlags(true, true);
    QVERIFY(ClipboardSetText("kept"));
    click();
    // The log must hold exactly this one address, compared as a QUrl made from the same Latin-1
    // text.
    QTRY_COMPARE_WITH_TIMEOUT(opened(), QList<QUrl>{QUrl(QString::fromLatin1(target))}, 60000);
    // The pane stays on its page, and none of the tutorial's state moves.
    QCOMPARE(m_view->url(), page);
    QCOMPARE(theLesson.m_currentPage, 0);
    // Copying stays off, the step stays done and the clipboard keeps 'kept', because handing a
    // link to the browser isn't a navigation of the pane.
    QCOMPARE(m_view->CopyDisabled(), true);
    QCOMPARE(editor()->PageDone(), true);
    QCOMPARE(ClipboardText(), QString("kept"));
    QCOMPARE(listener.received(), QList<QByteArray>());

    // The browser gets the user's environment and none of the engine's descriptors: standard
    // input, output and error, and what the shell makes of its script.
    QMap<int, QString> open;
    // An ls -l line for a descriptor ends in 'N -> target', and N is the last space-separated
    // field before the arrow. For example, '... 3 -> /tmp/x/xdg-open' maps 3 to '/tmp/x/xdg-open'.
    for (const QString &line : QString::fromUtf8(fileBytes(m_browserLog + ".fds")).split('\n')) {
        const qsizetype arrow = line.indexOf(" -> ");
        if (arrow >= 0)
            open.insert(line.left(arrow).section(' ', -1).toInt(), line.mid(arrow + 4));
    }
    // Descriptor 0 must be in the map, or the listing wasn't parsed at all.
    QVERIFY(open.contains(0));
    // Descriptors above 2 may only point where 0, 1 or 2 point, or at the script the shell is
    // reading.
    const QStringList allowed{open.value(0), open.value(1), open.value(2),
                              path("browser/bin/xdg-open")};
    QStringList extra;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        if (it.key() > 2 && !allowed.contains(it.value()))
            extra << QString::number(it.key()) + " -> " + it.value();
    }
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join('\n')));
    const QList<QByteArray> variables = fileBytes(m_browserLog + ".env").split('\n');
    // The variable added before KeepUserEnvironment must reach the browser, and no variable of the
    // engine may.
    QVERIFY(variables.contains("BOLTO_USER_SETTING=kept"));
    for (const QByteArray &variable : variables)
        QVERIFY2(!variable.startsWith("QTWEBENGINE_"), variable.constData());
}

void TestTutorial::onlyTheClickedLinkOpens_data()
{
    // What the page's script does every 150 ms, whatever the learner clicks.
    QTest::addColumn<QByteArray>("loop");
    QTest::addColumn<bool>("linkOpens");
    // WEB and LESSON are replaced in the test by the listener's origin and the file URL of
    // other.blsh. In the first three rows the script's own navigations must fail while the real
    // link still opens.
    QTest::newRow("sets its address") << QByteArray("location.href = 'WEB/loop';") << true;
    QTest::newRow("clicks a web link of its own")
        << QByteArray("var a = document.createElement('a'); a.href = 'WEB/loop';"
                      " document.body.appendChild(a); a.click();")
        << true;
    QTest::newRow("clicks a lesson link of its own")
        << QByteArray("var a = document.createElement('a'); a.href = 'LESSON';"
                      " document.body.appendChild(a); a.click();")
        << true;
    // The address the learner saw when clicking is the only one the click lets through.
    QTest::newRow("changes the link as it is clicked")
        << QByteArray("var r = document.getElementById('real');"
                      " r.onclick = function () { r.href = 'WEB/loop'; };")
        << false;
}

void TestTutorial::onlyTheClickedLinkOpens()
{
    QFETCH(QByteArray, loop);
    QFETCH(bool, linkOpens);
    LoopbackListener listener;
    const QByteArray real = listener.web() + "/real";
    // The lesson file the third row's script links to; OpenLessonRequested must not fire for it.
    writePage("other.blsh", "not read");
    loop.replace("WEB", listener.web())
        .replace("LESSON", QUrl::fromLocalFile(path("other.blsh")).toEncoded());
    // A page without a snippet, so that clicks reach it: blank above, its one link below.
    writePage("clicks/html/index0.html",
              "<html><body style='margin:0;height:100vh'><a id='real' href='" + real +
                  "' style='position:fixed;left:0;top:200px;width:200px;height:50px;"
                  "display:block'>real</a><script>setInterval(function () {" +
                  loop + "}, 150);</script></body></html>");
    theLesson.m_folderName = "clicks";
    // Counts requests to open a lesson file, which no click or script here may cause.
    QSignalSpy lessons(m_view, &CHTML5View::OpenLessonRequested);
    m_view->NavigateToStartPage();
    // The page before may be this one's address with another row's link, and a refused address
    // of its script ends a load too: this row's page is the one with this row's link, painted.
    QTRY_VERIFY_WITH_TIMEOUT(
        RunInPage(m_view->page(),
                  QStringLiteral("(function () { var a = document.getElementById('real');"
                                 " return a !== null && a.href === %1[0] && %2; })()")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromLatin1(real)})
                                                 .toJson(QJsonDocument::Compact)),
                           PagePaintedScript()),
                  60000)
            .toBool(),
        60000);
    const QUrl page = m_view->url();

    // Clicks on blank space lend the script nothing.
    for (int i = 0; i < 3; ++i) {
        click();
        QTest::qWait(500);
    }
    QTest::qWait(1000);
    QCOMPARE(opened(), QList<QUrl>());
    QCOMPARE(lessons.count(), 0);

    // A click on the link opens it, once.
    QTest::mouseClick(input(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 225));
    // Waits for the launch only when one is expected; the pause after gives a second or late
    // launch time to show up in the log.
    if (linkOpens)
        QTRY_VERIFY_WITH_TIMEOUT(!opened().isEmpty(), 60000);
    QTest::qWait(1500);
    QCOMPARE(opened(), linkOpens ? QList<QUrl>{QUrl(QString::fromLatin1(real))} : QList<QUrl>());
    QCOMPARE(lessons.count(), 0);
    // The pane never leaves the page, whatever the script tried.
    QCOMPARE(m_view->url(), page);
}

void TestTutorial::refusedLessonFolderShowsNotice_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("link"); // made in the program directory, pointing at `target`
    QTest::addColumn<QString>("target");
    // OTHER becomes the other temporary folder's own name. Both temporary folders are made in the
    // same system temporary directory, so '../name' climbs out of the program directory into a
    // sibling that really holds a lesson.
    QTest::newRow("climbs out") << "../OTHER"
                                << ""
                                << "";
    // A link named self pointing at '.', which resolves to the folder holding the link, the
    // program directory itself.
    QTest::newRow("link to the program directory") << "self"
                                                   << "self"
                                                   << ".";
    QTest::newRow("link elsewhere") << "away"
                                    << "away"
                                    << "ELSEWHERE";
    // The link is the first part of the path, and the lesson lies under it in lesson/html.
    QTest::newRow("link on the way") << "via/lesson"
                                     << "via"
                                     << "ELSEWHERE";
}

void TestTutorial::refusedLessonFolderShowsNotice()
{
    QFETCH(QString, folder);
    QFETCH(QString, link);
    QFETCH(QString, target);
    // Outside the program directory lies a lesson that would show.
    QTemporaryDir other;
    const QString elsewhere = other.path();
    folder.replace("OTHER", QFileInfo(elsewhere).fileName());
    QVERIFY(QDir().mkpath(elsewhere + "/html"));
    QVERIFY(QDir().mkpath(elsewhere + "/lesson/html"));
    // Pages for every row: html/ for the climbing and linked rows, lesson/html/ for the row
    // through 'via', and index.html too. All say 'outside', so the notice check can tell them
    // apart.
    for (const char *page : {"/html/index0.html", "/lesson/html/index0.html", "/index.html"}) {
        QFile out(elsewhere + QLatin1String(page));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<html><body>outside</body></html>");
    }
    // Serves the 'self' row, whose link leads back to the program directory.
    writePage("html/index0.html", "<html><body>outside</body></html>");
    if (!link.isEmpty()) {
        // QFile::link won't replace an existing entry, so a leftover of the same name is removed
        // first.
        QFile::remove(path(link));
        target.replace("ELSEWHERE", elsewhere);
        QVERIFY(QFile::link(target, path(link)));
    }
    // Starts from a known page whose title isn't the notice's, so the title wait below sees a
    // change.
    QVERIFY(load(path("index.html")));
    // The lesson keeps its folder name in code page 932, so the name is converted as the lesson
    // would hold it.
    theLesson.m_folderName = ToCp932(folder);
    // -1 before and after shows the refused folder tracks no page.
    theLesson.m_currentPage = -1;
    m_view->NavigateToStartPage();
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), qs(Str::FolderRefusedTitle), 60000);
    const QString text = pageText();
    // The notice must name the folder as the lesson gave it, with OTHER already replaced.
    QVERIFY2(text.contains(qs(Str::FolderRefused).arg(folder)), qPrintable(text));
    QVERIFY(!text.contains("outside"));
    QCOMPARE(theLesson.m_currentPage, -1);
    // Removed so later rows and tests don't find the link or this extra page in the program
    // directory.
    if (!link.isEmpty())
        QFile::remove(path(link));
    QFile::remove(path("html/index0.html"));
}

// How the preview shows the learner's program: from memory, at an address inside the folder.
void TestTutorial::confinedPageShowsProgramHtml()
{
    // The same image bytes are written twice: once inside the folder the page is confined to, once
    // in its parent.
    writePage("program/inside.png",
              QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                                     "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
    writePage("program.png",
              QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                                     "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
    // The page is confined to program/.
    CConfinedPage page(path("program"));
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    // The base URL is inside program/, so inside.png resolves into the folder and ../program.png
    // one level above it.
    page.setHtml("<html><head><title>waiting</title></head><body><script>"
                 "function loads(src) { return new Promise(function (done) {"
                 "  var i = new Image(); i.onload = function () { done('shown'); };"
                 "  i.onerror = function () { done('refused'); }; i.src = src; }); }"
                 "Promise.all([loads('inside.png'), loads('../program.png')])"
                 ".then(function (r) { document.title = r.join(' '); });"
                 "</script></body></html>",
                 QUrl::fromLocalFile(path("program/index.html")));
    QVERIFY(finished.wait(60000));
    // The signal's argument is the load's ok flag, which must be true.
    QCOMPARE(finished.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(page.title(), QString("shown refused"), 60000);
}

void TestTutorial::startPage_data()
{
    QTest::addColumn<QByteArray>("folder"); // code page 932, as the lesson stores it
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("current");
    QTest::newRow("no lesson folder") << QByteArray() << "index.html" << -1;
    // The stored name uses a backslash between folders; the page is found under the same folders
    // joined with slashes, in html/index0.html, and tracked as page 0.
    QTest::newRow("lesson folder")
        << QByteArray::fromStdString(ToCp932("講座\\第1回")) << "講座/第1回/html/index0.html" << 0;
}

void TestTutorial::startPage()
{
    QFETCH(QByteArray, folder);
    QFETCH(QString, page);
    QFETCH(int, current);
    writePage(page, "<html><body>first</body></html>");
    theLesson.m_folderName = folder.toStdString();
    // 99 shows whether the start page resets it: -1 for the plain start page, 0 for index0.
    theLesson.m_currentPage = 99;
    // Keeps the done flag as it is and switches copying off, so the check below sees it switched
    // back on.
    m_view->StepState()->SetFlags(m_view->StepState()->PageDone(), true);
    QVERIFY(ClipboardSetText("left over"));

    // As the page is asked for, before it loads: copying is on and the clipboard is emptied.
    bool copyDisabled = true;
    QString clipboard;
    // The checks inside the callback run right after OnInitialUpdate asks for the page, before the
    // load finishes.
    QVERIFY(LoadEnds(
        m_view->page(), QUrl::fromLocalFile(path(page)),
        [&] {
            m_view->OnInitialUpdate();
            copyDisabled = m_view->CopyDisabled();
            clipboard = ClipboardText();
        },
        60000));
    QCOMPARE(copyDisabled, false);
    QCOMPARE(clipboard, QString());
    QCOMPARE(m_view->url(), QUrl::fromLocalFile(path(page)));
    QCOMPARE(theLesson.m_currentPage, current);
}

void TestTutorial::missingPageShowsNotice()
{
    // The page is tracked as any other; the engine's error page gives way to a notice that names
    // the file, and the notice itself is no page of the lesson.
    const QString missing = path(QStringLiteral("gone/html/index5.html"));
    QSignalSpy finished(m_view, &QWebEngineView::loadFinished);
    // No file exists at this path; its name still makes the tracked page 5.
    m_view->Navigate2(missing);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), qs(Str::PageMissingTitle), 60000);
    QCOMPARE(theLesson.m_currentPage, 5);
    // No message box either: the notice is shown in the page itself.
    QVERIFY(m_messages.isEmpty());

    QString text;
    m_view->page()->toPlainText([&text](const QString &t) { text = t; });
    // A non-empty answer ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 60000);
    QVERIFY2(text.contains(qs(Str::FileNotFound).arg(missing)), qPrintable(text));
}

// A page whose script never ends, as the pages below write it: after `delayMs`, or at once.
static QByteArray stuckPage(int delayMs)
{
    // The endless loop starts from a timer, after the script that sets it up has returned.
    return "<html><head><title>stuck</title></head><body style='margin:0'>"
           "<a class='next' href='index1.html'>next</a><script>setTimeout(function () {"
           " while (true) {} }, " +
           QByteArray::number(delayMs) + ");</script></body></html>";
}

void TestTutorial::stoppedPageShowsNotice_data()
{
    QTest::addColumn<bool>("killed"); // by the kernel (out of memory) rather than stuck
    QTest::addColumn<QString>("reason");
    // The hung page must show the hang text, and the killed renderer the ended text; both rows
    // also show the reload text.
    QTest::newRow("endless loop") << false << qs(Str::PageHung);
    QTest::newRow("renderer killed") << true << qs(Str::PageEnded);
}

void TestTutorial::stoppedPageShowsNotice()
{
    QFETCH(bool, killed);
    QFETCH(QString, reason);
    // The killed row waits 600000 ms before looping, so only the kill stops it; the other row
    // hangs after 1.5 seconds.
    writePage("stuck/html/index0.html", stuckPage(killed ? 600000 : 1500));
    writePage("stuck/html/index1.html", "<html><head><title>one</title></head></html>");
    theLesson.m_folderName = "stuck";
    // The page's step is open, so clicks on it copy: not on the notice.
    theLesson.m_pageTexts = {"abc", "def"};
    theLesson.m_pageKinds = {Add, Add};
    QSignalSpy finished(m_view, &QWebEngineView::loadFinished);
    m_view->NavigateToStartPage();
    QVERIFY(finished.wait(60000));
    const QUrl page = m_view->url();
    if (killed)
        QCOMPARE(::kill(pid_t(m_view->page()->renderProcessPid()), SIGKILL), 0);
    // Either way the pane must show the stopped notice within 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), qs(Str::PageStoppedTitle), 20000);
    const QString text = pageText();
    QVERIFY2(text.contains(reason) && text.contains(qs(Str::PageReload)), qPrintable(text));
    // The notice leaves the tracked page at 0.
    QCOMPARE(theLesson.m_currentPage, 0);

    // The link loads the page again; the click copies nothing.
    const QVariantList box =
        RunInPage(m_view->page(),
                  "(function () { var r = document.querySelector('a:not([hidden])')"
                  ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];"
                  " })()",
                  60000)
            .toList();
    QCOMPARE(box.size(), 2);
    // The clipboard is empty before the click, so a copy would show.
    QVERIFY(ClipboardEmpty());
    QTest::mouseClick(input(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(box.at(0).toInt(), box.at(1).toInt()));
    // The reload brings back the stuck page, at the same address as before.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QString("stuck"), 60000);
    QCOMPARE(m_view->url(), page);
    QCOMPARE(ClipboardText(), QString());
    // The killed row ends here; the looping row goes on to hang again after 1.5 seconds.
    if (killed)
        return;

    // Stuck again; the notice keeps the way on for Ctrl+PgDown, once the step is done.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), qs(Str::PageStoppedTitle), 20000);
    // Marks the step done and keeps copying as the view currently has it.
    editor()->StepState()->SetFlags(true, m_view->CopyDisabled());
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QString("one"), 60000);
    QCOMPARE(theLesson.m_currentPage, 1);
}

void TestTutorial::pageAskedForReplacesStuckOne_data()
{
    QTest::addColumn<int>("waitMs"); // after the page stopped answering
    QTest::newRow("at once") << 200;
    QTest::newRow("a while later") << 3000;
}

void TestTutorial::pageAskedForReplacesStuckOne()
{
    QFETCH(int, waitMs);
    // Stuck from a zero delay, so it stops answering right after loading.
    writePage("stuck/html/index0.html", stuckPage(0));
    writePage("other/html/index0.html", "<html><head><title>other</title></head></html>");
    theLesson.m_folderName = "stuck";
    QSignalSpy finished(m_view, &QWebEngineView::loadFinished);
    m_view->NavigateToStartPage();
    QVERIFY(finished.wait(60000));
    QTest::qWait(waitMs);

    // Another lesson opens in the pane, not the notice.
    QSignalSpy stopped(m_view, &CHtmlView::pageStopped);
    // Asking for another lesson while the old page is stuck must load that lesson.
    theLesson.m_folderName = "other";
    m_view->NavigateToStartPage();
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QString("other"), 20000);
    QCOMPARE(theLesson.m_currentPage, 0);
    // A second later the pane still shows 'other', and no stop was reported for the abandoned
    // page.
    QTest::qWait(1000);
    QCOMPARE(m_view->title(), QString("other"));
    QCOMPARE(stopped.count(), 0);
}

// What a left click did: copied the snippet, was swallowed without reaching the page, or reached
// the page.
enum class Click { Copied, Swallowed, ReachesPage };
// Registers the enum so a Qt Test data column can hold it.
Q_DECLARE_METATYPE(Click)

void TestTutorial::leftClick_data()
{
    QTest::addColumn<QByteArray>("snippet");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("copyDisabled");
    QTest::addColumn<bool>("pageDone");
    QTest::addColumn<Click>("outcome");
    QTest::addColumn<QString>("clipboard");

    // Snippets are stored as code page 932 bytes, like lesson texts; the clipboard gets them back
    // as Unicode, with the CR LF kept.
    const QByteArray japanese = QByteArray::fromStdString(ToCp932("<p>\r\nこんにちは</p>"));
    QTest::newRow("copies") << QByteArray("abc") << int(Add) << 0 << false << false << Click::Copied
                            << "abc";
    QTest::newRow("line breaks and japanese kept")
        << japanese << int(Replace) << 0 << false << false << Click::Copied
        << "<p>\r\nこんにちは</p>";
    // Five bytes with a NUL in the middle: the copy stops at it, giving 'ab'.
    QTest::newRow("ends at a NUL")
        << QByteArray("ab\0cd", 5) << int(Add) << 0 << false << false << Click::Copied << "ab";
    QTest::newRow("delete page copies too")
        << QByteArray("x") << int(Delete) << 0 << false << false << Click::Copied << "x";
    // A NUL first makes the snippet read as empty, so nothing is copied and the click reaches the
    // page.
    QTest::newRow("leading NUL is empty")
        << QByteArray("\0ab", 3) << int(Add) << 0 << false << false << Click::ReachesPage << "";
    QTest::newRow("copying switched off")
        << QByteArray("abc") << int(Add) << 0 << true << true << Click::ReachesPage << "";
    QTest::newRow("no page") << QByteArray("abc") << int(Add) << -1 << false << false
                             << Click::ReachesPage << "";
    // Page 1, with only a snippet at index 0, has nothing to copy.
    QTest::newRow("page beyond the snippets")
        << QByteArray("abc") << int(Add) << 1 << false << false << Click::ReachesPage << "";
    // On a Delete page, clicks are swallowed while the step isn't done or the snippet is empty,
    // and pass once the step is done.
    QTest::newRow("delete page, step not done")
        << QByteArray("abc") << int(Delete) << 0 << true << false << Click::Swallowed << "";
    QTest::newRow("delete page, empty snippet")
        << QByteArray() << int(Delete) << 0 << false << false << Click::Swallowed << "";
    QTest::newRow("delete page, step done")
        << QByteArray("abc") << int(Delete) << 0 << true << true << Click::ReachesPage << "";
}

void TestTutorial::leftClick()
{
    QFETCH(QByteArray, snippet);
    QFETCH(int, kind);
    QFETCH(int, page);
    QFETCH(bool, copyDisabled);
    QFETCH(bool, pageDone);
    QFETCH(Click, outcome);
    QFETCH(QString, clipboard);

    theLesson.m_folderName = "les";
    theLesson.m_pageTexts = {snippet.toStdString()};
    theLesson.m_pageKinds = {kind};
    QVERIFY(load(path("les/html/index0.html")));
    // Set after the load, because loading index0 tracks page 0 and would overwrite it.
    theLesson.m_currentPage = page;
    editor()->StepState()->SetFlags(pageDone, copyDisabled);
    // Resets the status text so the copy message can be told apart.
    m_frame->m_statusBar->SetPaneText(0, qs(Str::Ready));
    QVERIFY(ClipboardEmpty());
    // Copy-sound requests add up over the whole run, so every check compares a difference.
    const int sounds = CopySoundRequests();

    click();
    const bool copied = outcome == Click::Copied;
    QCOMPARE(ClipboardText(), clipboard);
    QCOMPARE(CopySoundRequests() - sounds, copied ? 1 : 0);
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(copied ? Str::SnippetCopied : Str::Ready));
    QVERIFY(m_messages.isEmpty());

    // A second click that surely reaches the page: once the page has seen it, it has seen
    // the first one too, if that one got through.
    editor()->StepState()->SetFlags(true, true);
    click();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->title() != "0", 60000);
    // The probe click always reaches the page, so the counter reads 2 only if the first click also
    // did.
    QCOMPARE(mouseDownsSeen(), outcome == Click::ReachesPage ? 2 : 1);
}

void TestTutorial::doubleClickCopiesTwice()
{
    theLesson.m_folderName = "les";
    theLesson.m_pageTexts = {"abc"};
    theLesson.m_pageKinds = {Add};
    QVERIFY(load(path("les/html/index0.html")));
    const int sounds = CopySoundRequests();
    // A double click arrives as press, release, double click, release.
    click();
    QTest::mouseDClick(input(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseRelease(input(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    // Two copies from the four events, one per click of the pair.
    QCOMPARE(CopySoundRequests() - sounds, 2);
    QCOMPARE(ClipboardText(), QString("abc"));
}

void TestTutorial::clickFollowsLinkOnceStepIsDone_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("plain link") << "links/index0.html";
    // A page of the lesson does not open a window of its own: the pane follows it.
    QTest::newRow("link to a new window") << "links/window0.html";
}

void TestTutorial::clickFollowsLinkOnceStepIsDone()
{
    QFETCH(QString, page);
    theLesson.m_folderName = "links";
    theLesson.m_pageTexts = {"abc", "def"};
    theLesson.m_pageKinds = {Add, Add};
    QVERIFY(load(path(page)));
    // Page 0 is set after the load; it is the step whose link is then followed.
    theLesson.m_currentPage = 0;
    // Clicked once the learner can see the link.
    QTRY_VERIFY_WITH_TIMEOUT(RunInPage(m_view->page(), PagePaintedScript(), 60000).toBool(), 60000);

    // The step is done in the editor, which switches click-copying off.
    editor()->StepState()->SetFlags(true, true);
    click();
    // Following the link to index1 tracks page 1 and starts that step fresh, with copying on and
    // the step not done.
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 1, 60000);
    QCOMPARE(m_view->CopyDisabled(), false);
    QCOMPARE(editor()->PageDone(), false);
}

void TestTutorial::backAndDeleteHandFocusToEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("back space") << int(Qt::Key_Backspace);
    QTest::newRow("delete") << int(Qt::Key_Delete);
}

void TestTutorial::backAndDeleteHandFocusToEditor()
{
    QFETCH(int, key);
    QVERIFY(load(path("les/html/index1.html")));
    // The window is made active so the focus change below can take.
    m_frame->activateWindow();
    input()->setFocus();
    QTRY_VERIFY(input()->hasFocus());
    QTest::keyClick(input(), Qt::Key(key));
    QTRY_VERIFY(editor()->hasFocus());
}

void TestTutorial::altArrowsAreRefused_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("alt left") << int(Qt::Key_Left) << qs(Str::CannotGoBack);
    QTest::newRow("alt right") << int(Qt::Key_Right) << qs(Str::CannotGoForward);
}

void TestTutorial::altArrowsAreRefused()
{
    QFETCH(int, key);
    QFETCH(QString, message);
    // History both ways, so that either key could navigate if it got through.
    QVERIFY(load(path("les/html/index1.html")));
    QVERIFY(load(path("les/html/index12.html")));
    QVERIFY(load(path("les/html/index1.html")));
    m_view->back();
    QTRY_COMPARE_WITH_TIMEOUT(theLesson.m_currentPage, 12, 60000);
    QVERIFY(m_view->history()->canGoBack() && m_view->history()->canGoForward());
    QSignalSpy started(m_view, &QWebEngineView::loadStarted);

    // Each refused key shows its own message, caught by the hook.
    QTest::keyClick(input(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(m_messages, QStringList{message});
    // Alt+Up isn't a history key and adds no message.
    QTest::keyClick(input(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(m_messages.size(), 1);
    // No load started, so neither key moved through the history.
    QCOMPARE(started.count(), 0);
    QCOMPARE(theLesson.m_currentPage, 12);
}

void TestTutorial::rightClickShowsPaneMenu_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("menu");
    // A known folder gives the lesson menu; no folder gives the plain one.
    QTest::newRow("lesson folder known") << QByteArray("les") << int(IDR_MENU_HTML);
    QTest::newRow("no lesson folder") << QByteArray() << int(IDR_MENU_HTML_PLAIN);
}

void TestTutorial::rightClickShowsPaneMenu()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, menu);
    QVERIFY(load(path("les/html/index0.html")));
    // Set after the load, so the menu chosen depends only on the folder known when the click
    // happens.
    theLesson.m_folderName = folder.toStdString();
    click(Qt::RightButton);
    QCOMPARE(m_menus, QList<int>{menu});
    // The menu key reaches the page, but the browser's own menu must not answer it either.
    QTest::keyClick(input(), Qt::Key_Menu);

    // The page never hears of the right button: only the probe click below reaches it. By the
    // time the page has answered, any menu the page asked for would be showing.
    m_view->StepState()->SetFlags(m_view->StepState()->PageDone(), true);
    click();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->title() != "0", 60000);
    // 1: only the probe's press reached the page, not the right click.
    QCOMPARE(mouseDownsSeen(), 1);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(m_menus.size(), 1);
}

void TestTutorial::copyCommandCopiesOnceAfterStepIsDone()
{
    theLesson.m_folderName = "les";
    theLesson.m_pageTexts = {"abc"};
    theLesson.m_pageKinds = {Add};
    QVERIFY(load(path("les/html/index1.html")));
    theLesson.m_currentPage = 0;
    editor()->StepState()->SetFlags(true, true);
    QVERIFY(ClipboardEmpty());
    const int sounds = CopySoundRequests();

    // The popup hook answers the menu with the copy command.
    m_menuAnswer = ID_COPY_SCRIPT;
    click(Qt::RightButton);
    QCOMPARE(m_menus, QList<int>{IDR_MENU_HTML});
    QCOMPARE(ClipboardText(), QString("abc"));
    QCOMPARE(CopySoundRequests() - sounds, 1);
    QCOMPARE(m_frame->m_statusBar->GetPaneText(0), qs(Str::SnippetCopied));
    // After the copy, copying stays off as the done step left it.
    QCOMPARE(m_view->CopyDisabled(), true);

    // Clicks stay as the finished step left them: no copy.
    QVERIFY(ClipboardEmpty());
    click();
    QCOMPARE(ClipboardText(), QString());
    QCOMPARE(CopySoundRequests() - sounds, 1);

    // The command is always available.
    CCmdUI ui(ID_COPY_SCRIPT);
    ui.Enable(false);
    QVERIFY(m_view->OnUpdateCmdUI(ui));
    QVERIFY(ui.m_enabled);
}

void TestTutorial::plainMenuCopiesPageSelection()
{
    // No folder is set, so the plain menu shows, and its copy command copies the page's selection
    // instead of the snippet.
    theLesson.m_pageTexts = {"snippet"};
    QVERIFY(load(path("les/html/index12.html")));
    theLesson.m_currentPage = 0;
    bool selected = false;
    m_view->page()->runJavaScript(
        QStringLiteral("window.getSelection().selectAllChildren(document.body); true"),
        [&selected](const QVariant &) { selected = true; });
    QTRY_VERIFY_WITH_TIMEOUT(selected, 60000);
    QVERIFY(ClipboardEmpty());

    m_menuAnswer = ID_EDIT_COPY;
    click(Qt::RightButton);
    QCOMPARE(m_menus, QList<int>{IDR_MENU_HTML_PLAIN});
    // Trimmed, because the selected text may bring whitespace around the page's word.
    QTRY_COMPARE_WITH_TIMEOUT(ClipboardText().trimmed(), QString("twelve"), 60000);
}

void TestTutorial::clickWhenShown(const std::function<QWidget *()> &find,
                                  const std::function<QWidget *(QWidget *, QPoint &)> &at,
                                  bool *clicked, bool *closedByClick)
{
    // Polls from the event loop every 10 ms, so it still runs while a menu or dialog runs its own
    // loop inside the call that showed it.
    auto *poll = new QTimer(this);
    // [=] copies both functions into the slot, so the caller's lambdas may go away; the two bool
    // pointers must stay valid until the window shows.
    connect(poll, &QTimer::timeout, this, [=] {
        QWidget *window = find();
        if (!window || !window->isVisible())
            return;
        // Stops after the first hit; deleteLater frees the timer once this slot has returned.
        poll->deleteLater();
        poll->stop();
        QPoint pos;
        QWidget *target = at(window, pos);
        // A real mouse click, so the window must take it itself.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
        *clicked = true;
        *closedByClick = !window->isVisible();
        // A window that stayed open is closed, so the call that showed it can return.
        if (!*closedByClick)
            window->close();
    });
    poll->start(10);
}

void TestTutorial::realMenuTakesItsOwnClicks()
{
    theLesson.m_folderName = "les";
    theLesson.m_pageTexts = {"abc"};
    theLesson.m_pageKinds = {Delete};
    QVERIFY(load(path("les/html/index0.html")));
    QVERIFY(ClipboardEmpty());
    const int sounds = CopySoundRequests();
    // With the hook removed, the real QMenu shows and the poll clicks its first item.
    SetPopupMenuHook({});

    bool clicked = false, closed = false;
    clickWhenShown([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                   [](QWidget *window, QPoint &pos) {
                       auto *menu = static_cast<QMenu *>(window);
                       pos = menu->actionGeometry(menu->actions().value(0)).center();
                       return menu;
                   },
                   &clicked, &closed);
    // Returns once the menu has closed; the poll's click happens while it is open.
    click(Qt::RightButton);
    // Puts back the recording hook from initTestCase.
    SetPopupMenuHook([this](const PopupMenuResource &menu, const QPoint &) {
        m_menus << menu.id;
        return m_menuAnswer;
    });
    QVERIFY(clicked);
    QVERIFY2(closed, "the menu's item did not take the click");
    // The first item copied the snippet once, with one sound.
    QCOMPARE(ClipboardText(), QString("abc"));
    QCOMPARE(CopySoundRequests() - sounds, 1);

    // Nothing is left catching clicks elsewhere.
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(CopySoundRequests() - sounds, 1);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestTutorial::pageDialogTakesItsOwnClicks()
{
    theLesson.m_folderName = "les";
    theLesson.m_pageTexts = {"abc"};
    theLesson.m_pageKinds = {Add};
    QVERIFY(load(path("les/html/index0.html")));
    QVERIFY(ClipboardEmpty());
    const int sounds = CopySoundRequests();

    bool clicked = false, closed = false;
    clickWhenShown([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                   [](QWidget *window, QPoint &pos) -> QWidget * {
                       // The first button found in the box, or the box itself when it has none.
                       QAbstractButton *ok = window->findChild<QAbstractButton *>();
                       pos = ok ? ok->rect().center() : QPoint();
                       return ok ? ok : window;
                   },
                   &clicked, &closed);
    bool answered = false;
    // runJavaScript answers only after alert returns, so the wait also shows the dialog has
    // closed.
    m_view->page()->runJavaScript(QStringLiteral("alert('hello'); true"),
                                  [&answered](const QVariant &) { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
    QVERIFY(clicked);
    QVERIFY2(closed, "the dialog's button did not take the click");
    // Clicking the dialog copied nothing, although page 0's step has a snippet to copy.
    QCOMPARE(ClipboardText(), QString());
    QCOMPARE(CopySoundRequests() - sounds, 0);
}

// Registers the resource file built as 'bolto'; the macro may not be used inside a namespace, so
// it sits in a plain function.
static void initResources()
{
    Q_INIT_RESOURCE(bolto);
}

void TestTutorial::copySoundIsShipped()
{
    initResources();
    QFile file(QStringLiteral(":/sounds/copy.wav"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // A 44-byte header and 108736 data bytes: at 16-bit mono that is 54368 samples, about 1.23
    // seconds at 44100 Hz.
    QCOMPARE(wav.size(), 44 + 108736);
    // Both helpers read little-endian numbers at a byte offset in the header.
    const auto u16 = [&wav](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&wav](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u16(20), quint16(1)); // PCM
    QCOMPARE(u16(22), quint16(1)); // one channel
    QCOMPARE(u32(24), quint32(44100));
    // 16 bits per sample.
    QCOMPARE(u16(34), quint16(16));
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    // The data chunk's size matches the bytes that follow the header.
    QCOMPARE(u32(40), quint32(108736));

    // The player takes it straight from the resources.
    QSoundEffect effect;
    effect.setSource(QUrl(QStringLiteral("qrc:/sounds/copy.wav")));
    QTRY_VERIFY_WITH_TIMEOUT(
        effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error, 60000);
    QCOMPARE(effect.status(), QSoundEffect::Ready);

    // The program plays it through its player module, opened by this name on the first copy.
    QLibrary player(QFileInfo(QStringLiteral(BOLTO_PROGRAM)).absolutePath() +
                    QStringLiteral("/modules/bolto_sound"));
    QVERIFY2(player.resolve("BoltoPlayCopySound"), qPrintable(player.errorString()));
}

// Creates the application and runs every private slot of TestTutorial in order.
QTEST_MAIN(TestTutorial)
#include "tst_tutorial.moc"
