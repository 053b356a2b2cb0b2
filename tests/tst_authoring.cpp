/*
 * Data-driven Qt tests for the lesson authoring tool. Each *_data slot adds rows, and the slot
 * after it fetches one row per run. ComputeStep and WidenStep are checked on program texts held in
 * memory, and ParseJsonObject on broken JSON. CSourceFolder is checked on real files: goodLesson's
 * two-step lesson is written into a temporary folder, a row's files are written over it with
 * writeFiles, and the first fault from Read is compared. The last two tests render Markdown pages
 * and hold the JSON schema under tools/ against what the tool accepts and against the bundled
 * lessons.
 */
#include "jsontext.h"
#include "lesson/bolto.h"
#include "lessonstep.h"
#include "sourcefolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The step computation and the source folder's findings, on real files in a temporary folder.
class TestAuthoring : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs each of these slots once per row of the _data slot before it, fetching the
    // columns by name and type.
    void computeStep_data();
    void computeStep();
    void widenStep_data();
    void widenStep();
    void jsonErrors_data();
    void jsonErrors();
    void sourceFindings_data();
    void sourceFindings();
    void markdownPage();
    void schemaMatchesTheTool();
};

void TestAuthoring::computeStep_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("snippet");

    const int changed = StepChange::changed;
    QTest::newRow("first program") << ""
                                   << "a\nb\n"
                                   << changed << int(Add) << 1 << 2 << "a\nb\n";
    QTest::newRow("add in the middle") << "a\nd\n"
                                       << "a\nb\nc\nd\n"
                                       << changed << int(Add) << 2 << 2 << "b\nc\n";
    QTest::newRow("add at the end") << "a\n"
                                    << "a\nb\n"
                                    << changed << int(Add) << 2 << 1 << "b\n";
    QTest::newRow("add a line equal to its neighbour goes after it")
        << "a\n}\n"
        << "a\n}\n}\n"
        << changed << int(Add) << 3 << 1 << "}\n";
    // The count is the number of before-lines replaced (1, the b), while the snippet holds the
    // after text (x,y).
    QTest::newRow("replace") << "a\nb\nc\n"
                             << "a\nx\ny\nc\n"
                             << changed << int(Replace) << 2 << 1 << "x\ny\n";
    QTest::newRow("replace keeping a line inside")
        << "a\nb\nc\nd\ne\n"
        << "a\nB\nc\nD\ne\n"
        << changed << int(Replace) << 2 << 3 << "B\nc\nD\n";
    // For a delete the snippet is the removed text, and line and count locate it in the before
    // text.
    QTest::newRow("delete the first line") << "a\nb\n"
                                           << "b\n"
                                           << changed << int(Delete) << 1 << 1 << "a\n";
    QTest::newRow("delete the last line") << "a\nb\n"
                                          << "a\n"
                                          << changed << int(Delete) << 2 << 1 << "b\n";
    QTest::newRow("delete everything") << "a\nb\n"
                                       << "" << changed << int(Delete) << 1 << 2 << "a\nb\n";
    // Unchanged rows stop after the outcome check, so the Add, 2 and 0 here are not compared.
    QTest::newRow("no change") << "a\n"
                               << "a\n"
                               << int(StepChange::unchanged) << int(Add) << 2 << 0 << "";
    QTest::newRow("empty to empty") << ""
                                    << "" << int(StepChange::unchanged) << int(Add) << 1 << 0 << "";
    // One line is added before 1 and one after 10, with ten unchanged lines between them. That is
    // too many to join into one step, so the outcome is severalHunks and only the diff text is
    // checked.
    QTest::newRow("two places far apart")
        << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"
        << "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"
        << int(StepChange::severalHunks) << int(Add) << 1 << 0 << "";
}

void TestAuthoring::computeStep()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, outcome);
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(int, count);
    QFETCH(QString, snippet);

    const StepChange change = ComputeStep(before, after);
    QCOMPARE(int(change.outcome), outcome);
    if (outcome == StepChange::severalHunks) {
        QVERIFY2(change.hunks.contains("@@ -1,3 +1,4 @@") && change.hunks.contains("+0") &&
                     change.hunks.contains("+11"),
                 qPrintable(change.hunks));
        return;
    }
    // For outcomes other than changed, the kind, line, count and snippet columns go unchecked.
    if (outcome != StepChange::changed)
        return;
    QCOMPARE(int(change.kind), kind);
    QCOMPARE(int(change.line), line);
    QCOMPARE(int(change.count), count);
    QCOMPARE(change.snippet, snippet);
}

void TestAuthoring::widenStep_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("snippet"); // empty: refused
    QTest::newRow("the whole block") << 1 << 4 << "{\nx\nY\n}\n";
    QTest::newRow("just the change") << 3 << 3 << "Y\n";
    QTest::newRow("not covering the change") << 1 << 2 << "";
    QTest::newRow("beyond the program") << 3 << 9 << "";
}

void TestAuthoring::widenStep()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, snippet);
    const QString before = "{\nx\ny\n}\n";
    const QString after = "{\nx\nY\n}\n";
    StepChange change = ComputeStep(before, after);
    QString error;
    // On success, change is rewritten in place as a Replace of lines first..last; on refusal,
    // error is filled and false is returned.
    const bool widened = WidenStep(before, after, first, last, change, &error);
    QCOMPARE(widened, !snippet.isEmpty());
    if (!widened) {
        QVERIFY(error.contains("cover the change (lines 3-3)"));
        return;
    }
    QCOMPARE(int(change.kind), int(Replace));
    QCOMPARE(int(change.line), first);
    QCOMPARE(int(change.count), last - first + 1);
    QCOMPARE(change.snippet, snippet);
}

void TestAuthoring::jsonErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing colon")
        << QByteArray("{\n  \"title\" \"x\"\n}") << "line 2, column 11: expected ':' after a key";
    // At the end of the input the column is one past the last character: space, quote and x fill
    // columns 1-3, so the column is 4.
    QTest::newRow("unterminated string")
        << QByteArray("{\"title\":\n \"x") << "line 2, column 4: expected '\"' to end the string";
    // The x is the 17th character but would be byte 23, since each of the three CJK characters
    // takes three bytes in UTF-8.
    QTest::newRow("counted in characters, not bytes")
        << QString::fromUtf8("{\"title\": \"日本語\" x}").toUtf8()
        << "line 1, column 17: expected ',' or '}' after a value in an object; a '\"' inside";
    QTest::newRow("not an object") << QByteArray("[1]") << "line 1, column 1: expected '{'";
}

void TestAuthoring::jsonErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QJsonObject object;
    QString message;
    QVERIFY(!ParseJsonObject(text, object, &message));
    // Only the start of the message is compared, so hints after it, such as the one about a quote
    // inside, can change freely.
    QVERIFY2(message.startsWith(error), qPrintable(message));
}

namespace {
using Files = QList<QPair<QString, QString>>;

// A good two-step lesson; a row replaces or removes (empty text) some of its files.
Files goodLesson()
{
    return {{"lesson.json", "{\"title\": \"T\", \"folder\": \"t\"}"},
            {"steps/01.html", "<p>\n</p>\n"},
            {"steps/02.html", "<p>\nhi\n</p>\n"},
            {"pages/01.md", "# One\n\ntext\n"},
            {"pages/02.md", "# Two\n\ntext\n"},
            {"template.html", "{{step}} {{title}} {{body}} {{task}} {{links}}"}};
}

// A name "link:NAME" makes NAME a symbolic link to the text; "raw:NAME" writes the text's
// characters as bytes, for files that are not UTF-8.
void writeFiles(const QString &dir, const Files &files)
{
    for (const auto &[entry, text] : files) {
        // The raw: prefix is stripped before the link: check, so raw:link:NAME would still make a
        // link.
        const bool raw = entry.startsWith("raw:");
        const QString name = raw ? entry.mid(4) : entry;
        if (name.startsWith("link:")) {
            // Anything already at the link's name is cleared first, since QFile::link does not
            // overwrite an existing file.
            const QString link = QDir(dir).filePath(name.mid(5));
            // A link is removed itself: removeRecursively would empty what it points at.
            if (QFileInfo(link).isSymLink() || !QFileInfo(link).isDir())
                QFile::remove(link);
            else
                QDir(link).removeRecursively();
            // The text is the path the link points at. A failure here aborts the whole test run
            // through qFatal.
            if (!QFile::link(text, link))
                qFatal("cannot link %s", qPrintable(link));
            continue;
        }
        const QString path = QDir(dir).filePath(name);
        // Removing first lets a row drop a goodLesson file. A null QString() deletes it, while a
        // literal "" is not null and writes an empty file, as the empty step file row needs.
        QFile::remove(path);
        if (text.isNull())
            continue;
        // mkpath makes any folders, such as steps/ or pages/, that a row's path needs.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        // toLatin1 maps each character below U+0100 to one byte, so text built with fromLatin1
        // reaches the disk byte for byte.
        file.write(raw ? text.toLatin1() : text.toUtf8());
    }
}
} // namespace

void TestAuthoring::sourceFindings_data()
{
    QTest::addColumn<Files>("changes");
    QTest::addColumn<QString>("finding"); // empty: none

    // This is the prefix every step-2 finding starts with; it names the step and its file.
    const QString two = QString::fromUtf8("ステップ 2 / 2 (steps/02.html): ");
    QTest::newRow("good") << Files{} << QString();
    QTest::newRow("step that changes nothing")
        << Files{{"steps/02.html", "<p>\n</p>\n"}} << two + "the step does not change the program";
    QTest::newRow("changes in two places")
        << Files{{"steps/01.html", "a\n1\n2\n3\n4\n5\n6\n7\nb\n"},
                 {"steps/02.html", "A\n1\n2\n3\n4\n5\n6\n7\nB\n"}}
        << two + "the step changes the program in more than one place (a place is a run of "
                 "changes with at most four unchanged lines between them); make it one step per "
                 "place, or, if an earlier step's program was changed and this one was not, carry "
                 "that change on with 'bolto-lesson propagate':\n--- before\n+++ after\n"
                 "@@ -1,4 +1,4 @@\n-a\n+A";
    QTest::newRow("tab") << Files{{"steps/02.html", "<p>\n\thi\n</p>\n"}}
                         << two + "line 2, column 1: the snippet has a tab at its line 1";
    QTest::newRow("no last line break") << Files{{"steps/02.html", "<p>\nhi\n</p>"}}
                                        << two + "the program does not end with a line break";
    QTest::newRow("character code page 932 lacks")
        << Files{{"steps/02.html", QString::fromUtf8("<p>\nA—B\n</p>\n")}}
        << two + QString::fromUtf8("line 2, column 2: U+2014 (—) has no code page 932 form; the "
                                   "nearest it has is ― (U+2015)");
    QTest::newRow("wave dash")
        << Files{{"pages/02.md", "# Two\n"},
                 {"steps/02.html", QString::fromUtf8("<p>\n〜\n</p>\n")}}
        << two + QString::fromUtf8("line 2, column 1: U+301C (〜) has no code page 932 form; the "
                                   "nearest it has is ～ (U+FF5E)");
    QTest::newRow("folder outside the program directory")
        << Files{{"lesson.json", "{\"title\": \"T\", \"folder\": \"../t\"}"}}
        << "lesson.json: folder \"../t\" is not below the program directory";
    QTest::newRow("extra page") << Files{{"pages/03.md", "# Three\n"}}
                                << "pages/03.md: an extra page: there is no steps/03 program";
    // A null text deletes pages/02.md from goodLesson.
    QTest::newRow("missing page") << Files{{"pages/02.md", QString()}}
                                  << two + "no page; write pages/02.md";
    QTest::newRow("page without a title")
        << Files{{"pages/02.md", "Two\n"}}
        << "pages/02.md: line 1: expected the page title as \"# title\"";
    // Deleting step 02 and adding 03 leaves the numbers 1 and 3, a gap the finding pins on the
    // later file.
    QTest::newRow("gap in the steps")
        << Files{{"steps/02.html", QString()}, {"steps/03.html", "x\n"}}
        << "steps/03.html: step 2 is missing before it";
    QTest::newRow("no programs") << Files{{"steps/01.html", QString()},
                                          {"steps/02.html", QString()}}
                                 << "steps/: no programs";
    QTest::newRow("template without the code box")
        << Files{{"template.html", "{{body}} {{links}}"}}
        << "template.html: it has no {{task}}, so the pages would lack it";
    QTest::newRow("lesson.json with a syntax error")
        << Files{{"lesson.json", "{\"title\": \"T\",\n \"folder\": \"t\",\n}"}}
        << "lesson.json: line 3, column 1: expected a key in quotes after ','";
    QTest::newRow("full-width colon in lesson.json")
        << Files{{"lesson.json", QString::fromUtf8("{\"title\"：\"T\", \"folder\": \"t\"}")}}
        << QString::fromUtf8("lesson.json: line 1, column 9: a full-width ： (U+FF1A) stands where "
                             "JSON needs ':'; write it in ASCII");
    QTest::newRow("empty step file") << Files{{"steps/02.html", ""}}
                                     << two + "the file is empty; a step's file holds the "
                                              "learner's whole program after the step";
    // The bytes are written raw and are not UTF-8; the finding names the encoding they were read
    // as and asks for UTF-8.
    QTest::newRow("step saved in Shift_JIS")
        << Files{{"raw:steps/02.html", QString::fromLatin1("<p>\n\x82\xa0\n</p>\n")}}
        << "steps/02.html: line 2, column 1: the file is in Shift_JIS (code page 932); save it as "
           "UTF-8";
    // The steps folder becomes a symbolic link to a system folder, and the reader is expected to
    // refuse it rather than read through it.
    QTest::newRow("steps folder that is a link")
        << Files{{"link:steps", "/etc"}}
        << "steps/: a symbolic link; the source's folders are read only when they are real "
           "folders";
    QTest::newRow("page that is a link")
        << Files{{"pages/02.md", QString()}, {"link:pages/02.md", "/etc/passwd"}}
        << "pages/02.md: a symbolic link, not a regular file";
    QTest::newRow("replace range that misses the change")
        << Files{{"lesson.json",
                  "{\"title\": \"T\", \"folder\": \"t\", \"replace\": {\"2\": \"3-3\"}}"}}
        << "lesson.json: replace: " + two.chopped(2) + ": lines 3-3 must lie within";
}

void TestAuthoring::sourceFindings()
{
    QFETCH(Files, changes);
    QFETCH(QString, finding);
    // Each row gets a fresh folder, which is deleted when dir goes out of scope.
    QTemporaryDir dir;
    writeFiles(dir.path(), goodLesson());
    writeFiles(dir.path(), changes);

    CSourceFolder source;
    // Read's result is expected to be true exactly when the row names no finding.
    const bool clean = source.Read(dir.path());
    QCOMPARE(clean, finding.isEmpty());
    if (!finding.isEmpty()) {
        // The first finding is the cause; later ones may follow from it.
        QVERIFY2(source.Faults().first().startsWith(finding),
                 qPrintable(source.Faults().join("\n---\n")));
    }
}

void TestAuthoring::markdownPage()
{
    QTemporaryDir dir;
    writeFiles(dir.path(), goodLesson());
    // pages/end.md, unlike a numbered extra page, is expected to become a closing page after the
    // two steps, giving three rendered pages.
    writeFiles(dir.path(), {{"pages/end.md", "# Done\n\nWell *done* & <b>bye</b>\n"}});
    CSourceFolder source;
    QVERIFY2(source.Read(dir.path()), qPrintable(source.Faults().join('\n')));
    const std::vector<QByteArray> pages = source.RenderPages();
    QCOMPARE(pages.size(), size_t(3));
    const QString second = QString::fromUtf8(pages[1]);
    // The template's placeholders are filled in order with the step label, the page title, the
    // body rendered from Markdown and the task section of an Add.
    QVERIFY2(second.startsWith(
                 QString::fromUtf8("ステップ 2 / 2 Two <p>text</p> <section class=\"task add\">")),
             qPrintable(second));
    QVERIFY(second.contains("<pre class=\"snippet add\">\nhi\n</pre>"));
    // Pages link by 0-based index: the second page, index1, points back to index0 and on to
    // index2.
    QVERIFY(second.contains("href=\"index0.html\"") && second.contains("href=\"index2.html\""));
    const QString last = QString::fromUtf8(pages[2]);
    // Markdown emphasis becomes <em> and & is escaped, while the raw <b> tag passes through
    // unchanged.
    QVERIFY2(
        last.startsWith(QString::fromUtf8("完成 Done <p>Well <em>done</em> &amp; <b>bye</b></p>")),
        qPrintable(last));
    // The closing page is last, so it has no link to a following page.
    QVERIFY(!last.contains("index3.html"));
    // The closing page is an empty Add that leaves the program as the last step made it.
    const CLessonSource lesson = source.ToSource();
    QCOMPARE(lesson.m_pages.size(), size_t(3));
    QCOMPARE(lesson.m_pages[2].snippet, std::string());
    // The stored program has CRLF line breaks, while the step file on disk uses LF.
    QCOMPARE(*lesson.m_pages[2].program, std::string("<p>\r\nhi\r\n</p>\r\n"));
}

// The schema editors check lesson.json with names the keys the tool reads, requires what the
// tool requires, and takes the bundled lessons' settings.
void TestAuthoring::schemaMatchesTheTool()
{
    const QString root = qEnvironmentVariable("BOLTO_TEST_SOURCE_DIR");
    QFile file(root + "/tools/lesson.schema.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject schema;
    QString error;
    QVERIFY2(ParseJsonObject(file.readAll(), schema, &error), qPrintable(error));
    const QJsonObject properties = schema.value("properties").toObject();
    QCOMPARE(schema.value("required").toArray(), (QJsonArray{"title", "folder"}));
    // toBool(true) defaults to true, so a schema without additionalProperties fails here, just as
    // one that allows extra keys does.
    QCOMPARE(schema.value("additionalProperties").toBool(true), false);

    // What the tool says of a good lesson with these settings.
    QTemporaryDir dir;
    // The same folder is rewritten on each call: goodLesson restores every file and lesson.json is
    // then replaced by the given settings, so one probe's settings do not carry into the next.
    const auto faultsWith = [&dir](const QJsonObject &settings) {
        writeFiles(dir.path(), goodLesson());
        writeFiles(dir.path(),
                   {{"lesson.json", QString::fromUtf8(QJsonDocument(settings).toJson())}});
        CSourceFolder source;
        source.Read(dir.path());
        return source.Faults().join('\n');
    };
    // Each key the schema allows is one the tool takes without a word; any other is named.
    for (const QString &key : properties.keys() + QStringList{"pages"}) {
        QJsonObject settings{{"title", "T"}, {"folder", "t"}};
        if (!settings.contains(key))
            settings.insert(key, key == "replace" ? QJsonValue(QJsonObject{{"2", "1-2"}})
                                                  : QJsonValue("x"));
        const bool unknown = faultsWith(settings).contains("unknown key");
        QVERIFY2(unknown == !properties.contains(key), qPrintable(key));
    }

    // QRegularExpression::match searches anywhere in the string, as a JSON Schema pattern does, so
    // any anchoring comes from the patterns themselves.
    const QRegularExpression folder(
        properties.value("folder").toObject().value("pattern").toString());
    const QRegularExpression next(properties.value("next").toObject().value("pattern").toString());
    const QJsonObject replace = properties.value("replace").toObject();
    const QRegularExpression step(
        replace.value("propertyNames").toObject().value("pattern").toString());
    const QRegularExpression lines(
        replace.value("additionalProperties").toObject().value("pattern").toString());
    QVERIFY(folder.isValid() && step.isValid() && lines.isValid() && next.isValid());
    // Each folder under lessons/ must hold a lesson.json whose folder, replace entries and
    // optional next fit the schema's patterns.
    for (const QString &lesson :
         QDir(root + "/lessons").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile json(root + "/lessons/" + lesson + "/lesson.json");
        QVERIFY(json.open(QIODevice::ReadOnly));
        QJsonObject settings;
        QVERIFY(ParseJsonObject(json.readAll(), settings, &error));
        QVERIFY2(folder.match(settings.value("folder").toString()).hasMatch(), qPrintable(lesson));
        const QJsonObject widen = settings.value("replace").toObject();
        for (auto it = widen.begin(); it != widen.end(); ++it)
            QVERIFY(step.match(it.key()).hasMatch() &&
                    lines.match(it.value().toString()).hasMatch());
        if (settings.contains("next"))
            QVERIFY2(next.match(settings.value("next").toString()).hasMatch(), qPrintable(lesson));
    }
    // What the tool refuses as a folder, the schema refuses too.
    for (const char *outside : {"../t", "/t", "t/../..", "."})
        QVERIFY2(!folder.match(outside).hasMatch(), outside);

    // The lesson that follows is a file name the tool and the schema take alike.
    for (const char *name :
         {"game.blsh", "../game.blsh", "a/game.blsh", ".blsh", "game.html", "a\\game.blsh"}) {
        // Faults about next quote the key, so "next" in the text marks a refusal. The tool and the
        // schema pattern must agree on each name.
        const bool refused =
            faultsWith({{"title", "T"}, {"folder", "t"}, {"next", name}}).contains("\"next\"");
        QVERIFY2(refused == !next.match(name).hasMatch(), name);
    }
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAuthoring)
#include "tst_authoring.moc"
