// What a built lesson says of its pages beyond the lesson file: read whole or not at all.

#include "check/steptests.h"
#include "resources/texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Tests how CLessonSteps::Load reads a built lesson's html directory: its lesson.json and the
// per-page tests scripts that file names. readsExtras checks a well-formed lesson's title, next
// lesson, page flags, hints and script text. lessonWithoutExtras checks that a missing file, or a
// title alone, gives no pages and no note. refused runs each row of refused_data and expects
// nothing read back, with a note naming lesson.json. writeFile creates parent directories first
// and reports success only when every byte is written, and each test works in its own
// QTemporaryDir.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A lesson.json with one page whose tests file is `tests`.
QByteArray onePage(const QByteArray &tests)
{
    // The path is spliced in unescaped, so it must hold no quote or backslash for the result to
    // stay valid JSON.
    return R"({"title": "t", "pages": [{"tests": ")" + tests + R"("}]})";
}
} // namespace

class TestLessonSteps : public QObject
{
    Q_OBJECT

private slots:
    void readsExtras();
    void lessonWithoutExtras();
    void refused_data();
    void refused();
};

void TestLessonSteps::readsExtras()
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("html"));
    QVERIFY(writeFile(html + "/lesson.json", R"({"title": "はじめて", "next": "game.blsh",
  "pages": [{"exercise": false, "optional": false, "hint": "", "tests": "tests/index1.js"},
            {"exercise": true, "hint": "h2 を使います", "tests": "tests/index2.js"},
            {},
            {"optional": true, "tests": "tests/index4.js"}]})"));
    QVERIFY(writeFile(html + "/tests/index1.js", "check('一', () => true);"));
    QVERIFY(writeFile(html + "/tests/index2.js", "check('二', () => $('h2'));"));
    QVERIFY(writeFile(html + "/tests/index4.js", "check('四', () => true);"));
    // The note starts non-empty, so the later check proves that a successful Load clears it rather
    // than leaving it untouched.
    QString note = QStringLiteral("stale");
    const CLessonSteps steps = CLessonSteps::Load(html, &note);
    QCOMPARE(note, QString());
    QCOMPARE(steps.Title(), QStringLiteral("はじめて"));
    QCOMPARE(steps.Next(), QStringLiteral("game.blsh"));
    QCOMPARE(steps.PageCount(), 4);
    QCOMPARE(steps.Page(1).tests, QStringLiteral("check('二', () => $('h2'));"));
    QVERIFY(steps.IsExercise(1) && !steps.IsExercise(0));
    QCOMPARE(steps.Page(1).hint, QStringLiteral("h2 を使います"));
    // Page 0's hint is an empty string, and that counts as no hint.
    QVERIFY(steps.HasHint(1) && !steps.HasHint(0));
    // Page 2 is an empty object, so it has no tests, while pages 0 and 3 name files written above.
    QVERIFY(steps.HasTests(0) && !steps.HasTests(2) && steps.HasTests(3));
    QVERIFY(steps.IsOptional(3) && !steps.IsOptional(1));
    // Pages the list does not reach have nothing.
    QVERIFY(!steps.HasTests(4) && !steps.HasTests(-1) && !steps.IsExercise(99));
}

void TestLessonSteps::lessonWithoutExtras()
{
    // Built before lessons had tests: no file, or a title alone. Nothing to say about either.
    QTemporaryDir dir;
    QString note = QStringLiteral("stale");
    // The directory has no lesson.json at all here.
    QCOMPARE(CLessonSteps::Load(dir.path(), &note).PageCount(), 0);
    QCOMPARE(note, QString());
    QVERIFY(writeFile(dir.filePath("lesson.json"), R"({"title": "古い"})"));
    const CLessonSteps steps = CLessonSteps::Load(dir.path(), &note);
    QCOMPARE(note, QString());
    QCOMPARE(steps.Title(), QStringLiteral("古い"));
    QCOMPARE(steps.PageCount(), 0);
}

void TestLessonSteps::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    // Files beside lesson.json: name, then content ("->" links to a file outside, "|" a pipe).
    QTest::addColumn<QStringList>("files");

    // A valid tests script, so each row is refused only for its own json or its own files.
    const QStringList good{"tests/a.js", "check('a', () => true);"};
    QTest::newRow("not JSON") << QByteArray(R"({"pages": [)") << good;
    QTest::newRow("not an object") << QByteArray("[1]") << good;
    QTest::newRow("pages not a list") << QByteArray(R"({"pages": {}})") << good;
    QTest::newRow("title not text") << QByteArray(R"({"title": 3})") << good;
    QTest::newRow("page not an object") << QByteArray(R"({"pages": ["tests/a.js"]})") << good;
    QTest::newRow("exercise not a flag")
        << QByteArray(R"({"pages": [{"exercise": "yes"}]})") << good;
    QTest::newRow("hint not text") << QByteArray(R"({"pages": [{"hint": ["a"]}]})") << good;
    // next must be a bare file name: a relative path or a bare ".." is refused.
    QTest::newRow("next is a path") << QByteArray(R"({"next": "../other.blsh"})") << good;
    QTest::newRow("next is up") << QByteArray(R"({"next": ".."})") << good;
    QTest::newRow("tests file missing") << onePage("tests/b.js") << good;
    QTest::newRow("tests outside tests/") << onePage("a.js") << QStringList{"a.js", "x"};
    QTest::newRow("tests climbing out") << onePage("tests/../../a.js") << good;
    // These rows each name a tests file that leaves tests/, lacks the .js ending or is not a
    // regular file inside the directory.
    QTest::newRow("tests absolute") << onePage("/etc/hostname") << good;
    QTest::newRow("tests not a script")
        << onePage("tests/a.txt") << QStringList{"tests/a.txt", "x"};
    QTest::newRow("tests linked outside")
        << onePage("tests/a.js") << QStringList{"tests/a.js", "->"};
    QTest::newRow("tests a pipe") << onePage("tests/a.js") << QStringList{"tests/a.js", "|"};
    // 256 * 1024 + 1 = 262145 characters, one byte over 256 KiB.
    QTest::newRow("tests too large")
        << onePage("tests/a.js")
        << QStringList{"tests/a.js", QString(256 * 1024 + 1, QLatin1Char('/'))};
    // The title alone is 1048576 bytes, so with its wrapping the file is over 1 MiB.
    QTest::newRow("lesson.json too large")
        << R"({"title": ")" + QByteArray(1024 * 1024, 'x') + R"("})" << good;
}

void TestLessonSteps::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("html"));
    QVERIFY(writeFile(html + "/lesson.json", json));
    // outside.js sits beside the html directory, so the "->" rows make a link that leads out of
    // it.
    const QString outside = dir.filePath(QStringLiteral("outside.js"));
    QVERIFY(writeFile(outside, "check('外', () => true);"));
    // Entries are read in pairs of name and content, and i + 1 < size skips a trailing name that
    // has no content.
    for (int i = 0; i + 1 < files.size(); i += 2) {
        const QString path = html + QLatin1Char('/') + files.at(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // "->" makes a symbolic link, "|" a named pipe made with POSIX mkfifo and mode 0600, and
        // any other text is written as the file's UTF-8 content.
        if (files.at(i + 1) == QLatin1String("->"))
            QVERIFY(QFile::link(outside, path));
        else if (files.at(i + 1) == QLatin1String("|"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(writeFile(path, files.at(i + 1).toUtf8()));
    }
    QString note;
    const CLessonSteps steps = CLessonSteps::Load(html, &note);
    QCOMPARE(steps.PageCount(), 0);
    QCOMPARE(steps.Title(), QString());
    QCOMPARE(steps.Next(), QString());
    // Only the message template's text before its first '(' must start the note.
    QVERIFY2(note.startsWith(qs(Str::LessonStepsUnreadable).section(QLatin1Char('('), 0, 0)),
             qPrintable(note));
    // The note must name lesson.json by its full path in native separators.
    QVERIFY2(note.contains(QDir::toNativeSeparators(html + "/lesson.json")), qPrintable(note));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLessonSteps)

#include "tst_lessonsteps.moc"
