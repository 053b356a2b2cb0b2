/*
 * Exercises the saving of a learner's progress at three levels: the SQLite store on its own
 * (records, snapshot history, schema versions), two CLessonProgress objects sharing one database
 * file, and the whole player window driven by synthetic clicks and keystrokes. Before each case,
 * init writes a fresh four-page lesson and deletes every file in the default database's folder,
 * which includes write-ahead files and moved-aside copies. cleanup stops the player. The doStep
 * helper is the usual way forward: on an unfinished page, a click in the upper half copies that
 * page's snippet, and Ctrl+V pastes it. m_user collects every message box shown and supplies its
 * answer, so many cases check that the learner is told at most once.
 */
#include "app/html5app.h"
#include "app/paths.h"
#include "appfixture.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "frame/statusbar.h"
#include "lesson/stepstate.h"
#include "platform/clipboard.h"
#include "platform/pathbytes.h"
#include "platform/popupmenu.h"
#include "playerfixture.h"
#include "progress/historydlg.h"
#include "progress/lessonprogress.h"
#include "progress/progressschema.h"
#include "progress/progressstore.h"
#include "progressv1.h"
#include "resources/resource.h"
#include "resources/texts.h"
#include "tutorial/html5view.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The learner's progress through the real window and a real SQLite database in the test's own
// data folder: resume after closing, New and reopening; finished steps that stay finished; the
// history; and a database that is damaged, locked or read-only.
class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before all cases, and init and cleanup around every case,
    // including each data row.
    void initTestCase();
    void init();
    void cleanup();

    void storeKeepsRecordsAndHistory();
    void storeLeavesNewerSchemaAlone();
    void storeUpgradesFirstVersion();
    void twoWindowsKeepEachOthersWork();
    void closeAndReopenRestores();
    // Each _data slot supplies the rows its same-named test runs once per row.
    void newThenReopenRestores_data();
    void newThenReopenRestores();
    void killedProgramLosesNothingSaved();
    void finishedPageFollowsItsLinks();
    void restlessPageSavesLittle_data();
    void restlessPageSavesLittle();
    void historyRestoreAndStartOverAreReversible();
    void changedLessonFileIsRecognised();
    void lessonWithoutFolderKeepsNothing();
    void corruptDatabaseIsMovedAside();
    void lockedDatabaseKeepsTheProgramWorking();
    void readOnlyDatabaseIsLeftUntouched();
    void linkedDatabaseIsRefused();

private:
    // Lessons, their html folders and the tutorial pages all live under the player fixture's
    // folder.
    QString file(const QString &name) const { return m_player.path(name); }
    void writeLesson(const QString &name, const std::string &folder, int pages);
    bool start(const QString &lesson);
    void stop();
    bool pageReady(int page);
    void clickPage(const QPoint &at);
    void doStep(int page);
    QString lessonText(int pages) const;
    CMainFrame *frame() const { return m_player.frame(); }
    CProgrammingView *editor() const { return m_player.editor(); }
    CHTML5View *tutorial() const { return m_player.tutorial(); }
    CLessonProgress *progress() const { return frame()->Progress(); }
    // init deletes everything in this file's folder, so no case sees progress left over from an
    // earlier one.
    QString database() const { return CSqliteProgressStore::DefaultFilePath(); }

    PlayerFixture m_player;
    UserStandIn m_user;
    // Set by init to the four-page demo lesson, which every window-level case opens unless it
    // writes its own.
    QString m_lesson;
};

namespace {
// Milliseconds allowed for page loads and for the QTRY waits on things the program restores
// asynchronously.
const int kTimeout = 30000;
// Falls in the upper half of every page written in initTestCase, so it hits the "next" link.
// Clicks at the tutorial height minus 40 hit "back".
const QPoint kNextLink(40, 40);

// An unreadable or missing file gives an empty array, so comparing it with earlier non-empty bytes
// fails.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the database holds for a lesson, read through a connection of the test's own.
QString storedProgram(const QString &databasePath, const QString &lesson)
{
    QString program;
    {
        // A separately named connection keeps this peek apart from any connection the program
        // itself opens. The read-only option means peeking can neither create the file nor write
        // to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "peek");
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT program FROM lessons WHERE path = ?"));
            query.addBindValue(lesson);
            // The result stays empty when the file cannot be opened or holds no row for the
            // lesson, so a comparison with expected text then fails.
            if (query.exec() && query.next())
                program = query.value(0).toString();
        }
        // The QSqlDatabase handle must go out of scope, which is why the inner braces are there,
        // before removeDatabase. Otherwise Qt reports that the connection is still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase("peek");
    return program;
}
} // namespace

void TestProgress::initTestCase()
{
    // Nothing else can run without a working player, so the whole run stops here if it is invalid.
    QVERIFY(m_player.isValid());
    // Qt derives settings and standard data locations from these names. They are set before any
    // case starts the program.
    QCoreApplication::setOrganizationName(qs(Str::SettingsOrganization));
    QCoreApplication::setApplicationName(qs(Str::AppName));
    m_user.install();
    // Every page: its upper half is a link onward, its lower half a link back.
    for (int page = 0; page < 4; ++page) {
        // Worked example: page 0 links next to index1 and back to index0, because max(-1, 0) is 0.
        // Page 3 links next to index4, which is never written.
        const QString html =
            QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0\">"
                           "<a id=\"next\" href=\"index%1.html\" style=\"position:fixed;top:0;"
                           "left:0;width:100%;height:50%;display:block\">next</a>"
                           "<a id=\"back\" href=\"index%2.html\" style=\"position:fixed;top:50%;"
                           "left:0;width:100%;height:50%;display:block\">back</a></body></html>")
                .arg(page + 1)
                .arg(std::max(page - 1, 0));
        QVERIFY(QDir().mkpath(file("demo/html")));
        QVERIFY(
            !WriteFile(file(QStringLiteral("demo/html/index%1.html").arg(page)), html.toStdString())
                 .isEmpty());
    }
}

void TestProgress::init()
{
    // Rewritten every time because changedLessonFileIsRecognised replaces the lesson with a
    // three-page one, which would otherwise carry over into later cases.
    writeLesson(QStringLiteral("demo.blsh"), "demo", 4);
    m_lesson = file(QStringLiteral("demo.blsh"));
    // Each case starts without saved progress.
    for (const QString &name : QDir(QFileInfo(database()).path()).entryList(QDir::Files))
        QFile::remove(QFileInfo(database()).dir().filePath(name));
    m_user.clear();
    ClipboardEmpty();
}

void TestProgress::cleanup()
{
    // The player is stopped first, so the program has let go of the database before its
    // permissions are touched.
    stop();
    const QString db = database();
    // readOnlyDatabaseIsLeftUntouched leaves the file owner-read-only. Owner write is given back
    // so the next case's program is not stuck with it.
    if (QFileInfo::exists(db))
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
}

void TestProgress::writeLesson(const QString &name, const std::string &folder, int pages)
{
    // A QVERIFY inside a helper only returns from the helper. The failure is recorded, but the
    // calling test carries on.
    QVERIFY(!WriteFile(file(name), LessonBytes(folder, pages)).isEmpty());
}

bool TestProgress::start(const QString &lesson)
{
    // The fixed window size keeps kNextLink and the height-minus-40 clicks on the intended halves
    // of each page.
    return m_player.start({lesson}, QSize(1000, 700));
}

void TestProgress::stop()
{
    m_player.stop();
}

bool TestProgress::pageReady(int page)
{
    return TutorialPageReady(tutorial(), page, kTimeout);
}

void TestProgress::clickPage(const QPoint &at)
{
    QTest::mouseClick(tutorial()->focusProxy(), Qt::LeftButton, Qt::NoModifier, at);
}

// The learner's step on `page`: a click copies the snippet, Ctrl+V in the editor pastes it.
void TestProgress::doStep(int page)
{
    // The page must be unfinished. On a finished page the same click follows the link instead of
    // copying, as finishedPageFollowsItsLinks shows.
    QVERIFY(pageReady(page));
    clickPage(kNextLink);
    // For page 1 the clipboard must hold "<p>1</p>" plus CRLF, the same text the lesson's snippet
    // yields.
    QCOMPARE(ClipboardText(), QStringLiteral("<p>%1</p>\r\n").arg(page));
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    // The paste alone is what marks the page and its step done. No further action is needed.
    QVERIFY(editor()->PageDone());
    QVERIFY(editor()->StepState()->IsStepDone(page));
}

QString TestProgress::lessonText(int pages) const
{
    QString text;
    for (int i = 0; i < pages; ++i)
        text += QStringLiteral("<p>%1</p>\r\n").arg(i);
    return text;
}

void TestProgress::storeKeepsRecordsAndHistory()
{
    QTemporaryDir dir;
    // The sub folder does not exist yet, so a successful Open also shows that the store creates
    // missing folders.
    const QString path = dir.filePath(QStringLiteral("sub/progress.sqlite"));
    // The 3 bounds the snapshot history. The loop below keeps six programs but reads back only
    // three.
    CSqliteProgressStore store(path, 3);
    QString error;
    QVERIFY2(store.Open(&error, nullptr), qPrintable(error));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may read or write the file. Group and other bits must all be clear.
    QCOMPARE(st.st_mode & 0777, 0600u);

    CLessonRecord record;
    record.path = QStringLiteral("/l/a.blsh");
    record.lessonHash = QStringLiteral("abc");
    // CRLF line ends, a tab, a trailing blank line and Japanese text must all come back unchanged.
    record.program = QStringLiteral("<p>\r\n\tレッスン\r\n\r\n</p>");
    record.page = 3;
    record.doneSteps = {0, 1, 3};
    record.caretAnchor = 4;
    record.caretPosition = 9;
    record.firstLine = 2;
    QVERIFY(store.Save(record, &error));
    record.program += QStringLiteral("x");
    QVERIFY(store.Save(record, &error)); // the later save wins
    const std::optional<CLessonRecord> loaded = store.Load(record.path, &error);
    QVERIFY(loaded);
    QCOMPARE(loaded->program, record.program);
    QCOMPARE(loaded->page, 3);
    QCOMPARE(loaded->doneSteps, record.doneSteps);
    QCOMPARE(loaded->caretAnchor, 4);
    QCOMPARE(loaded->caretPosition, 9);
    QCOMPARE(loaded->firstLine, 2);
    QCOMPARE(loaded->lessonHash, QStringLiteral("abc"));
    // An unknown lesson path loads nothing rather than an empty record.
    QVERIFY(!store.Load(QStringLiteral("/l/other.blsh"), &error));

    // A second window on the same file: both work, the later save wins.
    {
        // A second store on the same file, opened while the first is still open, must not be
        // refused or lock the first out.
        CSqliteProgressStore second(path);
        QVERIFY(second.Open(&error, nullptr));
        record.program = QStringLiteral("from the second window");
        QVERIFY(second.Save(record, &error));
    }
    QCOMPARE(store.Load(record.path, &error)->program, QStringLiteral("from the second window"));

    // Identical snapshots in a row are kept once; only the newest three stay.
    const QStringList programs{"a", "a", "a\r\nb", "a\r\nb", "c", "d"};
    // Trace: consecutive duplicates collapse, so a, a, a+b, a+b, c, d becomes a, a+b, c, d.
    // Keeping only the newest three leaves d, c, a+b.
    for (const QString &program : programs) {
        CSnapshot snapshot;
        snapshot.reason = CLessonProgress::ReasonStep;
        snapshot.page = 1;
        snapshot.program = program;
        QVERIFY(store.AddSnapshot(record.path, snapshot, &error));
    }
    const QList<CSnapshot> history = store.Snapshots(record.path, &error);
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.at(0).program, QStringLiteral("d"));
    QCOMPARE(history.at(1).program, QStringLiteral("c"));
    QCOMPARE(history.at(2).program, QStringLiteral("a\r\nb"));
    // Going from c to d replaces one line, so the newest entry counts one line added and one
    // removed.
    QCOMPARE(history.at(0).linesAdded, 1);
    QCOMPARE(history.at(0).linesRemoved, 1);
    // Snapshots can also be fetched one at a time by the id the list reports.
    QCOMPARE(store.Snapshot(history.at(1).id, &error)->program, QStringLiteral("c"));
    store.Close();

    // Write-ahead logging and the schema version are kept in the file.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
    // The store is closed by now. Its settings are read back through a connection of the test's
    // own.
    db.setDatabaseName(path);
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec("PRAGMA journal_mode") && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(query.exec("PRAGMA user_version") && query.next());
    QCOMPARE(query.value(0).toInt(), ProgressSchema::kVersion);
    // The order matters: finish the query, close, drop the last handle, then remove the
    // connection. Otherwise Qt warns that it is still in use.
    query.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
}

void TestProgress::storeLeavesNewerSchemaAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("progress.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "newer");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // A version above the one this program writes stands for a database from a newer release.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=99"));
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    const QByteArray before = fileBytes(path);
    CSqliteProgressStore store(path);
    QString error;
    // Open must refuse it with a message, leave its bytes unchanged, and create nothing beside it:
    // no write-ahead file and no moved-aside copy.
    QVERIFY(!store.Open(&error, nullptr));
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"progress.sqlite"});
}

void TestProgress::storeUpgradesFirstVersion()
{
    // A database the first version wrote: its lesson loads, and the hints are kept from now on.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("progress.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "v1");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The first version's table layout, without the later columns, holding one lesson in that
        // layout.
        QVERIFY(query.exec(kVersion1LessonsTable));
        QVERIFY(query.exec("INSERT INTO lessons(path, program, page, done_steps)"
                           " VALUES('/l/a.blsh', '<p>', 2, '0,1')"));
        QVERIFY(query.exec("PRAGMA user_version=1"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("v1");
    CSqliteProgressStore store(path);
    QString error;
    QVERIFY2(store.Open(&error, nullptr), qPrintable(error));
    std::optional<CLessonRecord> record = store.Load(QStringLiteral("/l/a.blsh"), &error);
    QVERIFY(record);
    QCOMPARE(record->program, QStringLiteral("<p>"));
    // The first version kept done steps as comma-separated text. Here "0,1" must load as the set
    // {0, 1}.
    QCOMPARE(record->doneSteps, (QSet<int>{0, 1}));
    QVERIFY(record->hints.isEmpty());
    record->hints = {{1, 3}, {4, 1}};
    record->ownSteps = {1};
    // Saving after the upgrade, then closing and reopening, shows the new columns really persist
    // for a row that predates them.
    QVERIFY(store.Save(*record, &error));
    store.Close();
    QVERIFY(store.Open(&error, nullptr));
    record = store.Load(QStringLiteral("/l/a.blsh"), &error);
    QCOMPARE(record->hints, (QHash<int, int>{{1, 3}, {4, 1}}));
    QCOMPARE(record->ownSteps, QSet<int>{1});
}

void TestProgress::twoWindowsKeepEachOthersWork()
{
    // Two windows on one lesson, each with its own progress on the one database.
    const QString path = file(QStringLiteral("two windows.sqlite"));
    // Each probe returns whatever its string holds when a save happens. The strings stand for the
    // two editors.
    QString programA;
    QString programB;
    CLessonProgress a(std::make_unique<CSqliteProgressStore>(path));
    CLessonProgress b(std::make_unique<CSqliteProgressStore>(path));
    a.SetEditorProbe([&programA] { return CLessonProgress::EditorState{programA}; });
    b.SetEditorProbe([&programB] { return CLessonProgress::EditorState{programB}; });
    // B learns the program it opens with only through this signal, which is why the check below
    // waits for it.
    connect(&b, &CLessonProgress::programReplaced, this,
            [&programB](const QString &text) { programB = text; });

    a.OpenLesson(m_lesson);
    programA = QStringLiteral("a1");
    QVERIFY(a.SaveNow());
    b.OpenLesson(m_lesson);
    // QTRY is used because B's program can arrive after OpenLesson returns.
    QTRY_COMPARE(programB, QStringLiteral("a1"));
    QVERIFY(!b.IsResuming());

    // A saves on; B, which never saw that, saves over it; then A again over B's.
    programA = QStringLiteral("a2");
    QVERIFY(a.SaveNow());
    programB = QStringLiteral("b1");
    QVERIFY(b.SaveNow());
    programA = QStringLiteral("a3");
    QVERIFY(a.SaveNow());
    // A's own saves replace nothing of anyone else's.
    programA = QStringLiteral("a4");
    QVERIFY(a.SaveNow());

    QStringList kept;
    for (const CSnapshot &snapshot : a.Snapshots()) {
        QCOMPARE(snapshot.reason, CProgressStore::ReasonOtherWindow);
        kept << snapshot.program;
    }
    // Newest first, with both kept programs marked as coming from another window.
    QCOMPARE(kept, (QStringList{"b1", "a2"}));
    // The database itself ends with the last save, even though it is A's.
    QCOMPARE(storedProgram(path, CLessonProgress::LessonKey(m_lesson)), QStringLiteral("a4"));
    QCOMPARE(m_user.messages.size(), 0);

    // The history lists them as such.
    CHistoryDlg dialog(&a);
    // The history dialog reads the same snapshots and shows the other-window reason text on each
    // entry.
    QCOMPARE(dialog.List()->count(), 2);
    QVERIFY(dialog.List()->item(0)->text().contains(qs(Str::HistoryReasonOtherWindow)));
}

void TestProgress::closeAndReopenRestores()
{
    QVERIFY(start(m_lesson));
    // Page 0 finished, the learner moves on to page 1 and then types past the pasted snippet.
    doStep(0);
    clickPage(kNextLink);
    QVERIFY(pageReady(1));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("abc"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("\tdef"));
    // Enough lines to scroll.
    for (int i = 0; i < 80; ++i)
        editor()->insertPlainText(QStringLiteral("\nline %1").arg(i));
    // Eighty extra lines give the editor enough to scroll, so a first visible line of 40 is
    // possible and can be checked after reopening.
    QTextCursor cursor = editor()->textCursor();
    cursor.setPosition(2);
    // The anchor (2) and position (6) differ, so both ends of the selection must survive, not just
    // the caret.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    editor()->setTextCursor(cursor);
    editor()->LineScroll(40 - editor()->GetFirstVisibleLine());
    QCOMPARE(editor()->GetFirstVisibleLine(), 40);
    const QString text = editor()->GetWindowText();
    // Return typed in the editor comes back as CRLF in the window text.
    QVERIFY(text.startsWith(QStringLiteral("<p>0</p>\r\nabc\r\n\tdef\r\nline 0\r\n")));
    stop();
    QCOMPARE(m_user.messages.size(), 0);

    // What another part of the program (the start page) can read without opening the lesson.
    {
        // A separate reader on the default store gets the page and done count without the lesson
        // being opened in a window.
        CLessonProgress reader(CreateDefaultProgressStore());
        const std::optional<CLessonProgress::Summary> summary = reader.ReadSummary(m_lesson);
        QVERIFY(summary);
        QCOMPARE(summary->page, 1);
        QCOMPARE(summary->doneCount, 1);
        // A lesson with no saved progress has no summary. The file need not even exist.
        QVERIFY(!reader.ReadSummary(file(QStringLiteral("never-opened.blsh"))));
    }

    QVERIFY(start(m_lesson));
    // The program is restored asynchronously after start, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->GetWindowText(), text, kTimeout);
    QVERIFY(pageReady(1));
    QCOMPARE(editor()->StepState()->DoneSteps(), (std::set<int>{0}));
    // Page 1's step was never done, so the restored page must not count as finished.
    QVERIFY(!editor()->PageDone());
    // The caret and scroll are applied after the text, so the test waits for them too.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->textCursor().anchor(), 2, kTimeout);
    QCOMPARE(editor()->textCursor().position(), 6);
    QCOMPARE(editor()->GetFirstVisibleLine(), 40);
    QCOMPARE(frame()->m_statusBar->GetPaneText(0), qs(Str::ProgressResumed));
    QCOMPARE(m_user.messages.size(), 0);
}

void TestProgress::newThenReopenRestores_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("demo.blsh");
    // Shift-JIS bytes from an archive made on another system: no UTF-8 name.
    QTest::newRow("not UTF-8") << QByteArray("demo-\x82\xa0.blsh");
}

void TestProgress::newThenReopenRestores()
{
    QFETCH(QByteArray, name);
    // The row's raw bytes go straight into the path, because a name that is not UTF-8 cannot be
    // built from a QString reliably.
    const QByteArray bytes = PathToBytes(m_player.folder()) + '/' + name;
    const std::string lessonBytes = LessonBytes("demo", 4);
    // The lesson is written with POSIX calls on the byte path for the same reason. PathFromBytes
    // then gives the name the program will be handed.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, lessonBytes.data(), lessonBytes.size()), ssize_t(lessonBytes.size()));
    ::close(fd);
    const QString lesson = PathFromBytes(bytes);
    QVERIFY(start(lesson));
    QVERIFY(pageReady(0));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("typed before New"));
    // Ctrl+N asks nothing and keeps the program with its lesson.
    QTest::keyClick(editor(), Qt::Key_N, Qt::ControlModifier);
    // New empties the editor, asks nothing, and leaves progress without a lesson.
    QVERIFY(editor()->GetWindowText().isEmpty());
    QCOMPARE(m_user.messages.size(), 0);
    QVERIFY(!progress()->HasLesson());

    // Reopening must bring back what was typed before New, so New has to have saved it under this
    // path.
    QVERIFY(m_player.app()->OpenDocumentFile(lesson));
    QTRY_COMPARE_WITH_TIMEOUT(editor()->GetWindowText(), QStringLiteral("typed before New"),
                              kTimeout);
    QCOMPARE(m_user.messages.size(), 0);
}

void TestProgress::killedProgramLosesNothingSaved()
{
    // The real program on the bundled lesson, typed into, then killed without warning.
    const QDir bin(qEnvironmentVariable("BOLTO_BIN_DIR"));
    // Runs the built program and its bundled lesson from the folder named in BOLTO_BIN_DIR, not
    // the in-process player.
    const QString lesson = bin.filePath(QStringLiteral("webgl.blsh"));
    QVERIFY(QFileInfo::exists(lesson));
    const QString typed = QStringLiteral("<!-- 途中まで -->\n<p>kill -9");
    const QString marker = file(QStringLiteral("typed.marker"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The preloaded library types the given text into the program and creates the marker file,
    // both named in the variables below.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BOLTO_TYPIST));
    // A sanitized program would refuse to start with the typist loaded ahead of its runtime.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Keeps any existing sanitizer options and appends to them, with a colon between entries.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    env.insert(QStringLiteral("BOLTO_TYPIST_TEXT"), typed);
    env.insert(QStringLiteral("BOLTO_TYPIST_DONE"), marker);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(bin.filePath(QStringLiteral("bolto")), {lesson});
    QVERIFY(child.waitForStarted());
    // Waits up to 60 s for the marker. A program that exits early ends the wait too, and the next
    // check then fails.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker) || child.state() == QProcess::NotRunning,
                             60000);
    QVERIFY(child.state() == QProcess::Running);
    // The three seconds pass with the program idle before the kill, so whatever it was going to
    // save by itself has had the chance.
    QTest::qWait(3000);
    // A pid of 0 would send the kill to this whole process group, the test runner with it.
    const qint64 pid = child.processId();
    QVERIFY2(child.state() == QProcess::Running && pid > 0, "the program ended by itself");
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QString expected = QString(typed).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // The store keys lessons by canonical path, and the saved text has CRLF line ends.
    QCOMPARE(storedProgram(database(), QFileInfo(lesson).canonicalFilePath()), expected);
    // The in-process player is pointed at the binary folder to reopen the bundled lesson, then
    // pointed back at the fixture folder.
    SetProgramDirectoryOverride(bin.path().toStdString() + '/');
    QVERIFY(start(lesson));
    QTRY_COMPARE_WITH_TIMEOUT(editor()->GetWindowText(), expected, kTimeout);
    stop();
    SetProgramDirectoryOverride(m_player.folder().toStdString() + '/');
}

void TestProgress::finishedPageFollowsItsLinks()
{
    QVERIFY(start(m_lesson));
    doStep(0);
    clickPage(kNextLink);
    doStep(1);
    // After doStep(1) the tutorial is still on page 1. Clicking the lower half goes back to page
    // 0.
    clickPage(QPoint(40, tutorial()->height() - 40)); // back
    QVERIFY(pageReady(0));
    // Still finished: a click follows the link and copies nothing, the lines are still shown.
    QVERIFY(editor()->PageDone());
    // Copying by click is turned off on a finished page, so the click below navigates.
    QVERIFY(tutorial()->CopyDisabled());
    int start = -1;
    int end = -1;
    editor()->GetSel(start, end);
    // The selection starts at offset 0, where page 0's snippet sits in the program.
    QCOMPARE(start, 0);
    clickPage(kNextLink);
    QVERIFY(pageReady(1));
    QCOMPARE(ClipboardText(), QString());
    // Following the link leaves the program as two steps' worth of lines, with nothing pasted or
    // copied.
    QCOMPARE(editor()->GetWindowText(), lessonText(2));

    // The snippet of a finished page can still be copied on purpose.
    clickPage(QPoint(40, tutorial()->height() - 40));
    QVERIFY(pageReady(0));
    // The fixture answers the context menu with this entry. It is reset to 0 so later right-clicks
    // choose nothing.
    m_player.menuAnswer = ID_COPY_SCRIPT;
    QTest::mouseClick(tutorial()->focusProxy(), Qt::RightButton, Qt::NoModifier, kNextLink);
    m_player.menuAnswer = 0;
    QCOMPARE(ClipboardText(), QStringLiteral("<p>0</p>\r\n"));
    ClipboardEmpty();

    // 「このステップをやり直す」 opens it again: a click copies once more.
    QVERIFY(frame()->GetCommandAction(ID_PROGRESS_REDO_STEP)->isEnabled());
    // Ctrl+Shift+R is the redo-step shortcut whose action the line above requires to be enabled.
    QTest::keyClick(editor(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!editor()->PageDone());
    QVERIFY(!tutorial()->CopyDisabled());
    QVERIFY(!editor()->StepState()->IsStepDone(0));
    clickPage(kNextLink);
    QCOMPARE(ClipboardText(), QStringLiteral("<p>0</p>\r\n"));
    // The click copied instead of navigating, so the lesson is still on page 0.
    QCOMPARE(theLesson.m_currentPage, 0);
}

void TestProgress::restlessPageSavesLittle_data()
{
    // Where page 1 sends itself every 50 ms, and whether that is still page 1.
    QTest::addColumn<QString>("target");
    // With "itself", page 1 reloads page 1. With "page 2", pages 1 and 2 send the learner back and
    // forth.
    QTest::addColumn<bool>("samePage");
    QTest::newRow("itself") << "index1.html" << true;
    QTest::newRow("page 2, which comes back") << "index2.html" << false;
}

// A page that keeps navigating writes no save per navigation and leaves the desktop's clipboard
// alone while it stays the same page.
void TestProgress::restlessPageSavesLittle()
{
    QFETCH(QString, target);
    QFETCH(bool, samePage);
    const QString restless =
        QStringLiteral("<!DOCTYPE html><html><body><script>setTimeout(function () {"
                       " location.href = '%1'; }, 50);</script></body></html>");
    // Page 0 has no script, so navigating there ends the loop.
    QVERIFY(m_player.writeFile("restless/html/index0.html", "<p>0</p>"));
    QVERIFY(m_player.writeFile("restless/html/index1.html", restless.arg(target).toUtf8()));
    QVERIFY(m_player.writeFile("restless/html/index2.html", restless.arg("index1.html").toUtf8()));
    writeLesson(QStringLiteral("restless.blsh"), "restless", 3);
    QVERIFY(start(file("restless.blsh")));
    QVERIFY(pageReady(0));
    // Something to keep, saved.
    editor()->setFocus();
    QTest::keyClicks(editor(), "typed");
    // A saved program gives the loop something that must survive, and a write-ahead file to
    // measure from.
    QVERIFY(progress()->SaveNow());

    // Every loadStarted counts as one navigation by the restless page.
    QSignalSpy navigations(tutorial(), &QWebEngineView::loadStarted);
    tutorial()->Navigate2(file("restless/html/index1.html"));
    // Waits until the loop is clearly running before taking the baseline.
    QTRY_VERIFY_WITH_TIMEOUT(navigations.count() >= 4, kTimeout);
    // Text of the learner's own, which a snippet copy would overwrite.
    QVERIFY(ClipboardSetText("the learner's own"));
    // Growth of the write-ahead file over three seconds measures how much the loop saved.
    const qint64 before = QFileInfo(database() + "-wal").size();
    navigations.clear();
    QTest::qWait(3000);
    const qint64 grown = QFileInfo(database() + "-wal").size() - before;
    // At one navigation per 50 ms, ten or more in three seconds shows the loop kept going the
    // whole time.
    QVERIFY2(navigations.count() >= 10, qPrintable(QString::number(navigations.count())));
    // A save is a few pages of the database; one a second at most, none for the same page.
    QVERIFY2(grown <= (samePage ? 0 : 4 * 16384), qPrintable(QString::number(grown)));
    // The clipboard is checked only when the page stays the same, since a different page may copy
    // its snippet.
    if (samePage)
        QCOMPARE(ClipboardText(), QStringLiteral("the learner's own"));
    // The page reached is kept all the same.
    tutorial()->Navigate2(file("restless/html/index0.html"));
    // After a restart the saved text must still be there, so the loop overwrote nothing.
    QVERIFY(pageReady(0));
    stop();
    QVERIFY(start(file("restless.blsh")));
    QVERIFY(pageReady(0));
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("typed"));
}

void TestProgress::historyRestoreAndStartOverAreReversible()
{
    QVERIFY(start(m_lesson));
    doStep(0);
    clickPage(kNextLink);
    doStep(1);
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("mine"));
    const QString twoSteps = lessonText(2) + QStringLiteral("mine");
    QCOMPARE(editor()->GetWindowText(), twoSteps);

    // Start over asks, keeps a snapshot and empties everything.
    m_user.answer = IDNO;
    // With IDNO the start-over prompt is shown once and nothing changes.
    QTest::keyClick(editor(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_user.texts(), QStringList{qs(Str::StartOverPrompt)});
    QCOMPARE(editor()->GetWindowText(), twoSteps);
    m_user.clear();
    m_user.answer = IDYES;
    // The command is routed directly. With IDYES the prompt is the only message.
    QVERIFY(frame()->RouteCommand(ID_PROGRESS_START_OVER));
    QCOMPARE(m_user.messages.size(), 1);
    QVERIFY(editor()->GetWindowText().isEmpty());
    QVERIFY(editor()->StepState()->DoneSteps().empty());
    QVERIFY(pageReady(0));
    QVERIFY(!editor()->PageDone());

    // The history, newest first: the start-over snapshot, then the two steps.
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    // The history dialog created by Ctrl+H is a child of the frame, so findChild reaches it.
    CHistoryDlg *dialog = frame()->findChild<CHistoryDlg *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->List()->count(), 3);
    QVERIFY(dialog->List()->item(0)->text().contains(qs(Str::HistoryReasonStartOver)));
    // The newest entry is labelled with the history step text for 2, and one line added for the
    // typed "mine".
    QVERIFY(dialog->List()->item(0)->text().contains(qs(Str::HistoryStep).arg(2)));
    QVERIFY(dialog->List()->item(0)->text().contains(QStringLiteral("+1 -0")));
    QVERIFY(dialog->List()->item(1)->text().contains(QStringLiteral("+1 -0")));
    // Restore stays disabled until a row is chosen.
    QVERIFY(!dialog->RestoreButton()->isEnabled());
    dialog->List()->setCurrentRow(0);
    QTest::mouseClick(dialog->RestoreButton(), Qt::LeftButton);
    QCOMPARE(editor()->GetWindowText(), twoSteps);
    QCOMPARE(editor()->StepState()->DoneSteps(), (std::set<int>{0, 1}));
    QVERIFY(pageReady(1));
    QVERIFY(editor()->PageDone());
    // The dialog closes and is deleted after restoring, which is why the test waits for findChild
    // to come back empty.
    QTRY_VERIFY(!frame()->findChild<CHistoryDlg *>());

    // The restore kept the empty program first, so it too can come back.
    const QList<CSnapshot> history = progress()->Snapshots();
    // Three earlier entries plus one added by the restore. It holds the program as it was just
    // before: empty.
    QCOMPARE(history.size(), 4);
    QCOMPARE(history.first().reason, CLessonProgress::ReasonRestore);
    QVERIFY(history.first().program.isEmpty());
    // Restoring that entry empties the program and the done steps again, so a restore can itself
    // be undone.
    QVERIFY(progress()->RestoreSnapshot(history.first().id));
    QVERIFY(editor()->GetWindowText().isEmpty());
    QVERIFY(editor()->StepState()->DoneSteps().empty());

    // A program put in by another feature keeps the one it replaces.
    editor()->SetWindowText(QStringLiteral("learner's"));
    // The second argument becomes the reason of the snapshot that keeps the replaced program.
    progress()->ReplaceProgram(QStringLiteral("expected"), QStringLiteral("align"));
    QCOMPARE(editor()->GetWindowText(), QStringLiteral("expected"));
    QCOMPARE(progress()->Snapshots().first().reason, QStringLiteral("align"));
    QCOMPARE(progress()->Snapshots().first().program, QStringLiteral("learner's"));
    // Still only the start-over prompt. Replacing the program asks nothing.
    QCOMPARE(m_user.messages.size(), 1);
}

void TestProgress::changedLessonFileIsRecognised()
{
    QVERIFY(start(m_lesson));
    doStep(0);
    stop();
    // Three pages instead of four makes this a different lesson file under the same path.
    writeLesson(QStringLiteral("demo.blsh"), "demo", 3);

    QVERIFY(start(m_lesson));
    // The saved program and done steps are still restored, with a status line saying the lesson
    // changed.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->GetWindowText(), lessonText(1), kTimeout);
    QCOMPARE(frame()->m_statusBar->GetPaneText(0), qs(Str::ProgressResumedChanged));
    QCOMPARE(editor()->StepState()->DoneSteps(), (std::set<int>{0}));
}

void TestProgress::lessonWithoutFolderKeepsNothing()
{
    // One lesson without a folder and one with no pages. The loop checks that neither keeps
    // progress.
    writeLesson(QStringLiteral("plain.blsh"), "", 2);
    writeLesson(QStringLiteral("empty.blsh"), "demo", 0);
    for (const QString name : {"plain.blsh", "empty.blsh"}) {
        QVERIFY(start(file(name)));
        QVERIFY(!progress()->HasLesson());
        editor()->SetWindowText(QStringLiteral("x"));
        // With nothing kept, the history command stays disabled.
        QVERIFY(!frame()->GetCommandAction(ID_PROGRESS_HISTORY)->isEnabled());
        stop();
        QVERIFY(start(file(name)));
        // Gives any restore a moment to arrive, so an empty editor really means nothing was kept.
        QTest::qWait(100);
        QVERIFY(editor()->GetWindowText().isEmpty());
        stop();
    }
    QCOMPARE(m_user.messages.size(), 0);
}

void TestProgress::corruptDatabaseIsMovedAside()
{
    // 23 bytes repeated 200 times, 4600 bytes in all, none of it an SQLite header.
    const QByteArray garbage = QByteArray("this is not a database ").repeated(200);
    QVERIFY(QDir().mkpath(QFileInfo(database()).path()));
    QVERIFY(!WriteFile(database(), garbage.toStdString()).isEmpty());

    QVERIFY(start(m_lesson));
    QCOMPARE(m_user.messages.size(), 1);
    // The one message names the moved-aside copy. Its bytes must equal the garbage exactly, and
    // exactly one such copy must exist.
    QVERIFY(m_user.messages.first().text.contains(QStringLiteral(".broken-")));
    const QStringList broken =
        QDir(QFileInfo(database()).path()).entryList({QStringLiteral("*.broken-*")});
    QCOMPARE(broken.size(), 1);
    QCOMPARE(fileBytes(QFileInfo(database()).dir().filePath(broken.first())), garbage);

    // The new database takes the progress from here on.
    doStep(0);
    // A new database at the usual path stores the step done after the move.
    QCOMPARE(storedProgram(database(), m_lesson), lessonText(1));
    QCOMPARE(m_user.messages.size(), 1);
}

void TestProgress::lockedDatabaseKeepsTheProgramWorking()
{
    QVERIFY(start(m_lesson));
    doStep(0);
    stop();

    // Another program holds the write lock.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
    // A second connection to the same file takes the write lock with BEGIN EXCLUSIVE and holds it
    // until ROLLBACK.
    other.setDatabaseName(database());
    QVERIFY(other.open());
    QSqlQuery lock(other);
    QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    QVERIFY(start(m_lesson));
    // Loading still works under the lock, and the saved program comes back.
    QTRY_COMPARE_WITH_TIMEOUT(editor()->GetWindowText(), lessonText(1), kTimeout);
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("more"));
    // The first failed save tells the learner once. The second failure adds no message, and the
    // editor keeps all the typing.
    QVERIFY(!progress()->SaveNow());
    QCOMPARE(m_user.messages.size(), 1);
    QVERIFY(m_user.messages.first().text.startsWith(qs(Str::ProgressCannotSave).arg(QString())));
    QTest::keyClicks(editor(), QStringLiteral("!"));
    QVERIFY(!progress()->SaveNow());
    QCOMPARE(m_user.messages.size(), 1);
    QCOMPARE(editor()->GetWindowText(), lessonText(1) + QStringLiteral("more!"));

    // Once the lock is gone a later attempt saves everything.
    QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    // Finish the query, close, clear the handle, then remove the connection, so the lock is fully
    // released.
    lock.finish();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
    // No SaveNow is called here. The program retries by itself and stores everything typed under
    // the lock.
    QTRY_COMPARE_WITH_TIMEOUT(storedProgram(database(), m_lesson),
                              lessonText(1) + QStringLiteral("more!"), kTimeout);
    QCOMPARE(m_user.messages.size(), 1);
}

void TestProgress::readOnlyDatabaseIsLeftUntouched()
{
    QVERIFY(start(m_lesson));
    doStep(0);
    stop();
    // Owner read only. cleanup gives back write permission afterwards.
    QVERIFY(QFile::setPermissions(database(), QFile::ReadOwner));
    const QByteArray before = fileBytes(database());

    // The restore and the steps still work, with a single cannot-save message, and the file's
    // bytes stay exactly as before.
    QVERIFY(start(m_lesson));
    QTRY_COMPARE_WITH_TIMEOUT(editor()->GetWindowText(), lessonText(1), kTimeout);
    QVERIFY(pageReady(0));
    clickPage(kNextLink);
    QVERIFY(pageReady(1));
    doStep(1);
    QCOMPARE(editor()->GetWindowText(), lessonText(2));
    QCOMPARE(m_user.messages.size(), 1);
    QVERIFY(m_user.messages.first().text.startsWith(qs(Str::ProgressCannotSave).arg(QString())));
    stop();
    QCOMPARE(fileBytes(database()), before);
}

void TestProgress::linkedDatabaseIsRefused()
{
    // Another program's database, and our store's name linked to it.
    const QString foreign = file(QStringLiteral("other program.sqlite"));
    {
        // A database with its own table stands in for a file that belongs to some other program.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "foreign");
        db.setDatabaseName(foreign);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE theirs(x)")));
        db.close();
    }
    QSqlDatabase::removeDatabase("foreign");
    const QByteArray before = fileBytes(foreign);
    QVERIFY(QDir().mkpath(QFileInfo(database()).path()));
    // The progress database's path becomes a symbolic link to that file.
    QVERIFY(QFile::link(foreign, database()));

    // The learner is told once and goes on working.
    QVERIFY(start(m_lesson));
    doStep(0);
    QVERIFY(pageReady(0));
    clickPage(kNextLink);
    doStep(1);
    QCOMPARE(editor()->GetWindowText(), lessonText(2));
    QCOMPARE(m_user.messages.size(), 1);
    QVERIFY(m_user.messages.first().text.startsWith(qs(Str::ProgressCannotSave).arg(QString())));
    QVERIFY2(m_user.messages.first().text.contains(
                 qs(Str::ProgressLinked).arg(QDir::toNativeSeparators(database()))),
             qPrintable(m_user.messages.first().text));
    stop();
    // The linked file is neither changed nor given a write-ahead file, and the link itself is left
    // in place.
    QCOMPARE(fileBytes(foreign), before);
    QVERIFY(!QFileInfo::exists(foreign + QStringLiteral("-wal")));
    QVERIFY(QFileInfo(database()).isSymLink());
    // The link is removed so later cases start without it.
    QFile::remove(database());
}

// QTEST_MAIN builds the application object and runs each private slot as a test.
QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
