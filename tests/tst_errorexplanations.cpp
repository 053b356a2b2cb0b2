// The table that explains the preview's console messages: the program's own table against the
// messages the web engine really writes, and the rules' reading and filling in on small tables.

#include "preview/errorexplanations.h"

#include <QFile>
#include <QTest>

namespace {
const char kProgram[] = "<p id=\"hello\"></p>\n"                                 // 1
                        "<canvas id=\"screen\"></canvas>\n"                      // 2
                        "<script>\n"                                             // 3
                        "document.getElementById(\"helo\").onclick = null;\n"    // 4
                        "var canvas = document.getElementById('scren');\r\n"     // 5
                        "var gl = canvas.getContext(\"webgl\");\n"               // 6
                        "var box = document.querySelector(\".boxx\").style;\n"   // 7
                        "var n = document.getElementById(\"hello\"); m.x = 1;\n" // 8
                        "</script>\n";
} // namespace

// Explains console messages with the program's own table, read once in initTestCase and shared by
// every programTable row, and with small tables built inline that check how rules are read and how
// captures are filled in.
class TestErrorExplanations : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: it fills m_table, which programTable reads for each row.
    void initTestCase();
    void programTable_data();
    void programTable();
    void rulesAreRead_data();
    void rulesAreRead();
    void capturesAreFilledIn();

private:
    CErrorExplanations m_table;
};

void TestErrorExplanations::initTestCase()
{
    // The table is read from the source tree named by BOLTO_TEST_SOURCE_DIR, so an edit to the
    // shipped JSON is tested without rebuilding.
    QFile file(qEnvironmentVariable("BOLTO_TEST_SOURCE_DIR") +
               "/resources/preview/explanations.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList faults;
    m_table = CErrorExplanations::FromJson(file.readAll(), &faults);
    QCOMPARE(faults, QStringList());
    // Any fault, or ten rules or fewer, fails here, which stops programTable from passing against
    // an empty or partly read table.
    QVERIFY(m_table.RuleCount() > 10);
}

// Each row gives a message, the 1-based line it is reported at (0 for none), the file it came from
// (empty for the program itself) and the parts the explanation must hold.
void TestErrorExplanations::programTable_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("file");
    // Every part must be in the explanation; none: no explanation.
    QTest::addColumn<QStringList>("parts");

    // Templates for the null errors; each row fills %1 with the property the page touched.
    const QString nullSet = "Uncaught TypeError: Cannot set properties of null (setting '%1')";
    const QString nullRead = "Uncaught TypeError: Cannot read properties of null (reading '%1')";
    QTest::newRow("id on the line")
        << nullSet.arg("onclick") << 4 << QString()
        << QStringList{"id が \"helo\" の要素が見つかりません。HTML の id と同じ名前ですか？"};
    QTest::newRow("id through a variable")
        << nullRead.arg("getContext") << 6 << QString() << QStringList{"canvas", "\"scren\""};
    QTest::newRow("selector") << nullRead.arg("style") << 7 << QString()
                              << QStringList{"\".boxx\"", "見つかりません"};
    // The line's getElementById is not what was null: no id is blamed.
    QTest::newRow("null elsewhere on the line")
        << nullSet.arg("x") << 8 << QString() << QStringList{"「.x」", "null"};
    QTest::newRow("null without a line")
        << nullRead.arg("value") << 0 << QString() << QStringList{"「.value」", "null"};
    QTest::newRow("undefined") << "Uncaught TypeError: Cannot set properties of undefined "
                                  "(setting 'x')"
                               << 8 << QString() << QStringList{"「.x」", "undefined"};
    QTest::newRow("not defined") << "Uncaught ReferenceError: helo is not defined" << 4 << QString()
                                 << QStringList{"「helo」", "つづり"};
    QTest::newRow("before initialization")
        << "Uncaught ReferenceError: Cannot access 'score' before initialization" << 3 << QString()
        << QStringList{"「score」", "let"};
    QTest::newRow("ID spelt with a capital D")
        << "Uncaught TypeError: document.getElementByID is not a function" << 4 << QString()
        << QStringList{"getElementById です"};
    QTest::newRow("not a function") << "Uncaught TypeError: ctx.fillRec is not a function" << 4
                                    << QString() << QStringList{"「ctx.fillRec」", "関数ではない"};
    QTest::newRow("constant") << "Uncaught TypeError: Assignment to constant variable." << 4
                              << QString() << QStringList{"const", "let"};
    QTest::newRow("recursion") << "Uncaught RangeError: Maximum call stack size exceeded" << 4
                               << QString() << QStringList{"呼び続けて"};
    QTest::newRow("end of input") << "Uncaught SyntaxError: Unexpected end of input" << 9
                                  << QString() << QStringList{"途中で終わって"};
    QTest::newRow("missing parenthesis") << "Uncaught SyntaxError: missing ) after argument list"
                                         << 4 << QString() << QStringList{") が足りません"};
    QTest::newRow("full-width character") << "Uncaught SyntaxError: Invalid or unexpected token"
                                          << 4 << QString() << QStringList{"全角"};
    QTest::newRow("declared twice")
        << "Uncaught SyntaxError: Identifier 'q' has already been declared" << 4 << QString()
        << QStringList{"「q」", "二度"};
    QTest::newRow("unexpected token")
        << "Uncaught SyntaxError: Unexpected token ';'" << 4 << QString() << QStringList{"「;」"};
    QTest::newRow("other syntax error")
        << "Uncaught SyntaxError: Unexpected identifier" << 4 << QString() << QStringList{"文法"};
    QTest::newRow("shader name") << "ERROR: 0:3: 'gl_FragColr' : undeclared identifier \n"
                                    "ERROR: 0:3: 'assign' : l-value required"
                                 << 36 << QString()
                                 << QStringList{"シェーダーの 3 行目", "「gl_FragColr」"};
    QTest::newRow("shader integer")
        << "ERROR: 0:4: '=' : cannot convert from 'const mediump int' to 'highp float'" << 36
        << QString() << QStringList{"シェーダーの 4 行目", "1.0"};
    QTest::newRow("shader other") << "ERROR: 0:7: '' : syntax error" << 36 << QString()
                                  << QStringList{"シェーダーの 7 行目"};
    QTest::newRow("webgl call") << "WebGL: INVALID_OPERATION: useProgram: program not valid" << 0
                                << QString() << QStringList{"WebGL"};
    QTest::newRow("missing picture") << "Failed to load resource: images/star.png" << 0 << QString()
                                     << QStringList{"\"images/star.png\""};
    QTest::newRow("web picture") << "Failed to load resource: https://example.com/a.png" << 0
                                 << QString()
                                 << QStringList{"https://example.com/a.png", "インターネット"};
    QTest::newRow("fetch") << "Uncaught (in promise) TypeError: Failed to fetch" << 0 << QString()
                           << QStringList{"fetch"};
    // A message from another file, with no line, still names the missing variable.
    QTest::newRow("from another file") << "Uncaught ReferenceError: score is not defined" << 0
                                       << "game.js" << QStringList{"「score」"};
    // These three rows expect an empty explanation: the program's own output, a warning no rule
    // covers, and a known message behind a prefix.
    QTest::newRow("the program's own log")
        << "hello from my program" << 4 << QString() << QStringList();
    QTest::newRow("a warning no rule knows")
        << "[Deprecation] Synchronous XMLHttpRequest on the main thread" << 0 << QString()
        << QStringList();
    // The known text sits mid-message after "my note: ", and nothing is explained, so a rule
    // matches only where that text stands first, not wherever it appears.
    QTest::newRow("a word of a family elsewhere")
        << "my note: Uncaught SyntaxError: Unexpected end of input" << 4 << QString()
        << QStringList();
}

// An empty parts list demands an empty result; otherwise each part is only looked for inside the
// explanation, so wording around it may change freely.
void TestErrorExplanations::programTable()
{
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(QString, file);
    QFETCH(QStringList, parts);
    const QString program = QString::fromUtf8(kProgram);
    const QString explanation = m_table.Explain(message, program, line, file);
    if (parts.isEmpty())
        QCOMPARE(explanation, QString());
    for (const QString &part : parts)
        QVERIFY2(explanation.contains(part), qPrintable(explanation + " lacks " + part));
}

// Each row gives the rules kept and the faults reported. Empty input and cut-off JSON give one
// fault each; "{}" gives no rules and no fault; a bad pattern drops just its own rule; a rule
// without text and the bare entry 3 give a fault each.
void TestErrorExplanations::rulesAreRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("rules");
    QTest::addColumn<int>("faults");

    QTest::newRow("empty") << QByteArray() << 0 << 1;
    QTest::newRow("not json") << QByteArray("{\"rules\": [") << 0 << 1;
    QTest::newRow("no rules") << QByteArray("{}") << 0 << 0;
    QTest::newRow("one") << QByteArray(R"({"rules": [{"message": "a", "text": "b"}]})") << 1 << 0;
    QTest::newRow("bad pattern")
        << QByteArray(
               R"({"rules": [{"message": "(", "text": "b"}, {"message": "a", "text": "b"}]})")
        << 1 << 1;
    QTest::newRow("no text") << QByteArray(R"({"rules": [{"message": "a"}, 3]})") << 0 << 2;
}

void TestErrorExplanations::rulesAreRead()
{
    QFETCH(QByteArray, json);
    QFETCH(int, rules);
    QFETCH(int, faults);
    QStringList found;
    const CErrorExplanations table = CErrorExplanations::FromJson(json, &found);
    QCOMPARE(table.RuleCount(), rules);
    QCOMPARE(found.size(), faults);
}

// The first rule needs the message capture, a line matching the capture put into "line", and a
// program line matching "program"; the second needs only the message. Rules are tried in order, so
// the second answers only where the first fails.
void TestErrorExplanations::capturesAreFilledIn()
{
    const CErrorExplanations table = CErrorExplanations::FromJson(
        R"JSON({"rules": [
            {"message": "^gone: (.*)$", "line": "find\\(({m1})\\)", "program": "{l1} = (\\w+)",
             "text": "[{m1}|{l1}|{p1}|{file}]"},
            {"message": "^gone: (.*)$", "text": "({m1})"}
        ]})JSON");
    // A capture with a pattern's characters matches only itself.
    QCOMPARE(table.Explain("gone: a.b", u"find(a.b)\na.b = x", 1, "f.js"),
             QStringLiteral("[a.b|a.b|x|f.js]"));
    // The capture is put into the pattern as literal text, so "a.b" does not match "axb"; the
    // first rule fails and the second answers.
    QCOMPARE(table.Explain("gone: a.b", u"find(axb)\naxb = x", 1), QStringLiteral("(a.b)"));
    // A rule that needs a line does not match without one.
    QCOMPARE(table.Explain("gone: a", u"find(a)\na = x", 0), QStringLiteral("(a)"));
    QCOMPARE(table.Explain("gone: a", u"find(a)\na = x", 3), QStringLiteral("(a)"));
    // A capture that reads like a name is put in as it is, and a long one is cut.
    QCOMPARE(table.Explain("gone: {file}", u"", 0, "f.js"), QStringLiteral("({file})"));
    // A 500-character capture is cut to fewer than 100 characters, and an ellipsis marks the cut
    // just before the template's closing parenthesis.
    const QString explained = table.Explain("gone: " + QString(500, 'x'), u"", 0);
    QVERIFY(explained.size() < 100);
    QVERIFY(explained.endsWith(QStringLiteral("…)")));
}

// No application object is created, since the explanation table needs none.
QTEST_APPLESS_MAIN(TestErrorExplanations)
#include "tst_errorexplanations.moc"
