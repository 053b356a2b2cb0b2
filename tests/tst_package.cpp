/*
 * Tests the built Debian package by unpacking the one bolto_*.deb found in BOLTO_DEB_DIR into a
 * temporary tree with dpkg-deb and checking that tree. The checks cover the shipped layout, the
 * control fields, the ELF hardening reported by readelf, the window class against the desktop
 * entry under Xvfb, the lesson tool's version, the page the program first shows, and Run while the
 * lesson folder cannot be written. initTestCase must run first, because every other test reads
 * m_root and the lesson folder path built from it. As root, runFromReadOnlyInstall starts a copy
 * of this binary as the user nobody with BOLTO_PACKAGE_ROOT set. That child's initTestCase reuses
 * the unpacked tree and runs only that one test. cleanup undoes the hooks and main window that
 * runAsLearner installs.
 */
#include "app/paths.h"
#include "editor/programmingview.h"
#include "frame/mainframe.h"
#include "lesson/bolto.h"
#include "lesson/lessonfile.h"
#include "platform/messagebox.h"
#include "resources/texts.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The Debian package as a learner gets it: unpacked into a folder of its own, started from there,
// and Run where the installed lesson folder cannot be written.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void layout();
    void controlFields();
    void binariesAreHardened_data();
    void binariesAreHardened();
    void windowBelongsToDesktopEntry();
    void lessonToolRuns();
    void programOpensInstalledLesson();
    void runFromReadOnlyInstall();

private:
    // Meaningful only after initTestCase has set m_root.
    QString lib() const { return m_root + QStringLiteral("/usr/lib/bolto"); }
    void runAsLearner();
    void runAsUnprivilegedLearner();

    // Holds the unpacked tree and, when run as root, the learner's home; both go when the test
    // object is destroyed.
    QTemporaryDir m_tmp;
    QString m_root;
    // Stays empty in a child started with BOLTO_PACKAGE_ROOT, which runs only
    // runFromReadOnlyInstall and never reads the package file.
    QString m_deb;
};

namespace {
// An absent file reads as "<missing>" rather than as empty bytes, so a failed comparison tells a
// missing file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Fails when not every byte is written; any extra permissions are added to the mode the file was
// created with, and with none the permissions are left alone.
bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions extra = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !extra || QFile::setPermissions(path, QFile::permissions(path) | extra);
}

// What a tool prints; fails the test when it does not run or reports an error.
QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    // The empty result on failure makes the caller's contains() or regex check fail with its own
    // message, while the warning carries the tool's error output; each run may take 60 s.
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        qWarning() << program << arguments << tool.readAllStandardError();
        return {};
    }
    return tool.readAllStandardOutput();
}

// The environment of a program started from the package: the test's own, offscreen.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}
} // namespace

void TestPackage::initTestCase()
{
    QCoreApplication::setOrganizationName(qs(Str::SettingsOrganization));
    QCoreApplication::setApplicationName(qs(Str::AppName));
    // The unprivileged half of a test runs in a child that reuses the unpacked tree.
    m_root = qEnvironmentVariable("BOLTO_PACKAGE_ROOT");
    // With a root given, the function returns before anything is extracted, so m_deb stays empty.
    if (!m_root.isEmpty())
        return;

    QVERIFY(m_tmp.isValid());
    const QDir debs(qEnvironmentVariable("BOLTO_DEB_DIR"));
    const QStringList found = debs.entryList({QStringLiteral("bolto_*.deb")}, QDir::Files);
    // Zero or several matching packages fail here with the directory and the names found, so the
    // test never picks between builds.
    QVERIFY2(found.size() == 1, qPrintable(debs.path() + ": " + found.join(' ')));
    m_root = m_tmp.filePath(QStringLiteral("root"));
    m_deb = debs.filePath(found.first());
    QProcess extract;
    // Unpacks only the data archive, without maintainer scripts, so the tree holds the files
    // exactly as shipped.
    extract.start(QStringLiteral("dpkg-deb"), {"-x", m_deb, m_root});
    QVERIFY(extract.waitForFinished(120000));
    QVERIFY2(extract.exitCode() == 0, extract.readAllStandardError().constData());
    // Readable by the unprivileged learner of runFromReadOnlyInstall.
    QVERIFY(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755) == 0);
}

void TestPackage::cleanup()
{
    // Runs after every test; it resets the message box hook, program directory and main window
    // that runAsLearner sets, so later tests in the same process start from the defaults.
    SetMessageBoxHook({});
    SetProgramDirectoryOverride({});
    AfxSetMainWnd(nullptr);
}

void TestPackage::layout()
{
    for (const char *command : {"bolto", "bolto-lesson"}) {
        const QFileInfo link(m_root + QStringLiteral("/usr/bin/") + QLatin1String(command));
        QVERIFY2(link.isSymLink(), command);
        // Relative, so the tree works wherever it is unpacked.
        char target[256] = {};
        // The buffer starts zeroed and readlink may fill at most 255 bytes, so the target always
        // ends in a NUL for the check that follows.
        QVERIFY(::readlink(QFile::encodeName(link.filePath()).constData(), target,
                           sizeof target - 1) > 0);
        QVERIFY2(target[0] != '/', target);
        // Comparing canonical paths checks that each command resolves to the binary of the same
        // name in the lesson folder.
        QCOMPARE(link.canonicalFilePath(), QFileInfo(lib() + '/' + command).canonicalFilePath());
    }
    for (const char *file :
         {"/usr/lib/bolto/index.html", "/usr/lib/bolto/webgl.blsh",
          "/usr/lib/bolto/webgl/html/index0.html", "/usr/share/applications/bolto.desktop",
          "/usr/share/mime/packages/bolto.xml", "/usr/share/metainfo/org.bolto.Bolto.metainfo.xml",
          "/usr/share/icons/hicolor/scalable/apps/bolto.svg", "/usr/share/man/man1/bolto.1.gz",
          "/usr/share/man/man1/bolto-lesson.1.gz", "/usr/share/doc/bolto/copyright",
          "/usr/share/bolto/lesson.schema.json"})
        QVERIFY2(QFileInfo(m_root + QLatin1String(file)).isFile(), file);
    // The icon in every size a desktop asks for, each its size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString icon =
            m_root + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/bolto.png").arg(size);
        // A missing or unreadable icon gives a null image, whose size matches no listed size.
        QCOMPARE(QImage(icon).size(), QSize(size, size));
    }
    // What Run writes beside a lesson is never shipped, nor the lesson tool's notes on a build.
    QVERIFY(!QFileInfo::exists(lib() + QStringLiteral("/webgl/index.html")));
    QVERIFY(!QFileInfo::exists(lib() + QStringLiteral("/webgl.build")));
}

void TestPackage::controlFields()
{
    // Each call runs dpkg-deb -f once on the package file for one field.
    const auto field = [&](const char *name) {
        return QString::fromUtf8(toolOutput("dpkg-deb", {"-f", m_deb, QLatin1String(name)}));
    };
    const QString description = field("Description");
    QVERIFY2(description.contains("beside a code editor; the page names") &&
                 !description.contains('\\'),
             qPrintable(description));
    // Run needs a browser.
    QCOMPARE(field("Suggests").trimmed(), QStringLiteral("firefox-esr | chromium"));
}

void TestPackage::binariesAreHardened_data()
{
    QTest::addColumn<QString>("binary");
    QTest::newRow("bolto") << "bolto";
    QTest::newRow("bolto-lesson") << "bolto-lesson";
}

// Lessons arrive as untrusted files: the shipped programs are built as Debian hardens its own.
void TestPackage::binariesAreHardened()
{
    QFETCH(QString, binary);
    const QString file = lib() + '/' + binary;
    // Type DYN in the ELF header marks a position-independent executable.
    const QString header = QString::fromUtf8(toolOutput("readelf", {"-hW", file}));
    QVERIFY2(header.contains(QRegularExpression("Type: +DYN ")), "not position-independent");
    QVERIFY2(toolOutput("readelf", {"-lW", file}).contains("GNU_RELRO"),
             "no read-only relocations");
    const QByteArray dynamic = toolOutput("readelf", {"-dW", file});
    // Binding at start shows either as a BIND_NOW entry or as the NOW flag in the dynamic
    // section's flags.
    QVERIFY2(dynamic.contains("BIND_NOW") || dynamic.contains(" NOW"), "not bound at start");
    const QString symbols = QString::fromUtf8(toolOutput("readelf", {"--dyn-syms", "-W", file}));
    // The stack protector shows as an imported __stack_chk_fail.
    QVERIFY2(symbols.contains("__stack_chk_fail"), "no stack protector");
#ifndef BOLTO_SANITIZED_BUILD
    // The sanitizers check memory calls themselves, so their builds are not fortified.
    QVERIFY2(symbols.contains(QRegularExpression(" __(?!stack_)\\w+_chk\\b")),
             "no fortified functions");
#endif
}

// Task bars tie a window to the desktop entry whose StartupWMClass is the window's class.
void TestPackage::windowBelongsToDesktopEntry()
{
    // The multiline pattern takes the rest of the StartupWMClass line as the class to expect.
    QFile entry(m_root + QStringLiteral("/usr/share/applications/bolto.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch wmClass =
        QRegularExpression("^StartupWMClass=(.+)$", QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(entry.readAll()));
    QVERIFY(wmClass.hasMatch());

    // The program from the package on a display of its own.
    QProcess display;
    // With -displayfd 1, Xvfb picks a free display number and prints it on stdout once it is
    // ready; the test waits for that line and prefixes ':' to make the display name.
    display.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp"});
    // Guards stop Xvfb and the program even when a QVERIFY returns early.
    const auto stopDisplay = qScopeGuard([&] {
        display.kill();
        display.waitForFinished();
    });
    QVERIFY(QTest::qWaitFor([&] { return display.canReadLine(); }, 30000));
    const QString name = ':' + QString::fromLatin1(display.readLine().trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the offscreen platform, the program opens on the Xvfb display named in DISPLAY.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), name);
    QProcess program;
    program.setProcessEnvironment(env);
    // The program's error output reaches the test log; its stdout is never read.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(m_root + QStringLiteral("/usr/bin/bolto"), QStringList());
    QVERIFY(program.waitForStarted());
    const auto stopProgram = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });

    // The window as xwininfo lists it: id "title": ("instance" "class").
    const QRegularExpression window(
        QStringLiteral("\"[^\"]*Bolto x64[^\"]*\": \\(\"([^\"]*)\" \"([^\"]*)\"\\)"));
    QRegularExpressionMatch shown;
    // xwininfo is polled until the window appears or the program exits; an exit ends the wait
    // early and the next check fails.
    QVERIFY(QTest::qWaitFor(
        [&] {
            shown = window.match(
                QString::fromUtf8(toolOutput("xwininfo", {"-display", name, "-root", "-tree"})));
            return shown.hasMatch() || program.state() != QProcess::Running;
        },
        90000));
    QVERIFY(shown.hasMatch());
    // Only the second capture, the class, is compared; the instance name is ignored.
    QCOMPARE(shown.captured(2), wmClass.captured(1));
}

void TestPackage::lessonToolRuns()
{
    QProcess tool;
    tool.start(m_root + QStringLiteral("/usr/bin/bolto-lesson"), {QStringLiteral("--version")});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    // BOLTO_VERSION is joined to the literal at compile time, so the output must be exactly that
    // one line.
    QCOMPARE(tool.readAllStandardOutput().trimmed(), QByteArray("bolto-lesson " BOLTO_VERSION));
}

void TestPackage::programOpensInstalledLesson()
{
    // The engine's own debugging service tells which page the started program shows.
    QTcpServer probe;
    // Listening on port 0 makes the system choose an unused port; closing the server frees it for
    // the engine's debugging service.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    QProcessEnvironment env = programEnvironment();
    // The engine then serves its debugging HTTP interface on that port; /json/list answers with
    // one entry per page, each with its url.
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
               QStringLiteral("127.0.0.1:") + QString::number(port));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(m_root + QStringLiteral("/usr/bin/bolto"),
                  {lib() + QStringLiteral("/webgl.blsh")});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });

    // Built from the canonical lesson folder path, so the expected URL names the resolved
    // directory.
    const QString firstPage =
        QUrl::fromLocalFile(QFileInfo(lib()).canonicalFilePath() + "/webgl/html/index0.html")
            .toString();
    QNetworkAccessManager network;
    QStringList shown;
    // Before the debugging service listens, a reply carries no JSON array, shown stays empty and
    // the poll repeats; each request gets 5 s, and the reply is deleted after every round.
    const bool loaded = QTest::qWaitFor(
        [&] {
            if (program.state() != QProcess::Running)
                return true;
            std::unique_ptr<QNetworkReply> reply(network.get(
                QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)))));
            if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
                return false;
            shown.clear();
            for (const QJsonValue page : QJsonDocument::fromJson(reply->readAll()).array())
                shown.append(page.toObject().value(QStringLiteral("url")).toString());
            return shown.contains(firstPage);
        },
        90000);
    // The outer wait also ends when the program exits, so both that it loaded and that it is still
    // running are checked.
    QVERIFY2(loaded && program.state() == QProcess::Running, qPrintable(shown.join(' ')));
}

void TestPackage::runFromReadOnlyInstall()
{
    // Permission bits do not stop root: the learner's road is walked by an ordinary user.
    if (::geteuid() == 0)
        runAsUnprivilegedLearner();
    else
        runAsLearner();
}

void TestPackage::runAsUnprivilegedLearner()
{
    const passwd *nobody = ::getpwnam("nobody");
    const QString runuser = QStandardPaths::findExecutable(
        QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // Both the nobody account and runuser in /usr/sbin or /sbin are required.
    QVERIFY2(nobody && !runuser.isEmpty(), "runuser and the user nobody are needed");

    // A home of the learner's own, and a copy of this test where the learner can run it.
    const QString home = m_tmp.filePath(QStringLiteral("learner"));
    for (const QString &dir :
         {home, home + "/config", home + "/data", home + "/cache", home + "/runtime"}) {
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(::chown(QFile::encodeName(dir).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    }
    // The runtime directory is made owner-only, the mode Qt expects of XDG_RUNTIME_DIR.
    QVERIFY(::chmod(QFile::encodeName(home + "/runtime").constData(), 0700) == 0);
    const QString self = home + QStringLiteral("/tst_package");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), self));

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // runuser switches to nobody, and env sets the learner's home and XDG directories before
    // starting the copied test; the 0755 mode set in initTestCase lets nobody enter the temporary
    // directory.
    QStringList arguments = {"-u",
                             "nobody",
                             "--",
                             "env",
                             "HOME=" + home,
                             "XDG_CONFIG_HOME=" + home + "/config",
                             "XDG_DATA_HOME=" + home + "/data",
                             "XDG_CACHE_HOME=" + home + "/cache",
                             "XDG_RUNTIME_DIR=" + home + "/runtime",
                             "BOLTO_PACKAGE_ROOT=" + m_root};
    // A variable unset here reaches the child as set to an empty value.
    for (const char *name :
         {"QT_QPA_PLATFORM", "QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS", "PATH",
          "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        arguments.append(QLatin1String(name) + '=' + qEnvironmentVariable(name));
    // QtTest runs only the named function; the child's euid is not 0, so it takes the runAsLearner
    // path.
    arguments << self << QStringLiteral("runFromReadOnlyInstall");
    child.start(runuser, arguments);
    QVERIFY(child.waitForFinished(180000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    // A skipped run also exits with 0; only the PASS line shows the function ran to its end.
    QVERIFY2(output.contains("PASS   : TestPackage::runFromReadOnlyInstall()"), output.constData());
    QVERIFY(!QFileInfo::exists(lib() + QStringLiteral("/webgl/index.html")));
}

void TestPackage::runAsLearner()
{
    // A developer who unpacked the package owns its files: take the write bits away for the run.
    const bool owned = QFileInfo(lib()).ownerId() == ::geteuid();
    QStringList madeReadOnly;
    if (owned) {
        QDirIterator it(lib(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        madeReadOnly.append(lib());
        while (it.hasNext())
            madeReadOnly.append(it.next());
        for (const QString &dir : madeReadOnly)
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
    }
    // Restores 0755 on each listed directory whatever its mode was before, and also runs when a
    // QVERIFY returns early.
    const auto restore = qScopeGuard([&] {
        for (const QString &dir : madeReadOnly)
            ::chmod(QFile::encodeName(dir).constData(), 0755);
    });

    QStringList messages;
    // Every message box text is recorded and answered with IDOK, so a dialog from Run shows up in
    // the messages comparison instead of blocking.
    SetMessageBoxHook([&](const QString &text, unsigned) {
        messages.append(text);
        return IDOK;
    });
    // Depends on the organization and application names set in initTestCase; in the child it lies
    // under the XDG_DATA_HOME given by runuser.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(data));
    const QString log = data + QStringLiteral("/browser.log");
    const QString browser = data + QStringLiteral("/browser.sh");
    // A shell script that appends its first argument to browser.log, so the page Run opens is
    // recorded rather than shown.
    QVERIFY(writeFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\n",
                      QFile::ExeOwner));
    // Stored before the frame exists, so LoadBrowserSetting can read it.
    QSettings(qs(Str::SettingsOrganization), qs(Str::AppName))
        .setValue(QStringLiteral("Bolto/WebGLBrowser"), browser);

    // The trailing '/' lets lesson paths be appended directly; theLesson is reset so an earlier
    // load leaves nothing behind.
    SetProgramDirectoryOverride(lib().toStdString() + '/');
    theLesson.Reset();
    QCOMPARE(
        LoadLessonFile((lib() + QStringLiteral("/webgl.blsh")).toStdString(), theLesson).m_cause,
        LessonFileStatus::ok);
    auto frame = std::make_unique<CMainFrame>();
    AfxSetMainWnd(frame.get());
    frame->LoadBrowserSetting();
    frame->m_editorView->SetWindowText(QStringLiteral("<p>mine</p>"));

    frame->OnRun();

    QCOMPARE(messages, QStringList());
    // The lesson folder cannot be written, so Run's page and the lesson's files go to run/webgl
    // under the application data folder.
    const QString mirror = data + QStringLiteral("/run/webgl");
    QCOMPARE(frame->m_exportPath, mirror + QStringLiteral("/index.html"));
    QCOMPARE(readFile(frame->m_exportPath), QByteArray("<p>mine</p>"));
    QVERIFY(!QFileInfo::exists(lib() + QStringLiteral("/webgl/index.html")));
    // The lesson's own files are found beside the page, under the same names.
    QCOMPARE(readFile(mirror + QStringLiteral("/html/style.css")),
             readFile(lib() + QStringLiteral("/webgl/html/style.css")));
    // The script runs asynchronously; exactly one logged line naming the exported page shows it
    // was started once with that path.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(log); }, 30000));
    QCOMPARE(readFile(log), frame->m_exportPath.toUtf8() + '\n');
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
