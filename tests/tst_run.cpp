/*
 * Runs the main frame's Run command and its helpers end to end inside a temporary tree: a program
 * directory holding a lesson folder, and a shell script used as the browser that appends one log
 * line per start. init rebuilds that tree and resets the lesson, the settings and the hooks before
 * each test. Message boxes and file dialogs are answered through hooks that record what was asked.
 * Tests check the bytes written to the lesson's index.html, the starts in the log and the box
 * texts; for refused runs they also check that a snapshot of every file is unchanged and that no
 * browser started. The page encoder, folder resolution, error texts and the lesson-folder mirror
 * are also tested directly.
 */
#include "app/paths.h"
#include "editor/programmingview.h"
#include "frame/defaultbrowser.h"
#include "frame/mainframe.h"
#include "frame/run.h"
#include "frame/runfolder.h"
#include "frame/statusbar.h"
#include "lesson/bolto.h"
#include "platform/filedialog.h"
#include "platform/fileerror.h"
#include "platform/lessonfolder.h"
#include "platform/lessonroots.h"
#include "platform/messagebox.h"
#include "platform/pagebytes.h"
#include "platform/qtcodepage.h"
#include "platform/userenvironment.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

// Run against a stand-in browser: a script that appends "<argument count>|<arg>|..." to a log,
// one line per start, in a program directory and lesson folder whose names contain spaces.
class TestRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runWritesPageAndStartsBrowser_data();
    void runWritesPageAndStartsBrowser();
    void pageBytes_data();
    void pageBytes();
    void longProgramIsWrittenWhole();
    void editedProgramIsWrittenAsShown();
    void pageBytesInPieces_data();
    void pageBytesInPieces();
    void browserGetsOnlyWhatIsTheUsers();
    void noBrowserTouchesNothing();
    void desktopsDefaultBrowser_data();
    void desktopsDefaultBrowser();
    void pageIsNotLedElsewhere_data();
    void pageIsNotLedElsewhere();
    void refusedRunTouchesNothing_data();
    void refusedRunTouchesNothing();
    void lessonFolderResolves_data();
    void lessonFolderResolves();
    void lessonFolderBesideItsFile_data();
    void lessonFolderBesideItsFile();
    void failedWriteStartsNothing();
    void browserThatCannotStart_data();
    void browserThatCannotStart();
    void runNeedsLessonFolder();
    void browserSettingSurvivesRestart();
    void browserDialogTakesNameOfMissingFile();
    void browserDialogStartsAtInstalledBrowser_data();
    void browserDialogStartsAtInstalledBrowser();
    void fileErrorTexts_data();
    void fileErrorTexts();
    void mirrorOfLessonFolder();
    void mirrorStaysInsideItsRoot();

private:
    // Builds a frame and registers it as the main window; cleanup clears that registration, and
    // the unique_ptr destroys the frame at the end of the test.
    std::unique_ptr<CMainFrame> makeFrame();
    void storeBrowser(const QString &path);
    // Reads the log back, one entry per browser start.
    QStringList browserStarts() const;
    bool waitForBrowserStarts(int count) const;
    void verifyNoBrowserStarted();
    QMap<QString, QByteArray> snapshot() const;
    // Appends the folder text unresolved, so "../outside" or an absolute path gives a path that
    // leaves the program directory, which the refusal messages name as written.
    QString exportPath(const QString &folder) const
    {
        return m_programDir + folder + "/index.html";
    }

    // Removed with its contents when the test object goes, and every path below lives in it.
    QTemporaryDir m_root;
    // Ends in '/', so folder names are appended directly; like the lesson folder, it holds a
    // space, so paths must be passed whole.
    QString m_programDir;
    QString m_browser;
    QString m_log;
    // Filled by the message box hook installed in init and cleared before each test.
    QStringList m_messages; // "<type> <text>" per message box
};

namespace {
// The lesson folder name used by most tests; it holds a space as well.
const QString kFolder = QStringLiteral("les son");

// Formats a recorded box as its type in hexadecimal, then the text: type 16 with text "t" gives
// "10 t".
QString message(const QString &text, unsigned type)
{
    return QString::number(type, 16) + ' ' + text;
}

// QVERIFY and QCOMPARE here return only from this helper, but a failure is still recorded for the
// running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as "<missing>", which no test writes, so it is told apart
// from an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Adds execute rights for owner, group and others so the script can be started directly.
void writeProgram(const QString &path, const QByteArray &script)
{
    writeFile(path, script);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                    QFile::ExeOther);
}
} // namespace

void TestRun::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_programDir = m_root.filePath("prog dir") + '/';
    m_browser = m_root.filePath("browser.sh");
    m_log = m_root.filePath("starts.log");
    // The script joins its argument count and each argument with '|' and appends the line; the log
    // path sits in single quotes, so its spaces are kept.
    writeProgram(m_browser, "#!/bin/sh\n"
                            "line=\"$#\"\n"
                            "for a in \"$@\"; do line=\"$line|$a\"; done\n"
                            "printf '%s\\n' \"$line\" >> '" +
                                m_log.toUtf8() + "'\n");
}

void TestRun::init()
{
    // The program directory is rebuilt before each test, so files left by an earlier row are gone.
    QDir(m_programDir).removeRecursively();
    QVERIFY(QDir().mkpath(m_programDir + kFolder));
    // A start page beside the program; the tests that refuse a run check that it is left
    // unchanged.
    writeFile(m_programDir + "index.html", "start page");
    // Removing the log means browserStarts sees only this test's starts.
    QFile::remove(m_log);
    // Run resolves lesson folders against this directory rather than the real program's.
    SetProgramDirectoryOverride(m_programDir.toStdString());
    // Whatever browser the machine has is neither found nor started: no BROWSER, nothing on PATH.
    SetBrowserLookupEnvironment(QProcessEnvironment());
    // Each test starts with a reset lesson whose folder name is kFolder in code page 932, the form
    // in which the lesson stores it.
    theLesson.Reset();
    theLesson.m_folderName = ToCp932(kFolder);
    // Clears any stored browser, so only storeBrowser sets one.
    QSettings(qs(Str::SettingsOrganization), qs(Str::AppName)).clear();
    m_messages.clear();
    // Every box is recorded and answered with OK without being shown.
    SetMessageBoxHook([this](const QString &text, unsigned type) {
        m_messages.append(message(text, type));
        return IDOK;
    });
}

// Hooks and overrides are undone so that later tests see the defaults; nullopt lifts the lookup
// environment that init set.
void TestRun::cleanup()
{
    SetMessageBoxHook({});
    SetFileDialogHook({});
    SetProgramDirectoryOverride({});
    SetBrowserLookupEnvironment(std::nullopt);
    // Run after the frame is gone, so the main window pointer does not outlive it.
    AfxSetMainWnd(nullptr);
}

std::unique_ptr<CMainFrame> TestRun::makeFrame()
{
    auto frame = std::make_unique<CMainFrame>();
    AfxSetMainWnd(frame.get());
    return frame;
}

void TestRun::storeBrowser(const QString &path)
{
    QSettings settings(qs(Str::SettingsOrganization), qs(Str::AppName));
    // Writes the key the frame reads its browser from; browserSettingSurvivesRestart shows that a
    // new frame picks it up.
    settings.setValue("Bolto/WebGLBrowser", path);
}

QStringList TestRun::browserStarts() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the last newline, so the size equals the number
    // of starts.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool TestRun::waitForBrowserStarts(int count) const
{
    // Polls for up to 30 seconds while processing events, since a detached start finishes in its
    // own time.
    return QTest::qWaitFor([&] { return browserStarts().size() >= count; }, 30000);
}

// A browser is started detached, so its absence cannot be awaited. Start a marker through the
// same script afterwards: once the marker is in the log, a browser started before it would have
// had its turn too.
void TestRun::verifyNoBrowserStarted()
{
    QVERIFY(QProcess::startDetached(m_browser, {"marker"}));
    QVERIFY(waitForBrowserStarts(1));
    QCOMPARE(browserStarts(), QStringList{"1|marker"});
}

// Every file below the temporary root with its bytes, the log aside.
QMap<QString, QByteArray> TestRun::snapshot() const
{
    QMap<QString, QByteArray> files;
    // Hidden entries are listed too, so a leftover temporary file shows up as a difference.
    QDirIterator it(m_root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Directories map to "<dir>", so an empty folder that is added or removed still changes
        // the snapshot.
        if (path != m_log)
            files.insert(path, it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return files;
}

void TestRun::runWritesPageAndStartsBrowser_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // With firstRun false, an older page is written first.
    QTest::addColumn<bool>("firstRun"); // no index.html yet

    QTest::newRow("CR LF") << kFolder << "a\r\nb" << QByteArray("a\r\nb") << false;
    // A lone LF is written as CR LF.
    QTest::newRow("lone LF") << kFolder << "a\nb" << QByteArray("a\r\nb") << false;
    QTest::newRow("line end last") << kFolder << "a\r\n\r\n" << QByteArray("a\r\n\r\n") << false;
    // The page text is written as UTF-8, though the folder name is kept in code page 932;
    // characters beyond that code page survive too.
    QTest::newRow("あ") << kFolder << "あ" << QByteArray("\xE3\x81\x82") << false;
    QTest::newRow("beyond code page 932") << kFolder << "한😀" << QByteArray("한😀") << false;
    QTest::newRow("first run") << kFolder << "a" << QByteArray("a") << true;
    // An empty program truncates the older, longer page to nothing.
    QTest::newRow("empty") << kFolder << "" << QByteArray() << false;
    // ソ ends in the byte 0x5C: only the '\' between the names separates.
    QTest::newRow("nested folder") << "ソース\\第1回"
                                   << "x" << QByteArray("x") << false;
}

void TestRun::runWritesPageAndStartsBrowser()
{
    QFETCH(QString, folder);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, firstRun);

    // The backslash in the stored folder name separates directories, and it becomes '/' for the
    // expected path.
    const QString folderPath = m_programDir + QString(folder).replace('\\', '/');
    QVERIFY(QDir().mkpath(folderPath));
    // The older page is longer than every new text, so a write that did not truncate would leave
    // its tail behind.
    if (!firstRun)
        writeFile(folderPath + "/index.html", "an older and longer page");
    theLesson.m_folderName = ToCp932(folder);
    storeBrowser(m_browser);
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText(text);

    frame->OnRun();

    QCOMPARE(m_messages, QStringList());
    QCOMPARE(readFile(folderPath + "/index.html"), bytes);
    QVERIFY(waitForBrowserStarts(1));
    // The browser gets exactly one argument, the absolute page path, kept whole despite its
    // spaces.
    QCOMPARE(browserStarts(), QStringList{"1|" + folderPath + "/index.html"});
}

void TestRun::pageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Builds a QString from raw UTF-16 units, so lone surrogates and U+2029 can be placed exactly.
    const auto units = [](std::initializer_list<char16_t> list) {
        QString text;
        for (const char16_t unit : list)
            text += QChar(unit);
        return text;
    };
    // The editor turns a lone CR into a line break; one that reaches the export still vanishes.
    QTest::newRow("carriage returns") << "a\rb\r\r\nc" << QByteArray("ab\r\nc");
    // U+2029, the paragraph separator that QTextDocument uses between blocks, is written as CR LF.
    QTest::newRow("editor's line separator")
        << units({'a', 0x2029, 0x2029, 'b'}) << QByteArray("a\r\n\r\nb");
    // The plain ASCII runs are copied several units at a time: breaks and other characters at
    // every place in such a run.
    for (int at = 0; at < 10; ++at) {
        // at runs from 0 to 9, so the character lands at each offset: at 3, "xxx\nyyyyyyyyy" must
        // give "xxx\r\nyyyyyyyyy".
        const QString head(at, 'x');
        const QByteArray bytes(at, 'x');
        QTest::addRow("LF after %d", at) << head + "\nyyyyyyyyy" << bytes + "\r\nyyyyyyyyy";
        // A CR on its own is dropped and nothing takes its place.
        QTest::addRow("CR after %d", at) << head + "\ryyyyyyyyy" << bytes + "yyyyyyyyy";
        // 0x7F stays one byte, and 0x80 is the first unit that needs two.
        QTest::addRow("DEL, U+0080 after %d", at)
            << head + units({0x7F, 0x80}) + "yyyyyyyyy" << bytes + "\x7F\xC2\x80yyyyyyyyy";
    }
    // Control characters other than CR and LF pass through unchanged.
    QTest::newRow("tab and controls")
        << "\t\x01\x0B\x0C\x0E\x1F abcdefgh" << QByteArray("\t\x01\x0B\x0C\x0E\x1F abcdefgh");
    // The boundary values of the two- and three-byte forms, up to U+FFFF.
    QTest::newRow("two and three bytes")
        << units({0xE9, 0x7FF, 0x800, 0x3042, 0xFFFF})
        << QByteArray("\xC3\xA9\xDF\xBF\xE0\xA0\x80\xE3\x81\x82\xEF\xBF\xBF");
    QTest::newRow("surrogate pair") << units({0xD83D, 0xDE00}) << QByteArray("\xF0\x9F\x98\x80");
    // As Qt's encoder writes them: a lone half becomes '?'.
    QTest::newRow("lone halves") << units({0xDE00, 'a', 0xD83D}) << QByteArray("?a?");
    // A low half before a high half is not a pair, so each becomes '?'.
    QTest::newRow("halves reversed") << units({0xDE00, 0xD83D}) << QByteArray("??");
    // A pair split by a line end is not joined: each half becomes '?' and the break is still
    // written.
    QTest::newRow("halves parted by a line end")
        << units({0xD83D, '\r', '\n', 0xDE00}) << QByteArray("?\r\n?");
    // Dropping the CR between the halves does not rejoin them.
    QTest::newRow("halves parted by a dropped CR")
        << units({0xD83D, '\r', 0xDE00}) << QByteArray("??");
}

void TestRun::pageBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Encodes the whole text in one call; pageBytesInPieces covers the piece-by-piece path.
    QCOMPARE(HtmlFileBytes(text), bytes);
}

void TestRun::longProgramIsWrittenWhole()
{
    // The page is encoded a piece at a time: a surrogate pair may fall where a piece ends. Each
    // line of the editor is 100 units with its line end, so the pair starts at unit 32767.
    QString text;
    // text and bytes grow together through add, so the expected output matches the input piece for
    // piece.
    QByteArray bytes;
    const auto add = [&](const QString &piece, const QByteArray &expected) {
        text += piece;
        bytes += expected;
    };
    // 327 lines of 100 units fill units 0 to 32699; the 67 b's then bring the next unit to 32767,
    // where the first pair starts.
    for (int line = 0; line < 327; ++line)
        add(QString(99, 'a') + "\r\n", QByteArray(99, 'a') + "\r\n");
    add(QString(67, 'b'), QByteArray(67, 'b'));
    // The later lines mix a pair, a BMP character and 0 to 89 c's, so later pairs fall at many
    // offsets against piece ends too.
    for (int line = 0; line < 2000; ++line)
        add("😀あ" + QString(line % 90, 'c') + "\n", "😀あ" + QByteArray(line % 90, 'c') + "\r\n");
    storeBrowser(m_browser);
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText(text);
    // Confirms that the editor kept the pair at unit 32767, 32 * 1024 - 1.
    QCOMPARE(frame->m_editorView->toPlainText().indexOf(QString("😀")), 32 * 1024 - 1);

    frame->OnRun();

    QCOMPARE(m_messages, QStringList());
    QVERIFY(readFile(exportPath(kFolder)) == bytes);
}

void TestRun::editedProgramIsWrittenAsShown()
{
    // Edits cut the document's text into many pieces, in another order than the text's: the
    // page is written from those pieces, and must be the text the editor shows.
    storeBrowser(m_browser);
    // Fresh text is set, then edited, so that the document's pieces differ from the text's order.
    auto frame = makeFrame();
    CProgrammingView *editor = frame->m_editorView;
    editor->SetWindowText("first line\r\nsecond 😀 line\r\nthird line\r\n");
    QTextCursor cursor(editor->document());
    for (int i = 0; i < 40; ++i) {
        // Positions step by 7 modulo the text length without its final separator, so inserts land
        // all over the document.
        cursor.setPosition((i * 7) % (editor->document()->characterCount() - 1));
        // Two in three inserts are あ; the rest are "x" and a newline, which split a block.
        cursor.insertText(i % 3 ? QStringLiteral("あ") : QStringLiteral("x\n"));
    }
    cursor.setPosition(5);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Undoing reshapes the document once more before the page is written.
    editor->document()->undo();
    editor->document()->undo();

    frame->OnRun();

    QCOMPARE(m_messages, QStringList());
    // The expected bytes come from the same encoder applied to the whole text, so only the
    // piece-by-piece path is being tested.
    QCOMPARE(readFile(exportPath(kFolder)), HtmlFileBytes(editor->GetWindowText()));
}

void TestRun::pageBytesInPieces_data()
{
    // The editor hands its text over in the document's pieces, which may be cut anywhere.
    QTest::addColumn<QStringList>("pieces");
    // The bytes expected from writing all the pieces in order.
    QTest::addColumn<QByteArray>("bytes");

    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    // A pair cut between two pieces is still written as one character.
    QTest::newRow("pair across pieces") << QStringList{"a" + high, low + "b"}
                                        << QByteArray("a\xF0\x9F\x98\x80"
                                                      "b");
    // A high half still pending when Finish is called becomes '?'.
    QTest::newRow("half at the end") << QStringList{"a" + high} << QByteArray("a?");
    // A high half followed by another high half gives up the first as '?'; the second pairs with
    // the low half.
    QTest::newRow("half, then a pair")
        << QStringList{high, high, low} << QByteArray("?\xF0\x9F\x98\x80");
    // Empty pieces add nothing, and the separator in its own piece becomes CR LF.
    QTest::newRow("empty pieces") << QStringList{"", "a", "", QString(QChar(0x2029)), ""}
                                  << QByteArray("a\r\n");
    // A CR at the end of one piece and an LF at the start of the next give a single CR LF.
    QTest::newRow("CR LF across pieces") << QStringList{"a\r", "\nb"} << QByteArray("a\r\nb");
    // 200000 and 70000 units are more than the writer buffers at once, with the pair across the
    // two pieces.
    QTest::newRow("more than the buffer")
        << QStringList{QString(200000, 'x') + high, low + QString(70000, 'y')}
        << QByteArray(200000, 'x') + "\xF0\x9F\x98\x80" + QByteArray(70000, 'y');
}

void TestRun::pageBytesInPieces()
{
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, bytes);
    QByteArray written;
    // The sink appends each chunk and returns 0, and Add and Finish are expected to return 0 as
    // well.
    pagebytes::Writer writer([&](const char *data, size_t size) {
        written.append(data, qsizetype(size));
        return 0;
    });
    // QString holds UTF-16, so its units are handed over as char16_t without conversion.
    for (const QString &piece : pieces)
        QCOMPARE(
            writer.Add({reinterpret_cast<const char16_t *>(piece.utf16()), size_t(piece.size())}),
            0);
    // Finish writes out what Add kept back, including a pending half.
    QCOMPARE(writer.Finish(), 0);
    QVERIFY(written == bytes);
}

void TestRun::browserGetsOnlyWhatIsTheUsers()
{
    // A browser that writes down its descriptors and its environment.
    const QString fds = m_root.filePath("fds.log");
    // Both logs live in the temporary root, and the script's name holds a space.
    const QString env = m_root.filePath("env.log");
    const QString browser = m_root.filePath("listing browser.sh");
    // The descriptor listing goes to a .part file and is renamed last, so the wait below only sees
    // it complete, after the environment was written.
    writeProgram(browser, QStringLiteral("#!/bin/sh\n"
                                         "ls -l /proc/$$/fd/ > '%1.part'\n"
                                         "env > '%2'\n"
                                         "mv '%1.part' '%1'\n")
                              .arg(fds, env)
                              .toUtf8());

    // The user's environment, then what the program sets for its web engine after it.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The web engine variables are cleared so that KeepUserEnvironment records the user's
    // environment without them, then set again, as the program sets them afterwards.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("BOLTO_USER_SETTING", "kept");
    KeepUserEnvironment();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // An empty sandbox value is replaced by 1, so at least one QTWEBENGINE_ variable is always set
    // while Run starts the browser.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox.isEmpty() ? "1" : sandbox);

    // A descriptor of the program's own that a child would inherit, as the engine's are.
    const QByteArray privateFile = QFile::encodeName(m_root.filePath("engine shared memory"));
    // Opened without O_CLOEXEC, so a plain fork and exec would pass it on to the browser.
    const int own = ::open(privateFile.constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(own >= 0);
    storeBrowser(browser);
    auto frame = makeFrame();
    // The descriptor stays open across OnRun and is closed only after it.
    frame->OnRun();
    ::close(own);
    QCOMPARE(m_messages, QStringList());
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(fds); }, 30000));

    // Standard input, output and error, and what the shell makes of them and of its script.
    QMap<int, QString> open;
    // An "ls -l" line for a descriptor ends in "N -> target"; the number is the last
    // space-separated field before the arrow.
    for (const QString &line : QString::fromUtf8(readFile(fds)).split('\n')) {
        const qsizetype arrow = line.indexOf(" -> ");
        if (arrow >= 0)
            open.insert(line.left(arrow).section(' ', -1).toInt(), line.mid(arrow + 4));
    }
    // A descriptor above 2 may only point where 0 to 2 point, or at the script, which the shell
    // opens to read it.
    const QStringList allowed{open.value(0), open.value(1), open.value(2), browser};
    QStringList extra;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        if (it.key() > 2 && !allowed.contains(it.value()))
            extra << QString::number(it.key()) + " -> " + it.value();
    }
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join('\n')));

    const QList<QByteArray> variables = readFile(env).split('\n');
    QVERIFY(variables.contains("BOLTO_USER_SETTING=kept"));
    // The user's variable reaches the browser, and none that starts with QTWEBENGINE_ does.
    for (const QByteArray &variable : variables)
        QVERIFY2(!variable.startsWith("QTWEBENGINE_"), variable.constData());
}

void TestRun::noBrowserTouchesNothing()
{
    // An old page exists, so an unchanged snapshot shows it was not overwritten.
    writeFile(exportPath(kFolder), "old");
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText("new");
    const auto before = snapshot();

    frame->OnRun();

    // With no browser stored and the empty lookup environment from init, Run shows only the
    // no-browser box.
    QCOMPARE(m_messages, QStringList{message(qs(Str::NoBrowser), MB_ICONEXCLAMATION)});
    QCOMPARE(snapshot(), before);
    verifyNoBrowserStarted();
}

void TestRun::desktopsDefaultBrowser_data()
{
    QTest::addColumn<QString>("browserVariable");
    QTest::addColumn<QString>("pathProgram"); // what is put on PATH under this name
    QTest::addColumn<QString>("started");     // the logged start, %1 the page
    QTest::addColumn<QString>("program");     // as the status bar and the dialog name it

    // The same logging script serves all three rows, reached in a different way in each.
    const QString script = m_root.filePath("browser.sh");
    const QString bins = m_root.filePath("default bins");
    // BROWSER is a colon-separated list whose first entry does not exist, so the second is used,
    // with %s replaced by the page.
    QTest::newRow("BROWSER, the first that exists")
        << m_root.filePath("none") + ":" + script + " --new-window %s"
        << ""
        << "2|--new-window|%1" << script;
    // xdg-settings on PATH prints a desktop entry name, and that entry's Exec line adds --app
    // before the page.
    QTest::newRow("xdg-settings' desktop entry") << ""
                                                 << "xdg-settings"
                                                 << "2|--app|%1" << script;
    // x-www-browser is a link to the script, and the status bar and dialog name the link itself.
    QTest::newRow("x-www-browser") << ""
                                   << "x-www-browser"
                                   << "1|%1" << bins + "/x-www-browser";
}

// The desktop's browser is found where the lookup is told to look, and nowhere else.
void TestRun::desktopsDefaultBrowser()
{
    QFETCH(QString, browserVariable);
    QFETCH(QString, pathProgram);
    QFETCH(QString, started);
    QFETCH(QString, program);

    const QString bins = m_root.filePath("default bins");
    // bins is rebuilt for each row, so a program left by an earlier row is not found.
    QDir(bins).removeRecursively();
    QVERIFY(QDir().mkpath(bins));
    if (pathProgram == "x-www-browser") {
        QVERIFY(QFile::link(m_browser, bins + "/x-www-browser"));
    } else if (pathProgram == "xdg-settings") {
        writeProgram(bins + "/xdg-settings", "#!/bin/sh\necho stand-in.desktop\n");
        // The entry named by xdg-settings is written to the user's applications location.
        const QString applications =
            QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QVERIFY(QDir().mkpath(applications));
        writeFile(applications + "/stand-in.desktop",
                  "[Desktop Entry]\nName=Stand-in\nExec=\"" + m_browser.toUtf8() + "\" --app %u\n");
    }
    QProcessEnvironment env;
    // PATH holds only bins, so nothing installed on the machine is found.
    env.insert("PATH", bins);
    if (!browserVariable.isEmpty())
        env.insert("BROWSER", browserVariable);
    SetBrowserLookupEnvironment(env);
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText("page");

    frame->OnRun();

    QCOMPARE(m_messages, QStringList());
    QVERIFY(waitForBrowserStarts(1));
    QCOMPARE(browserStarts(), QStringList{started.arg(exportPath(kFolder))});
    const QFileInfo programInfo(program);
    // The status bar's first pane names the program by its file name only.
    QCOMPARE(frame->m_statusBar->GetPaneText(0),
             qs(Str::RunDefaultBrowser).arg(programInfo.fileName()));
    // The browser dialog offers the same program.
    FileDialogRequest asked;
    SetFileDialogHook([&](const FileDialogRequest &request) {
        asked = request;
        return std::nullopt;
    });
    frame->OnBrowserSetting();
    // The dialog opens in the found program's folder, with its name filled in.
    QCOMPARE(asked.directory, programInfo.path());
    QCOMPARE(asked.fileName, programInfo.fileName());
}

void TestRun::pageIsNotLedElsewhere_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("symbolic link") << false;
    QTest::newRow("hard link") << true;
}

// Someone who may write in the lesson folder keeps putting a link to another file where the page
// goes: the page must never be written into that file.
void TestRun::pageIsNotLedElsewhere()
{
    QFETCH(bool, hardLink);

    // The file that the links point at; its content must never change.
    const QString victim = m_root.filePath("victim");
    writeFile(victim, "not the page's");
    const QByteArray victimName = QFile::encodeName(victim);
    const QByteArray pageName = QFile::encodeName(exportPath(kFolder));
    std::atomic<bool> stop = false;
    // The thread keeps replacing the page with a link to the victim while Run writes it.
    std::thread racer([&] {
        while (!stop) {
            // Either may fail while the page is in place; the next round tries again.
            ::unlink(pageName.constData());
            const int made = hardLink ? ::link(victimName.constData(), pageName.constData())
                                      : ::symlink(victimName.constData(), pageName.constData());
            Q_UNUSED(made);
        }
    });
    // With /bin/true as the browser, each run finishes quickly and logs nothing.
    storeBrowser("/bin/true");
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText("the page");
    // Up to 200 runs, stopping early if the victim ever changes.
    for (int run = 0; run < 200 && readFile(victim) == "not the page's"; ++run)
        frame->OnRun();
    stop = true;
    racer.join();

    QCOMPARE(readFile(victim), QByteArray("not the page's"));
    QCOMPARE(m_messages, QStringList());
    // Nothing of the page's own is left beside it.
    ::unlink(pageName.constData());
    // With the page removed, the lesson folder must be empty: no temporary file from a write is
    // left beside it.
    QCOMPARE(QDir(m_programDir + kFolder)
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
}

void TestRun::refusedRunTouchesNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // A folder outside the program directory, with its own index.html that must stay untouched.
    const QString outside = m_root.filePath("outside");
    const QString badPath = qs(Str::FileBadPath);
    // exportPath appends the folder text unresolved, so the message names the path as written,
    // with a backslash shown as '/'.
    QTest::newRow("climbs out") << "../outside" << badPath.arg(exportPath("../outside"));
    QTest::newRow("climbs out, backslash")
        << "..\\outside" << badPath.arg(exportPath("../outside"));
    QTest::newRow("absolute") << outside << badPath.arg(exportPath(outside));
    // "sub/.." names the program directory itself, which is refused as a lesson folder.
    QTest::newRow("program directory") << "sub/.." << badPath.arg(exportPath("sub/.."));
    QTest::newRow("link to the program directory") << "self" << badPath.arg(exportPath("self"));
    QTest::newRow("link elsewhere") << "away" << badPath.arg(exportPath("away"));
    QTest::newRow("link on the way") << "away/sub" << badPath.arg(exportPath("away/sub"));
    // A folder that does not exist gives the not-found text rather than the bad-path one.
    QTest::newRow("missing folder") << "gone" << qs(Str::FileNotFound).arg(exportPath("gone"));
    QTest::newRow("folder is a file") << "plain" << badPath.arg(exportPath("plain"));
    // Here index.html is a folder, so writing the page is refused with access denied.
    QTest::newRow("old page is a folder")
        << kFolder << qs(Str::FileAccessDenied).arg(exportPath(kFolder));
}

void TestRun::refusedRunTouchesNothing()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    QVERIFY(QDir().mkpath(m_root.filePath("outside")));
    writeFile(m_root.filePath("outside/index.html"), "not the lesson's");
    writeFile(m_programDir + "plain", "a file, not a folder");
    // Lesson folders unpacked from an archive can be links.
    QVERIFY(QFile::link(".", m_programDir + "self"));
    // self, made just above, points at the program directory, and away points outside it.
    QVERIFY(QFile::link(m_root.filePath("outside"), m_programDir + "away"));
    QVERIFY(QDir().mkpath(m_root.filePath("outside/sub")));
    // exportPath(kFolder) is made a folder with a file inside, for the last row.
    QVERIFY(QDir().mkpath(exportPath(kFolder)));
    writeFile(exportPath(kFolder) + "/kept", "inside");
    theLesson.m_folderName = ToCp932(folder);
    storeBrowser(m_browser);
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText("page");
    const auto before = snapshot();

    frame->OnRun();

    // Every refusal shows exactly one box, with the stop icon.
    QCOMPARE(m_messages, QStringList{message(expected, MB_ICONSTOP)});
    QCOMPARE(snapshot(), before);
    verifyNoBrowserStarted();
}

// The check that the tutorial pane, Run and the lesson tool share, over two lesson roots.
void TestRun::lessonFolderResolves_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected"); // relative to the temporary root; empty: refused
    // Expected results are paths under the resolved temporary root; an empty one means refusal.
    QTest::newRow("plain") << "les"
                           << "first/les";
    QTest::newRow("nested, missing") << "les/new/deeper"
                                     << "first/les/new/deeper";
    // The ".." in the text is resolved before the check, so les/../les stays inside the first
    // root.
    QTest::newRow("text climbs back in") << "les/../les"
                                         << "first/les";
    // A link to a sibling inside the root is followed to its target.
    QTest::newRow("link to a sibling inside") << "alias"
                                              << "first/les";
    QTest::newRow("in the second root") << "theirs"
                                        << "second/theirs";
    // A folder found in neither root resolves in the first root.
    QTest::newRow("in neither root") << "gone"
                                     << "first/gone";
    // A folder that resolves to the root itself is refused.
    QTest::newRow("link to the root") << "self"
                                      << "";
    // Going through self and down again ends inside the root, so it is accepted.
    QTest::newRow("link to the root, then down") << "self/les"
                                                 << "first/les";
    QTest::newRow("link elsewhere") << "away"
                                    << "";
    // A missing part below a link out is refused as well.
    QTest::newRow("link elsewhere, missing below") << "away/new"
                                                   << "";
    // up leads from the second root to its parent, the temporary root, which lies outside both
    // roots.
    QTest::newRow("link up through the second root") << "up"
                                                     << "";
    QTest::newRow("climbs out") << "../second/theirs"
                                << "";
    QTest::newRow("the root") << "."
                              << "";
    QTest::newRow("absolute") << "/tmp"
                              << "";
    // An empty folder name is refused.
    QTest::newRow("empty") << ""
                           << "";
}

void TestRun::lessonFolderResolves()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString first = root.filePath("first"), second = root.filePath("second");
    QVERIFY(QDir().mkpath(first + "/les"));
    QVERIFY(QDir().mkpath(second + "/theirs"));
    QVERIFY(QDir().mkpath(root.filePath("outside")));
    QVERIFY(QFile::link("les", first + "/alias"));
    QVERIFY(QFile::link(".", first + "/self"));
    QVERIFY(QFile::link(root.filePath("outside"), first + "/away"));
    QVERIFY(QFile::link("..", second + "/up"));

    const std::optional<QString> resolved = ResolveLessonFolder(folder, {first, second});
    // The root path is resolved too, so that the expected paths take the resolved form the
    // function returns.
    const QString base = ResolvedPath(root.path()) + '/';
    // value_or(base) turns a refusal into the bare base, which equals the expected value when
    // expected is empty.
    QCOMPARE(resolved.value_or(base), expected.isEmpty() ? base : base + expected);
}

void TestRun::lessonFolderBesideItsFile_data()
{
    QTest::addColumn<QString>("beside"); // what lies beside the lesson file: dir, link, none
    QTest::addColumn<bool>("hasFile");   // whether the lesson was read from a file
    QTest::addColumn<QString>("root");   // "build" or "program"
    QTest::newRow("folder beside the file") << "dir" << true << "build";
    QTest::newRow("a link beside the file") << "link" << true << "program";
    QTest::newRow("nothing beside the file") << "none" << true << "program";
    // Without the lesson file's path, the build folder is never considered.
    QTest::newRow("not read from a file") << "dir" << false << "program";
}

// A lesson opened from its build folder plays from the lesson folder built beside it, even with
// an installed copy next to the program; a link planted there is not followed.
void TestRun::lessonFolderBesideItsFile()
{
    QFETCH(QString, beside);
    QFETCH(bool, hasFile);
    QFETCH(QString, root);
    QTemporaryDir dir;
    const QString program = dir.filePath("program"), build = dir.filePath("build");
    QVERIFY(QDir().mkpath(program + "/les/sub"));
    QVERIFY(QDir().mkpath(build));
    QVERIFY(QDir().mkpath(dir.filePath("elsewhere/sub")));
    if (beside == "dir")
        QVERIFY(QDir().mkpath(build + "/les/sub"));
    // build/les becomes a link to a folder that has sub, and it is not followed, so the program
    // root is chosen.
    if (beside == "link")
        QVERIFY(QFile::link(dir.filePath("elsewhere"), build + "/les"));
    // The folder name uses a backslash, as stored lesson names do; either root comes back with a
    // trailing '/'.
    const QString found = LessonRootFor(program, "les\\sub", hasFile ? build : QString());
    QCOMPARE(found, (root == "build" ? build : program) + '/');
}

void TestRun::failedWriteStartsNothing()
{
    // A file-size limit makes the write itself fail part-way, even for root.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would end the process when the limit is crossed; while it is ignored, the write
    // fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    writeFile(exportPath(kFolder), "the last Run's page");
    storeBrowser(m_browser);
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText(QString(100, 'x'));
    const auto before = snapshot();

    // Only the soft limit is lowered, to 10 bytes below the 100-byte page, and it is restored
    // straight after the run.
    rlimit small = saved;
    small.rlim_cur = 10;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    frame->OnRun();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The box text is FileErrorMessage for EFBIG, applied to the page path.
    QCOMPARE(m_messages,
             QStringList{message(FileErrorMessage(EFBIG, exportPath(kFolder)), MB_ICONSTOP)});
    // The last page stays whole, and no part of the new one is left.
    QCOMPARE(snapshot(), before);
    verifyNoBrowserStarted();
}

void TestRun::browserThatCannotStart_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("text");

    const QString missing = m_root.filePath("no-such-browser");
    const QString plain = m_root.filePath("not-a-program");
    // A path with no file gives the not-found text.
    QTest::newRow("missing") << missing << qs(Str::FileNotFound).arg(missing);
    // A plain file without execute rights gives access denied.
    QTest::newRow("not executable") << plain << qs(Str::FileAccessDenied).arg(plain);
}

void TestRun::browserThatCannotStart()
{
    QFETCH(QString, browser);
    QFETCH(QString, text);

    writeFile(m_root.filePath("not-a-program"), "plain text");
    storeBrowser(browser);
    auto frame = makeFrame();
    frame->m_editorView->SetWindowText("page");

    frame->OnRun();

    // The page is written before the browser is started, so it stays even when the start fails.
    QCOMPARE(readFile(exportPath(kFolder)), QByteArray("page"));
    QCOMPARE(m_messages, QStringList{message(text, MB_ICONSTOP)});
}

void TestRun::runNeedsLessonFolder()
{
    storeBrowser(m_browser);
    auto frame = makeFrame();
    // CCmdUI records what OnUpdateRun decides for the Run command.
    CCmdUI withFolder(ID_RUN);
    frame->OnUpdateRun(withFolder);
    QVERIFY(withFolder.m_enabled);

    // Clearing the folder name disables Run.
    theLesson.m_folderName.clear();
    CCmdUI withoutFolder(ID_RUN);
    frame->OnUpdateRun(withoutFolder);
    QVERIFY(!withoutFolder.m_enabled);

    // Invoked anyway, Run leaves the start page next to the program alone.
    const auto before = snapshot();
    // With no lesson folder, Run shows no box and writes nothing.
    frame->OnRun();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(snapshot(), before);
    verifyNoBrowserStarted();
}

void TestRun::browserSettingSurvivesRestart()
{
    auto frame = makeFrame();
    // With no browser stored, the command is enabled but not checked.
    CCmdUI unset(ID_BROWSER_SETTING);
    frame->OnUpdateBrowserSetting(unset);
    QVERIFY(unset.m_enabled);
    QVERIFY(!unset.m_checked);

    std::optional<QString> answer;
    FileDialogRequest asked;
    // The hook records each request and returns answer; nullopt acts as a cancelled dialog.
    SetFileDialogHook([&](const FileDialogRequest &request) {
        asked = request;
        return answer;
    });
    frame->OnBrowserSetting();
    // A cancelled dialog leaves the browser path empty.
    QVERIFY(frame->m_browserPath.isEmpty());
    QCOMPARE(asked.title, qs(Str::BrowserDialogTitle));
    QVERIFY(asked.filter.startsWith(qs(Str::BrowserFilter)));
    QVERIFY(asked.executablesOnly);
    // mustExist is false, so a name not yet on disk can be chosen, as
    // browserDialogTakesNameOfMissingFile checks with the real dialog.
    QVERIFY(!asked.mustExist);
    QVERIFY(asked.defaultSuffix.isEmpty());

    answer = m_browser;
    frame->OnBrowserSetting();
    QCOMPARE(frame->m_browserPath, m_browser);
    CCmdUI set(ID_BROWSER_SETTING);
    frame->OnUpdateBrowserSetting(set);
    QVERIFY(set.m_checked);

    // Destroying the frame and building a new one makes the browser path come back from QSettings.
    frame.reset();
    auto restarted = makeFrame();
    QCOMPARE(restarted->m_browserPath, m_browser);
    CCmdUI afterRestart(ID_BROWSER_SETTING);
    restarted->OnUpdateBrowserSetting(afterRestart);
    QVERIFY(afterRestart.m_checked);
    restarted->OnRun();
    QVERIFY(waitForBrowserStarts(1));
}

void TestRun::browserDialogTakesNameOfMissingFile()
{
    // The real dialog, answered as a user would: a name typed, then OK.
    const QString typed = m_root.filePath("not installed yet");
    auto frame = makeFrame();
    QStringList refusals;
    // A 20 ms timer handles whichever modal window is active, because OnBrowserSetting blocks in
    // the dialog's own event loop.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            refusals << box->text();
            box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // Once a box has been seen, the dialog is rejected, so the test ends instead of
            // retrying.
            if (!refusals.isEmpty()) {
                dialog->reject();
                return;
            }
            // The name field is looked up by its object name in Qt's own file dialog.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            // From the event loop, so that a box the dialog might raise is seen here too.
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        }
    });
    poll.start(20);
    frame->OnBrowserSetting();
    poll.stop();
    QCOMPARE(refusals, QStringList());
    QCOMPARE(frame->m_browserPath, typed);
}

void TestRun::browserDialogStartsAtInstalledBrowser_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("folder");

    // PATH order does not decide: firefox is preferred to esr and chromium, even when listed last.
    QTest::newRow("firefox first") << QStringList{"chromium", "esr", "firefox"} << "firefox";
    QTest::newRow("esr before chromium") << QStringList{"chromium", "esr"} << "esr";
    QTest::newRow("chromium") << QStringList{"chromium"} << "chromium";
    // A PATH with no known browser leaves the dialog's start folder empty.
    QTest::newRow("none") << QStringList{"empty"} << "";
}

void TestRun::browserDialogStartsAtInstalledBrowser()
{
    QFETCH(QStringList, path);
    QFETCH(QString, folder);

    const QString bins = m_root.filePath("bins/");
    // Each PATH folder holds at most one browser script; empty holds none.
    const QList<QPair<QString, QString>> programs = {
        {"chromium", "chromium"}, {"esr", "firefox-esr"}, {"firefox", "firefox"}, {"empty", ""}};
    for (const auto &[dir, program] : programs) {
        QVERIFY(QDir().mkpath(bins + dir));
        if (!program.isEmpty())
            writeProgram(bins + dir + '/' + program, "#!/bin/sh\n");
    }
    QStringList dirs;
    for (const QString &dir : path)
        dirs << bins + dir;
    QProcessEnvironment env;
    env.insert("PATH", dirs.join(':'));
    SetBrowserLookupEnvironment(env);

    auto frame = makeFrame();
    QString directory = "<not asked>";
    SetFileDialogHook([&](const FileDialogRequest &request) {
        directory = request.directory;
        return std::nullopt;
    });
    frame->OnBrowserSetting();
    // The dialog starts in the folder of the preferred browser found, or nowhere.
    QCOMPARE(directory, folder.isEmpty() ? QString() : bins + folder);
}

void TestRun::fileErrorTexts_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");

    QTest::newRow("not found") << ENOENT << qs(Str::FileNotFound);
    QTest::newRow("not a folder") << ENOTDIR << qs(Str::FileBadPath);
    QTest::newRow("name too long") << ENAMETOOLONG << qs(Str::FileBadPath);
    QTest::newRow("permission") << EACCES << qs(Str::FileAccessDenied);
    QTest::newRow("read-only") << EROFS << qs(Str::FileAccessDenied);
    QTest::newRow("busy") << ETXTBSY << qs(Str::FileSharingViolation);
    QTest::newRow("disk full") << ENOSPC << qs(Str::FileDiskFull);
    QTest::newRow("quota") << EDQUOT << qs(Str::FileDiskFull);
    QTest::newRow("handles") << EMFILE << qs(Str::FileTooManyOpen);
    QTest::newRow("a folder") << EISDIR << qs(Str::FileAccessDenied);
    QTest::newRow("hardware") << EIO << qs(Str::FileHardIo);
    // Any other error number falls back to the generic text.
    QTest::newRow("other") << EXDEV << qs(Str::FileGeneric);
}

void TestRun::fileErrorTexts()
{
    QFETCH(int, err);
    QFETCH(QString, text);
    // The path holds "%1" itself, and it must appear literally, so a second substitution would
    // show in the comparison.
    QCOMPARE(FileErrorMessage(err, "/a b/%1.html"), QString(text).replace("%1", "/a b/%1.html"));
}

void TestRun::mirrorOfLessonFolder()
{
    const QString lesson = m_programDir + kFolder;
    QVERIFY(QDir().mkpath(lesson + "/html"));
    writeFile(lesson + "/model.js", "model");
    writeFile(lesson + "/index.html", "the last Run's page");
    writeFile(lesson + "/photo.png", "the lesson's photo");
    // The mirror root holds a space, and the lesson's mirror is kFolder inside it.
    const QString root = m_root.filePath("user data/run");
    const QString mirror = root + "/" + kFolder;
    QVERIFY(QDir().mkpath(mirror));
    // The learner's own: a file, links elsewhere (one dangling), one where the lesson has a file.
    writeFile(mirror + "/notes.txt", "the learner's own");
    QVERIFY(QFile::link(m_root.filePath("gone"), mirror + "/stale"));
    QVERIFY(QFile::link(m_browser, mirror + "/tool.sh"));
    QVERIFY(QFile::link(m_browser, mirror + "/photo.png"));
    // Links made when the lesson was found in another root: one to what it still has, one to
    // what it lost.
    QVERIFY(QFile::link("/old/root/" + kFolder + "/html", mirror + "/html"));
    // old.js points at a file the lesson no longer has.
    QVERIFY(QFile::link("/old/root/" + kFolder + "/old.js", mirror + "/old.js"));
    const auto learnersOwn = [&] {
        QCOMPARE(readFile(mirror + "/notes.txt"), QByteArray("the learner's own"));
        QCOMPARE(QFileInfo(mirror + "/stale").symLinkTarget(), m_root.filePath("gone"));
        QCOMPARE(QFileInfo(mirror + "/tool.sh").symLinkTarget(), m_browser);
        QCOMPARE(QFileInfo(mirror + "/photo.png").symLinkTarget(), m_browser);
    };

    int err = 0;
    // The mirror is made, or refreshed in place, and its path is returned.
    QCOMPARE(MirrorLessonFolder(lesson, kFolder, root, err), mirror);
    QCOMPARE(readFile(mirror + "/model.js"), QByteArray("model"));
    // html, linked into an old root, is linked again to the current lesson's html.
    QCOMPARE(QFileInfo(mirror + "/html").symLinkTarget(), lesson + "/html");
    // old.js, which the lesson does not have, loses its link.
    QVERIFY(!QFileInfo(mirror + "/old.js").isSymLink());
    // index.html, the page Run writes, is not mirrored.
    QVERIFY(!QFileInfo::exists(mirror + "/index.html"));
    // The learner's entries are kept, including photo.png, whose link still points at the script
    // and not at the lesson's photo.
    learnersOwn();

    // Refreshed after the lesson lost a file: the link to it goes, the learner's things stay.
    QFile::remove(lesson + "/model.js");
    // Refreshing after model.js was removed returns the same mirror path.
    QCOMPARE(MirrorLessonFolder(lesson, kFolder, root, err), mirror);
    QVERIFY(!QFileInfo(mirror + "/model.js").isSymLink());
    // Entries the lesson still has keep their links.
    QVERIFY(QFileInfo(mirror + "/html").isSymLink());
    learnersOwn();
}

void TestRun::mirrorStaysInsideItsRoot()
{
    const QString lesson = m_programDir + kFolder;
    const QString root = m_root.filePath("planted/run");
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(m_root.filePath("elsewhere")));
    // The mirror's own folder is a link to a folder outside the root.
    QVERIFY(QFile::link(m_root.filePath("elsewhere"), root + "/" + kFolder));

    int err = 0;
    // The mirror is refused with EACCES, and nothing is written through the link.
    QVERIFY(!MirrorLessonFolder(lesson, kFolder, root, err));
    QCOMPARE(err, EACCES);
    QVERIFY(QDir(m_root.filePath("elsewhere")).isEmpty());
}

// QTEST_MAIN creates a QApplication, which the frame, the editor and the real file dialog need.
QTEST_MAIN(TestRun)
#include "tst_run.moc"
