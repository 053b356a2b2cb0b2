/*
 * Tests start-up, the command line, shell registration, the recent file list, drag and drop, the
 * about box and path bytes. Most tests build a CHTML5App inside the test process, with a temporary
 * folder as program directory and a UserStandIn answering every message box and file dialog.
 * initTestCase points the program directory and XDG_DATA_DIRS into that folder once. Before each
 * test, init clears the recorded answers, names the settings, removes the recent list and resets
 * the shared lesson, so every test starts with no recent files and no pages. One test instead runs
 * the built program as a separate process to check its output and exit codes.
 */
#include "app/aboutdlg.h"
#include "app/html5app.h"
#include "app/paths.h"
#include "app/recentfilelist.h"
#include "app/shellfiletypes.h"
#include "appfixture.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "lesson/html5doc.h"
#include "platform/pathbytes.h"
#include "resources/resource.h"
#include "resources/texts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each private slot is a test, run in declaration order; a slot ending in _data supplies the rows
// for the slot of the same name without it.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void startUp_data();
    void startUp();
    void lessonOpensBeforeWindowShows();
    void startAgainLeavesSettingsFileAlone();
    void commandLine_data();
    void commandLine();
    void programAnswersSwitches_data();
    void programAnswersSwitches();

    void registrationWrittenAndRemoved();
    void unregisterSwitchRemovesWithoutWindow();
    void installedPackageLeavesRegistrationToIt();
    void desktopExecArgument_data();
    void desktopExecArgument();

    void recentFileListKeepsFourNewestFirst();
    void recentEntryOfDeletedLessonDisappears();
    void abbreviatedNames_data();
    void abbreviatedNames();

    void droppedFileOpens();
    void aboutBox();

    void pathBytes_data();
    void pathBytes();
    void namesThatAreNotUtf8();
    void qtTextsInJapanese();

private:
    // Writes a lesson of `pages` pages under `name` in the temporary folder and returns its path,
    // or an empty string when the file cannot be written.
    QString lesson(const QString &name, int pages = 2);
    // The four recent-file entries exactly as the settings hold them.
    QStringList recentSetting() const;

    // Holds the lessons and serves as the program directory for the whole run.
    QTemporaryDir m_dir;
    // Stands in for the learner at every message box and file dialog.
    UserStandIn m_user;
};

void TestApp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SetProgramDirectoryOverride(m_dir.path().toStdString());
    // Installed once; its hooks keep pointing at m_user for every test, and init only clears what
    // it recorded.
    m_user.install();
    // An installed package on the test machine would change what registration does.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("no system data"))));
}

void TestApp::init()
{
    m_user.clear();
    // Set before any QSettings() below, so that the default-constructed settings open the
    // program's own file.
    QCoreApplication::setOrganizationName(qs(Str::SettingsOrganization));
    QCoreApplication::setApplicationName(qs(Str::AppName));
    // Each test starts with an empty recent list.
    QSettings().remove(QStringLiteral("Recent File List"));
    // theLesson is shared by all tests, so pages from a previous test would otherwise still be
    // counted.
    theLesson.Reset();
}

QString TestApp::lesson(const QString &name, int pages)
{
    // Every lesson uses the folder name "les"; only the file name tells lessons apart.
    return WriteFile(m_dir.filePath(name), LessonBytes("les", pages));
}

QStringList TestApp::recentSetting() const
{
    QSettings settings;
    QStringList list;
    // An absent entry reads as an empty string, so the list is always four long; one recent file
    // gives {path, "", "", ""}.
    for (int i = 1; i <= 4; ++i)
        list.append(settings.value(QStringLiteral("Recent File List/File%1").arg(i)).toString());
    return list;
}

void TestApp::startUp_data()
{
    QTest::addColumn<QString>("argument"); // "" none; "@name" a lesson written first
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("pages");

    // With no file, the title uses the untitled name and no pages load.
    QTest::newRow("no argument") << "" << true << "無題 - Bolto x64 Version 1.7"
                                 << "" << 0;
    QTest::newRow("lesson") << "@start.blsh" << true << "start.blsh - Bolto x64 Version 1.7"
                            << "" << 3;
    QTest::newRow("upper-case extension")
        << "@START2.BLSH" << true << "START2.BLSH - Bolto x64 Version 1.7"
        << "" << 3;
    // A wrong extension refuses to run yet shows no message.
    QTest::newRow("wrong extension") << "@notes.txt" << false << ""
                                     << "" << 0;
    // This file is not written first; %1 is filled with its full path before the comparison.
    QTest::newRow("missing lesson") << "missing.blsh" << false << ""
                                    << "%1 が見つかりませんでした。" << 0;
}

void TestApp::startUp()
{
    QFETCH(QString, argument);
    QFETCH(bool, runs);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, pages);

    QString path;
    // An '@' prefix means the lesson is written first, with three pages, matching the 3 in the
    // rows that run.
    if (argument.startsWith(QLatin1Char('@'))) {
        path = WriteFile(m_dir.filePath(argument.mid(1)), LessonBytes("les", 3));
    } else if (!argument.isEmpty()) {
        path = m_dir.filePath(argument);
    }

    CHTML5App app;
    // An empty path stands for a start with no arguments at all.
    const bool ran = app.InitInstance(path.isEmpty() ? QStringList() : QStringList{path});
    QCOMPARE(ran, runs);
    // Checked even where the start is refused, so the names are set whatever happens to the
    // lesson.
    QCOMPARE(QCoreApplication::organizationName(), qs("Bolto アプリケーション"));
    QCOMPARE(QCoreApplication::applicationName(), qs("HTML5"));
    QCOMPARE(m_user.texts(), message.isEmpty() ? QStringList() : QStringList{message.arg(path)});
    // Only the icon bits are compared, so other style bits in the type may vary.
    if (!message.isEmpty())
        QCOMPARE(m_user.messages.first().type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    QCOMPARE(theLesson.GetPageCount(), pages);
    // A refused start leaves neither a main frame nor a registered main window.
    if (!runs) {
        QVERIFY(!app.m_mainFrame);
        QVERIFY(!AfxGetMainWnd());
        return;
    }
    QVERIFY(app.m_mainFrame);
    QCOMPARE(AfxGetMainWnd(), app.m_mainFrame);
    QVERIFY(app.m_mainFrame->isVisible());
    QCOMPARE(app.m_mainFrame->windowTitle(), title);
    QVERIFY(app.m_mainFrame->acceptDrops());
    // A lesson opened at start becomes the first recent entry.
    if (!path.isEmpty())
        QCOMPARE(recentSetting().first(), path);
}

void TestApp::startAgainLeavesSettingsFileAlone()
{
    // Each write of a setting rewrites and syncs the whole file: a start that changes nothing
    // writes nothing.
    const QString path = lesson(QStringLiteral("again.blsh"), 2);
    const auto start = [&] {
        CHTML5App app;
        QVERIFY(app.InitInstance({path}));
    };
    start();
    // Read after the first start, which has already written the file.
    const QString settingsFile = QSettings().fileName();
    struct stat before
    {
    };
    // Zero-initialised so that fields stat leaves alone compare equal.
    QCOMPARE(::stat(QFile::encodeName(settingsFile).constData(), &before), 0);

    start();

    struct stat after
    {
    };
    QCOMPARE(::stat(QFile::encodeName(settingsFile).constData(), &after), 0);
    // The same inode shows the file was not replaced by a new one, and the same modification time
    // in seconds and nanoseconds shows it was not written in place.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(recentSetting().first(), path);
}

// Watches for the main window's first Show and notes what the lesson held then.
class ShowWatcher : public QObject
{
public:
    // Stays -1 until the first Show of a CMainFrame, which keeps later Shows from overwriting what
    // was noted.
    int pagesAtShow = -1;
    bool mainWindowKnownAtShow = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and sees every object's events; only a CMainFrame's
        // Show counts.
        if (event->type() == QEvent::Show && pagesAtShow < 0 &&
            qobject_cast<CMainFrame *>(watched)) {
            pagesAtShow = theLesson.GetPageCount();
            mainWindowKnownAtShow = AfxGetMainWnd() == watched;
        }
        // Never consumes an event, so the window shows just as it would without the watcher.
        return false;
    }
};

void TestApp::lessonOpensBeforeWindowShows()
{
    const QString path = lesson(QStringLiteral("early.blsh"), 4);
    ShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    CHTML5App app;
    QVERIFY(app.InitInstance({path}));
    qApp->removeEventFilter(&watcher);
    // Four pages at the first Show means the lesson was read before the window appeared.
    QCOMPARE(watcher.pagesAtShow, 4);
    QVERIFY(watcher.mainWindowKnownAtShow);
    QCOMPARE(app.m_document->GetPathName(), path);
    QCOMPARE(app.m_document->GetTitle(), qs("early.blsh"));
}

void TestApp::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("unregister");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("asked"); // "help", "version", or the error; empty: none

    QTest::newRow("none") << QStringList() << "" << false << 0 << "";
    // A lone argument that is not a switch becomes the file name.
    QTest::newRow("lesson") << QStringList{"/a/b.blsh"} << "/a/b.blsh" << false << 0 << "";
    // Only the first file name is kept.
    QTest::newRow("first file wins")
        << QStringList{"x.blsh", "y.blsh"} << "x.blsh" << false << 0 << "";
    QTest::newRow("/Unregister") << QStringList{"/Unregister"} << "" << true << 0 << "";
    QTest::newRow("/unregserver") << QStringList{"/unregserver"} << "" << true << 0 << "";
    QTest::newRow("--unregister") << QStringList{"--unregister"} << "" << true << 0 << "";
    // --step takes the following argument as its number.
    QTest::newRow("--step N") << QStringList{"--step", "5", "s.blsh"} << "s.blsh" << false << 5
                              << "";
    // Switches may follow the file name, and --step=N carries its number in the same argument.
    QTest::newRow("--step=N") << QStringList{"s.blsh", "--step=12"} << "s.blsh" << false << 12
                              << "";
    QTest::newRow("-h") << QStringList{"-h"} << "" << false << 0 << "help";
    // A help request does not stop the file before it from being taken.
    QTest::newRow("--help after a lesson")
        << QStringList{"a.blsh", "--help"} << "a.blsh" << false << 0 << "help";
    QTest::newRow("--version") << QStringList{"--version"} << "" << false << 0 << "version";
    // An unknown switch is reported, and the file after it is still taken.
    QTest::newRow("unknown switch") << QStringList{"--verbose", "c.blsh"} << "c.blsh" << false << 0
                                    << "unknown option '--verbose'";
    // --step consumes the next argument even when it is not a number, so no file name is left and
    // the error quotes it.
    QTest::newRow("--step without a number") << QStringList{"--step", "x.blsh"} << "" << false << 0
                                             << "--step needs a step number from 1, not 'x.blsh'";
    QTest::newRow("--step last") << QStringList{"--step"} << "" << false << 0
                                 << "--step needs a step number";
    // Steps count from 1, so 0 is an error.
    QTest::newRow("--step=0") << QStringList{"--step=0"} << "" << false << 0
                              << "--step needs a step number from 1, not '0'";
    // After --, an argument is a name even when it starts with a dash.
    QTest::newRow("a lesson named like a switch, after --")
        << QStringList{"--", "-odd.blsh"} << "-odd.blsh" << false << 0 << "";
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << "-" << false << 0 << "";
}

void TestApp::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(bool, unregister);
    QFETCH(int, step);
    QFETCH(QString, asked);
    // ParseCommandLine is static and only parses, so no window or document is needed.
    const CCommandLineInfo info = CHTML5App::ParseCommandLine(arguments);
    QCOMPARE(info.m_strFileName, file);
    QCOMPARE(info.m_unregister, unregister);
    QCOMPARE(info.m_step, step);
    QCOMPARE(info.m_help, asked == "help");
    QCOMPARE(info.m_version, asked == "version");
    // Help and version are flags rather than errors, so m_error stays empty for them.
    QCOMPARE(info.m_error, asked == "help" || asked == "version" ? QString() : asked);
}

void TestApp::programAnswersSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display"); // false: none at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // the start of standard error

    // The first line of the usage text; each expectation below compares only the start of a
    // stream.
    const QString usage = "Usage: bolto [options] [LESSON.blsh]\n";
    // A question about the program is answered before anything needs a display.
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << "";
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << usage << "";
    QTest::newRow("--version") << QStringList{"--version"} << false << 0
                               << "bolto " BOLTO_VERSION "\n"
                               << "";
    // A mistake is told once Qt has taken its own switches, and opens no window.
    QTest::newRow("unknown switch") << QStringList{"--bogus", "x.blsh"} << true << 2 << ""
                                    << "bolto: unknown option '--bogus'\n\n" + usage;
    // The display column is false here because -platform offscreen arrives as arguments; Qt takes
    // that switch and its value, which leaves only -x to the program.
    QTest::newRow("after Qt's switch")
        << QStringList{"-platform", "offscreen", "-x"} << false << 2 << ""
        << "bolto: unknown option '-x'\n";
    QTest::newRow("bad --step") << QStringList{"--step", "none"} << true << 2 << ""
                                << "bolto: --step needs a step number from 1, not 'none'\n";
}

// The real program, started as a user would from a terminal.
void TestApp::programAnswersSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // With every display variable removed, a row marked false passes only if the program answers
    // before it needs a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    // BOLTO_BIN_DIR names the build folder, so the built program runs rather than this test
    // binary.
    program.start(qEnvironmentVariable("BOLTO_BIN_DIR") + "/bolto", arguments);
    // Allows a full minute for the program to finish.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // On failure the whole stream is printed; only its start is compared, so the rest of the usage
    // text is free to change.
    QVERIFY2(out.isEmpty() ? output.isEmpty() : output.startsWith(out), qPrintable(output));
    QVERIFY2(err.isEmpty() ? errors.isEmpty() : errors.startsWith(err), qPrintable(errors));
    QCOMPARE(program.exitCode(), exitCode);
}

void TestApp::registrationWrittenAndRemoved()
{
    // Removes files left by earlier tests, so the files found below come from this start.
    for (const QString &file : ShellRegistrationFiles())
        QFile::remove(file);
    CHTML5App app;
    QVERIFY(app.InitInstance({lesson(QStringLiteral("reg.blsh"))}));

    const QStringList files = ShellRegistrationFiles();
    // The indexes below read them in this order: the MIME package, the desktop entry, the icon.
    QCOMPARE(files.size(), 3);
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    for (const QString &file : files) {
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        // Every file lies under the user's XDG_DATA_HOME.
        QVERIFY(file.startsWith(dataHome + QLatin1Char('/')));
    }
    QFile mime(files.at(0));
    QVERIFY(mime.open(QIODevice::ReadOnly));
    const QByteArray package = mime.readAll();
    QVERIFY(package.contains("<comment>Bolto.Document</comment>"));
    QVERIFY(package.contains("<glob pattern=\"*.blsh\" case-sensitive=\"false\"/>"));
    QVERIFY(package.contains(kLessonMimeType));
    QFile desktop(files.at(1));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    // DesktopExecArgument quotes the program path for the Exec key, and %f passes it one lesson
    // file.
    QVERIFY(entry.contains(QStringLiteral("Exec=") +
                           DesktopExecArgument(QCoreApplication::applicationFilePath()) +
                           QStringLiteral(" %f\n")));
    QVERIFY(entry.contains(QStringLiteral("MimeType=") + QLatin1String(kLessonMimeType)));
    QVERIFY(entry.contains(QStringLiteral("Icon=bolto-html5\n")));
    // The third file must load as an image.
    QVERIFY(!QImage(files.at(2)).isNull());

    // Once there is nothing left to delete, the command says so rather than claim a deletion.
    for (const QString &text :
         {qs("レジストリを削除しました。"), qs(Str::RegistryNothingToDelete)}) {
        // The delete command runs twice: the first pass expects the deletion text and the second
        // the nothing-to-delete text, and the files stay gone after both.
        m_user.clear();
        QVERIFY(app.m_mainFrame->RouteCommand(ID_DELETE_REGISTRY));
        QCOMPARE(m_user.texts(), QStringList{text});
        QCOMPARE(m_user.messages.first().type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        for (const QString &file : files)
            QVERIFY(!QFileInfo::exists(file));
    }
    // The settings stay.
    QCOMPARE(recentSetting().first(), m_dir.filePath(QStringLiteral("reg.blsh")));
    QVERIFY(app.m_mainFrame->isVisible());
}

void TestApp::unregisterSwitchRemovesWithoutWindow()
{
    {
        // A plain start in a scope of its own writes the registration, and that app is destroyed
        // before the switch is tried.
        CHTML5App first;
        QVERIFY(first.InitInstance({}));
    }
    for (const QString &file : ShellRegistrationFiles())
        QVERIFY(QFileInfo::exists(file));
    // The second option finds nothing to remove, yet it must still open no window and ask nothing.
    for (const QString &option : {QStringLiteral("/Unregister"), QStringLiteral("--unregister")}) {
        CHTML5App app;
        // The switch does its work and ends the start, with no window and no message.
        QVERIFY(!app.InitInstance({option}));
        QVERIFY(!app.m_mainFrame);
        QVERIFY(!AfxGetMainWnd());
        QVERIFY(m_user.messages.isEmpty());
        for (const QString &file : ShellRegistrationFiles())
            QVERIFY(!QFileInfo::exists(file));
    }
}

void TestApp::installedPackageLeavesRegistrationToIt()
{
    // Registers for the user first, so there are files for the package to take over.
    RegisterShellFileTypes(QStringLiteral("/opt/old/bolto"));
    const QString system = m_dir.filePath(QStringLiteral("system data"));
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    // Puts back the XDG_DATA_DIRS that initTestCase set, however this test ends.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", savedDirs); });

    // The desktop entry alone is not the package: the program still registers itself.
    QVERIFY(QDir().mkpath(system + QStringLiteral("/applications")));
    QVERIFY(
        QFile(system + QStringLiteral("/applications/bolto.desktop")).open(QIODevice::WriteOnly));
    // A desktop entry alone under the system data folder does not count as a system-wide
    // registration.
    QVERIFY(!SystemWideRegistration());
    RegisterShellFileTypes(QStringLiteral("/opt/old/bolto"));
    for (const QString &file : ShellRegistrationFiles())
        QVERIFY(QFileInfo::exists(file));

    QVERIFY(QDir().mkpath(system + QStringLiteral("/mime/packages")));
    QVERIFY(QFile(system + QStringLiteral("/mime/packages/bolto.xml")).open(QIODevice::WriteOnly));
    // A MIME package under the system data folder does count.
    QVERIFY(SystemWideRegistration());
    CHTML5App app;
    // Starting with the package present removes the user's own registration files.
    QVERIFY(app.InitInstance({}));
    for (const QString &file : ShellRegistrationFiles())
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY(QFileInfo::exists(system + QStringLiteral("/applications/bolto.desktop")));

    // Nothing of the user's is left to delete, and lessons still open through the package.
    m_user.clear();
    QVERIFY(app.m_mainFrame->RouteCommand(ID_DELETE_REGISTRY));
    // The message adds the note about the package on a new line.
    QCOMPARE(m_user.texts(),
             QStringList{qs(Str::RegistryNothingToDelete) + '\n' + qs(Str::RegistryOfPackage)});
    QVERIFY(QFileInfo::exists(system + QStringLiteral("/applications/bolto.desktop")));
}

void TestApp::desktopExecArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "/opt/bolto/bolto"
                           << "/opt/bolto/bolto";
    // A space makes the whole argument quoted.
    QTest::newRow("space") << "/home/a b/bolto"
                           << "\"/home/a b/bolto\"";
    QTest::newRow("japanese") << "/home/学習/bolto"
                              << "/home/学習/bolto";
    // % is doubled, because the desktop entry format uses % for field codes.
    QTest::newRow("percent") << "/x/100%/bolto"
                             << "/x/100%%/bolto";
    // With the C++ escapes read, the expectation is the path in double quotes, with two
    // backslashes before the $ and two before the inner quote.
    QTest::newRow("dollar and quote") << "/x/$a\"b/bolto"
                                      << "\"/x/\\\\$a\\\\\"b/bolto\"";
    // Inside the quotes, one backslash becomes four.
    QTest::newRow("backslash") << "/x/a\\b/bolto"
                               << "\"/x/a\\\\\\\\b/bolto\"";
}

void TestApp::desktopExecArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, written);
    QCOMPARE(DesktopExecArgument(argument), written);
}

void TestApp::recentFileListKeepsFourNewestFirst()
{
    CHTML5App app;
    QVERIFY(app.InitInstance({}));
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        paths.append(lesson(QStringLiteral("r%1.blsh").arg(i)));
        QVERIFY(app.OpenDocumentFile(paths.last()));
    }
    // Five lessons opened and four kept, newest first: r5 down to r2, so r1 has fallen off.
    const QStringList expected{paths.at(4), paths.at(3), paths.at(2), paths.at(1)};
    QCOMPARE(recentSetting(), expected);

    // The File menu shows the list in place of the greyed placeholder.
    QMenu *file = app.m_mainFrame->findChild<QMenu *>(QStringLiteral("fileMenu"));
    // Emitted by hand so that the menu fills in its list without being opened.
    emit file->aboutToShow();
    QStringList shown;
    for (QAction *action : file->actions()) {
        // Recent entries are the visible actions whose text starts with '&', such as "&1 "
        // followed by the name.
        if (action->isVisible() && action->text().startsWith(QLatin1Char('&')))
            shown.append(action->text());
    }
    QCOMPARE(shown.size(), 4);
    QVERIFY(shown.first().startsWith(QStringLiteral("&1 ")));
    QVERIFY(shown.first().endsWith(QStringLiteral("r5.blsh")));
    QVERIFY(shown.last().endsWith(QStringLiteral("r2.blsh")));

    // Opening an entry of the list moves it to the top; the list is read back at the next start.
    QVERIFY(app.m_mainFrame->RouteCommand(ID_FILE_MRU_FILE1 + 2));
    QCOMPARE(app.m_document->GetPathName(), paths.at(2));
    QCOMPARE(recentSetting(), (QStringList{paths.at(2), paths.at(4), paths.at(3), paths.at(1)}));
    // A new list with the same section, key pattern and size reads back what the program wrote.
    CRecentFileList reread(QStringLiteral("Recent File List"), QStringLiteral("File%1"), 4);
    reread.ReadList();
    QCOMPARE(reread[0], paths.at(2));
    QCOMPARE(reread.GetCount(), 4);
}

void TestApp::recentEntryOfDeletedLessonDisappears()
{
    CHTML5App app;
    QVERIFY(app.InitInstance({}));
    const QString gone = lesson(QStringLiteral("gone.blsh"));
    const QString kept = lesson(QStringLiteral("kept.blsh"), 5);
    QVERIFY(app.OpenDocumentFile(gone));
    QVERIFY(app.OpenDocumentFile(kept));
    QVERIFY(QFile::remove(gone));
    // Text typed before the failed open, to show that the editor keeps it.
    app.m_mainFrame->m_editorView->SetWindowText(QStringLiteral("learner's text"));

    // The second entry is gone.blsh, which was opened before kept.blsh.
    QVERIFY(app.m_mainFrame->RouteCommand(ID_FILE_MRU_FILE1 + 1));
    QCOMPARE(m_user.texts(), QStringList{qs("%1 が見つかりませんでした。").arg(gone)});
    // The missing file's entry is removed, and only kept.blsh remains.
    QCOMPARE(recentSetting(), (QStringList{kept, QString(), QString(), QString()}));
    // An empty lesson is left behind while the title and the panes stay.
    QCOMPARE(theLesson.GetPageCount(), 0);
    QCOMPARE(app.m_mainFrame->windowTitle(), qs("kept.blsh - Bolto x64 Version 1.7"));
    QCOMPARE(app.m_mainFrame->m_editorView->GetWindowText(), QStringLiteral("learner's text"));
}

void TestApp::abbreviatedNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");

    QTest::newRow("short") << "/home/u/a.blsh"
                           << "/home/u/a.blsh";
    // A path of exactly 30 characters is still shown whole.
    QTest::newRow("exactly 30") << "/home/user/lessons/lx/abc.blsh"
                                << "/home/user/lessons/lx/abc.blsh";
    // For a longer path, leading folders give way to "/..." until the result fits in 30.
    QTest::newRow("long") << "/home/user/lessons/webgl/part1/webgl.blsh"
                          << "/.../webgl/part1/webgl.blsh";
    // A file name that alone is over 30 characters is shown whole, with no folder.
    QTest::newRow("long name") << "/home/user/a-very-long-lesson-file-name.blsh"
                               << "a-very-long-lesson-file-name.blsh";
}

void TestApp::abbreviatedNames()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    const QString name = CRecentFileList::AbbreviateName(path, 30);
    QCOMPARE(name, shown);
    // Every result either fits within 30 characters or is the bare file name.
    QVERIFY(name.size() <= 30 || name == QFileInfo(path).fileName());
}

void TestApp::droppedFileOpens()
{
    CHTML5App app;
    QVERIFY(app.InitInstance({}));
    // Waits for exposure, so the drag events reach a viewport that is shown.
    QVERIFY(QTest::qWaitForWindowExposed(app.m_mainFrame));
    const QString path = lesson(QStringLiteral("dropped.blsh"), 6);

    // Dropped on the editor, which would otherwise take the file's name as text.
    QWidget *target = app.m_mainFrame->m_editorView->viewport();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // The enter must be accepted, or no drop would follow it.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // Lets queued work from the drop run before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(app.m_document->GetPathName(), path);
    QCOMPARE(theLesson.GetPageCount(), 6);
    // The editor stays empty: the file's name was not inserted as text.
    QVERIFY(app.m_mainFrame->m_editorView->GetWindowText().isEmpty());
    QVERIFY(app.m_mainFrame->GetCommandAction(ID_RUN)->isEnabled());

    // A dropped lesson that is gone leaves no lesson behind, and Run goes grey with it.
    const QString gone = m_dir.filePath(QStringLiteral("gone.blsh"));
    mime.setUrls({QUrl::fromLocalFile(gone)});
    QDragEnterEvent enterGone(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enterGone);
    QDropEvent dropGone(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropGone);
    QCoreApplication::processEvents();
    QCOMPARE(m_user.texts(), QStringList{qs("%1 が見つかりませんでした。").arg(gone)});
    QCOMPARE(theLesson.GetPageCount(), 0);
    QVERIFY(!app.m_mainFrame->GetCommandAction(ID_RUN)->isEnabled());
}

void TestApp::aboutBox()
{
    CAboutDlg about;
    QCOMPARE(about.windowTitle(), qs("バージョン情報 Bolto"));
    QCOMPARE(about.m_lines[0]->text(), qs("Bolto x64, Version 1.7"));
    QCOMPARE(about.m_lines[0]->textFormat(), Qt::PlainText);
    for (QLabel *line : about.m_lines)
        QVERIFY(!line->text().isEmpty());
    QCOMPARE(about.m_ok->text(), qs("OK"));
    QVERIFY(about.m_ok->isDefault());
    QVERIFY(!about.m_icon->pixmap().isNull());

    // Dialog units: 279 x 91 for the box, OK at (222, 70) 50 x 14.
    QCOMPARE(about.size(), about.MapDialogRect(0, 0, 279, 91).size());
    QCOMPARE(about.m_ok->geometry(), about.MapDialogRect(222, 70, 50, 14));
    QVERIFY(QRect(QPoint(0, 0), about.size()).contains(about.m_ok->geometry()));
    // The text starts to the right of the icon.
    QVERIFY(about.m_lines[0]->geometry().left() > about.m_icon->geometry().right());

    // The Help menu's command shows it modally and returns once it is closed.
    CHTML5App app;
    QVERIFY(app.InitInstance({}));
    bool shown = false;
    // Queued, so it runs inside the modal loop that RouteCommand enters; clicking OK ends that
    // loop and lets RouteCommand return.
    QMetaObject::invokeMethod(
        this,
        [&shown] {
            auto *dialog = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
            shown = dialog != nullptr;
            if (dialog)
                dialog->m_ok->click();
        },
        Qt::QueuedConnection);
    QVERIFY(app.m_mainFrame->RouteCommand(ID_APP_ABOUT));
    QVERIFY(shown);
}

void TestApp::pathBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("/a/b c.blsh") << "/a/b c.blsh";
    QTest::newRow("UTF-8") << QByteArray("/レッスン/第1回.blsh") << "/レッスン/第1回.blsh";
    QTest::newRow("Shift-JIS name in a UTF-8 folder")
        << QByteArray("/レッスン/\x83\x65\x83\x58\x83\x67.blsh") << "/レッスン/テスト.blsh";
    QTest::newRow("ソ ends in a backslash byte") << QByteArray("/x/\x83\x5c.blsh") << "/x/ソ.blsh";
    // Bytes valid in neither encoding show one replacement character each.
    QTest::newRow("neither") << QByteArray("/x/\xff\xfe.blsh") << "/x/\uFFFD\uFFFD.blsh";
    QTest::newRow("UTF-8 surrogate bytes") << QByteArray("/\xed\xb2\x80") << "/\uFFFD\uFFFD\uFFFD";
    // A lead byte at the very end shows as one replacement character.
    QTest::newRow("cut Shift-JIS") << QByteArray("/a\x81") << "/a\uFFFD";
}

void TestApp::pathBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString path = PathFromBytes(bytes);
    // The bytes come back exactly, even where the displayed text had to replace some.
    QCOMPARE(PathToBytes(path), bytes);
    QCOMPARE(PathForDisplay(path), shown);
    // In every row the path itself keeps all of its bytes.
    QVERIFY(!PathLostBytes(path));
    // Where the bytes are UTF-8, the path is just the text Qt would make of them.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        QCOMPARE(path, QString::fromUtf8(bytes));
}

void TestApp::namesThatAreNotUtf8()
{
    // "テスト.blsh" in Shift-JIS, as a Windows archive leaves it.
    const QByteArray bytes = QFile::encodeName(m_dir.path()) + "/\x83\x65\x83\x58\x83\x67.blsh";
    const std::string lessonBytes = LessonBytes("les", 3);
    // Made with open() on the raw bytes, so the name on disk is exactly those bytes.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, lessonBytes.data(), lessonBytes.size()), ssize_t(lessonBytes.size()));
    ::close(fd);

    // The command line keeps the bytes; the name shows as well as it decodes.
    CHTML5App app;
    // PathFromBytes keeps the bytes inside the QString, as a command-line argument would.
    QVERIFY(app.InitInstance({PathFromBytes(bytes)}));
    QCOMPARE(m_user.texts(), QStringList());
    QCOMPARE(theLesson.GetPageCount(), 3);
    QCOMPARE(app.m_document->GetTitle(), qs("テスト.blsh"));
    QCOMPARE(app.m_mainFrame->windowTitle(), qs("テスト.blsh - Bolto x64 Version 1.7"));
    // The recent entry converts back to the very same bytes.
    QCOMPARE(PathToBytes(recentSetting().first()), bytes);
    QCOMPARE(app.m_pRecentFileList->GetDisplayName(0, 200),
             QDir::cleanPath(m_dir.path()) + qs("/テスト.blsh"));
    // Save finds the file under its own name and asks for none.
    QVERIFY(app.m_mainFrame->RouteCommand(ID_FILE_SAVE));
    QCOMPARE(m_user.dialogs.size(), 0);

    // A dialog hands over Qt's reading of the name, which lost the bytes: the message must not
    // say that the file is missing.
    theLesson.Reset();
    // fromUtf8 replaces the bytes it cannot read, so this name no longer names the file.
    m_user.dialogAnswer = QString::fromUtf8(bytes);
    QVERIFY(app.m_mainFrame->RouteCommand(ID_FILE_OPEN));
    QCOMPARE(m_user.texts().size(), 1);
    QVERIFY2(!m_user.texts().first().contains(qs("見つかりません")),
             qPrintable(m_user.texts().first()));
    // The bad-path message quotes the name as the dialog gave it.
    QCOMPARE(m_user.texts().first(), qs(Str::FileBadPath).arg(*m_user.dialogAnswer));
}

void TestApp::qtTextsInJapanese()
{
    // Skipped where Qt's Japanese catalogue is not installed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
        QSKIP("Qt's Japanese translations are not installed");
    CHTML5App app;
    // Buttons made after the start must read in Japanese.
    QVERIFY(app.InitInstance({}));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QVERIFY2(buttons.button(QDialogButtonBox::Cancel)->text().contains(qs("キャンセル")),
             qPrintable(buttons.button(QDialogButtonBox::Cancel)->text()));
    QVERIFY2(buttons.button(QDialogButtonBox::Save)->text().contains(qs("保存")),
             qPrintable(buttons.button(QDialogButtonBox::Save)->text()));
}

// Creates the QApplication that the widgets need, then runs every test slot.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
