/*
 * Checks the lesson format, the code-page-932 converters, the path helpers and CLessonReplay.
 * Lessons are built as bytes, by hand or with LessonBytes, and loaded three ways: from memory
 * through CArchive, from a file, and through a pipe. The results are compared field by field with
 * textsOf and intsOf, and storeBytes serves as a lesson's canonical byte form when two loaded
 * lessons must be equal. QtTest runs the slots in declaration order, which is why
 * asciiBeforeTables is declared first. Two slots start child processes: loadCostIsBounded runs the
 * BOLTO_LOADCOST tool, and programDirectoryDeepPath runs a copy of this test binary.
 */
#include "app/paths.h"
#include "lesson/archive.h"
#include "lesson/bolto.h"
#include "lesson/lessonfile.h"
#include "lesson/lessonreplay.h"
#include "lessonbytes.h"
#include "platform/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <random>
#include <thread>
#include <unistd.h>

using IntList = QList<qint32>;
using TextList = QList<QByteArray>;

namespace {
// Builds each QByteArray from the data pointer and the size, so texts that hold NUL bytes are
// compared whole instead of being cut at the first NUL.
TextList textsOf(const CBolto &lesson)
{
    TextList list;
    for (const std::string_view text : lesson.m_pageTexts)
        list.append(QByteArray(text.data(), qsizetype(text.size())));
    return list;
}

IntList intsOf(const std::vector<int32_t> &values)
{
    return IntList(values.begin(), values.end());
}

// Takes the length from the size, not from a terminator, so embedded NULs pass into the loaders
// unchanged.
std::string bytesOf(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Stores the lesson through the writing form of CArchive (built on a string pointer). Two lessons
// count as equal when they store the same bytes, and mutateEveryByte and cutAtEveryLength rely on
// this for partly loaded lessons.
QByteArray storeBytes(CBolto &lesson)
{
    std::string out;
    CArchive ar(&out);
    lesson.Serialize(ar);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// "ok", "eof" or "generic", and the offset of a failure.
QString loadBytes(const QByteArray &bytes, CBolto &lesson, qint64 *offset)
{
    // Serialize throws on a bad archive. The offset is written only on failure, so callers read it
    // only when the outcome is not "ok". Any cause other than endOfFile is reported as "generic".
    const std::string data = bytesOf(bytes);
    try {
        CArchive ar(data);
        lesson.Serialize(ar);
    } catch (const CArchiveException &e) {
        *offset = qint64(e.m_offset);
        return e.m_cause == CArchiveException::endOfFile ? "eof" : "generic";
    }
    return "ok";
}

QString loadFile(const QString &path, CBolto &lesson, qint64 *offset)
{
    // Unlike loadBytes, this always writes the offset. Causes other than the three named ones,
    // such as a missing file or a directory, become "io".
    const LessonFileStatus status = LoadLessonFile(path.toStdString(), lesson);
    *offset = qint64(status.m_offset);
    switch (status.m_cause) {
    case LessonFileStatus::ok:
        return "ok";
    case LessonFileStatus::endOfFile:
        return "eof";
    case LessonFileStatus::generic:
        return "generic";
    default:
        return "io";
    }
}

// The same bytes through a pipe, whose size is known only at its end.
QString loadPipe(const QByteArray &bytes, CBolto &lesson, qint64 *offset)
{
    // ends[0] is the read end and ends[1] the write end. The writer thread owns the write end and
    // closes it after the last byte, which is how the reader sees the end.
    int ends[2];
    if (pipe(ends) != 0)
        return "io";
    std::signal(SIGPIPE, SIG_IGN); // a reader that gave up must not end the test
    // Writes in a loop because a pipe takes only part of a large buffer per call. A failed write,
    // as after the reader has closed its end, ends the loop.
    std::thread writer([&bytes, in = ends[1]] {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(in, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(in);
    });
    // /proc/self/fd gives the read end a path, so LoadLessonFile opens it like a file while its
    // size stays unknown until the writer closes.
    const QString outcome = loadFile(QString("/proc/self/fd/%1").arg(ends[0]), lesson, offset);
    ::close(ends[0]);
    writer.join();
    return outcome;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only if every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray kWorkedExample = QByteArray::fromHex("01000000"
                                                      "026162"
                                                      "01000000"
                                                      "01000000"
                                                      "01000000"
                                                      "03000000"
                                                      "01000000"
                                                      "02000000"
                                                      "024c31");
} // namespace

// Slots ending in _data feed the slot of the same name row by row. The other slots build their own
// inputs.
class TestLesson : public QObject
{
    Q_OBJECT

private slots:
    // First: it needs a process that has converted nothing yet.
    void asciiBeforeTables();
    void load_data();
    void load();
    void zeroByteFile();
    void cutAtEveryLength();
    void cutWorkedExampleFile();
    void mutateEveryByte();
    void prefixBoundaries_data();
    void prefixBoundaries();
    void storeLoadRoundTrip();
    void loadCostIsBounded_data();
    void loadCostIsBounded();
    void accessors_data();
    void accessors();
    void reset();
    void pageTextsStayApart();
    void fileBaseName_data();
    void fileBaseName();
    void programDirectory();
    void programDirectoryDeepPath();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void tablesMatchSystemConverter();
    void replay_data();
    void replay();
    void replayManyPages();
    void firstDifferentLine_data();
    void firstDifferentLine();
};

// Each row gives bytes and the expected outcome, the failure offset when it is not "ok", and the
// lists and folder left in the lesson afterwards. On failure, entries completed before the failing
// value stay loaded.
void TestLesson::load_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<TextList>("texts");
    QTest::addColumn<IntList>("kinds");
    QTest::addColumn<IntList>("lines");
    QTest::addColumn<IntList>("counts");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("worked example") << kWorkedExample << "ok" << 0LL << TextList{"ab"} << IntList{1}
                                    << IntList{3} << IntList{2} << QByteArray("L1");
    // 17 zero bytes are the whole of an empty lesson; reset() checks that Reset stores exactly
    // these.
    QTest::newRow("17 zero bytes: empty lesson")
        << QByteArray(17, '\0') << "ok" << 0LL << TextList{} << IntList{} << IntList{} << IntList{}
        << QByteArray();
    // A count of -1 reads no texts, and the loader goes on with the next list instead of failing.
    QTest::newRow("negative count reads nothing")
        << LessonBytes().count(-1).count(1).integer(7).count(0).count(0).folder("f").bytes() << "ok"
        << 0LL << TextList{} << IntList{7} << IntList{} << IntList{} << QByteArray("f");
    QTest::newRow("three texts, one kind") << LessonBytes()
                                                  .count(3)
                                                  .text("a")
                                                  .text("")
                                                  .text("c")
                                                  .count(1)
                                                  .integer(2)
                                                  .count(0)
                                                  .count(0)
                                                  .folder("")
                                                  .bytes()
                                           << "ok" << 0LL << TextList{"a", "", "c"} << IntList{2}
                                           << IntList{} << IntList{} << QByteArray();
    QTest::newRow("non-shortest 16-bit prefix")
        << QByteArray::fromHex("01000000ff05006162636465") + QByteArray(13, '\0') << "ok" << 0LL
        << TextList{"abcde"} << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("non-shortest 32-bit and 64-bit prefixes")
        << QByteArray::fromHex("01000000ffffff0200000068690000000000000000000000"
                               "00ffffffffffffff010000000000000046")
        << "ok" << 0LL << TextList{"hi"} << IntList{} << IntList{} << IntList{} << QByteArray("F");
    QTest::newRow("NUL inside a string")
        << LessonBytes()
               .count(1)
               .text(QByteArray("a\0b\0", 4))
               .count(0)
               .count(0)
               .count(0)
               .folder(QByteArray("\0", 1))
               .bytes()
        << "ok" << 0LL << TextList{QByteArray("a\0b\0", 4)} << IntList{} << IntList{} << IntList{}
        << QByteArray("\0", 1);
    // Characters that code page 932 lacks become "?". The emoji, a surrogate pair, gives a single
    // "?", so the second text is two bytes long.
    QTest::newRow("UTF-16 string becomes code page 932")
        << LessonBytes()
               .count(2)
               .utf16Text(QString::fromUtf8("あA"))
               .utf16Text(QString::fromUtf8("é😀"))
               .count(0)
               .count(0)
               .count(0)
               .folder("")
               .bytes()
        << "ok" << 0LL
        << TextList{"\x82\xa0"
                    "A",
                    "??"}
        << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("UTF-16 string with a 16-bit length")
        << QByteArray::fromHex("01000000fffeffff010041") + QByteArray(14, '\0') << "ok" << 0LL
        << TextList{"A"} << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("UTF-16 string where a second 0xFFFE is a length")
        << QByteArray::fromHex("01000000fffefffffeff") + QByteArray("A\0", 2).repeated(65534) +
               QByteArray(13, '\0')
        << "ok" << 0LL << TextList{QByteArray(65534, 'A')} << IntList{} << IntList{} << IntList{}
        << QByteArray();
    // Long texts are converted in slices of 32,768 units: a pair across the cut is still one
    // character, and a lone high surrogate there still keeps the unit after it.
    auto longUtf16 = [](const QString &text) {
        // Builds a UTF-16 text with a 16-bit little-endian length after the marker bytes. Example:
        // 32767 'a's, a two-unit emoji and "b" make 32770 units, written as length bytes 0x02
        // 0x80.
        QByteArray bytes = QByteArray::fromHex("fffeffff");
        for (const qsizetype value : {text.size(), text.size() >> 8})
            bytes += char(value & 0xFF);
        for (QChar c : text)
            bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        return bytes;
    };
    // Units 32767 and 32768 (counting from 0) lie on either side of the 32768-unit slice boundary.
    // The pair loads as one "?", and the lone high surrogate loads as "?" without eating the "c"
    // after it.
    const QByteArray pairAtCut = longUtf16(QString(32767, 'a') + QString::fromUtf8("😀") + "b");
    const QByteArray loneHighAtCut = longUtf16(QString(32767, 'a') + QChar(0xD83D) + "c");
    const QByteArray pairAtCutLoaded = QByteArray(32767, 'a') + "?b";
    const QByteArray loneHighAtCutLoaded = QByteArray(32767, 'a') + "?c";
    QTest::newRow("UTF-16 surrogates across the slice boundary")
        << LessonBytes()
               .count(2)
               .raw(pairAtCut)
               .raw(loneHighAtCut)
               .count(0)
               .count(0)
               .count(0)
               .folder("")
               .bytes()
        << "ok" << 0LL << TextList{pairAtCutLoaded, loneHighAtCutLoaded} << IntList{} << IntList{}
        << IntList{} << QByteArray();
    // From a file, a lesson that starts with a plain text is read whole and its UTF-16 texts are
    // converted where they lie.
    QTest::newRow("UTF-16 texts after a plain one")
        << LessonBytes()
               .count(4)
               .text("x")
               .raw(pairAtCut)
               .utf16Text(QString::fromUtf8("あA"))
               .raw(loneHighAtCut)
               .count(0)
               .count(0)
               .count(0)
               .folder("")
               .bytes()
        << "ok" << 0LL
        << TextList{"x", pairAtCutLoaded,
                    "\x82\xa0"
                    "A",
                    loneHighAtCutLoaded}
        << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("kinds outside the enumeration are kept")
        << LessonBytes()
               .count(0)
               .count(3)
               .integer(7)
               .integer(-1)
               .integer(INT_MIN)
               .count(0)
               .count(0)
               .folder("")
               .bytes()
        << "ok" << 0LL << TextList{} << IntList{7, -1, INT_MIN} << IntList{} << IntList{}
        << QByteArray();
    QTest::newRow("bytes after the folder are ignored")
        << kWorkedExample + QByteArray("\xff\xff junk", 7) << "ok" << 0LL << TextList{"ab"}
        << IntList{1} << IntList{3} << IntList{2} << QByteArray("L1");
    QTest::newRow("cut inside the arrow lines keeps what came before")
        << LessonBytes()
               .count(1)
               .text("ab")
               .count(2)
               .integer(0)
               .integer(2)
               .count(2)
               .integer(3)
               .raw(QByteArray("\x04\x00", 2))
               .bytes()
        << "eof" << 27LL << TextList{"ab"} << IntList{0, 2} << IntList{3} << IntList{}
        << QByteArray();
    // A length above INT_MAX is refused as "generic", whereas the next row's length of exactly
    // INT_MAX is accepted and fails only for lack of data ("eof"). Both report offset 4, where the
    // text starts after the 4-byte count.
    QTest::newRow("64-bit length above 2147483647")
        << QByteArray::fromHex("01000000ffffffffffffff0000008000000000") + QByteArray(20, 'x')
        << "generic" << 4LL << TextList{} << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("64-bit length of 2147483647 in a short file")
        << QByteArray::fromHex("01000000ffffffffffffffffffff7f00000000") + QByteArray(20, 'x')
        << "eof" << 4LL << TextList{} << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("20-byte file claiming a 2 GB string")
        << QByteArray::fromHex("01000000ffffffff0000ff7f") + QByteArray(8, 'x') << "eof" << 4LL
        << TextList{} << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("UTF-16 string claiming 4 GB")
        << QByteArray::fromHex("01000000fffeffffffffffffff") + QByteArray(8, 'x') << "eof" << 4LL
        << TextList{} << IntList{} << IntList{} << IntList{} << QByteArray();
    QTest::newRow("odd byte left for a UTF-16 unit")
        << QByteArray::fromHex("01000000fffeff02410042") << "eof" << 4LL << TextList{} << IntList{}
        << IntList{} << IntList{} << QByteArray();
    // Empty memory fails at offset 0. An empty file loads as "ok", so load() skips the file and
    // pipe paths for it; zeroByteFile covers that case.
    QTest::newRow("empty memory fails at the first count")
        << QByteArray() << "eof" << 0LL << TextList{} << IntList{} << IntList{} << IntList{}
        << QByteArray();
}

void TestLesson::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    QFETCH(qint64, offset);
    QFETCH(TextList, texts);
    QFETCH(IntList, kinds);
    QFETCH(IntList, lines);
    QFETCH(IntList, counts);
    QFETCH(QByteArray, folder);

    // Every path, whether memory, file or pipe, must give the same outcome and the same contents.
    // m_currentPage stays -1 because loading never chooses a page.
    auto verify = [&](const QString &got, qint64 failedAt, const CBolto &lesson) {
        QCOMPARE(got, outcome);
        if (outcome != "ok")
            QCOMPARE(failedAt, offset);
        QCOMPARE(textsOf(lesson), texts);
        QCOMPARE(intsOf(lesson.m_pageKinds), kinds);
        QCOMPARE(intsOf(lesson.m_arrowLines), lines);
        QCOMPARE(intsOf(lesson.m_arrowCounts), counts);
        QCOMPARE(QByteArray::fromStdString(lesson.m_folderName), folder);
        QCOMPARE(lesson.m_currentPage, -1);
    };

    CBolto lesson;
    qint64 gotOffset = -1;
    QString got = loadBytes(bytes, lesson, &gotOffset);
    verify(got, gotOffset, lesson);
    // Stops once the memory load has failed, so the same mismatch is not reported two more times.
    if (QTest::currentTestFailed() || bytes.isEmpty())
        return;

    // The same bytes through a file and its buffered reader, and through a pipe.
    QTemporaryDir dir;
    const QString path = dir.filePath("lesson.blsh");
    QVERIFY(writeFile(path, bytes));
    CBolto fromFile;
    got = loadFile(path, fromFile, &gotOffset);
    verify(got, gotOffset, fromFile);
    CBolto fromPipe;
    // The pipe gives the loader a source whose size it cannot ask for, so the same row also covers
    // that path.
    got = loadPipe(bytes, fromPipe, &gotOffset);
    verify(got, gotOffset, fromPipe);
}

void TestLesson::zeroByteFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.blsh");
    QVERIFY(writeFile(path, QByteArray()));
    CBolto lesson;
    // The folder is set beforehand to show that an empty file is not parsed at all: nothing is
    // read and nothing is overwritten.
    lesson.m_folderName = "old";
    qint64 offset = -1;
    QCOMPARE(loadFile(path, lesson, &offset), QString("ok"));
    QCOMPARE(lesson.GetPageCount(), 0);
    QCOMPARE(lesson.m_folderName, std::string("old")); // not read at all

    QCOMPARE(loadFile(dir.filePath("missing.blsh"), lesson, &offset), QString("io"));
    // Opening a directory as a lesson gives "io", as a missing file does.
    QCOMPARE(loadFile(dir.path(), lesson, &offset), QString("io"));
}

// Every prefix of a valid file fails with end-of-file at the value the cut falls into and keeps
// the entries completed before it, until the lesson is complete; junk after it changes nothing.
void TestLesson::cutAtEveryLength()
{
    LessonBytes file;
    file.count(3)
        .text(QByteArray(300, 'x'))
        .utf16Text(QString::fromUtf8("あい"))
        .text(QByteArray("a\0b", 3))
        .count(2)
        .integer(1)
        .integer(2)
        .count(1)
        .integer(12)
        .count(-5)
        .folder("webgl")
        .raw("tail");
    // The raw "tail" of 4 bytes follows a complete lesson, so every cut of at least size - 4 bytes
    // must load fully and store the same bytes as the whole file. The count of -5 for the arrow
    // counts reads none.
    const QByteArray &bytes = file.bytes();
    const qsizetype complete = bytes.size() - 4;

    CBolto full;
    qint64 offset = -1;
    QCOMPARE(loadBytes(bytes, full, &offset), QString("ok"));

    for (qsizetype n = 0; n <= bytes.size(); ++n) {
        CBolto lesson;
        const QString outcome = loadBytes(bytes.left(n), lesson, &offset);
        if (n >= complete) {
            QCOMPARE(outcome, QString("ok"));
            QCOMPARE(storeBytes(lesson), storeBytes(full));
            continue;
        }
        // Any shorter cut must fail with end-of-file, never as "generic".
        QVERIFY2(outcome == "eof", qPrintable(QString("cut at %1: %2").arg(n).arg(outcome)));
        qsizetype failing = -1;
        int entries = 0;
        // The expected offset is the start of the first item whose span holds the cut. Example: n
        // = 0 lies in the first count, which starts at 0. Only text and integer items that end by
        // n count as entries; counts and the folder do not.
        for (const LessonBytes::Item &item : file.items()) {
            if (item.end <= n &&
                (item.part == LessonBytes::Text || item.part == LessonBytes::Integer))
                ++entries;
            if (item.start <= n && n < item.end && failing < 0)
                failing = item.start;
        }
        QCOMPARE(offset, qint64(failing));
        const size_t loaded = lesson.m_pageTexts.size() + lesson.m_pageKinds.size() +
                              lesson.m_arrowLines.size() + lesson.m_arrowCounts.size();
        QCOMPARE(int(loaded), entries);
        // The folder is the last value, so no cut before completion has read it.
        QVERIFY(lesson.m_folderName.empty());
    }
}

void TestLesson::cutWorkedExampleFile()
{
    QTemporaryDir dir;
    // Starts at 1 because a zero-byte file is a valid empty lesson. The reported failure must
    // begin at most 3 bytes before the cut.
    for (qsizetype n = 1; n < kWorkedExample.size(); ++n) {
        const QString path = dir.filePath(QString("cut%1.blsh").arg(n));
        QVERIFY(writeFile(path, kWorkedExample.left(n)));
        CBolto lesson;
        qint64 offset = -1;
        QCOMPARE(loadFile(path, lesson, &offset), QString("eof"));
        QVERIFY(offset <= n && offset >= n - 3);
    }
}

// Hostile bytes at every position: loading ends normally or with an archive error, never with a
// crash or a runaway allocation, and memory and the buffered file reader agree on the outcome.
void TestLesson::mutateEveryByte()
{
    // The 260-byte text is longer than 254, so its length is stored in the longer form and that
    // form is mutated too.
    const QByteArray valid = LessonBytes()
                                 .count(2)
                                 .text(QByteArray(260, 'x'))
                                 .utf16Text(QString::fromUtf8("あ"))
                                 .count(1)
                                 .integer(2)
                                 .count(1)
                                 .integer(3)
                                 .count(1)
                                 .integer(4)
                                 .folder("webgl")
                                 .bytes();
    QTemporaryDir dir;
    const QString path = dir.filePath("mutated.blsh");
    for (qsizetype at = 0; at < valid.size(); ++at) {
        // Six byte values at each position, including 0x00, 0x7f/0x80 and 0xfe/0xff, which border
        // the sign bit and the length markers.
        for (const char value : {'\x00', '\x01', '\x7f', '\x80', '\xfe', '\xff'}) {
            QByteArray bytes = valid;
            bytes[at] = value;
            CBolto inMemory;
            qint64 memoryOffset = -1;
            const QString outcome = loadBytes(bytes, inMemory, &memoryOffset);
            QVERIFY(writeFile(path, bytes));
            CBolto fromFile;
            qint64 fileOffset = -1;
            const QString where = QString("byte %1 set to %2").arg(at).arg(uint8_t(value));
            // The buffered file reader must reach the same verdict as memory and stop at the same
            // offset. Its partial lesson must store the same bytes.
            QVERIFY2(loadFile(path, fromFile, &fileOffset) == outcome, qPrintable(where));
            if (outcome != "ok")
                QVERIFY2(fileOffset == memoryOffset, qPrintable(where));
            QVERIFY2(storeBytes(fromFile) == storeBytes(inMemory), qPrintable(where));
        }
    }
}

// The prefix grows from one byte to three at 255 and to seven at 65534, as the table's lengths
// show.
void TestLesson::prefixBoundaries_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("0") << 0 << QByteArray::fromHex("00");
    QTest::newRow("254") << 254 << QByteArray::fromHex("fe");
    QTest::newRow("255") << 255 << QByteArray::fromHex("ffff00");
    QTest::newRow("65533") << 65533 << QByteArray::fromHex("fffdff");
    QTest::newRow("65534") << 65534 << QByteArray::fromHex("fffffffeff0000");
    QTest::newRow("65535") << 65535 << QByteArray::fromHex("ffffffffff0000");
}

void TestLesson::prefixBoundaries()
{
    QFETCH(int, length);
    QFETCH(QByteArray, prefix);
    CBolto lesson;
    // The text's bytes are all 0xff, so a length prefix can only match the table if it is written
    // exactly as expected.
    lesson.m_pageTexts.push_back(std::string(size_t(length), '\xff'));
    const QByteArray bytes = storeBytes(lesson);
    QCOMPARE(bytes.mid(4, prefix.size()), prefix);
    // 4 bytes of page count, the prefix, the text, then the 13 bytes that close an otherwise empty
    // lesson. Example: length 255 gives 4 + 3 + 255 + 13 = 275.
    QCOMPARE(bytes.size(), 4 + prefix.size() + length + 13);

    CBolto loaded;
    qint64 offset = -1;
    QCOMPARE(loadBytes(bytes, loaded, &offset), QString("ok"));
    QCOMPARE(loaded.m_pageTexts, lesson.m_pageTexts);
}

void TestLesson::storeLoadRoundTrip()
{
    // A fixed seed makes every run produce the same 40 lessons, so a failure can be reproduced.
    std::mt19937 random(20260101);
    auto pick = [&random](int below) { return int(random() % unsigned(below)); };
    auto randomBytes = [&]() {
        static const int lengths[] = {0, 1, 2, 13, 254, 255, 256, 4097, 65533, 65534, 70000};
        // One time in three the length comes from the list of prefix boundaries (254/255,
        // 65533/65534) and large sizes; otherwise it is from 0 to 39.
        std::string bytes(size_t(pick(3) == 0 ? lengths[pick(11)] : pick(40)), '\0');
        for (char &c : bytes)
            c = char(pick(256));
        return bytes;
    };
    auto randomInts = [&]() {
        std::vector<int32_t> values(size_t(pick(6)));
        for (int32_t &v : values)
            v = pick(2) ? int32_t(random()) : pick(50) - 5;
        return values;
    };

    QTemporaryDir dir;
    for (int round = 0; round < 40; ++round) {
        CBolto lesson;
        for (int i = pick(6); i > 0; --i)
            lesson.m_pageTexts.push_back(randomBytes());
        lesson.m_pageKinds = randomInts();
        lesson.m_arrowLines = randomInts();
        lesson.m_arrowCounts = randomInts();
        lesson.m_folderName = randomBytes();
        const QByteArray bytes = storeBytes(lesson);

        const QString path = dir.filePath(QString("round%1.blsh").arg(round));
        // Writes through StoreLessonFile, not through the in-memory archive, so the file writer is
        // checked against the loader.
        QCOMPARE(StoreLessonFile(path.toStdString(), lesson).m_cause, LessonFileStatus::ok);
        CBolto loaded;
        qint64 offset = -1;
        QCOMPARE(loadFile(path, loaded, &offset), QString("ok"));
        QVERIFY(loaded.m_pageTexts == lesson.m_pageTexts);
        QVERIFY(loaded.m_pageKinds == lesson.m_pageKinds);
        QVERIFY(loaded.m_arrowLines == lesson.m_arrowLines);
        QVERIFY(loaded.m_arrowCounts == lesson.m_arrowCounts);
        QVERIFY(loaded.m_folderName == lesson.m_folderName);
        // Storing the loaded lesson again must give the very bytes of the first store, so the
        // encoding is stable under a round trip.
        QCOMPARE(storeBytes(loaded), bytes);
    }
}

void TestLesson::loadCostIsBounded_data()
{
    // The count, then the pages (a prefix byte and the text), no other lists. Each lesson is
    // loaded from its file and through a pipe: the same bytes are judged alike either way.
    QTest::addColumn<QByteArray>("pages");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QByteArray>("outcome");
    // The page count is copied from an int32 in the host's byte order. `last` counts as one more
    // page, and the 13 zero bytes close the lesson after the pages.
    auto repeated = [](const QByteArray &page, int count, const QByteArray &last = {}) {
        QByteArray bytes;
        bytes.reserve(count * page.size() + last.size() + 32);
        const int32_t n = count + (last.isEmpty() ? 0 : 1);
        bytes.append(reinterpret_cast<const char *>(&n), 4);
        for (int i = 0; i < count; ++i)
            bytes += page;
        return bytes + last + QByteArray(13, '\0');
    };
    const int tenMegabytes = 10 << 20;
    // The 14-byte head is followed by 5 × 2^20 little-endian units of あ, making 10 MiB of UTF-16
    // in a single text.
    QByteArray utf16("\x01\x00\x00\x00\xff\xfe\xff\xff\xff\xff\x00\x00\x50\x00", 14);
    for (int i = 0; i < (5 << 20); ++i)
        utf16.append("\x42\x30", 2); // あ
    const QByteArray longText =
        QByteArray("\xff\xff\xff\x00\x00\x80\x00", 7) + QByteArray(8 << 20, 'a'); // 8 MB
    const struct
    {
        const char *name;
        QByteArray pages;
        const char *outcome;
    } rows[] = {
        {"ten million empty pages", repeated(QByteArray(1, '\0'), tenMegabytes), "generic"},
        // Their views alone fit the bound; with the file's own bytes they do not.
        {"4.6 million empty pages", repeated(QByteArray(1, '\0'), 4600000), "generic"},
        // Dense at the start, but the whole file leaves room for them.
        {"4.2 million empty pages, then a long text",
         repeated(QByteArray(1, '\0'), 4200000, longText), "ok"},
        // Four times their size in memory, but within the fixed allowance at this size.
        {"pages just past the inline size",
         repeated('\x10' + QByteArray(16, 'a'), tenMegabytes / 17), "ok"},
        {"ordinary pages load",
         repeated(QByteArray("\xff\x00\x04", 3) + QByteArray(1024, 'a'), tenMegabytes / 1027),
         "ok"},
        {"one long UTF-16 text loads", utf16 + QByteArray(13, '\0'), "ok"},
    };
    // Every row is added twice, once from the file and once from a pipe, with names such as
    // "ordinary pages load, pipe".
    for (const auto &row : rows) {
        for (const bool pipe : {false, true}) {
            QTest::addRow("%s, %s", row.name, pipe ? "pipe" : "file")
                << row.pages << pipe << QByteArray(row.outcome);
        }
    }
}

// Loading costs at most twice the file and 64 MB, measured as the peak resident memory a child
// process adds while it loads: a lesson that would need more is refused, not loaded.
void TestLesson::loadCostIsBounded()
{
#if defined(__SANITIZE_ADDRESS__)
    // The skip keeps sanitizer overhead out of the measured peak, which would otherwise break the
    // bound.
    QSKIP("AddressSanitizer's shadow memory is part of every peak; the plain build measures it");
#endif
    QFETCH(QByteArray, pages);
    QFETCH(bool, pipe);
    QFETCH(QByteArray, outcome);
    QTemporaryDir dir;
    QFile file(dir.filePath("big.blsh"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(pages), pages.size());
    file.close();
    QProcess child;
    // In pipe mode the child reads /dev/stdin, which is fed from the test's buffer and closed so
    // the child sees the end.
    child.start(BOLTO_LOADCOST, {"load", pipe ? QString("/dev/stdin") : file.fileName()});
    if (pipe) {
        child.write(pages);
        child.closeWriteChannel();
    }
    QVERIFY(child.waitForFinished(120000));
    // The child prints the outcome and its peak in bytes, separated by a space; exactly two fields
    // are expected.
    const QList<QByteArray> result = child.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(result.size(), 2);
    QCOMPARE(result[0], outcome);
    // Example: a 10 MiB file allows 2 × 10 MiB + 64 MiB = 84 MiB.
    const qint64 bound = 2 * pages.size() + (qint64(64) << 20);
    QVERIFY2(result[1].toLongLong() <= bound,
             qPrintable(QString("%1 bytes for a file of %2").arg(result[1]).arg(pages.size())));
}

void TestLesson::accessors_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    // 3 texts, 2 kinds, 1 line, no counts.
    QTest::newRow("first page") << 0 << QByteArray("t0") << 7 << 12 << 0;
    QTest::newRow("beyond the lines") << 1 << QByteArray("t1") << 2 << 0 << 0;
    QTest::newRow("only a text") << 2 << QByteArray("t2") << 0 << 0 << 0;
    QTest::newRow("beyond every list") << 3 << QByteArray() << 0 << 0 << 0;
    QTest::newRow("far beyond") << 1000 << QByteArray() << 0 << 0 << 0;
    // Negative indices, INT_MIN included, are out of range like large ones: the result is an empty
    // text and zeros, never a read outside a list.
    QTest::newRow("no page") << -1 << QByteArray() << 0 << 0 << 0;
    QTest::newRow("most negative") << INT_MIN << QByteArray() << 0 << 0 << 0;
}

void TestLesson::accessors()
{
    QFETCH(int, page);
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(int, count);
    CBolto lesson;
    lesson.m_pageTexts = {"t0", "t1", "t2"};
    lesson.m_pageKinds = {7, 2};
    lesson.m_arrowLines = {12};
    // The page count follows the texts alone (3), not the shorter kind and line lists.
    QCOMPARE(lesson.GetPageCount(), 3);
    QCOMPARE(QByteArray::fromStdString(lesson.GetPageText(page)), text);
    QCOMPARE(lesson.GetPageKind(page), kind);
    QCOMPARE(lesson.GetArrowLine(page), line);
    QCOMPARE(lesson.GetArrowCount(page), count);
}

void TestLesson::reset()
{
    CBolto lesson;
    QCOMPARE(lesson.m_currentPage, -1);
    QCOMPARE(lesson.GetPageCount(), 0);
    lesson.m_pageTexts = {"a"};
    lesson.m_pageKinds = {1};
    lesson.m_arrowLines = {2};
    lesson.m_arrowCounts = {3};
    lesson.m_folderName = "f";
    lesson.m_currentPage = 4;
    lesson.Reset();
    QCOMPARE(lesson.m_currentPage, -1);
    // After Reset the lesson stores the same 17 zero bytes as an empty lesson, so every list and
    // the folder are emptied.
    QCOMPARE(storeBytes(lesson), QByteArray(17, '\0'));

    // Loading appends; only Reset empties.
    CBolto twice;
    qint64 offset = -1;
    QCOMPARE(loadBytes(kWorkedExample, twice, &offset), QString("ok"));
    QCOMPARE(loadBytes(kWorkedExample, twice, &offset), QString("ok"));
    // A second load appends its page to the first, but the folder is replaced: "L1", not "L1L1".
    QCOMPARE(textsOf(twice), (TextList{"ab", "ab"}));
    QCOMPARE(twice.m_folderName, std::string("L1"));
}

void TestLesson::pageTextsStayApart()
{
    // Texts kept every way: empty, in a shared chunk, in blocks of their own, moved in, copied
    // from the list itself.
    const std::string big(20000, 'b'), huge(70000, 'h'), moved(30000, 'm');
    CPageTexts a{"", "x", big, huge};
    a.push_back(std::string(moved));
    // Appends a copy of an element of the same list while the list may have to grow.
    a.push_back(a[1]);
    // A copy shares the blocks, but neither list may then write where the other's texts are.
    CPageTexts b = a;
    a.push_back("after the copy");
    b.push_back("only in b");
    a.set(1, "y");
    QCOMPARE(a.size(), size_t(7));
    QVERIFY(a[0].empty() && a[1] == "y" && a[2] == big && a[3] == huge && a[4] == moved);
    QVERIFY(a[5] == "x" && a[6] == "after the copy");
    QVERIFY(b[1] == "x" && b[5] == "x" && b[6] == "only in b");
    CPageTexts c = std::move(a);
    // A moved-from list must be usable again: one push gives a list of exactly that text.
    a.push_back("again");
    QVERIFY(a.size() == 1 && a[0] == "again" && c[6] == "after the copy");
    c.assign(2, "z");
    QVERIFY(c == CPageTexts({"z", "z"}) && !(c == CPageTexts({"z"})));

    // Texts loaded from files stay where the files were read, after the files are closed and
    // after the lesson they were loaded into is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath("lesson.blsh");
    QVERIFY(writeFile(path, kWorkedExample));
    CBolto lesson;
    qint64 offset = -1;
    QCOMPARE(loadFile(path, lesson, &offset), QString("ok"));
    QCOMPARE(loadFile(path, lesson, &offset), QString("ok"));
    // The copy must still read both texts after the source lesson is reset and the files are
    // closed.
    CBolto copy = lesson;
    lesson.Reset();
    QCOMPARE(textsOf(copy), (TextList{"ab", "ab"}));
}

void TestLesson::fileBaseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("title");
    // A name is found by cutting at the last '/' or '\', then at a '#', then at the last dot of
    // the name itself. Example: "x/index3.tar.gz" gives "index3.tar".
    QTest::newRow("file URL") << "file:///C:/T/les/html/index12.html" << true << "index12";
    QTest::newRow("backslashes") << "C:\\T\\les\\html\\index.html" << true << "index";
    QTest::newRow("dot in a folder") << "a.b/c" << true << "c";
    QTest::newRow("last dot only") << "x/index3.tar.gz" << true << "index3.tar";
    QTest::newRow("fragment") << "x/index2.html#top" << true << "index2";
    // When no name is left, the result is false and the output string is not written, as
    // "untouched" shows.
    QTest::newRow("trailing separator") << "x/y/" << false << "";
    QTest::newRow("only an extension") << "x/.html" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("bare file") << "lesson1.blsh" << true << "lesson1";
    QTest::newRow("dot in a backslash folder") << "C:\\a.b\\lesson" << true << "lesson";
    QTest::newRow("Japanese name") << "/les/ソース表.html" << true << "ソース表";
    QTest::newRow("long URL") << "http://x/" + QString(5000, 'a') + ".html" << true
                              << QString(5000, 'a');
}

void TestLesson::fileBaseName()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, title);
    std::string out = "untouched";
    QCOMPARE(FileBaseName(out, path.toStdString()), found);
    QCOMPARE(QString::fromStdString(out), found ? title : QString("untouched"));
}

void TestLesson::programDirectory()
{
    QCOMPARE(QString::fromStdString(ProgramDirectory()),
             QCoreApplication::applicationDirPath() + '/');
    // An override without a trailing slash gets one added. An empty override restores the
    // executable's directory.
    SetProgramDirectoryOverride("/tmp/lessons");
    QCOMPARE(ProgramDirectory(), std::string("/tmp/lessons/"));
    SetProgramDirectoryOverride("");
    QCOMPARE(QString::fromStdString(ProgramDirectory()),
             QCoreApplication::applicationDirPath() + '/');
}

// A copy of this program far below a long path still finds its whole directory.
void TestLesson::programDirectoryDeepPath()
{
    QTemporaryDir dir;
    QString deep = dir.path();
    // Each of the six levels adds 60 letters, "ソ" (3 bytes in UTF-8) and a slash, 64 bytes in all,
    // so the path is over 400 bytes long.
    for (int i = 0; i < 6; ++i)
        deep += "/" + QString(60, QChar('a' + i)) + QString::fromUtf8("ソ");
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(deep.toUtf8().size() > 400);
    const QString copy = deep + "/tst_lesson";
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess child;
    // QtTest runs only the slot named on the command line, so the copy checks ProgramDirectory
    // from deep inside that path. Its output is shown if it fails.
    child.start(copy, {"programDirectory"});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
}

void TestLesson::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII with NUL") << QString::fromUtf16(u"a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("Japanese") << QString::fromUtf8("あア漢")
                              << QByteArray("\x82\xa0\x83\x41\x8a\xbf");
    // A character the code page lacks becomes one "?".
    QTest::newRow("character the code page lacks") << QString::fromUtf8("aéb") << QByteArray("a?b");
    QTest::newRow("surrogate pair is one character")
        << QString::fromUtf8("x😀y") << QByteArray("x?y");
    QTest::newRow("lone high surrogate keeps the next character") << QString::fromUtf16(u"\xd83d"
                                                                                        u"A",
                                                                                        2)
                                                                  << QByteArray("?A");
    QTest::newRow("lone low surrogate") << QString::fromUtf16(u"\xde00", 1) << QByteArray("?");
}

void TestLesson::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::u16string utf16(reinterpret_cast<const char16_t *>(text.utf16()),
                               size_t(text.size()));
    QCOMPARE(QByteArray::fromStdString(codepage::Utf16ToCp932(utf16)), bytes);
}

void TestLesson::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Japanese") << QByteArray("\x82\xa0\x83\x41") << QString::fromUtf8("あア")
                              << true;
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3) << true;
    QTest::newRow("undefined single byte")
        << QByteArray("a\x80z") << QString::fromUtf8("a\xef\xbf\xbdz") << false;
    QTest::newRow("0xFF") << QByteArray("\xff") << QString::fromUtf8("\xef\xbf\xbd") << false;
    QTest::newRow("lead byte at the end")
        << QByteArray("a\x82") << QString::fromUtf8("a\xef\xbf\xbd") << false;
    QTest::newRow("bad trail byte keeps the rest readable")
        << QByteArray("\x83\x41\x82\x20\x83\x43") << QString::fromUtf8("ア\xef\xbf\xbd イ")
        << false;
}

void TestLesson::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // isValid starts opposite to the expected value, so the test passes only if the converter sets
    // the flag itself.
    bool isValid = !valid;
    const std::u16string decoded = codepage::Cp932ToUtf16(bytesOf(bytes), &isValid);
    QCOMPARE(QString::fromUtf16(decoded.data(), qsizetype(decoded.size())), text);
    QCOMPARE(isValid, valid);
}

void TestLesson::asciiBeforeTables()
{
    // Until other text needs the tables, ASCII is converted without them: exactly as the system
    // converter does, flags included, and it leaves the tables to the first text that needs them.
    std::string bytes;
    for (int b = 0; b < 0x80; ++b)
        bytes.push_back(char(b));
    bool valid = false, exact = false;
    // The buffer has one unit per input byte, the size the fast decoder is given here and in
    // tablesMatchSystemConverter. resize trims it to the count returned.
    std::u16string units(bytes.size(), u'\0');
    units.resize(codepage::Cp932ToUtf16(bytes, units.data(), &valid, &exact));
    QVERIFY(units == codepage::reference::Cp932ToUtf16(bytes));
    // Only this slot checks the converter on pure ASCII before any table has been needed, which is
    // why it is declared first.
    QVERIFY(valid && exact);
    QVERIFY(codepage::Utf16ToCp932(units) == bytes);
    // Mixed text after that must still convert correctly once the tables are built.
    QVERIFY(codepage::Cp932ToUtf16("a\x82\xa0", &valid) == u"aあ" && valid);
    QVERIFY(codepage::Utf16ToCp932(u"aあ") == "a\x82\xa0");
}

void TestLesson::tablesMatchSystemConverter()
{
    // The fast converter is built from the system's; every short input and random longer ones
    // (valid text, stray bytes, cut pairs, surrogates) must give the same units, bytes and flag.
    auto sameDecode = [](std::string_view bytes) {
        // The two validity flags start at opposite values, so each converter must set its own. The
        // system side's "exact" means its output converts back to the same bytes.
        bool fastValid = false, systemValid = true, fastExact = false;
        std::u16string fast(bytes.size(), u'\0');
        fast.resize(codepage::Cp932ToUtf16(bytes, fast.data(), &fastValid, &fastExact));
        const std::u16string system = codepage::reference::Cp932ToUtf16(bytes, &systemValid);
        const bool systemExact = systemValid && codepage::reference::Utf16ToCp932(system) == bytes;
        return fast == system && fastValid == systemValid && fastExact == systemExact;
    };
    // Every one-byte and two-byte input is checked, 256 + 65,536 in all, with the failing input
    // printed in hex.
    for (int a = 0; a < 256; ++a) {
        const char one[1] = {char(a)};
        QVERIFY2(sameDecode(std::string_view(one, 1)), qPrintable(QString::number(a, 16)));
        for (int b = 0; b < 256; ++b) {
            const char two[2] = {char(a), char(b)};
            QVERIFY2(sameDecode(std::string_view(two, 2)),
                     qPrintable(QString::number(a << 8 | b, 16)));
        }
    }
    // Every single UTF-16 unit must encode as the system converter encodes it, lone surrogates
    // included.
    for (uint32_t u = 0; u < 0x10000; ++u) {
        const char16_t unit = char16_t(u);
        QVERIFY2(codepage::Utf16ToCp932(std::u16string_view(&unit, 1)) ==
                     codepage::reference::Utf16ToCp932(std::u16string_view(&unit, 1)),
                 qPrintable(QString::number(u, 16)));
    }
    // Each kind of character at every place of a text long enough for the sixteen-byte steps,
    // whole and cut just after it: where a run of ASCII ends and starts again, and at the end.
    const std::string run(40, 'x');
    for (const std::string_view piece : {"\x82\xa0", "\x8e\x4f", "\x82\xa0\x8e\x4f\xb1", "\xb1",
                                         "\x81", "\x81\x20", "\xa0", "\xff"}) {
        for (size_t at = 0; at <= run.size(); ++at) {
            std::string bytes = run;
            bytes.insert(at, piece);
            QVERIFY2(sameDecode(bytes), qPrintable(QString::number(at)));
            // The same text cut just after the first byte of the inserted piece, so a lead byte
            // can end the input.
            QVERIFY2(sameDecode(bytes.substr(0, at + 1)), qPrintable(QString::number(at)));
        }
    }
    std::mt19937 random(932);
    const std::string sample = codepage::Utf16ToCp932(u"あア漢字 abc\r\n①ｱ髙");
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        std::u16string units;
        // Some texts longer than a conversion buffer, some mostly ASCII, which is copied by runs.
        const int length = int(random() % (round % 50 == 0 ? 20000 : 40));
        const bool ascii = round % 2 == 1;
        for (int i = 0; i < length; ++i) {
            bytes.push_back(ascii && random() % 8 ? char(random() % 0x80)
                            : random() % 3        ? sample[random() % sample.size()]
                                                  : char(random()));
            const char16_t picks[] = {u'a', u'あ', 0xD83D, 0xDE00, u'é', char16_t(random())};
            units.push_back(ascii && random() % 8 ? char16_t(random() % 0x80)
                                                  : picks[random() % 6]);
        }
        QVERIFY(sameDecode(bytes));
        QVERIFY(codepage::Utf16ToCp932(units) == codepage::reference::Utf16ToCp932(units));
    }
}

void TestLesson::replay_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("snippet");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after");

    // In these rows kind 0 adds, 1 replaces and 2 deletes; lines are counted from 1 and a line's
    // break belongs to it.
    const int ok = CLessonReplay::applied;
    QTest::newRow("add to an empty program")
        << QByteArray() << 0 << 1 << 2 << QByteArray("a\r\nb\r\n") << ok
        << QByteArray("a\r\nb\r\n");
    QTest::newRow("add between lines")
        << QByteArray("a\r\nc\r\n") << 0 << 2 << 1 << QByteArray("b\r\n") << ok
        << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("add past the end goes to the end")
        << QByteArray("a\r\nb") << 0 << 9 << 1 << QByteArray("c\r\n") << ok
        << QByteArray("a\r\nbc\r\n");
    QTest::newRow("add at the empty line after the last break")
        << QByteArray("a\r\n") << 0 << 2 << 1 << QByteArray("b\r\n") << ok
        << QByteArray("a\r\nb\r\n");
    QTest::newRow("replace two lines with their breaks")
        << QByteArray("a\r\nb\r\nc\r\nd\r\n") << 1 << 2 << 2 << QByteArray("X\r\n") << ok
        << QByteArray("a\r\nX\r\nd\r\n");
    QTest::newRow("replace a last line without a break")
        << QByteArray("a\r\nb") << 1 << 2 << 1 << QByteArray("B") << ok << QByteArray("a\r\nB");
    // Replacing zero lines inserts the snippet before the line, like an add.
    QTest::newRow("replace no lines inserts")
        << QByteArray("a\r\nb\r\n") << 1 << 2 << 0 << QByteArray("x\r\n") << ok
        << QByteArray("a\r\nx\r\nb\r\n");
    QTest::newRow("delete ignores its snippet")
        << QByteArray("a\r\nb\r\nc\r\n") << 2 << 1 << 2 << QByteArray("anything") << ok
        << QByteArray("c\r\n");
    QTest::newRow("delete lines that are not there")
        << QByteArray("a\r\nb\r\n") << 2 << 2 << 2 << QByteArray()
        << int(CLessonReplay::linesMissing) << QByteArray("a\r\nb\r\n");
    // A count far past the end fails as linesMissing and leaves the program as it was.
    QTest::newRow("delete a huge count") << QByteArray("a\r\n") << 2 << 1 << INT_MAX << QByteArray()
                                         << int(CLessonReplay::linesMissing) << QByteArray("a\r\n");
    QTest::newRow("delete nothing") << QByteArray("a\r\n") << 2 << 1 << 0 << QByteArray()
                                    << int(CLessonReplay::nothingToCut) << QByteArray("a\r\n");
    QTest::newRow("replace a negative count")
        << QByteArray("a\r\n") << 1 << 1 << -1 << QByteArray("x")
        << int(CLessonReplay::countNegative) << QByteArray("a\r\n");
    QTest::newRow("line 0") << QByteArray("a\r\n") << 0 << 0 << 1 << QByteArray("x")
                            << int(CLessonReplay::lineBelowOne) << QByteArray("a\r\n");
    QTest::newRow("unknown kind") << QByteArray("a\r\n") << 7 << 1 << 1 << QByteArray("x")
                                  << int(CLessonReplay::unknownKind) << QByteArray("a\r\n");
    QTest::newRow("a 0x5C trail byte is no line break")
        << QByteArray("\x83\x5c\r\nb\r\n") << 2 << 2 << 1 << QByteArray() << ok
        << QByteArray("\x83\x5c\r\n");
}

void TestLesson::replay()
{
    QFETCH(QByteArray, program);
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(int, count);
    QFETCH(QByteArray, snippet);
    QFETCH(int, result);
    QFETCH(QByteArray, after);
    CLessonReplay replay(bytesOf(program));
    // Apply returns a result code, and a failing step must leave GetProgram unchanged, as each
    // error row shows.
    QCOMPARE(int(replay.Apply(kind, line, count, bytesOf(snippet))), result);
    QCOMPARE(QByteArray::fromStdString(replay.GetProgram()), after);
}

// One replay carrying out page after page finds each page's lines from the last page's; a fresh
// replay of the same program, which knows nothing, must agree with it every time.
void TestLesson::replayManyPages()
{
    std::mt19937 random(2026);
    CLessonReplay running;
    const std::string lines[] = {"a\r\n", "bb\r\n", "", "c", "\r\n", "d\r\ne\r\n"};
    for (int page = 0; page < 3000; ++page) {
        const int32_t kind = int32_t(random() % 3);
        // The line count is taken before the step, so `line` may point one to three lines past the
        // end or near the last line.
        const int lineCount = CLessonReplay::LineCount(running.GetProgram());
        // Mostly down the program, as lessons go, sometimes back up or past the end.
        const int32_t line = random() % 4 == 0 ? int32_t(random() % (lineCount + 3)) + 1
                                               : std::max(1, lineCount - int(random() % 3));
        const int32_t count = int32_t(random() % 3);
        const std::string snippet = lines[random() % 6] + lines[random() % 6];
        // A fresh replay built from the same program holds no state from earlier pages; the
        // running replay must give the same result and program.
        CLessonReplay fresh(running.GetProgram());
        const CLessonReplay::Result expected = fresh.Apply(kind, line, count, snippet);
        QCOMPARE(int(running.Apply(kind, line, count, snippet)), int(expected));
        QCOMPARE(running.GetProgram(), fresh.GetProgram());
        const int probe = int(random() % (lineCount + 4)) + 1;
        // ProgramLineStart on the running replay is compared with LineStart computed from scratch,
        // for a line that may lie past the end.
        QCOMPARE(running.ProgramLineStart(probe),
                 CLessonReplay::LineStart(running.GetProgram(), probe));
    }
}

void TestLesson::firstDifferentLine_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("line");
    // 0 means no line differs. Otherwise the answer is the first differing line, counted from 1.
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 0;
    QTest::newRow("CR LF and LF are the same")
        << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n") << 0;
    QTest::newRow("second line") << QByteArray("a\nb\nc") << QByteArray("a\nB\nc") << 2;
    QTest::newRow("missing final break") << QByteArray("a\r\n") << QByteArray("a") << 2;
    QTest::newRow("one more line") << QByteArray("a\nb\n") << QByteArray("a\nb\nc\n") << 3;
    QTest::newRow("empty against text") << QByteArray() << QByteArray("x") << 1;
    QTest::newRow("a lone CR is text") << QByteArray("a\r") << QByteArray("a") << 1;
}

void TestLesson::firstDifferentLine()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, line);
    QCOMPARE(CLessonReplay::FirstDifferentLine(bytesOf(a), bytesOf(b)), line);
    // Swapping the arguments must give the same line.
    QCOMPARE(CLessonReplay::FirstDifferentLine(bytesOf(b), bytesOf(a)), line);
    // Line returns line n without its break, whether CRLF or LF: "x", "y", "z" for 1 to 3.
    if (line > 0)
        QCOMPARE(CLessonReplay::Line("x\r\ny\nz", line),
                 std::string_view("xyz").substr(size_t(line - 1), 1));
}

QTEST_GUILESS_MAIN(TestLesson)
#include "tst_lesson.moc"
