/*
 * Table-driven tests of CStepRules. classify builds a one-page CBolto from a snippet and a kind,
 * then checks which PageRole Classify gives for a page index. events replays a string of
 * one-letter events on a fresh CStepRules, then compares PageDone, CopyDisabled, the kept done
 * steps, and the y or n that each Complete and Reopen returned, in order. No state carries from
 * one row to the next, so each row's result depends only on its own letters and their order.
 */
#include "lesson/bolto.h"
#include "lesson/steprules.h"

#include <QTest>

// When a step counts as done: what each page asks of the learner, and what every event does to
// the two flags the panes go by and to the steps kept as done.
class TestStepRules : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void events_data();
    void events();
};

using Steps = std::set<int>;
// These declarations let addColumn and QFETCH carry std::set<int> and the role enum; those columns
// would not compile without them.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(CStepRules::PageRole)

void TestStepRules::classify_data()
{
    QTest::addColumn<QByteArray>("snippet");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<CStepRules::PageRole>("role");
    using Role = CStepRules::PageRole;
    QTest::newRow("add with a snippet") << QByteArray("x") << int(Add) << 0 << Role::Step;
    QTest::newRow("replace with a snippet") << QByteArray("x") << int(Replace) << 0 << Role::Step;
    // An empty snippet on an add page makes it Free, while the delete row below stays a Step with
    // no snippet at all.
    QTest::newRow("closing page") << QByteArray() << int(Add) << 0 << Role::Free;
    // Two bytes, a NUL then x. toStdString keeps both, so the std::string has length 2, and the
    // row expects Classify to treat the snippet as empty from its first NUL.
    QTest::newRow("snippet empty up to a NUL")
        << QByteArray("\0x", 2) << int(Replace) << 0 << Role::Free;
    QTest::newRow("delete page without a snippet")
        << QByteArray() << int(Delete) << 0 << Role::Step;
    // Kind 7 is none of Add, Replace or Delete, yet a snippet still makes the page a Step.
    QTest::newRow("unknown kind with a snippet") << QByteArray("x") << 7 << 0 << Role::Step;
    // With one page in the lesson, only index 0 is inside, so -1 and 1 both give Outside.
    QTest::newRow("no page") << QByteArray("x") << int(Add) << -1 << Role::Outside;
    QTest::newRow("beyond the lists") << QByteArray("x") << int(Add) << 1 << Role::Outside;
}

void TestStepRules::classify()
{
    QFETCH(QByteArray, snippet);
    QFETCH(int, kind);
    QFETCH(int, page);
    QFETCH(CStepRules::PageRole, role);
    CBolto lesson;
    // One snippet and one kind make single-entry lists, so index 0 is the only page.
    lesson.m_pageTexts = {snippet.toStdString()};
    lesson.m_pageKinds = {kind};
    QCOMPARE(CStepRules::Classify(lesson, page), role);
}

// Events, one letter each, on a lesson whose pages 0 to 4 all ask for a step and whose pages 5
// and 6 are exercises, 5 with tests, 6 without:
//   0-6 show that page (F: a free page 9, O: no page), c complete by paste, t by the tests, h by
//   typing the lesson's text, r reopen, w menu without a page, m mark page 2 done (caught up),
//   s restore the set {1, 3}, f forget every step.
void TestStepRules::events_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("pageDone");
    QTest::addColumn<bool>("copyDisabled");
    QTest::addColumn<Steps>("done");
    QTest::addColumn<QString>("news"); // per c and r: whether it changed anything, y or n
    QTest::newRow("a page starts open") << "0" << false << false << Steps{} << "";
    QTest::newRow("complete") << "0c" << true << true << Steps{0} << "y";
    // The second Complete finds the step already done and returns false, so it is not news.
    QTest::newRow("complete twice is news once") << "0cc" << true << true << Steps{0} << "yn";
    QTest::newRow("reopen") << "0cr" << false << false << Steps{} << "yy";
    QTest::newRow("reopen an open step") << "0r" << false << false << Steps{} << "n";
    // Leaving page 0 and coming back shows it done again, because the flags are taken from the
    // kept set each time a page is shown.
    QTest::newRow("a done page comes back done") << "0c10" << true << true << Steps{0} << "y";
    // Traced: 0c completes page 0 (y) and 1c completes page 1 (y). Showing 0 finds it done, r
    // reopens it and drops 0 from the set (y), and showing 1 comes back done, leaving {1}.
    QTest::newRow("and open steps stay open") << "0c1c0r1" << true << true << Steps{1} << "yyy";
    QTest::newRow("a free page needs nothing") << "F" << true << true << Steps{} << "";
    // Reopen on a Free page returns false, and both flags stay set.
    QTest::newRow("a free page is never reopened") << "Fr" << true << true << Steps{} << "n";
    // Complete answers y and sets both flags, but with no page index there is nothing to add to
    // the set.
    QTest::newRow("no page: a paste is not kept") << "Oc" << true << true << Steps{} << "y";
    // FreeWithoutPage clears only CopyDisabled; PageDone stays true.
    QTest::newRow("no page: the menu frees cutting") << "Ow" << true << false << Steps{} << "";
    // MarkDone adds 2 to the set from any page; the flags follow only when page 2 is the one
    // shown, as the next row checks.
    QTest::newRow("caught up elsewhere") << "0m" << false << false << Steps{2} << "";
    QTest::newRow("caught up here") << "2m" << true << true << Steps{2} << "";
    // Traced: 0c answers y. Showing 3 finds it open, so r answers n, and showing 0 finds it done.
    // SetDoneSteps then replaces {0} by {1, 3}, and page 0, no longer in the set, is open again.
    QTest::newRow("restored set opens the page")
        << "0c3r0s" << false << false << Steps{1, 3} << "yn";
    QTest::newRow("restored set closes the page") << "3s" << true << true << Steps{1, 3} << "";
    // ForgetSteps empties the set but leaves the shown page's flags as they were until a page is
    // shown again, as the next row does.
    QTest::newRow("forgotten steps") << "0c1cf" << true << true << Steps{} << "yy";
    QTest::newRow("forgotten, then shown again") << "0c1cf0" << false << false << Steps{} << "yy";
    QTest::newRow("tests finish a copy step") << "0t" << true << true << Steps{0} << "y";
    // An exercise keeps copying disabled even while open; pages 5 and 6 differ from 0 to 4 only
    // through SetExercises.
    QTest::newRow("exercise: clicks never copy") << "5" << false << true << Steps{} << "";
    QTest::newRow("exercise: a paste does not finish it")
        << "5c" << false << true << Steps{} << "n";
    // Page 5 has tests, so neither a paste nor typing its text completes it; only Tests does.
    QTest::newRow("exercise: nor its text typed while it has tests")
        << "5h" << false << true << Steps{} << "n";
    QTest::newRow("exercise: its tests do") << "5t" << true << true << Steps{5} << "y";
    QTest::newRow("exercise without tests: its text does")
        << "6h" << true << true << Steps{6} << "y";
    // Reopening clears PageDone, but an exercise keeps copying disabled.
    QTest::newRow("exercise reopened still copies nothing")
        << "5tr" << false << true << Steps{} << "yy";
    QTest::newRow("exercise done comes back done") << "5t05" << true << true << Steps{5} << "y";
    // The restored set lacks 5, so the exercise shows open yet still cannot be copied.
    QTest::newRow("exercise restored open") << "5s" << false << true << Steps{1, 3} << "";
}

void TestStepRules::events()
{
    QFETCH(QString, events);
    QFETCH(bool, pageDone);
    QFETCH(bool, copyDisabled);
    QFETCH(Steps, done);
    QFETCH(QString, news);
    CStepRules rules;
    // The first set names the exercise pages, the second those among them with tests, giving the
    // lesson described above events_data.
    rules.SetExercises({5, 6}, {5});
    QString seen;
    using Cause = CStepRules::Cause;
    // Letters other than those handled below are skipped without effect.
    for (const QChar event : events) {
        const char c = event.toLatin1();
        // Every digit is shown with the Step role; exercises are told apart only by the numbers
        // passed to SetExercises.
        if (c >= '0' && c <= '6')
            rules.ShowPage(c - '0', CStepRules::PageRole::Step);
        else if (c == 'F')
            rules.ShowPage(9, CStepRules::PageRole::Free);
        else if (c == 'O')
            rules.ShowPage(-1, CStepRules::PageRole::Outside);
        else if (c == 'c' || c == 't' || c == 'h')
            seen += rules.Complete(c == 'c'   ? Cause::Pasted
                                   : c == 't' ? Cause::Tests
                                              : Cause::ByHand)
                        ? 'y'
                        : 'n';
        else if (c == 'r')
            seen += rules.Reopen() ? 'y' : 'n';
        else if (c == 'w')
            rules.FreeWithoutPage();
        else if (c == 'm')
            rules.MarkDone(2);
        else if (c == 's')
            rules.SetDoneSteps({1, 3});
        else if (c == 'f')
            rules.ForgetSteps();
    }
    QCOMPARE(rules.PageDone(), pageDone);
    QCOMPARE(rules.CopyDisabled(), copyDisabled);
    QCOMPARE(rules.DoneSteps(), done);
    QCOMPARE(seen, news);
}

QTEST_APPLESS_MAIN(TestStepRules)
#include "tst_steprules.moc"
