#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The lesson tool's authoring commands, run as a real process on source folders in a temporary
// folder: what build writes and never writes through, one check that names every fault once, and
// the edits that carry a change through a lesson's steps.
class TestToolAuthoring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void buildNeverFollowsLinks_data();
    void buildNeverFollowsLinks();
    void lessonFiles_data();
    void lessonFiles();
    void relativeSourceFolder_data();
    void relativeSourceFolder();
    void staleOutputRemoved();
    void checkNamesEveryFaultOnce();
    void checkJson();
    void checkLinksAndAssets();
    void stepEdits_data();
    void stepEdits();
    void propagateAfterWatchBuild();
    void watchSeesNewLessonFiles();
    void memoryIsBounded_data();
    void memoryIsBounded();
    void stepTestCommands_data();
    void stepTestCommands();
    void checkProvesTestsRedGreen();
    void buildWritesTestsAndExtras();
    void extrasFaults_data();
    void extrasFaults();

private:
    ToolResult run(const QStringList &arguments, const QString &in = {});
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes);
    QByteArray read(const QString &relative) const;
    // A source folder `name` whose step N's program is `programs[N - 1]`, a page per step.
    void makeLesson(const QString &name, const QStringList &programs);
    // A lesson with tests: a heading (step 1), a paragraph the learner writes (step 2, an
    // exercise with a hint), a line without tests (step 3), and a closing page with a challenge.
    void makeTestedLesson(const QString &name);

    QTemporaryDir m_dir;
    QString m_tool;
};

namespace {
const char kTemplate[] = "<h1>{{step}} {{title}}</h1>{{body}}{{task}}<nav>{{links}}</nav>\n";

// A card lesson in nine steps, each adding a line after the one before, as authors write them.
QStringList nineSteps()
{
    QStringList lines{"<!DOCTYPE html>", "<html>", "<body>", "<h1>Helo cards</h1>"};
    const QStringList adds{"<div>one</div>",       "<div>two</div>", "<div>three</div>",
                           "<div>four</div>",      "<p>footer</p>",  "<style>",
                           "div { float: left; }", "</style>"};
    QStringList programs{(lines + QStringList{"</body>", "</html>"}).join('\n') + '\n'};
    for (const QString &add : adds) {
        lines << add;
        programs << (lines + QStringList{"</body>", "</html>"}).join('\n') + '\n';
    }
    return programs;
}

QStringList nonEmptyLines(const QByteArray &out)
{
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}
} // namespace

void TestToolAuthoring::initTestCase()
{
    m_tool = qEnvironmentVariable("BOLTO_BIN_DIR") + "/bolto-lesson";
    QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool));
}

void TestToolAuthoring::init()
{
    // Each test works in a fresh folder.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

ToolResult TestToolAuthoring::run(const QStringList &arguments, const QString &in)
{
    return RunTool(m_tool, arguments, in.isEmpty() ? m_dir.path() : path(in));
}

void TestToolAuthoring::write(const QString &relative, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
    QFile file(path(relative));
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(relative));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray TestToolAuthoring::read(const QString &relative) const
{
    QFile file(path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestToolAuthoring::makeLesson(const QString &name, const QStringList &programs)
{
    write(name + "/lesson.json",
          QString("{\"title\": \"T\", \"folder\": \"%1\"}\n").arg(name).toUtf8());
    write(name + "/template.html", kTemplate);
    write(name + "/style.css", "body { margin: 0; }\n");
    for (int i = 0; i < programs.size(); ++i) {
        write(QString("%1/steps/%2.html").arg(name).arg(i + 1, 2, 10, QChar('0')),
              programs.at(i).toUtf8());
        write(QString("%1/pages/%2.md").arg(name).arg(i + 1, 2, 10, QChar('0')),
              QString("# Step %1\n\ntext\n").arg(i + 1).toUtf8());
    }
}

void TestToolAuthoring::buildNeverFollowsLinks_data()
{
    QTest::addColumn<QString>("link"); // planted below the source folder, to the victim
    QTest::addColumn<bool>("folder");  // the victim is a folder rather than a file
    QTest::addColumn<bool>("builds");  // whether the build goes on (the link replaced) or stops

    QTest::newRow("style sheet") << "l/build/l/html/style.css" << false << true;
    QTest::newRow("first page") << "l/build/l/html/index0.html" << false << true;
    QTest::newRow("lesson file") << "l/build/l.blsh" << false << true;
    QTest::newRow("copied picture") << "l/build/l/pic.png" << false << true;
    QTest::newRow("list of built files") << "l/build/l.build/files" << false << true;
    QTest::newRow("pages folder") << "l/build/l/html" << true << false;
    QTest::newRow("lesson folder") << "l/build/l" << true << false;
    QTest::newRow("build folder") << "l/build" << true << false;
}

// A source from anyone may bring its build folder with links in it: the build writes new files
// beside them and never into what they point at, and stops at a linked folder.
void TestToolAuthoring::buildNeverFollowsLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, folder);
    QFETCH(bool, builds);
    makeLesson("l", {"<p>\n</p>\n", "<p>\n<img src=\"pic.png\">\n</p>\n"});
    write("l/files/pic.png", "picture");
    // The victim: a file, or a folder with a page a longer build would have left.
    write("victim/file", "secret");
    write("victim/index5.html", "keep");
    const QString target = folder ? path("victim") : path("victim/file");
    QVERIFY(QDir().mkpath(QFileInfo(path(link)).path()));
    QVERIFY(QFile::link(target, path(link)));

    const ToolResult result = run({"build", "l"});
    QCOMPARE(result.code, builds ? 0 : 1);
    QCOMPARE(read("victim/file"), QByteArray("secret"));
    QCOMPARE(QDir(path("victim")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"file", "index5.html"}));
    if (builds) {
        QVERIFY(!QFileInfo(path(link)).isSymLink());
        QVERIFY(QFileInfo(path(link)).isFile());
        QCOMPARE(read("l/build/l/pic.png"), QByteArray("picture"));
    } else {
        QVERIFY2(result.err.contains("a symbolic link, which is never followed here"),
                 result.err.constData());
        QVERIFY(QFileInfo(path(link)).isSymLink());
    }
}

void TestToolAuthoring::lessonFiles_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("copied");   // below the lesson folder
    QTest::addColumn<QStringList>("messages"); // fragments of what build says

    QTest::newRow("files folder that is a link")
        << "linked" << 1 << QStringList()
        << QStringList{"files/: a symbolic link; the lesson's files are copied only from a real "
                       "folder, and nothing was copied"};
    QTest::newRow("links, pipes and folders that are links inside")
        << "mixed" << 0 << QStringList{"pic.png", "sub/deep.js"}
        << QStringList{"files/fifo: note: skipped: a named pipe",
                       "files/passwd: note: skipped: a symbolic link",
                       "files/sub/etc: note: skipped: a symbolic link"};
}

// The lesson's own files: regular files only, each named when it is not copied, and no copy
// with more permission than its source or than rw-r--r--.
void TestToolAuthoring::lessonFiles()
{
    QFETCH(QString, setup);
    QFETCH(int, code);
    QFETCH(QStringList, copied);
    QFETCH(QStringList, messages);
    makeLesson("l", {"<p>\n</p>\n"});
    if (setup == "linked") {
        write("elsewhere/shadow", "secret");
        QVERIFY(QFile::link(path("elsewhere"), path("l/files")));
    } else {
        write("l/files/pic.png", "picture");
        write("l/files/sub/deep.js", "script");
        QVERIFY(QFile::setPermissions(path("l/files/pic.png"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                          QFile::WriteOther));
        QVERIFY(QFile::setPermissions(path("l/files/sub/deep.js"),
                                      QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link("/etc/passwd", path("l/files/passwd")));
        QVERIFY(QFile::link("/etc", path("l/files/sub/etc")));
        QCOMPARE(mkfifo(QFile::encodeName(path("l/files/fifo")).constData(), 0644), 0);
    }

    const ToolResult result = run({"build", "l"});
    QCOMPARE(result.code, code);
    for (const QString &message : messages)
        QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QStringList found;
    const QDir lesson(path("l/build/l"));
    for (const char *file : {"pic.png", "sub/deep.js", "shadow", "passwd", "fifo", "sub/etc"}) {
        if (QFileInfo(lesson.filePath(file)).exists() ||
            QFileInfo(lesson.filePath(file)).isSymLink())
            found << file;
    }
    QCOMPARE(found, copied);
    if (setup == "mixed") {
        const mode_t mask = umask(0);
        umask(mask);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(lesson.filePath("pic.png")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644) & ~mask); // capped
        QCOMPARE(::stat(QFile::encodeName(lesson.filePath("sub/deep.js")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600) & ~mask); // no more than its source
    }
}

void TestToolAuthoring::relativeSourceFolder_data()
{
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("source");
    QTest::newRow("from the folder above") << QString() << "cards";
    QTest::newRow("from inside") << "cards"
                                 << ".";
    QTest::newRow("with a trailing slash") << QString() << "cards/";
}

// However the source folder is named, the lesson's picture lands beside the learner's program,
// where the program's url(book.png) finds it, and check agrees.
void TestToolAuthoring::relativeSourceFolder()
{
    QFETCH(QString, workingFolder);
    QFETCH(QString, source);
    makeLesson("cards", {"<style>\nbody { background: url(book.png); }\n</style>\n"});
    write("cards/files/book.png", "picture");
    const ToolResult built = run({"build", source}, workingFolder);
    QVERIFY2(built.code == 0, built.err.constData());
    QCOMPARE(read("cards/build/cards/book.png"), QByteArray("picture"));
    QVERIFY(!QFileInfo::exists(path("cards/build/cards/cards")));
    const ToolResult checked = run({"check", source}, workingFolder);
    QCOMPARE(checked.out, QByteArray("OK: 1 pages\n"));
}

// Files an earlier build made and this one does not are removed; nothing else is.
void TestToolAuthoring::staleOutputRemoved()
{
    makeLesson("l", {"<p>\n</p>\n", "<p>\nx\n</p>\n", "<p>\nx\ny\n</p>\n"});
    write("l/files/old.png", "old");
    QCOMPARE(run({"build", "l"}).code, 0);
    QVERIFY(QFileInfo::exists(path("l/build/l/html/index2.html")));
    // The learner's program, written by Run into the lesson folder, and the author's own file.
    write("l/build/l/index.html", "learner");
    write("l/build/l/notes.txt", "mine");

    QVERIFY(QFile::rename(path("l/files/old.png"), path("l/files/new.png")));
    QVERIFY(QFile::remove(path("l/steps/03.html")) && QFile::remove(path("l/pages/03.md")));
    const ToolResult result = run({"build", "l"});
    QVERIFY2(result.code == 0, result.err.constData());
    QVERIFY(!QFileInfo::exists(path("l/build/l/old.png")));
    QCOMPARE(read("l/build/l/new.png"), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("l/build/l/html/index2.html")));
    QCOMPARE(read("l/build/l/index.html"), QByteArray("learner"));
    QCOMPARE(read("l/build/l/notes.txt"), QByteArray("mine"));
    QCOMPARE(run({"check", "l"}).out, QByteArray("OK: 2 pages\n"));
}

// Four characters code page 932 lacks in three steps, a gap in the steps and a step saved in
// Shift_JIS: one run names each once, in step order, and nothing follows from them falsely.
void TestToolAuthoring::checkNamesEveryFaultOnce()
{
    makeLesson("l", {"<p>\n</p>\n", QString::fromUtf8("<p>\nA—B\nC〜D\n</p>\n"),
                     QString::fromUtf8("<p>\nA—B\nC〜D\nE−F\n</p>\n"), "", "",
                     QString::fromUtf8("<p>\nA—B\nC〜D\nE−F\nx\n</p>\n"),
                     QString::fromUtf8("<p>\nA—B\nC〜D\nE−F\nx\n①②\n</p>\n")});
    // Step 4 is missing (its page stays), step 5 is in Shift_JIS: "あ".
    QVERIFY(QFile::remove(path("l/steps/04.html")));
    write("l/steps/05.html", "<p>\r\n\x82\xa0\r\n</p>\r\n");
    const ToolResult result = run({"check", "l"});
    QCOMPARE(result.code, 1);
    const QStringList lines = nonEmptyLines(result.out);
    const QStringList expected{
        QString::fromUtf8("l/ステップ 2 / 7 (steps/02.html): line 2, column 2: U+2014 (—)"),
        QString::fromUtf8("l/ステップ 2 / 7 (steps/02.html): line 3, column 2: U+301C (〜)"),
        QString::fromUtf8("l/ステップ 3 / 7 (steps/03.html): line 4, column 2: U+2212 (−)"),
        "l/steps/05.html: step 4 is missing before it",
        "l/steps/05.html: line 2, column 1: the file is in Shift_JIS (code page 932); save it as "
        "UTF-8",
    };
    // Nothing else: no extra page for the missing step's page, no missing page, and the steps
    // after the gap and the unreadable step are not judged against the wrong program. ① and ②
    // are in code page 932.
    QVERIFY2(lines.size() == expected.size(), qPrintable(lines.join('\n')));
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(expected.at(i)),
                 qPrintable(lines.at(i) + "\ndoes not start with\n" + expected.at(i)));
}

void TestToolAuthoring::checkJson()
{
    makeLesson("l", {"<p>\n</p>\n", QString::fromUtf8("<p>\nA—B\n</p>\n")});
    const ToolResult result = run({"check", "--json", "l"});
    QCOMPARE(result.code, 1);
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(result.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(report.value("ok").toBool(true), false);
    const QJsonArray findings = report.value("findings").toArray();
    QCOMPARE(findings.size(), 1);
    const QJsonObject finding = findings.first().toObject();
    QCOMPARE(finding.value("step").toInt(), 2);
    QCOMPARE(finding.value("file").toString(), QString("l/steps/02.html"));
    QCOMPARE(finding.value("line").toInt(), 2);
    QCOMPARE(finding.value("column").toInt(), 2);
    QCOMPARE(finding.value("code").toString(), QString("cp932-character"));
    QCOMPARE(finding.value("severity").toString(), QString("error"));
    QVERIFY(finding.value("message").toString().startsWith("U+2014"));

    // A clean lesson: ok, the page count, no findings.
    makeLesson("m", {"<p>\n</p>\n"});
    const QJsonObject clean = QJsonDocument::fromJson(run({"check", "--json", "m"}).out).object();
    QCOMPARE(clean.value("ok").toBool(), true);
    QCOMPARE(clean.value("pages").toInt(), 1);
    QCOMPARE(clean.value("findings").toArray().size(), 0);
}

// Links and what pages and programs load are read as a browser reads them (%20 is a space), and
// a file the lesson folder lacks is named where it is first loaded.
void TestToolAuthoring::checkLinksAndAssets()
{
    makeLesson("l", {"<p>\n<img src=\"my%20cat.png\">\n</p>\n",
                     "<p>\n<img src=\"my%20cat.png\">\n<script src=\"gone.js\"></script>\n</p>\n"});
    write("l/files/my cat.png", "picture");
    write("l/pages/01.md", "# One\n\n[more](extra%20page.html) <img src=\"../my%20cat.png\">\n");
    write("l/pages/02.md", "# Two\n\n<div style=\"background: url('../nowhere.png')\"></div>\n");
    QCOMPARE(run({"build", "l"}).code, 0);
    write("l/build/l/html/extra page.html", "more");
    const ToolResult result = run({"check", "l"});
    QCOMPARE(result.code, 1);
    const QStringList lines = nonEmptyLines(result.out);
    QVERIFY2(lines.size() == 2, qPrintable(lines.join('\n')));
    QVERIFY2(lines.at(0).startsWith(QString::fromUtf8(
                 "l/ステップ 2 / 2 (steps/02.html): line 3, column 14: the program loads gone.js, "
                 "which files/ does not have")),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QString::fromUtf8("ステップ 2 / 2 (index1.html): ")) &&
                 lines.at(1).contains("the page loads ../nowhere.png, which the lesson folder "
                                      "does not have"),
             qPrintable(lines.at(1)));
    // The built lesson file, checked against its lesson folder: the same program fault.
    const ToolResult built = run({"check", "l/build/l.blsh"});
    QVERIFY2(built.out.contains("the program loads gone.js, which the lesson folder does not "
                                "have"),
             built.out.constData());
    QVERIFY2(!built.out.contains("my cat.png"), built.out.constData());
}

void TestToolAuthoring::stepEdits_data()
{
    QTest::addColumn<QString>("edit");          // what the author does before the command
    QTest::addColumn<QStringList>("arguments"); // after "bolto-lesson", DIR is "l"
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("output"); // fragments of what the command prints
    QTest::addColumn<QStringList>("after");  // "file: fragment", or "file: -fragment"

    QTest::newRow("propagate: a typo in step 2 fixed in every later step")
        << "typo" << QStringList{"propagate", "l", "2"} << 0
        << QStringList{"l/steps/03.html: changed:", "l/steps/09.html: changed:", "7 files changed"}
        << QStringList{"steps/02.html: Hello", "steps/03.html: Hello", "steps/09.html: Hello",
                       "steps/09.html: <div>four</div>", "steps/01.html: -Hello"};
    QTest::newRow("propagate, dry run: shown, nothing written")
        << "typo" << QStringList{"propagate", "l", "2", "--dry-run"} << 0
        << QStringList{"-<h1>Helo cards</h1>", "+<h1>Hello cards</h1>",
                       "dry run: nothing was written"}
        << QStringList{"steps/02.html: Hello", "steps/03.html: -Hello", "steps/09.html: -Hello"};
    QTest::newRow("propagate: a later step changing the same line stops it")
        << "conflict" << QStringList{"propagate", "l", "2"} << 1
        << QStringList{"l/steps/05.html, line 4: the change to steps/02.html cannot be carried "
                       "into this step, which changes these lines itself; nothing was written",
                       "<h1>Cards!</h1>"}
        << QStringList{"steps/03.html: -Hello", "steps/04.html: -Hello"};
    QTest::newRow("insert after step 3")
        << QString() << QStringList{"insert", "l", "3"} << 0
        << QStringList{"l/steps/09.html: becomes steps/10.html",
                       "l/steps/04.html: new, a copy of steps/03.html"}
        << QStringList{"steps/04.html: <div>two</div>",
                       "steps/04.html: -<div>three</div>",
                       "steps/05.html: <div>three</div>",
                       "steps/10.html: </style>",
                       "pages/04.md: # ",
                       "pages/10.md: # Step 9",
                       "lesson.json: \"replace\": {\"2\": \"4-4\", \"8\": \"9-9\"}"};
    QTest::newRow("insert, dry run")
        << QString() << QStringList{"insert", "l", "3", "--dry-run"} << 0
        << QStringList{"dry run: nothing was written"}
        << QStringList{"steps/04.html: <div>three</div>", "lesson.json: \"7\": \"9-9\""};
    QTest::newRow("remove step 3 and its change")
        << QString() << QStringList{"remove", "l", "3"} << 0
        << QStringList{"l/steps/03.html: removed", "l/steps/04.html: becomes steps/03.html"}
        << QStringList{
               "steps/03.html: -<div>two</div>", "steps/03.html: <div>three</div>",
               "steps/08.html: </style>",        "steps/08.html: -<div>two</div>",
               "pages/08.md: # Step 9",          "lesson.json: {\"2\": \"4-4\", \"6\": \"8-8\"}"};
    QTest::newRow("remove step 3, keeping its change")
        << QString() << QStringList{"remove", "l", "3", "--keep-change"} << 0
        << QStringList{"l/steps/03.html: removed"}
        << QStringList{"steps/03.html: <div>two</div>", "steps/03.html: <div>three</div>"};
    QTest::newRow("remove: a later step that rewrote the change stops it")
        << "rewrite" << QStringList{"remove", "l", "3"} << 1
        << QStringList{"l/steps/04.html, line 6: taking out the change of steps/03.html"}
        << QStringList{"steps/03.html: <div>two</div>", "steps/09.html: <div>TWO</div>"};
    QTest::newRow("a step that is not there")
        << QString() << QStringList{"remove", "l", "10"} << 1
        << QStringList{"N must be a step number from 1 to 9"} << QStringList();
}

// propagate, insert and remove on a nine-step lesson built once, as an author edits it.
void TestToolAuthoring::stepEdits()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QStringList, output);
    QFETCH(QStringList, after);
    makeLesson("l", nineSteps());
    // Step 2 replaces its heading whole, step 7 the footer.
    write("l/lesson.json", "{\"title\": \"T\", \"folder\": \"l\",\n"
                           " \"replace\": {\"2\": \"4-4\", \"7\": \"9-9\"}}\n");
    const ToolResult built = run({"build", "l"});
    QVERIFY2(built.code == 0, built.err.constData());

    auto replaceIn = [&](const QString &file, const QByteArray &from, const QByteArray &to) {
        write(file, read(file).replace(from, to));
    };
    if (edit == "typo" || edit == "conflict")
        replaceIn("l/steps/02.html", "Helo", "Hello");
    if (edit == "conflict") {
        for (int step = 5; step <= 9; ++step)
            replaceIn(QString("l/steps/%1.html").arg(step, 2, 10, QChar('0')), "Helo cards",
                      "Cards!");
    }
    if (edit == "rewrite") {
        for (int step = 4; step <= 9; ++step)
            replaceIn(QString("l/steps/%1.html").arg(step, 2, 10, QChar('0')), "<div>two",
                      "<div>TWO");
    }

    const ToolResult result = run(arguments);
    const QByteArray said = result.out + result.err;
    QCOMPARE(result.code, code);
    for (const QString &fragment : output)
        QVERIFY2(said.contains(fragment.toUtf8()), qPrintable(fragment + "\nnot in\n" + said));
    for (const QString &check : after) {
        const QString file = check.section(": ", 0, 0);
        QString fragment = check.section(": ", 1);
        const bool absent = fragment.startsWith('-');
        if (absent)
            fragment.remove(0, 1);
        const QByteArray content = read("l/" + file);
        QVERIFY2(content.contains(fragment.toUtf8()) != absent,
                 qPrintable(check + "\nin\n" + content));
    }
    // An edit that went through leaves a lesson that builds as it is; a new step waits for the
    // author to change it.
    if (code == 0 && !arguments.contains("--dry-run") && arguments.first() != "insert") {
        const ToolResult rebuilt = run({"build", "l"});
        QVERIFY2(rebuilt.code == 0, rebuilt.err.constData());
        QVERIFY2(!rebuilt.err.contains("changed since the last build"), rebuilt.err.constData());
    }
}

// The author keeps build --watch running: the build after the typo's fix must not make the
// change look old, and build says what carries it on.
void TestToolAuthoring::propagateAfterWatchBuild()
{
    makeLesson("l", nineSteps());
    QCOMPARE(run({"build", "l"}).code, 0);
    write("l/steps/02.html", read("l/steps/02.html").replace("Helo", "Hello"));
    const ToolResult watched = run({"build", "l"});
    QVERIFY2(watched.err.contains("l/steps/02.html: note: changed since the last build, and "
                                  "steps/03.html after it was not: 'bolto-lesson propagate l 2' "
                                  "carries the change into the later steps"),
             watched.err.constData());
    // One command after the one edit.
    const ToolResult propagated = run({"propagate", "l", "2"});
    QVERIFY2(propagated.code == 0, propagated.err.constData());
    for (int step = 2; step <= 9; ++step)
        QVERIFY(read(QString("l/steps/%1.html").arg(step, 2, 10, QChar('0'))).contains("Hello"));
    QCOMPARE(run({"build", "l"}).code, 0);
    QCOMPARE(run({"check", "l"}).out, QByteArray("OK: 9 pages\n"));
    const ToolResult again = run({"propagate", "l", "2"});
    QVERIFY(again.out.contains("nothing to carry on"));
}

// build --watch builds again when a file appears in files/, also in a folder made after it
// started.
void TestToolAuthoring::watchSeesNewLessonFiles()
{
    makeLesson("l", {"<p>\n</p>\n"});
    write("l/files/old.png", "old");
    QProcess watch;
    watch.setWorkingDirectory(m_dir.path());
    watch.start(m_tool, {"build", "--watch", "l"});
    QVERIFY(watch.waitForStarted());
    auto waitFor = [&](const QString &file) {
        return QTest::qWaitFor([&] { return QFileInfo::exists(path(file)); }, 20000);
    };
    QVERIFY(waitFor("l/build/l/old.png"));
    QTest::qWait(500); // the watcher is set up after the first build
    write("l/files/new.png", "new");
    QVERIFY(waitFor("l/build/l/new.png"));
    QTest::qWait(500);
    write("l/files/later/deep.png", "deep");
    QVERIFY(waitFor("l/build/l/later/deep.png"));
    watch.kill();
    QVERIFY(watch.waitForFinished());
}

void TestToolAuthoring::memoryIsBounded_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("check a large lesson") << "check";
    QTest::newRow("build a lesson with a large file") << "build";
}

// check and build cost at most twice their input and 64 MB more than the tool on a tiny lesson,
// measured as the peak resident memory of the process in the same run.
void TestToolAuthoring::memoryIsBounded()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory is part of every peak; the plain build measures it");
#endif
    QFETCH(QString, command);
    auto peak = [&](const QStringList &arguments) -> qint64 {
        const QByteArray tool = QFile::encodeName(m_tool);
        QList<QByteArray> bytes;
        std::vector<char *> argv{const_cast<char *>(tool.constData())};
        for (const QString &argument : arguments)
            bytes << QFile::encodeName(argument);
        for (QByteArray &argument : bytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, tool.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        struct rusage usage;
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
            return -1;
        return qint64(usage.ru_maxrss) * 1024;
    };
    makeLesson("tiny", {"<p>\n</p>\n"});
    QCOMPARE(run({"build", "tiny"}).code, 0);
    qint64 input = 0;
    QStringList arguments;
    if (command == "check") {
        // Two pages of 400,000 lines: a program, then a delete whose page shows other lines, the
        // case whose diff once took gigabytes. Written a line at a time: what this process holds
        // when it starts the tool counts as the tool's (the peak survives the exec).
        QFile json(path("big.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        constexpr int kLines = 400000;
        json.write("{\"texts\": [\"");
        for (int i = 0; i < kLines; ++i)
            json.write("line " + QByteArray::number(i) + "\\r\\n");
        json.write("\", \"");
        for (int i = 0; i < kLines; ++i)
            json.write("other " + QByteArray::number(i) + "\\r\\n");
        json.write("\"], \"kinds\": [0, 2], \"arrowLines\": [1, 1], \"arrowCounts\": [" +
                   QByteArray::number(kLines) + ", " + QByteArray::number(kLines) +
                   "], \"folder\": \"big\"}\n");
        json.close();
        QCOMPARE(run({"pack", "big.json", "big.blsh"}).code, 0);
        input = QFileInfo(path("big.blsh")).size();
        arguments = {"check", path("big.blsh")};
    } else {
        makeLesson("big", {"<p>\n</p>\n"});
        // A sparse file: large to read, nothing on the disk until copied.
        QFile file(path("big/files/model.bin"));
        QVERIFY(QDir().mkpath(path("big/files")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(160) << 20));
        file.close();
        input = QFileInfo(path("big/lesson.json")).size();
        arguments = {"build", path("big")};
    }
    const qint64 baseline =
        peak({command, command == "check" ? path("tiny/build/tiny.blsh") : path("tiny")});
    const qint64 used = peak(arguments);
    QVERIFY2(baseline > 0 && used > 0, qPrintable(QString("%1 %2").arg(baseline).arg(used)));
    const qint64 bound = 2 * input + (qint64(64) << 20);
    qInfo("%lld MB above the tool's %lld MB for an input of %lld MB", (used - baseline) >> 20,
          baseline >> 20, input >> 20);
    QVERIFY2(used - baseline <= bound, qPrintable(QString("%1 MB above the tool's %2 MB for %3 MB")
                                                      .arg((used - baseline) >> 20)
                                                      .arg(baseline >> 20)
                                                      .arg(input >> 20)));
    if (command == "build")
        QCOMPARE(QFileInfo(path("big/build/big/model.bin")).size(), qint64(160) << 20);
}

void TestToolAuthoring::makeTestedLesson(const QString &name)
{
    makeLesson(name, {"<h1>Hi</h1>\n", "<h1>Hi</h1>\n<p id=\"m\">me</p>\n",
                      "<h1>Hi</h1>\n<p id=\"m\">me</p>\n<hr>\n"});
    write(name + "/lesson.json", QString("{\"title\": \"T\", \"folder\": \"%1\", "
                                         "\"exercises\": [2], \"next\": \"game two.blsh\"}\n")
                                     .arg(name)
                                     .toUtf8());
    write(name + "/template.html", "<h1>{{step}} {{title}}</h1>{{body}}{{task}}{{next}}"
                                   "<nav>{{links}}</nav>\n");
    write(name + "/pages/end.md", "# Done\n\nAdd a list.\n");
    write(name + "/tests/01.js", "check('h1 missing', () => $('h1') !== null);\n");
    write(name + "/tests/02.js", "check('no paragraph', () => text('#m') === 'me');\n"
                                 "check('paragraph not after h1', () => "
                                 "$('h1 + p') !== null);\n");
    write(name + "/tests/end.js", "check('no list', () => $$('li').length > 0);\n");
    write(name + "/hints/02.md", "Use <p id=\"m\">.\n\n");
}

void TestToolAuthoring::stepTestCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("program"); // written as prog.html; empty: none
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("out");  // the lines of standard output
    QTest::addColumn<QByteArray>("error"); // part of standard error

    QTest::newRow("steps") << QStringList{"steps", "t"} << QByteArray() << 0
                           << QStringList{"  1  add       1 tests   Step 1",
                                          "  2  exercise  2 tests   Step 2",
                                          "  3  add       0 tests   Step 3",
                                          "  4  end       1 tests   Done"}
                           << QByteArray();
    QTest::newRow("steps of the built lesson")
        << QStringList{"steps", "t/build/t.blsh"} << QByteArray() << 0
        << QStringList{"  1  add       1 tests   Step 1", "  2  exercise  2 tests   Step 2",
                       "  3  add       0 tests   Step 3", "  4  end       1 tests   Done"}
        << QByteArray();
    QTest::newRow("all pass, in another form")
        << QStringList{"test", "t", "2", "prog.html"}
        << QByteArray("<h1 class=x>Other</h1><p id='m'>  me </p>") << 0
        << QStringList{"ok      no paragraph", "ok      paragraph not after h1"} << QByteArray();
    QTest::newRow("built lesson, one fails")
        << QStringList{"test", "t/build/t.blsh", "2", "prog.html"}
        << QByteArray("<p id=m>me</p><h1>Hi</h1>") << 1
        << QStringList{"ok      no paragraph", "failed  paragraph not after h1"} << QByteArray();
    QTest::newRow("a throw shows its error")
        << QStringList{"test", "t", "2", "prog.html"}
        << QByteArray("<h1>Hi</h1><p id=m></p><script>Object.defineProperty(document."
                      "getElementById('m'), 'textContent', {get() { throw new RangeError('mine'); "
                      "}});</script>")
        << 1 << QStringList{"failed  no paragraph (RangeError: mine)", "ok      paragraph"}
        << QByteArray();
    QTest::newRow("stopped") << QStringList{"test", "t", "1", "prog.html", "--time-limit", "1500"}
                             << QByteArray("<script>for (;;) {}</script>") << 1 << QStringList()
                             << QByteArray("t: step 1: ");
    QTest::newRow("no tests") << QStringList{"test", "t", "3", "prog.html"} << QByteArray("<hr>")
                              << 3 << QStringList() << QByteArray("step 3 has no tests");
    QTest::newRow("no such step") << QStringList{"test", "t", "9", "prog.html"}
                                  << QByteArray("<hr>") << 1 << QStringList()
                                  << QByteArray("there is no step 9");
}

// What an author asks of one step's tests, of a source folder and of the lesson built from it.
void TestToolAuthoring::stepTestCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, program);
    QFETCH(int, code);
    QFETCH(QStringList, out);
    QFETCH(QByteArray, error);
    makeTestedLesson("t");
    const ToolResult built = run({"build", "t"});
    QVERIFY2(built.code == 0, built.err.constData());
    if (!program.isEmpty())
        write("prog.html", program);
    const ToolResult result = run(arguments);
    QVERIFY2(result.code == code, result.err.constData());
    const QStringList lines = nonEmptyLines(result.out);
    QCOMPARE(lines.size(), out.size());
    for (int i = 0; i < out.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(out.at(i)), qPrintable(lines.at(i)));
    QVERIFY2(result.err.contains(error), result.err.constData());
}

// Every test must pass after its step and fail before it; one that cannot fail, and one that
// throws where it should pass, are named with their step, in the report and in --json.
void TestToolAuthoring::checkProvesTestsRedGreen()
{
    makeTestedLesson("t");
    const ToolResult clean = run({"check", "t"});
    QVERIFY2(clean.code == 0, clean.out.constData());

    write("t/tests/02.js", "check('no paragraph', () => text('#m') === 'me');\n"
                           "check('no heading', () => $('h1') !== null);\n"
                           "check('not red', () => $('#m').style.color === 'red');\n");
    write("t/tests/end.js", "check('ok already', () => $('hr') !== null);\n");
    const ToolResult result = run({"check", "t"});
    QCOMPARE(result.code, 1);
    const QStringList lines = nonEmptyLines(result.out);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QString::fromUtf8(
                 "t/ステップ 2 / 3 (tests/02.js): the test 「not red」 fails on the program "
                 "after the step")),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QString::fromUtf8(
                 "t/ステップ 2 / 3 (tests/02.js): the test 「no heading」 cannot fail")),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(QString::fromUtf8("「ok already」 cannot fail")),
             qPrintable(lines.at(2)));

    const QJsonObject report = QJsonDocument::fromJson(run({"check", "--json", "t"}).out).object();
    QStringList codes;
    for (const QJsonValue &finding : report.value("findings").toArray())
        codes << QString("%1 %2 %3")
                     .arg(finding.toObject().value("step").toInt())
                     .arg(finding.toObject().value("code").toString(),
                          finding.toObject().value("file").toString());
    QCOMPARE(codes, (QStringList{"2 test-fails t/tests/02.js", "2 test-cannot-fail t/tests/02.js",
                                 "4 test-cannot-fail t/tests/end.js"}));

    // A test that throws where it should pass says why.
    write("t/tests/02.js", "check('no paragraph', () => $('#gone').textContent === 'me');\n");
    write("t/tests/end.js", "check('no list', () => $$('li').length > 0);\n");
    const ToolResult thrown = run({"check", "t"});
    QCOMPARE(thrown.code, 1);
    QVERIFY2(thrown.out.contains("the test \xe3\x80\x8cno paragraph\xe3\x80\x8d throws on the "
                                 "program after the step: TypeError"),
             thrown.out.constData());
}

// The built lesson carries, beside its pages, each page's tests and hint and whether it is an
// exercise; an exercise's page states the task without a snippet, and the closing page links
// to the next lesson.
void TestToolAuthoring::buildWritesTestsAndExtras()
{
    makeTestedLesson("t");
    const ToolResult built = run({"build", "t"});
    QVERIFY2(built.code == 0, built.err.constData());
    const QJsonObject about = QJsonDocument::fromJson(read("t/build/t/html/lesson.json")).object();
    const QJsonObject expected{{"title", "T"},
                               {"next", "game two.blsh"},
                               {"pages", QJsonArray{QJsonObject{{"title", "Step 1"},
                                                                {"exercise", false},
                                                                {"optional", false},
                                                                {"hint", ""},
                                                                {"tests", "tests/index0.js"}},
                                                    QJsonObject{{"title", "Step 2"},
                                                                {"exercise", true},
                                                                {"optional", false},
                                                                {"hint", "Use <p id=\"m\">."},
                                                                {"tests", "tests/index1.js"}},
                                                    QJsonObject{{"title", "Step 3"},
                                                                {"exercise", false},
                                                                {"optional", false},
                                                                {"hint", ""},
                                                                {"tests", ""}},
                                                    QJsonObject{{"title", "Done"},
                                                                {"exercise", true},
                                                                {"optional", true},
                                                                {"hint", ""},
                                                                {"tests", "tests/index3.js"}}}}};
    QCOMPARE(about, expected);
    QCOMPARE(read("t/build/t/html/tests/index1.js"), read("t/tests/02.js"));
    QCOMPARE(read("t/build/t/html/tests/index3.js"), read("t/tests/end.js"));
    QVERIFY(!QFileInfo::exists(path("t/build/t/html/tests/index2.js")));

    const QByteArray copyPage = read("t/build/t/html/index0.html");
    const QByteArray exercisePage = read("t/build/t/html/index1.html");
    QVERIFY(copyPage.contains("class=\"snippet"));
    QVERIFY(exercisePage.contains("class=\"task exercise"));
    // The exercise's heading once: the box brings it, unless the page's text has it already.
    const QByteArray heading =
        "\xe8\x87\xaa\xe5\x88\x86\xe3\x81\xa7\xe6\x9b\xb8\xe3\x81\x84"
        "\xe3\x81\xa6\xe3\x81\xbf\xe3\x82\x88\xe3\x81\x86"; // 自分で書いてみよう
    QCOMPARE(exercisePage.count(heading), 1);
    QVERIFY2(!exercisePage.contains("class=\"snippet") && !exercisePage.contains("&lt;p id"),
             exercisePage.constData());
    QVERIFY(!exercisePage.contains("next-lesson"));
    QVERIFY(read("t/build/t/html/index3.html")
                .contains("<a class=\"next-lesson\" href=\"../../game%20two.blsh\">"));

    write("t/pages/02.md", "# Step 2\n\n## " + heading + "\n\nWrite the paragraph.\n");
    QCOMPARE(run({"build", "t"}).code, 0);
    const QByteArray headed = read("t/build/t/html/index1.html");
    QCOMPARE(headed.count(heading), 1);
    QVERIFY(headed.indexOf(heading) < headed.indexOf("class=\"task exercise"));

    // What every page's tests share comes first in each page's file; a page without tests of
    // its own still has none.
    write("t/tests/common.js", "function said(id) { return text(id); }");
    QCOMPARE(run({"build", "t"}).code, 0);
    QCOMPARE(read("t/build/t/html/tests/index1.js"),
             "function said(id) { return text(id); }\n" + read("t/tests/02.js"));
    QVERIFY(!QFileInfo::exists(path("t/build/t/html/tests/index2.js")));
    QVERIFY(!QFileInfo::exists(path("t/build/t/html/tests/common.js")));
    QVERIFY(QFile::remove(path("t/tests/common.js")));

    // Tests taken away are taken out of the build too.
    QVERIFY(QFile::remove(path("t/tests/end.js")));
    QCOMPARE(run({"build", "t"}).code, 0);
    QVERIFY(!QFileInfo::exists(path("t/build/t/html/tests/index3.js")));
    const QJsonArray pages = QJsonDocument::fromJson(read("t/build/t/html/lesson.json"))
                                 .object()
                                 .value("pages")
                                 .toArray();
    QCOMPARE(pages.at(3).toObject().value("tests").toString(), QString());
}

void TestToolAuthoring::extrasFaults_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");

    QTest::newRow("exercise without tests")
        << "t/tests/02.js" << QByteArray("<remove>") << "exercise-no-tests";
    QTest::newRow("exercise of no step")
        << "t/lesson.json" << QByteArray(R"({"title": "T", "folder": "t", "exercises": [2, 7]})")
        << "exercise-no-step";
    QTest::newRow("exercises not numbers")
        << "t/lesson.json" << QByteArray(R"({"title": "T", "folder": "t", "exercises": ["2"]})")
        << "json-value";
    QTest::newRow("tests of no step")
        << "t/tests/05.js" << QByteArray("check('a', () => 1);") << "tests-extra";
    QTest::newRow("tests badly named") << "t/tests/first.js" << QByteArray("x") << "tests-name";
    QTest::newRow("tests too large")
        << "t/tests/01.js" << QByteArray(256 * 1024 + 1, ' ') << "tests-too-large";
    QTest::newRow("shared tests too large")
        << "t/tests/common.js" << QByteArray(256 * 1024 + 1, ' ') << "tests-too-large";
    QTest::newRow("a page's tests too large with the shared ones")
        << "t/tests/common.js" << QByteArray(256 * 1024 - 20, ' ') << "tests-too-large";
    QTest::newRow("two hints for a step")
        << "t/hints/02.txt" << QByteArray("again") << "hint-duplicate";
    QTest::newRow("next with a folder")
        << "t/lesson.json" << QByteArray(R"({"title": "T", "folder": "t", "next": "../x.blsh"})")
        << "json-value";
}

// What the build refuses in a source's tests, hints and exercises, each with a code of its own.
void TestToolAuthoring::extrasFaults()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    makeTestedLesson("t");
    if (content == "<remove>")
        QVERIFY(QFile::remove(path(file)));
    else
        write(file, content);
    const ToolResult result = run({"build", "--depfile", "deps", "t"});
    QCOMPARE(result.code, 1);
    const ToolResult checked = run({"check", "--json", "t"});
    QStringList codes;
    for (const QJsonValue &finding :
         QJsonDocument::fromJson(checked.out).object().value("findings").toArray())
        codes << finding.toObject().value("code").toString();
    QVERIFY2(codes.contains(code), qPrintable(codes.join(' ')));
}

QTEST_GUILESS_MAIN(TestToolAuthoring)
#include "tst_toolauthoring.moc"
