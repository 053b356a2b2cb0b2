/*
 * Keeps the open lesson's program, page, done steps, hints and own steps in a CProgressStore,
 * keyed by the lesson's resolved path. OpenLesson saves the previous lesson and loads the new
 * record into m_pending. resume hands it back on the next event-loop turn through programReplaced
 * and pageRequested, then caretRestored once NotePageLoaded reports that page. While m_pending is
 * set, saves and snapshots do nothing. Store failures close the store, show one message and back
 * off through m_retryTimer, which ensureOpen waits out before reopening.
 */
#include "progress/lessonprogress.h"

#include "lesson/stepstate.h"
#include "platform/messagebox.h"
#include "platform/pathbytes.h"
#include "progress/progressschema.h"
#include "resources/texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString CLessonProgress::ReasonStep = QStringLiteral("step");
const QString CLessonProgress::ReasonRestore = QStringLiteral("restore");
const QString CLessonProgress::ReasonStartOver = QStringLiteral("start-over");
const QString CLessonProgress::ReasonKept = QStringLiteral("kept");

CLessonProgress::CLessonProgress(std::unique_ptr<CProgressStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    // Started by the first unsaved edit and not pushed back by later ones, so steady typing is
    // saved too: a crash loses at most the delay.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(ProgressSchema::kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CLessonProgress::SaveNow);
    // The retry timer also ends in SaveNow, so the state is written again once the rest is over.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(ProgressSchema::kRetryDelayMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &CLessonProgress::SaveNow);
}

CLessonProgress::~CLessonProgress() = default;

void CLessonProgress::SetStore(std::unique_ptr<CProgressStore> store)
{
    m_store = std::move(store);
    // A new store starts with no reported failure and the base rest, so its own first failure
    // shows a message again.
    m_failureReported = false;
    m_retryTimer.stop();
    m_retryTimer.setInterval(ProgressSchema::kRetryDelayMs);
}

QString CLessonProgress::LessonKey(const QString &lessonPath)
{
    if (lessonPath.isEmpty())
        return {};
    // By the name's bytes, which need not be UTF-8.
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist. Then the cleaned absolute path is used
    // instead, so such a lesson still gets a key.
    const QByteArray key =
        ::realpath(PathToBytes(lessonPath).constData(), resolved)
            ? QByteArray(resolved)
            : PathToBytes(QDir::cleanPath(QFileInfo(lessonPath).absoluteFilePath()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(key);
    if (!utf8.hasError())
        return text;
    // Text in the database cannot carry stray bytes; spelt out, no two names share a key.
    return QStringLiteral("bytes:") + QString::fromLatin1(key.toPercentEncoding("/"));
}

QString CLessonProgress::LessonHash(const QString &lessonPath)
{
    // O_NONBLOCK keeps open from waiting on a FIFO or device; S_ISREG below then refuses anything
    // but a regular file.
    const int fd = ::open(PathToBytes(lessonPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QFile file;
    struct stat st;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
                    hash.addData(&file);
    // Once QFile has opened the descriptor, it closes it (AutoCloseHandle); otherwise the
    // descriptor is closed here.
    if (!file.isOpen())
        ::close(fd);
    return ok ? QString::fromLatin1(hash.result().toHex()) : QString();
}

bool CLessonProgress::ensureOpen()
{
    if (!m_store)
        return false;
    if (m_store->IsOpen())
        return true;
    // After a failure the store gets a rest before the next try, so typing is not slowed down.
    if (m_retryTimer.isActive())
        return false;
    QString error;
    QString movedTo;
    // A non-empty movedTo means the store set a file aside while opening. The learner is told
    // where, whether or not the open succeeded.
    const bool opened = m_store->Open(&error, &movedTo);
    if (!movedTo.isEmpty())
        AfxMessageBox(qs(Str::ProgressMovedAside).arg(QDir::toNativeSeparators(movedTo)),
                      MB_OK | MB_ICONEXCLAMATION);
    if (!opened) {
        reportFailure(error);
        return false;
    }
    return true;
}

void CLessonProgress::reportFailure(const QString &error)
{
    if (m_store)
        m_store->Close();
    // Each failure in a row doubles the rest, so a store that stays locked costs little.
    if (m_failureReported)
        m_retryTimer.setInterval(
            std::min(m_retryTimer.interval() * 2, ProgressSchema::kRetryMaxMs));
    m_retryTimer.start();
    if (m_failureReported)
        return;
    m_failureReported = true;
    AfxMessageBox(qs(Str::ProgressCannotSave).arg(error), MB_OK | MB_ICONEXCLAMATION);
}

void CLessonProgress::SetStepState(CStepState *state)
{
    // Removes every connection from the old step state to this object, so its signals stop
    // arriving.
    if (m_step)
        disconnect(m_step, nullptr, this, nullptr);
    m_step = state;
    if (!state)
        return;
    connect(state, &CStepState::stepDone, this, &CLessonProgress::onStepDone);
    // A reopened step no longer counts as the learner's own. It is saved at once when a lesson is
    // kept.
    connect(state, &CStepState::stepReopened, this, [this](int page) {
        m_ownSteps.remove(page);
        if (!m_path.isEmpty())
            SaveNow();
    });
}

QSet<int> CLessonProgress::doneSteps() const
{
    QSet<int> steps;
    if (m_step) {
        for (const int step : m_step->DoneSteps())
            steps.insert(step);
    }
    return steps;
}

void CLessonProgress::restoreDoneSteps(const QSet<int> &steps)
{
    if (m_step)
        m_step->SetDoneSteps(std::set<int>(steps.cbegin(), steps.cend()));
}

void CLessonProgress::onStepDone(int page, CStepRules::Cause cause)
{
    using Cause = CStepRules::Cause;
    // ByHand and Tests mark the step as the learner's own, Pasted and Cut clear that mark, and
    // other causes leave it as it was.
    if (cause == Cause::ByHand || cause == Cause::Tests)
        m_ownSteps.insert(page);
    else if (cause == Cause::Pasted || cause == Cause::Cut)
        m_ownSteps.remove(page);
    if (m_path.isEmpty() || page < 0)
        return;
    // Steps caught up have no program of their own to keep.
    if (cause != CStepRules::Cause::CaughtUp)
        TakeSnapshot(ReasonStep);
    SaveNow();
}

CLessonProgress::EditorState CLessonProgress::editorState() const
{
    return m_probe ? m_probe() : EditorState{};
}

void CLessonProgress::SetKeeping(bool keep)
{
    m_keeping = keep;
    if (!keep) {
        // m_path is cleared first, so the SaveNow inside OpenLesson writes nothing and the lesson
        // open now is dropped unsaved.
        m_pending.reset();
        m_path.clear();
        OpenLesson(QString());
    }
}

void CLessonProgress::OpenLesson(const QString &lessonPath)
{
    // The lesson being left is saved under its own key before m_path moves on.
    SaveNow();
    m_saveTimer.stop();
    m_path = m_keeping ? LessonKey(lessonPath) : QString();
    // The hash is taken only for a kept lesson; resume compares it with the saved hash to report a
    // changed lesson file.
    m_hash = m_path.isEmpty() ? QString() : LessonHash(lessonPath);
    m_page = -1;
    m_pending.reset();
    m_caretPending.reset();
    m_hasRecord = false;
    m_loadFailed = false;
    m_hints.clear();
    m_ownSteps.clear();
    if (m_path.isEmpty())
        return;
    // m_loadFailed makes the next save or snapshot first move whatever record is stored into the
    // history, before overwriting it.
    if (!ensureOpen()) {
        m_loadFailed = true;
        return;
    }
    QString error;
    m_pending = m_store->Load(m_path, &error);
    if (!error.isEmpty()) {
        m_loadFailed = true;
        reportFailure(error);
        return;
    }
    m_hasRecord = m_pending.has_value();
    if (m_pending) {
        // The document and the frame finish opening first: they show the first page and empty
        // the editor, and the saved state comes after.
        QTimer::singleShot(0, this, [this, path = m_path] {
            if (path == m_path)
                resume();
        });
    }
}

void CLessonProgress::resume()
{
    if (!m_pending)
        return;
    // m_pending is reset before any signal, so the NoteEdited and SaveNow calls those signals
    // cause are no longer ignored.
    const CLessonRecord record = *m_pending;
    m_pending.reset();
    m_page = record.page;
    m_hints = record.hints;
    m_ownSteps = record.ownSteps;
    emit programReplaced(record.program);
    // The page may already be showing, its step still open.
    restoreDoneSteps(record.doneSteps);
    // The caret waits in m_caretPending until NotePageLoaded reports record.page. A record with no
    // page restores it at once.
    m_caretPending = record;
    if (record.page >= 0) {
        emit pageRequested(record.page);
    } else {
        m_caretPending.reset();
        emit caretRestored(record.caretAnchor, record.caretPosition, record.firstLine);
    }
    // The changed message needs a stored hash that differs from the current one; a record with an
    // empty hash always reads as plainly resumed.
    const bool changed = !record.lessonHash.isEmpty() && record.lessonHash != m_hash;
    emit statusMessage(qs(changed ? Str::ProgressResumedChanged : Str::ProgressResumed));
}

void CLessonProgress::NoteEdited()
{
    // While a record is pending nothing is saved, so the empty editor of a freshly opened lesson
    // cannot overwrite the stored program.
    if (m_path.isEmpty() || m_pending)
        return;
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

void CLessonProgress::NotePageShown(int page)
{
    if (m_path.isEmpty() || m_pending)
        return;
    // A page that keeps navigating would write a save per navigation: the same page again saves
    // nothing new, the first change is saved at once, the changes that follow it within the delay
    // together at its end.
    if (page != m_page) {
        m_page = page;
        if (!m_pageSaved.isValid() || m_pageSaved.hasExpired(ProgressSchema::kSaveDelayMs)) {
            m_pageSaved.start();
            SaveNow();
        } else if (!m_saveTimer.isActive()) {
            m_saveTimer.start();
        }
    }
    // Emitted on every call past the early return, including for the same page again.
    emit pageChanged(page);
}

void CLessonProgress::NotePageLoaded(int page)
{
    // Only the awaited page, and only after resume has run, brings the caret back; other page
    // loads leave it waiting.
    if (!m_caretPending || m_caretPending->page != page || m_pending)
        return;
    const CLessonRecord record = *m_caretPending;
    m_caretPending.reset();
    emit caretRestored(record.caretAnchor, record.caretPosition, record.firstLine);
}

void CLessonProgress::StartOver()
{
    // The snapshot is taken before anything is cleared, so the program being discarded is in the
    // history.
    TakeSnapshot(ReasonStartOver);
    m_caretPending.reset();
    m_hints.clear();
    m_ownSteps.clear();
    emit programReplaced(QString());
    restoreDoneSteps({});
    // m_page becomes 0 before SaveNow, so the saved record points at the first page, which is then
    // requested.
    m_page = 0;
    SaveNow();
    emit pageRequested(0);
}

bool CLessonProgress::TakeSnapshot(const QString &reason)
{
    // No snapshot is taken without a lesson or during a resume. When ensureOpen fails, it has
    // already reported the failure.
    if (m_path.isEmpty() || m_pending || !ensureOpen())
        return false;
    QString error;
    if (!keepUnloadedRecord(&error)) {
        reportFailure(error);
        return false;
    }
    CSnapshot snapshot;
    snapshot.reason = reason;
    snapshot.page = m_page;
    snapshot.doneSteps = doneSteps();
    snapshot.program = editorState().program;
    if (!m_store->AddSnapshot(m_path, snapshot, &error)) {
        reportFailure(error);
        return false;
    }
    m_hasRecord = true;
    emit historyChanged();
    return true;
}

void CLessonProgress::ReplaceProgram(const QString &text, const QString &reason)
{
    if (m_path.isEmpty())
        return;
    TakeSnapshot(reason);
    emit programReplaced(text);
    SaveNow();
}

QList<CSnapshot> CLessonProgress::Snapshots()
{
    if (m_path.isEmpty() || !ensureOpen())
        return {};
    QString error;
    QList<CSnapshot> list = m_store->Snapshots(m_path, &error);
    // The list is returned whether or not an error was reported.
    if (!error.isEmpty())
        reportFailure(error);
    return list;
}

bool CLessonProgress::RestoreSnapshot(qint64 id)
{
    if (m_path.isEmpty() || m_pending || !ensureOpen())
        return false;
    QString error;
    const std::optional<CSnapshot> snapshot = m_store->Snapshot(id, &error);
    // An empty result with no error means the id is unknown, and the call fails without a message.
    if (!snapshot) {
        if (!error.isEmpty())
            reportFailure(error);
        return false;
    }
    // What is there now becomes a snapshot too, so that the restore can itself be undone.
    TakeSnapshot(ReasonRestore);
    m_caretPending.reset();
    emit programReplaced(snapshot->program);
    restoreDoneSteps(snapshot->doneSteps);
    m_page = snapshot->page;
    SaveNow();
    if (snapshot->page >= 0)
        emit pageRequested(snapshot->page);
    // Emitted after TakeSnapshot's own historyChanged, so views reload once the restore is in
    // place.
    emit historyChanged();
    return true;
}

bool CLessonProgress::keepUnloadedRecord(QString *error)
{
    // The saved state could not be read when the lesson opened: before it is overwritten it
    // goes into the history.
    if (!m_loadFailed)
        return true;
    // The record is read again now, since it may have become readable after the failed load.
    const std::optional<CLessonRecord> stored = m_store->Load(m_path, error);
    if (!error->isEmpty())
        return false;
    // Only a non-empty program is kept. Its savedAt becomes the snapshot's time, so the history
    // shows when it was written.
    if (stored && !stored->program.isEmpty()) {
        CSnapshot kept;
        kept.reason = ReasonKept;
        kept.page = stored->page;
        kept.doneSteps = stored->doneSteps;
        kept.program = stored->program;
        kept.takenAt = stored->savedAt;
        if (!m_store->AddSnapshot(m_path, kept, error))
            return false;
    }
    // Cleared only once the record is in the history, so a failed attempt is repeated on the next
    // save or snapshot.
    m_loadFailed = false;
    return true;
}

bool CLessonProgress::SaveNow()
{
    m_saveTimer.stop();
    if (m_path.isEmpty() || m_pending)
        return true;
    const EditorState state = editorState();
    const QSet<int> done = doneSteps();
    // A lesson only opened and looked at leaves nothing behind.
    if (!m_hasRecord && state.program.isEmpty() && done.isEmpty() && m_page <= 0)
        return true;
    if (!ensureOpen())
        return false;
    QString error;
    if (!keepUnloadedRecord(&error)) {
        reportFailure(error);
        return false;
    }
    CLessonRecord record;
    record.path = m_path;
    record.lessonHash = m_hash;
    record.program = state.program;
    record.page = m_page;
    record.doneSteps = done;
    record.caretAnchor = state.caretAnchor;
    record.caretPosition = state.caretPosition;
    record.firstLine = state.firstLine;
    record.hints = m_hints;
    record.ownSteps = m_ownSteps;
    if (!m_store->Save(record, &error)) {
        reportFailure(error);
        return false;
    }
    // A successful save ends the failure streak: the next failure shows a message again, and the
    // rest returns to its base length.
    m_hasRecord = true;
    m_failureReported = false;
    m_retryTimer.setInterval(ProgressSchema::kRetryDelayMs);
    return true;
}

void CLessonProgress::NoteHint(int page)
{
    if (page < 0)
        return;
    // QHash::operator[] inserts 0 for a page with no hints, so the first hint makes the count 1.
    ++m_hints[page];
    SaveNow();
}

std::optional<CLessonProgress::Summary> CLessonProgress::ReadSummary(const QString &lessonPath)
{
    const QString key = LessonKey(lessonPath);
    // Reads any lesson's record by its key without changing m_path or the open lesson's state.
    if (key.isEmpty() || !ensureOpen())
        return std::nullopt;
    QString error;
    const std::optional<CLessonRecord> record = m_store->Load(key, &error);
    // A record that fails to load, or does not exist, gives no summary.
    if (!record)
        return std::nullopt;
    Summary summary;
    summary.page = record->page;
    summary.doneSteps = record->doneSteps;
    summary.doneCount = int(record->doneSteps.size());
    summary.savedAt = record->savedAt;
    return summary;
}
