/*
 * Checks the helpers behind saved progress using Qt Test's data-driven slots: each *_data slot
 * fills a table, and its partner slot fetches one row at a time and compares the helper's result
 * with it. Step sets and count maps are written as comma-separated text and parsed back, and each
 * damaged item is dropped on its own. Line-change counts are compared between a before and an
 * after text. An in-memory SQLite database checks that the upgrade statements carry a
 * first-version lessons table forward with its data, and end with the same columns a new database
 * gets.
 */
#include "progress/progressschema.h"
#include "progressv1.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// The Qt-free part of saved progress: how done steps are written and read back, how a
// snapshot's changed lines are counted, and the name a damaged database is moved to.
class TestProgressSchema : public QObject
{
    Q_OBJECT

private slots:
    void stepsRoundTrip_data();
    void stepsRoundTrip();
    void damagedStepsKeepTheRest_data();
    void damagedStepsKeepTheRest();
    void lineChanges_data();
    void lineChanges();
    void counts_data();
    void counts();
    void brokenFileName();
    void schemaHasVersionAndTables();
    void upgradeKeepsOlderRecords();
};

using Steps = std::set<int>;
// Registers the set alias as a metatype, so addColumn and QFETCH can carry it in the test table.
Q_DECLARE_METATYPE(Steps)

void TestProgressSchema::stepsRoundTrip_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << Steps{} << "";
    QTest::newRow("one") << Steps{0} << "0";
    // A set iterates in ascending order, so {7, 1, 3} is written as 1,3,7 whatever order it was
    // built in.
    QTest::newRow("sorted") << Steps{7, 1, 3} << "1,3,7";
    QTest::newRow("large") << Steps{2147483647} << "2147483647";
    // The negative step is left out of the text, so the round trip below expects the set without
    // it.
    QTest::newRow("negative dropped") << Steps{-1, 2} << "2";
}

void TestProgressSchema::stepsRoundTrip()
{
    QFETCH(Steps, steps);
    QFETCH(QString, text);
    const std::string written = ProgressSchema::FormatSteps(steps);
    QCOMPARE(QString::fromStdString(written), text);
    // The expected read-back is the input minus its negative members, which matches what
    // FormatSteps left out.
    Steps expected;
    for (const int step : steps) {
        if (step >= 0)
            expected.insert(step);
    }
    QCOMPARE(ProgressSchema::ParseSteps(written), expected);
}

void TestProgressSchema::damagedStepsKeepTheRest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Steps>("steps");
    // Each item is judged alone: a bad item is skipped and the good items around it are kept.
    QTest::newRow("garbage item") << "1,x,3" << Steps{1, 3};
    QTest::newRow("empty items") << ",,2," << Steps{2};
    QTest::newRow("negative") << "-4,5" << Steps{5};
    // A number beyond int range is skipped, not wrapped or clamped, while the next item still
    // counts.
    QTest::newRow("overflow") << "99999999999,6" << Steps{6};
    // An item with trailing letters is rejected whole, so 7a yields nothing rather than 7.
    QTest::newRow("trailing junk") << "7a,8" << Steps{8};
    // A leading space also rejects the item, so " 1" is lost and only 2 is kept.
    QTest::newRow("spaces") << " 1,2" << Steps{2};
    // Repeats collapse because the result is a set.
    QTest::newRow("duplicates") << "3,3,3" << Steps{3};
}

void TestProgressSchema::damagedStepsKeepTheRest()
{
    QFETCH(QString, text);
    QFETCH(Steps, steps);
    QCOMPARE(ProgressSchema::ParseSteps(text.toStdString()), steps);
}

void TestProgressSchema::lineChanges_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("removed");
    // Texts are compared line by line, and each row gives the expected added and removed counts.
    QTest::newRow("same") << "a\r\nb\r\n"
                          << "a\r\nb\r\n"
                          << 0 << 0;
    QTest::newRow("from nothing") << ""
                                  << "a\r\nb\r\n"
                                  << 2 << 0;
    // The last line counts even without a line end, so three lines are removed.
    QTest::newRow("to nothing") << "a\r\nb\r\nc"
                                << "" << 0 << 3;
    QTest::newRow("insert in middle") << "a\r\nc\r\n"
                                      << "a\r\nb1\r\nb2\r\nc\r\n"
                                      << 2 << 0;
    QTest::newRow("replace one") << "a\r\nb\r\nc\r\n"
                                 << "a\r\nB\r\nc\r\n"
                                 << 1 << 1;
    QTest::newRow("delete two") << "a\r\nb\r\nc\r\nd\r\n"
                                << "a\r\nd\r\n"
                                << 0 << 2;
    // Only the line ends differ and both counts are zero, so CR LF and LF count as the same break.
    QTest::newRow("line ends alone") << "a\r\nb\r\n"
                                     << "a\nb\n"
                                     << 0 << 0;
    // In order, b and c are the lines common to both texts, so a counts once as removed and once
    // as added; a move is not recognised as such.
    QTest::newRow("moved line") << "a\r\nb\r\nc\r\n"
                                << "b\r\nc\r\na\r\n"
                                << 1 << 1;
    // Equal lines are counted one by one: two x lines against three gives one added.
    QTest::newRow("repeated lines") << "x\r\nx\r\n"
                                    << "x\r\nx\r\nx\r\n"
                                    << 1 << 0;
}

void TestProgressSchema::lineChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, added);
    QFETCH(int, removed);
    const ProgressSchema::LineChanges changes =
        ProgressSchema::CountLineChanges(before.toStdString(), after.toStdString());
    QCOMPARE(changes.added, added);
    QCOMPARE(changes.removed, removed);
}

using Counts = std::map<int, int>;
// Registers the map alias so it can be a test column.
Q_DECLARE_METATYPE(Counts)

void TestProgressSchema::counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QString>("written"); // what the counts read are written as
    QTest::newRow("none") << "" << Counts{} << "";
    // Parsing ignores item order, and writing follows the map's key order, so 5:3,2:1 comes back
    // as 2:1,5:3.
    QTest::newRow("sorted") << "5:3,2:1" << Counts{{2, 1}, {5, 3}} << "2:1,5:3";
    // Every item but 7:2 fails: a non-numeric count, a missing key, a missing count, no colon, a
    // negative key, and three fields.
    QTest::newRow("damaged items skipped")
        << "1:x,:2,3:,4,-1:2,6:2:1,7:2" << Counts{{7, 2}} << "7:2";
    // A zero count is dropped when read, so it never reaches the written text.
    QTest::newRow("zero counts left out") << "1:0,2:4" << Counts{{2, 4}} << "2:4";
    QTest::newRow("overflow skipped") << "1:99999999999,3:1" << Counts{{3, 1}} << "3:1";
}

void TestProgressSchema::counts()
{
    QFETCH(QString, text);
    QFETCH(Counts, counts);
    QFETCH(QString, written);
    QCOMPARE(ProgressSchema::ParseCounts(text.toStdString()), counts);
    // The written text comes from the parsed map, so these rows also check that damaged or zero
    // items never reach it.
    QCOMPARE(QString::fromStdString(ProgressSchema::FormatCounts(counts)), written);
}

void TestProgressSchema::brokenFileName()
{
    // The new name keeps the full path and appends .broken- and the given stamp.
    QCOMPARE(ProgressSchema::BrokenFileName("/d/progress.sqlite", "20261210-134501"),
             std::string("/d/progress.sqlite.broken-20261210-134501"));
}

void TestProgressSchema::schemaHasVersionAndTables()
{
    QVERIFY(ProgressSchema::kVersion >= 1);
    // The snapshot limit and the save delay are bounds that the schema constants must keep.
    QVERIFY(ProgressSchema::kSnapshotsKept >= 500);
    // A crash may lose at most two seconds of typing.
    QVERIFY(ProgressSchema::kSaveDelayMs <= 2000);
    std::string all;
    // The create statements are joined so that each table's CREATE TABLE IF NOT EXISTS is found
    // whichever statement holds it.
    for (const std::string_view statement : ProgressSchema::CreateStatements())
        all += statement;
    for (const char *table : {"lessons", "snapshots"})
        QVERIFY(all.find(std::string("CREATE TABLE IF NOT EXISTS ") + table) != std::string::npos);
}

void TestProgressSchema::upgradeKeepsOlderRecords()
{
    // A database of the first version, as its release wrote it, with one lesson saved.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "v1");
    // An in-memory database is private to this connection and vanishes on close, so no file is
    // left.
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    {
        QSqlQuery query(db);
        // The first-version table comes from progressv1.h, so the upgrade starts from that exact
        // layout.
        QVERIFY(query.exec(kVersion1LessonsTable));
        QVERIFY(query.exec("INSERT INTO lessons(path, program, done_steps)"
                           " VALUES('/l.blsh', '<p>', '0,1')"));
        // UpgradeStatements(1) holds what takes a version 1 database to the current one; each
        // statement runs in order, and a failure prints the statement.
        for (const std::string_view statement : ProgressSchema::UpgradeStatements(1))
            QVERIFY2(query.exec(QString::fromUtf8(statement.data(), qsizetype(statement.size()))),
                     statement.data());
        QVERIFY(query.exec("SELECT program, done_steps, hints, own_steps FROM lessons"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("<p>"));
        QCOMPARE(query.value(1).toString(), QStringLiteral("0,1"));
        // The columns added by the upgrade read back as null, and toString turns that into an
        // empty QString.
        QCOMPARE(query.value(2).toString(), QString());
        QCOMPARE(query.value(3).toString(), QString());

        // A new database has the same columns as an upgraded one.
        QVERIFY(query.exec("CREATE TEMP TABLE upgraded AS SELECT * FROM lessons"));
        // The upgraded columns are kept in the temporary table while lessons is dropped and built
        // again from version 0.
        QVERIFY(query.exec("DROP TABLE lessons"));
        // From version 0 the statements build the whole schema, as for a new file.
        for (const std::string_view statement : ProgressSchema::UpgradeStatements(0))
            QVERIFY(query.exec(QString::fromUtf8(statement.data(), qsizetype(statement.size()))));
        QCOMPARE(db.record("lessons").count(), db.record("upgraded").count());
    }
    // At the current version there is nothing left to run.
    QVERIFY(ProgressSchema::UpgradeStatements(ProgressSchema::kVersion).empty());
    db.close();
    // The handle is released before removeDatabase, which warns while a QSqlDatabase still refers
    // to the connection.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("v1");
}

QTEST_GUILESS_MAIN(TestProgressSchema)
#include "tst_progressschema.moc"
