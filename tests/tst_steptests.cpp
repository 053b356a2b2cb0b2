// The steps' tests run in the real engine, offscreen: verdicts and their messages, the helpers a
// test author uses, programs and tests that never end, and the page's confinement.

#include "check/steptests.h"
#include "netwatch.h"
#include "resources/texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Milliseconds that run and newerRunCancelsOlder wait for verdicts; far above the 1500 ms limit
// neverEndingIsStopped sets.
const int kTimeout = 30000;

using Outcome = CTestVerdict::Outcome;

// The program's page as a test author sees it: a heading, a button that changes a text a moment
// after it is pressed, and what the program noted of the keys.
const char kPage[] = R"(<!DOCTYPE html><html><body>
<h1>見出し</h1><p id="m">前</p><button>押す</button><p id="k"></p>
<canvas id="c" width="20" height="20"></canvas>
<script>
document.querySelector('button').addEventListener('click', function () {
  setTimeout(function () { document.getElementById('m').textContent = '後'; }, 20);
});
document.addEventListener('keydown', function (e) {
  document.getElementById('k').textContent += e.key + ':' + e.keyCode + ' ';
});
var c = document.getElementById('c').getContext('2d');
c.fillStyle = 'rgb(255, 0, 0)';
c.fillRect(0, 0, 10, 20);
console.log('読み込みました', 3);
</script></body></html>)";
} // namespace

// Each slot makes its own CStepTester. What they share is the folder initTestCase fills, passed to
// every Run as the folder the page may read.
class TestStepTests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void verdicts_data();
    void verdicts();
    void helpersLeaveProgramGlobals();
    void neverEndingIsStopped_data();
    void neverEndingIsStopped();
    void pageStaysInsideItsFolder();
    void programLeavingWhileLoadingIsTested_data();
    void programLeavingWhileLoadingIsTested();
    void newerRunCancelsOlder();

private:
    // Runs and waits for the verdict (Cancelled ones included, which this test never expects).
    CTestVerdict run(CStepTester &tester, const QString &program, const QString &tests);

    // Removes the whole tree when the test object is destroyed at the end of main.
    QTemporaryDir m_root;
    QString m_folder;
};

void TestStepTests::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The lesson's folder, with a file of its own, and a file beside it that is not the lesson's.
    m_folder = m_root.filePath(QStringLiteral("lesson/html"));
    QVERIFY(QDir().mkpath(m_folder));
    QFile inside(m_folder + QStringLiteral("/data.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("inside");
    inside.close();
    // secret.txt sits one level above m_folder, where pageStaysInsideItsFolder's program reaches
    // for it as ../secret.txt.
    QFile outside(m_root.filePath(QStringLiteral("lesson/secret.txt")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
}

CTestVerdict TestStepTests::run(CStepTester &tester, const QString &program, const QString &tests)
{
    // The spy exists before Run starts, so a verdict emitted during Run itself is recorded too.
    QSignalSpy finished(&tester, &CStepTester::finished);
    tester.Run(2, program, m_folder, tests);
    // wait returns false when the verdict came before it began waiting, so the spy's contents
    // decide; only a spy still empty after kTimeout gives the default verdict.
    if (!finished.wait(kTimeout) && finished.isEmpty())
        return {};
    // The verdict is the first argument of the first emission. Every call here asks for page 2,
    // which verdicts checks.
    return finished.first().first().value<CTestVerdict>();
}

void TestStepTests::verdicts_data()
{
    QTest::addColumn<QString>("tests");
    QTest::addColumn<Outcome>("outcome");
    // Per test, "+" for passed or "-" for failed, then its message.
    QTest::addColumn<QStringList>("results");
    // Part of the first failure's detail, or of the note.
    QTest::addColumn<QString>("detail");

    // The messages name what is missing and are kept as given whether a check passes or fails;
    // both pass here.
    QTest::newRow("passed") << R"(check("h1 がありません", () => $("h1") !== null);
check("見出しの文字が違います", () => text("h1") === "見出し");)"
                            << Outcome::Passed
                            << QStringList{"+h1 がありません", "+見出しの文字が違います"}
                            << QString();
    // kPage has no h2, so only the second check fails. Its message also shows that markup-like
    // text such as </h2> comes back unchanged.
    QTest::newRow("failing message named")
        << R"(check("h1 がありません", () => $("h1"));
check("h2 の閉じタグ </h2> がありません", () => $("h2"));
check("ボタンが一つもありません", () => $$("button").length === 1);)"
        << Outcome::Failed
        << QStringList{"+h1 がありません", "-h2 の閉じタグ </h2> がありません",
                       "+ボタンが一つもありません"}
        << QString();
    // The detail carries the thrown error's name and message.
    QTest::newRow("throw gives detail")
        << R"(check("色が取れません", () => { throw new TypeError("boom"); });)" << Outcome::Failed
        << QStringList{"-色が取れません"} << "TypeError: boom";
    // click throws on a selector that matches nothing, and the selector shows in the detail.
    QTest::newRow("missing element thrown by click")
        << R"(check("ボタンがありません", () => click("#none"));)" << Outcome::Failed
        << QStringList{"-ボタンがありません"} << "#none";
    // The page changes #m 20 ms after the click, so waiting 100 ms lets the async check see the
    // new text.
    QTest::newRow("async, click and wait")
        << R"(check("ボタンを押しても文字が変わりません", async () => {
  click("button");
  await wait(100);
  return text("#m") === "後";
});)" << Outcome::Passed
        << QStringList{"+ボタンを押しても文字が変わりません"} << QString();
    // A rejected promise fails the check, with the rejection's message in its detail.
    QTest::newRow("rejected promise")
        << R"(check("待っても変わりません", () => wait(10).then(() => { throw new Error("late"); }));)"
        << Outcome::Failed << QStringList{"-待っても変わりません"} << "late";
    // Traced: each keydown appends key:keyCode and a space, giving "ArrowLeft:37 ", then " :32 ",
    // then "a:65 ". The expected string lacks the final space, so text() returns the content
    // without it.
    QTest::newRow("keys with key and keyCode")
        << R"(check("キーを受け取りません", () => { key("ArrowLeft"); key(" "); key("a");
  return text("#k") === "ArrowLeft:37  :32 a:65"; });)"
        << Outcome::Passed << QStringList{"+キーを受け取りません"} << QString();
    // kPage fills the left ten columns of the 20 by 20 canvas with red, so pixel (5, 5) is opaque
    // red and (15, 5) has alpha 0. style of a missing element is null, and logs joins a
    // console.log's arguments with a space.
    QTest::newRow("style, frames, pixel, logs, source")
        << R"(check("色", () => style("h1", "display") === "block" && style("#none", "color") === null);
check("動き", async () => (await frames(3)) === true);
check("赤", () => pixel("#c", 5, 5).join() === "255,0,0,255" && pixel("#c", 15, 5)[3] === 0);
check("ログ", () => logs().includes("読み込みました 3") && errors().length === 0);
check("ソース", () => source().includes("<h1>見出し</h1>"));)"
        << Outcome::Passed << QStringList{"+色", "+動き", "+赤", "+ログ", "+ソース"} << QString();
    // The error thrown in the timer is the only error, and it adds a second log entry beside the
    // page's own console.log.
    QTest::newRow("uncaught errors are logged")
        << R"(check("エラー", async () => { setTimeout(() => { null.x; }, 0); await wait(50);
  return errors().length === 1 && logs().length === 2; });)"
        << Outcome::Passed << QStringList{"+エラー"} << QString();
    // Only the part of StepTestsSyntax before its first colon is compared, so whatever follows in
    // the note does not matter.
    QTest::newRow("syntax error in the tests")
        << R"(check("閉じていません", () => { return true; );)" << Outcome::Broken << QStringList()
        << qs(Str::StepTestsSyntax).section(QLatin1Char(':'), 0, 0);
    // Code that throws at the top of the tests makes the run Broken before any check runs, with
    // the missing name in the note.
    QTest::newRow("tests that throw at their top")
        << R"(notDefined(); check("a", () => true);)" << Outcome::Broken << QStringList()
        << "notDefined";
    // A comment alone defines no check, which is Broken rather than Passed.
    QTest::newRow("no test at all") << "// 何もない\n"
                                    << Outcome::Broken << QStringList() << qs(Str::StepTestsNone);
}

void TestStepTests::verdicts()
{
    QFETCH(QString, tests);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, results);
    QFETCH(QString, detail);
    CStepTester tester;
    const CTestVerdict verdict = run(tester, QString::fromUtf8(kPage), tests);
    QStringList got;
    QString details;
    for (const CTestResult &result : verdict.results) {
        // Results become "+message" or "-message" in the order the checks ran, matching the rows'
        // lists.
        got << (result.passed ? QLatin1Char('+') : QLatin1Char('-')) + result.message;
        details += result.detail;
    }
    // On a wrong outcome, the note and all details are printed to show why.
    QVERIFY2(verdict.outcome == outcome, qPrintable(verdict.note + details));
    QCOMPARE(got, results);
    QCOMPARE(verdict.page, 2);
    QCOMPARE(verdict.program, QString::fromUtf8(kPage));
    if (outcome == Outcome::Failed) {
        // FirstFailure must be the first "-" entry's message; mid(1) drops the sign.
        QCOMPARE(verdict.FirstFailure(), results.filter(QStringLiteral("-")).first().mid(1));
        QVERIFY2(details.contains(detail), qPrintable(details));
    } else if (outcome == Outcome::Broken) {
        QVERIFY2(verdict.note.contains(detail), qPrintable(verdict.note));
    }
}

void TestStepTests::helpersLeaveProgramGlobals()
{
    // A learner's program may well have its own $ or text(): the tests' helpers neither replace
    // nor use them.
    const QString program = QStringLiteral(R"(<p id="m">前</p><button>押す</button><script>
let $ = 'mine';
function text() { return '後'; }
document.querySelector('button').onclick = function () {
  document.getElementById('m').textContent = text() + $;
};
</script>)");
    CStepTester tester;
    // The expected 後mine shows the click ran the program's own text() and $, while the test's text
    // and $ still read the page.
    const CTestVerdict verdict =
        run(tester, program, QStringLiteral(R"(check("押しても変わりません", () => {
  click("button");
  return text("#m") === "後mine" && $("#m") !== null;
});)"));
    QVERIFY2(verdict.Passed(), qPrintable(verdict.FirstFailure()));
}

void TestStepTests::neverEndingIsStopped_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("tests");
    QTest::addColumn<QString>("note");
    const QString passing = QStringLiteral("check(\"a\", () => true);");
    // The page never finishes loading, so no check gets to run.
    QTest::newRow("endless loop at load")
        << "<script>while (true) {}</script>" << passing << qs(Str::StepTestsEndless);
    // The first check passes, then the second spins; the note is still the endless one.
    QTest::newRow("endless loop in a test")
        << "<p>x</p>"
        << "check(\"a\", () => true); check(\"回り続けます\", () => { for (;;) {} });"
        << qs(Str::StepTestsEndless);
    // A promise that never settles gives the timeout note, with the check's message put in.
    QTest::newRow("test that never settles")
        << "<p>x</p>"
        << "check(\"終わりません\", () => new Promise(() => {}));"
        << qs(Str::StepTestsTimeout).arg(QStringLiteral("終わりません"));
}

void TestStepTests::neverEndingIsStopped()
{
    QFETCH(QString, program);
    QFETCH(QString, tests);
    QFETCH(QString, note);
    CStepTester tester;
    // 1500 ms for the whole run, set before Run starts it.
    const int limit = 1500;
    tester.SetTimeLimit(limit);
    QElapsedTimer clock;
    clock.start();
    const CTestVerdict verdict = run(tester, program, tests);
    // Within the bound, give or take a loaded (or sanitized) machine's event loop and process
    // ends; never waiting on the renderer that was stuck, which would take the whole timeout.
    QVERIFY2(clock.elapsed() < limit + 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(verdict.outcome, Outcome::Stopped);
    QCOMPARE(verdict.note, note);
    // For a stopped run, FirstFailure gives the note, since no check failed.
    QCOMPARE(verdict.FirstFailure(), note);
    // The verdict has arrived, so nothing is left running.
    QVERIFY(!tester.IsRunning());

    // The next run gets a page that works.
    const CTestVerdict next = run(tester, QStringLiteral("<h1>x</h1>"),
                                  QStringLiteral("check(\"h1\", () => $(\"h1\"));"));
    QVERIFY2(next.Passed(), qPrintable(next.FirstFailure()));
}

void TestStepTests::pageStaysInsideItsFolder()
{
    // listener.web() gives the address put in for %1 below; any request reaching it shows in
    // received().
    LoopbackListener listener;
    // What the program could reach shows on the page; the tests read it.
    const QString program =
        QStringLiteral(R"(<p id="net">?</p><p id="out">?</p><p id="in">?</p><script>
function mark(id, promise) {
  promise.then(r => r.text()).then(t => { document.getElementById(id).textContent = t; },
                                   () => { document.getElementById(id).textContent = 'refused'; });
}
mark('net', fetch('%1/leak'));
mark('out', fetch('../secret.txt'));
mark('in', fetch('data.txt'));
new Image().src = '%1/image';
window.open('data.txt');
location.href = 'data.txt';
</script>)")
            .arg(QString::fromLatin1(listener.web()));
    CStepTester tester;
    // Only the network check waits, 300 ms, for its fetch to end before reading the page.
    const CTestVerdict verdict = run(tester, program, QStringLiteral(R"(
check("ネットワーク", async () => { await wait(300); return text("#net") === "refused"; });
check("フォルダーの外", () => text("#out") === "refused");
check("フォルダーの中", () => text("#in") === "inside");)"));
    QVERIFY2(verdict.Passed(), qPrintable(verdict.FirstFailure()));
    // A further 300 ms lets a late image load or navigation reach the listener before received()
    // is read.
    QTest::qWait(300);
    QCOMPARE(listener.received(), QList<QByteArray>());
}

void TestStepTests::programLeavingWhileLoadingIsTested_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<Outcome>("outcome");
    // The refused address ends the page's load before the program's own load is reported done.
    QTest::newRow("to a lesson file") << "location.href = 'data.txt';" << Outcome::Passed;
    QTest::newRow("to the web") << "location.href = 'https://example.com/';" << Outcome::Passed;
    QTest::newRow("pop-up, then away")
        << "window.open('data.txt'); location.assign('../secret.txt');" << Outcome::Passed;
    // The check in this row expects y, so it fails. The run reports a failed check rather than
    // losing it in the navigation.
    QTest::newRow("away, and the test fails") << "location.replace('data.txt');" << Outcome::Failed;
}

void TestStepTests::programLeavingWhileLoadingIsTested()
{
    QFETCH(QString, leave);
    QFETCH(Outcome, outcome);
    CStepTester tester;
    // Passed rows ask for x, which #a holds; the Failed row asks for y.
    const bool passes = outcome == Outcome::Passed;
    const CTestVerdict verdict =
        run(tester, QStringLiteral("<p id=\"a\">x</p><script>%1</script>").arg(leave),
            QStringLiteral("check(\"p がありません\", () => text(\"#a\") === \"%1\");")
                .arg(passes ? QStringLiteral("x") : QStringLiteral("y")));
    QCOMPARE(verdict.outcome, outcome);
    if (!passes)
        QCOMPARE(verdict.FirstFailure(), QStringLiteral("p がありません"));
}

void TestStepTests::newerRunCancelsOlder()
{
    CStepTester tester;
    QSignalSpy finished(&tester, &CStepTester::finished);
    // A check that takes 3000 ms keeps the first run busy when the second starts 200 ms later.
    const QString slow = QStringLiteral("check(\"a\", () => wait(3000));");
    tester.Run(1, QStringLiteral("<p>old</p>"), m_folder, slow);
    QTest::qWait(200);
    tester.Run(2, QStringLiteral("<p>new</p>"), m_folder,
               QStringLiteral("check(\"p\", () => text(\"p\") === \"new\");"));
    // The second Run has taken over at once and is running.
    QVERIFY(tester.IsRunning());
    // Two verdicts: first the cancelled older one for page 1, then the newer one for page 2.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kTimeout);
    const auto older = finished.at(0).first().value<CTestVerdict>();
    const auto newer = finished.at(1).first().value<CTestVerdict>();
    QCOMPARE(older.outcome, Outcome::Cancelled);
    QCOMPARE(older.page, 1);
    QCOMPARE(newer.page, 2);
    QVERIFY2(newer.Passed(), qPrintable(newer.FirstFailure()));

    // Cancelled alone, a stuck program finishes at once and leaves nothing running.
    tester.Run(3, QStringLiteral("<script>while (true) {}</script>"), m_folder, slow);
    QTest::qWait(200);
    tester.Cancel();
    // Nothing is running as soon as Cancel returns, and its Cancelled verdict comes within 1000
    // ms.
    QVERIFY(!tester.IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 1000);
    QCOMPARE(finished.at(2).first().value<CTestVerdict>().outcome, Outcome::Cancelled);
    // Waiting past the default time limit would catch a second verdict from the stuck run, such as
    // a Stopped one; the count must stay at three.
    QTest::qWait(CStepTester::kDefaultTimeLimitMs + 500);
    QCOMPARE(finished.size(), 3);
}

// A custom main sets the attribute before the QGuiApplication exists, as Qt requires of
// AA_ShareOpenGLContexts, and registers the verdict type before any test runs.
int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // Lets the spies store a CTestVerdict argument and value<CTestVerdict>() read it back.
    qRegisterMetaType<CTestVerdict>();
    TestStepTests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_steptests.moc"
