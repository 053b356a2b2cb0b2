#pragma once

// Where saved progress lives. CLessonProgress talks to this small interface only, so that tests
// (and a later store) can put the database anywhere. Every call is one transaction: it happens
// completely or not at all, and a failure leaves the stored data as it was.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <future>
#include <memory>
#include <optional>

// What is kept of one lesson: the learner's program and their place in it.
struct CLessonRecord
{
    QString path;       // the lesson file's resolved absolute path: the lesson's key
    QString lessonHash; // of the lesson file's bytes when this was saved
    QString program;    // the editor's text, every character and line break
    int page = -1;      // the tutorial page shown, -1 for none
    QSet<int> doneSteps;
    int caretAnchor = 0;
    int caretPosition = 0;
    int firstLine = 0; // the first visible line of the editor
    QDateTime savedAt;
    QHash<int, int> hints; // per step page, how many hints the learner took
    QSet<int> ownSteps;    // steps the learner wrote: done by hand or by their tests, not pasted
};

// One entry of a lesson's history.
struct CSnapshot
{
    qint64 id = 0;
    QDateTime takenAt;
    QString reason; // see CLessonProgress::Reason*
    int page = -1;
    QSet<int> doneSteps;
    QString program;
    int linesAdded = 0; // against the snapshot before it
    int linesRemoved = 0;
};

class CProgressStore
{
public:
    // The reason of the snapshot a store keeps by itself: a program another window saved, before
    // this window's save replaces it.
    static inline const QString ReasonOtherWindow = QStringLiteral("other-window");

    virtual ~CProgressStore() = default;

    // Opens (or creates) the store; false with a message for the learner in `error`. A damaged
    // file is moved aside and a new one started; `notice` then says where the old one went.
    virtual bool Open(QString *error, QString *notice) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;

    virtual std::optional<CLessonRecord> Load(const QString &path, QString *error) = 0;
    // Replaces what is kept of the lesson. A program that another window (another store on the
    // same file) saved since this store last loaded or saved the lesson is kept as a snapshot
    // first (ReasonOtherWindow), so that two windows on one lesson lose neither's work.
    virtual bool Save(const CLessonRecord &record, QString *error) = 0;
    // Adds a snapshot unless it equals the lesson's newest one; prunes the oldest beyond the
    // limit. A lesson without a record gets one first.
    virtual bool AddSnapshot(const QString &path, const CSnapshot &snapshot, QString *error) = 0;
    // Newest first.
    virtual QList<CSnapshot> Snapshots(const QString &path, QString *error) = 0;
    virtual std::optional<CSnapshot> Snapshot(qint64 id, QString *error) = 0;
};

// The SQLite database at `filePath` (write-ahead log, mode 0600, a busy timeout for a second
// window on the same file). The folder is made when missing.
class CSqliteProgressStore final : public CProgressStore
{
public:
    explicit CSqliteProgressStore(QString filePath, int snapshotsKept = -1);
    ~CSqliteProgressStore() override;
    Q_DISABLE_COPY_MOVE(CSqliteProgressStore)

    bool Open(QString *error, QString *notice) override;
    bool IsOpen() const override;
    void Close() override;
    std::optional<CLessonRecord> Load(const QString &path, QString *error) override;
    bool Save(const CLessonRecord &record, QString *error) override;
    bool AddSnapshot(const QString &path, const CSnapshot &snapshot, QString *error) override;
    QList<CSnapshot> Snapshots(const QString &path, QString *error) override;
    std::optional<CSnapshot> Snapshot(qint64 id, QString *error) override;

    QString FilePath() const { return m_filePath; }
    // The database of the user's data folder.
    static QString DefaultFilePath();
    // Loads Qt's SQLite driver and the library under it on another thread, once in the process,
    // so the first Open finds them ready: they take milliseconds, and the program's store is made
    // while its window is still being built.
    void LoadDriverMeanwhile();

private:
    enum class OpenResult { ok, broken, failed };
    OpenResult openFile(QString *error);
    bool moveBrokenAside(QString *movedTo, QString *error);
    qint64 lessonId(const QString &path, bool create, QString *error);
    // AddSnapshot inside a transaction already open.
    bool addSnapshot(const QString &path, const CSnapshot &snapshot, QString *error);
    bool keepOtherWindowsProgram(const CLessonRecord &record, QString *error);

    QString m_filePath;
    QString m_connection;
    std::future<void> m_driverLoading; // waited for by Open and by the destructor
    int m_snapshotsKept;
    bool m_open = false;
    int m_version = 0; // the file's schema: an older read-only one is read as it is
    // Per lesson, a digest of the program this store last loaded or saved (kNoRecord when it
    // found none): a different one in the file came from another window.
    QHash<QString, QByteArray> m_seen;
};

std::unique_ptr<CProgressStore> CreateDefaultProgressStore();
