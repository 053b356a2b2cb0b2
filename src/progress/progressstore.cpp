#include "progress/progressstore.h"

#include "progress/progressschema.h"
#include "resources/texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// SQLite's own result codes for a file that is not, or no longer, a sound database.
bool isBrokenError(const QSqlError &error)
{
    // Extended result codes carry the primary code in their low byte, so extended variants of
    // these two codes count too; a non-numeric code reads as 0 and does not.
    const int code = error.nativeErrorCode().toInt();
    const int primary = code & 0xff;
    return primary == 11 /* SQLITE_CORRUPT */ || primary == 26 /* SQLITE_NOTADB */;
}

QString describe(const QSqlError &error)
{
    // Prefers SQLite's own message and never returns empty, so a caller showing the error always
    // has text.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("?") : text;
}

QString stepsText(const QSet<int> &steps)
{
    // QSet has no order; going through std::set gives FormatSteps ascending pages.
    return QString::fromStdString(ProgressSchema::FormatSteps({steps.cbegin(), steps.cend()}));
}

QSet<int> stepsOf(const QVariant &value)
{
    const std::set<int> steps = ProgressSchema::ParseSteps(value.toString().toStdString());
    return {steps.cbegin(), steps.cend()};
}

QString countsText(const QHash<int, int> &counts)
{
    // Sorted here for the same reason: FormatCounts writes in the map's ascending page order.
    std::map<int, int> sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted[it.key()] = it.value();
    return QString::fromStdString(ProgressSchema::FormatCounts(sorted));
}

QHash<int, int> countsOf(const QVariant &value)
{
    QHash<int, int> counts;
    for (const auto &[page, count] : ProgressSchema::ParseCounts(value.toString().toStdString()))
        counts.insert(page, count);
    return counts;
}

// What m_seen holds for a lesson whose record a load did not find.
const QByteArray kNoRecord = QByteArrayLiteral("none");

QByteArray digestOf(const QString &program)
{
    // A SHA-256 digest is 32 bytes, so it never equals kNoRecord; a lesson noted as having no
    // record therefore matches no stored program.
    return QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha256);
}

QDateTime timeOf(const QVariant &value)
{
    // A NULL or missing value reads as 0, the start of 1970 UTC.
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

// Runs the statement; on failure notes why and returns false.
bool run(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    if (error)
        *error = describe(query.lastError());
    return false;
}

// One transaction for the body; rolled back unless it succeeded. It takes the write lock at once:
// a body that reads before it writes (a save looks at what another window saved) would otherwise
// fail when another window writes in between, instead of waiting for it.
template <typename Body> bool inTransaction(const QString &connection, QString *error, Body body)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = describe(begin.lastError());
        return false;
    }
    // The body sets error itself when it fails; only begin and commit failures are described here.
    if (!body()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = describe(db.lastError());
        // A commit that fails can leave the transaction open, so it is rolled back before the
        // connection is used again.
        db.rollback();
        return false;
    }
    return true;
}
} // namespace

CSqliteProgressStore::CSqliteProgressStore(QString filePath, int snapshotsKept)
    : m_filePath(std::move(filePath)),
      m_snapshotsKept(snapshotsKept > 0 ? snapshotsKept : ProgressSchema::kSnapshotsKept)
{
    // Qt keys connections by name within the process, so each store gets its own; two stores on
    // one file are then two separate connections, as two windows would be.
    static std::atomic<int> serial{0};
    m_connection = QStringLiteral("bolto-progress-%1").arg(++serial);
}

CSqliteProgressStore::~CSqliteProgressStore()
{
    Close();
}

QString CSqliteProgressStore::DefaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("progress.sqlite"));
}

void CSqliteProgressStore::LoadDriverMeanwhile()
{
    static std::atomic_flag started;
    // Only the first call in the process starts the load; later stores keep an empty future, which
    // Open skips.
    if (started.test_and_set())
        return;
    m_driverLoading = std::async(std::launch::async, [] {
        const QString name = QStringLiteral("bolto-progress-driver");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open())
                QSqlQuery(db).exec(QStringLiteral("SELECT 1"));
        }
        QSqlDatabase::removeDatabase(name);
    });
}

std::unique_ptr<CProgressStore> CreateDefaultProgressStore()
{
    auto store = std::make_unique<CSqliteProgressStore>(CSqliteProgressStore::DefaultFilePath());
    store->LoadDriverMeanwhile();
    return store;
}

bool CSqliteProgressStore::IsOpen() const
{
    return m_open;
}

void CSqliteProgressStore::Close()
{
    m_open = false;
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool CSqliteProgressStore::Open(QString *error, QString *notice)
{
    if (m_open)
        return true;
    // Waits for the driver thread before this thread adds its own connection; get() empties the
    // future, so only the first Open waits.
    if (m_driverLoading.valid())
        m_driverLoading.get();
    const OpenResult result = openFile(error);
    if (result != OpenResult::broken)
        return result == OpenResult::ok;
    // Never deleted: the learner or a tool may still get something out of it.
    QString movedTo;
    if (!moveBrokenAside(&movedTo, error))
        return false;
    if (notice)
        *notice = movedTo;
    // Only one retry: a fresh file that is broken again is reported as a failure, never moved
    // aside in a loop.
    return openFile(error) == OpenResult::ok;
}

CSqliteProgressStore::OpenResult CSqliteProgressStore::openFile(QString *error)
{
    // Drops any earlier connection so that the name can be added again on a reopen.
    Close();
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = info.absolutePath();
        return OpenResult::failed;
    }
    // A link would have our tables and log written into whatever file it names (another
    // program's database): the store and its log files are plain files or nothing.
    for (const QLatin1String suffix : {QLatin1String(""), QLatin1String("-wal"),
                                       QLatin1String("-shm"), QLatin1String("-journal")}) {
        struct stat link;
        const QString path = m_filePath + suffix;
        // lstat does not follow the link; a missing file simply fails the call and passes the
        // check.
        if (::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (error)
                *error = qs(Str::ProgressLinked).arg(QDir::toNativeSeparators(path));
            return OpenResult::failed;
        }
    }
    // Made here so that it is the learner's alone from the first byte on.
    const QByteArray name = QFile::encodeName(m_filePath);
    // O_NOFOLLOW also fails on a link made since the check; the 0600 mode applies only when the
    // file is created, and a failed open is not an error here.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
    struct stat st;
    // A file its owner made read-only stays untouched, even for a user the system lets write.
    const bool readOnly = ::lstat(name.constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_filePath);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ProgressSchema::kBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open()) {
        if (error)
            *error = describe(db.lastError());
        // Decided before Close tears the connection down.
        const bool broken = isBrokenError(db.lastError());
        Close();
        return broken ? OpenResult::broken : OpenResult::failed;
    }

    auto fail = [&](const QSqlError &sqlError) {
        if (error)
            *error = describe(sqlError);
        Close();
        return isBrokenError(sqlError) ? OpenResult::broken : OpenResult::failed;
    };
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return fail(query.lastError());
    // quick_check answers a sound file with the single row "ok" and otherwise with problem rows;
    // those count as damage, with the first one as the message.
    if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
        if (error)
            *error = query.value(0).toString();
        Close();
        return OpenResult::broken;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail(query.lastError());
    const int version = query.value(0).toInt();
    // A newer schema is a failure, not damage, so the file is neither upgraded nor moved aside.
    if (version > ProgressSchema::kVersion) {
        if (error)
            *error = QStringLiteral("schema %1 > %2").arg(version).arg(ProgressSchema::kVersion);
        Close();
        return OpenResult::failed;
    }
    if (!readOnly) {
        // The log mode is kept in the file; a second window may hold it and refuse for now.
        query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // Kept before any upgrade, so a read-only file keeps its own version and Load asks only for
    // the columns it has.
    m_version = version;
    // A read-only file of an older schema is read as it is; it is never written anyway.
    if (version < ProgressSchema::kVersion && !(readOnly && version > 0)) {
        const bool created = inTransaction(m_connection, error, [&] {
            for (const std::string_view statement : ProgressSchema::UpgradeStatements(version)) {
                // The comma expression stores the message when error is given and yields false
                // either way, so one failed statement rolls back the whole upgrade.
                if (!query.exec(QString::fromUtf8(statement.data(), qsizetype(statement.size()))))
                    return error && (*error = describe(query.lastError()), false);
            }
            // The version is set inside the same transaction, so the tables and user_version
            // commit together or not at all.
            return query.exec(
                       QStringLiteral("PRAGMA user_version=%1").arg(ProgressSchema::kVersion)) ||
                   (error && (*error = describe(query.lastError()), false));
        });
        if (!created) {
            Close();
            return OpenResult::failed;
        }
        m_version = ProgressSchema::kVersion;
    }
    m_open = true;
    return OpenResult::ok;
}

bool CSqliteProgressStore::moveBrokenAside(QString *movedTo, QString *error)
{
    Close();
    // Local time; a name already taken gets -2, -3 and so on after the stamp, as in
    // "<path>.broken-<stamp>-2".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = QString::fromStdString(
        ProgressSchema::BrokenFileName(m_filePath.toStdString(), stamp.toStdString()));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QString::fromStdString(ProgressSchema::BrokenFileName(
            m_filePath.toStdString(), QStringLiteral("%1-%2").arg(stamp).arg(n).toStdString()));
    // On failure error holds the intended name, and the file stays where it was.
    if (!QFile::rename(m_filePath, target)) {
        if (error)
            *error = target;
        return false;
    }
    // The log files belong to the damaged file and go with it.
    for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm")}) {
        // Their rename results are not checked; only the main file decides success.
        if (QFileInfo::exists(m_filePath + suffix))
            QFile::rename(m_filePath + suffix, target + suffix);
    }
    if (movedTo)
        *movedTo = target;
    return true;
}

qint64 CSqliteProgressStore::lessonId(const QString &path, bool create, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (create) {
        // INSERT OR IGNORE leaves an existing row untouched; a new row gets only path and
        // saved_at, with the rest at their defaults.
        query.prepare(
            QStringLiteral("INSERT OR IGNORE INTO lessons(path, saved_at) VALUES(:path, :saved)"));
        query.bindValue(QStringLiteral(":path"), path);
        query.bindValue(QStringLiteral(":saved"), QDateTime::currentMSecsSinceEpoch());
        if (!run(query, error))
            return -1;
    }
    query.prepare(QStringLiteral("SELECT id FROM lessons WHERE path = :path"));
    query.bindValue(QStringLiteral(":path"), path);
    if (!run(query, error))
        return -1;
    // Returns -1 on error, 0 when no row matches, and otherwise the row's id.
    return query.next() ? query.value(0).toLongLong() : 0;
}

std::optional<CLessonRecord> CSqliteProgressStore::Load(const QString &path, QString *error)
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // An old read-only file lacks the version 2 columns, so they are asked for only when the
    // schema has them.
    const bool extras = m_version >= 2;
    query.prepare(QStringLiteral(
                      "SELECT lesson_hash, program, page, done_steps, caret_anchor, caret_position,"
                      " first_line, saved_at%1 FROM lessons WHERE path = :path")
                      .arg(extras ? QStringLiteral(", hints, own_steps") : QString()));
    query.bindValue(QStringLiteral(":path"), path);
    if (!run(query, error))
        return std::nullopt;
    if (!query.next()) {
        // Remembered so that a later Save knows this store saw no record: any program another
        // window writes first is then kept.
        m_seen.insert(path, kNoRecord);
        return std::nullopt;
    }
    CLessonRecord record;
    record.path = path;
    record.lessonHash = query.value(0).toString();
    record.program = query.value(1).toString();
    record.page = query.value(2).toInt();
    record.doneSteps = stepsOf(query.value(3));
    record.caretAnchor = query.value(4).toInt();
    record.caretPosition = query.value(5).toInt();
    record.firstLine = query.value(6).toInt();
    record.savedAt = timeOf(query.value(7));
    if (extras) {
        record.hints = countsOf(query.value(8));
        record.ownSteps = stepsOf(query.value(9));
    }
    m_seen.insert(path, digestOf(record.program));
    return record;
}

bool CSqliteProgressStore::Save(const CLessonRecord &record, QString *error)
{
    if (!m_open)
        return false;
    const bool saved = inTransaction(m_connection, error, [&] {
        // Runs before the upsert, so the other window's program is read before it is replaced,
        // inside the same locked transaction.
        if (!keepOtherWindowsProgram(record, error))
            return false;
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        // ON CONFLICT DO UPDATE keeps the row and its id, so snapshots that point at lessons(id)
        // stay linked.
        query.prepare(QStringLiteral(
            "INSERT INTO lessons(path, lesson_hash, program, page, done_steps, caret_anchor,"
            " caret_position, first_line, saved_at, hints, own_steps)"
            " VALUES(:path, :hash, :program, :page, :done, :anchor, :position, :line, :saved,"
            " :hints, :own)"
            " ON CONFLICT(path) DO UPDATE SET lesson_hash = excluded.lesson_hash,"
            " program = excluded.program, page = excluded.page, done_steps = excluded.done_steps,"
            " caret_anchor = excluded.caret_anchor, caret_position = excluded.caret_position,"
            " first_line = excluded.first_line, saved_at = excluded.saved_at,"
            " hints = excluded.hints, own_steps = excluded.own_steps"));
        query.bindValue(QStringLiteral(":path"), record.path);
        query.bindValue(QStringLiteral(":hash"), record.lessonHash);
        query.bindValue(QStringLiteral(":program"), record.program);
        query.bindValue(QStringLiteral(":page"), record.page);
        query.bindValue(QStringLiteral(":done"), stepsText(record.doneSteps));
        query.bindValue(QStringLiteral(":anchor"), record.caretAnchor);
        query.bindValue(QStringLiteral(":position"), record.caretPosition);
        query.bindValue(QStringLiteral(":line"), record.firstLine);
        // saved_at is always the time of this save; record.savedAt is not written.
        query.bindValue(QStringLiteral(":saved"), QDateTime::currentMSecsSinceEpoch());
        query.bindValue(QStringLiteral(":hints"), countsText(record.hints));
        query.bindValue(QStringLiteral(":own"), stepsText(record.ownSteps));
        return run(query, error);
    });
    // Only after the commit, so a rolled-back save does not mark its program as seen.
    if (saved)
        m_seen.insert(record.path, digestOf(record.program));
    return saved;
}

bool CSqliteProgressStore::keepOtherWindowsProgram(const CLessonRecord &record, QString *error)
{
    // A lesson this store never read is one a caller writes on purpose (a tool, a test).
    const auto seen = m_seen.constFind(record.path);
    if (seen == m_seen.cend())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "SELECT program, page, done_steps, saved_at FROM lessons WHERE path = :path"));
    query.bindValue(QStringLiteral(":path"), record.path);
    if (!run(query, error))
        return false;
    if (!query.next())
        return true;
    const QString stored = query.value(0).toString();
    // Nothing is kept when the file holds no program, already holds this one, or holds the one
    // this store last saw. For example, A loads "x", B saves "y", then A saves "z": "y" matches
    // none of these and becomes a snapshot.
    if (stored.isEmpty() || stored == record.program || digestOf(stored) == *seen)
        return true;
    CSnapshot kept;
    kept.reason = ReasonOtherWindow;
    kept.page = query.value(1).toInt();
    kept.doneSteps = stepsOf(query.value(2));
    kept.program = stored;
    // The snapshot is dated when the other window saved it.
    kept.takenAt = timeOf(query.value(3));
    return addSnapshot(record.path, kept, error);
}

bool CSqliteProgressStore::AddSnapshot(const QString &path, const CSnapshot &snapshot,
                                       QString *error)
{
    if (!m_open)
        return false;
    // The lowercase helper also runs inside Save's transaction, so only this entry opens one.
    return inTransaction(m_connection, error, [&] { return addSnapshot(path, snapshot, error); });
}

bool CSqliteProgressStore::addSnapshot(const QString &path, const CSnapshot &snapshot,
                                       QString *error)
{
    // A missing lesson row is made first, since snapshots reference lessons(id).
    const qint64 lesson = lessonId(path, true, error);
    if (lesson <= 0)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT program, page, done_steps FROM snapshots"
                                 " WHERE lesson_id = :lesson ORDER BY id DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":lesson"), lesson);
    if (!run(query, error))
        return false;
    QString previous;
    if (query.next()) {
        previous = query.value(0).toString();
        // An unchanged program, page and step set adds nothing and still succeeds; reason and time
        // are not compared.
        if (previous == snapshot.program && query.value(1).toInt() == snapshot.page &&
            stepsOf(query.value(2)) == snapshot.doneSteps)
            return true;
    }
    // Counted against the newest snapshot, or against empty text for the first one, which counts
    // every line as added.
    const ProgressSchema::LineChanges changes =
        ProgressSchema::CountLineChanges(previous.toStdString(), snapshot.program.toStdString());
    query.prepare(QStringLiteral(
        "INSERT INTO snapshots(lesson_id, taken_at, reason, page, done_steps, program,"
        " lines_added, lines_removed)"
        " VALUES(:lesson, :taken, :reason, :page, :done, :program, :added, :removed)"));
    query.bindValue(QStringLiteral(":lesson"), lesson);
    const QDateTime taken =
        snapshot.takenAt.isValid() ? snapshot.takenAt : QDateTime::currentDateTimeUtc();
    query.bindValue(QStringLiteral(":taken"), taken.toMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":reason"), snapshot.reason);
    query.bindValue(QStringLiteral(":page"), snapshot.page);
    query.bindValue(QStringLiteral(":done"), stepsText(snapshot.doneSteps));
    query.bindValue(QStringLiteral(":program"), snapshot.program);
    query.bindValue(QStringLiteral(":added"), changes.added);
    query.bindValue(QStringLiteral(":removed"), changes.removed);
    if (!run(query, error))
        return false;
    // Keeps the newest m_snapshotsKept by id, which AUTOINCREMENT only raises: with 500 kept, the
    // 501st insert deletes the oldest.
    query.prepare(QStringLiteral(
        "DELETE FROM snapshots WHERE lesson_id = :lesson AND id NOT IN"
        " (SELECT id FROM snapshots WHERE lesson_id = :lesson ORDER BY id DESC LIMIT :keep)"));
    query.bindValue(QStringLiteral(":lesson"), lesson);
    query.bindValue(QStringLiteral(":keep"), m_snapshotsKept);
    return run(query, error);
}

namespace {
CSnapshot snapshotOf(const QSqlQuery &query)
{
    CSnapshot snapshot;
    // The indices follow the column order of kSnapshotColumns, which both queries below share.
    snapshot.id = query.value(0).toLongLong();
    snapshot.takenAt = timeOf(query.value(1));
    snapshot.reason = query.value(2).toString();
    snapshot.page = query.value(3).toInt();
    snapshot.doneSteps = stepsOf(query.value(4));
    snapshot.program = query.value(5).toString();
    snapshot.linesAdded = query.value(6).toInt();
    snapshot.linesRemoved = query.value(7).toInt();
    return snapshot;
}

// Ends in a space so that the appended clause joins the FROM list.
const char kSnapshotColumns[] =
    "SELECT s.id, s.taken_at, s.reason, s.page, s.done_steps, s.program, s.lines_added,"
    " s.lines_removed FROM snapshots s ";
} // namespace

QList<CSnapshot> CSqliteProgressStore::Snapshots(const QString &path, QString *error)
{
    QList<CSnapshot> list;
    if (!m_open)
        return list;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The join finds the lesson by path, and descending id puts the newest first.
    query.prepare(QLatin1String(kSnapshotColumns) +
                  QStringLiteral("JOIN lessons l ON l.id = s.lesson_id WHERE l.path = :path"
                                 " ORDER BY s.id DESC"));
    query.bindValue(QStringLiteral(":path"), path);
    if (!run(query, error))
        return list;
    while (query.next())
        list.append(snapshotOf(query));
    return list;
}

std::optional<CSnapshot> CSqliteProgressStore::Snapshot(qint64 id, QString *error)
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Looked up by id alone, whatever lesson it belongs to.
    query.prepare(QLatin1String(kSnapshotColumns) + QStringLiteral("WHERE s.id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!run(query, error) || !query.next())
        return std::nullopt;
    return snapshotOf(query);
}
