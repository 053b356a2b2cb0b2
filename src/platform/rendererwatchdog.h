#pragma once

// Watches the renderer process behind one page, from the outside: whether the page's main thread
// still answers, whether the process ended by itself, and, where limits are set, how much
// processor time its threads (Web Workers included) ask for and how much memory it holds. A
// renderer past a bound is ended; stopped() says why once it is gone, and the owner puts
// something else in its place.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;

class CRendererWatchdog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRendererWatchdog)

public:
    enum class Reason { Hung, Crashed, Busy, Memory };
    Q_ENUM(Reason)

    struct Limits
    {
        // The page's main thread answers nothing for this long.
        int hangMs = 4000;
        // More processor time than this, in any stretch of busyWindowMs, that the renderer's
        // threads used or stood waiting for; 0: no bound. The wait counts, so that the bound is
        // the same on a machine busy with other work. Ten seconds of a busy loop, or four
        // workers for a few seconds, go past it; drawing and animations stay well below.
        int busyMs = 0;
        int busyWindowMs = 15000;
        // Resident memory; 0: no bound.
        qint64 memoryBytes = 0;
    };

    explicit CRendererWatchdog(const Limits &limits, QObject *parent = nullptr);

    // The page watched from now on (its renderer may change); the watch itself waits for Start.
    void Watch(QWebEnginePage *page);
    // Starts watching; a watch that runs already goes on, so a page that has not answered keeps
    // its count however often it is asked to show something new.
    void Start();
    void Stop();
    // The page has not answered for a while: whatever it is asked to show now would wait on it.
    bool IsLate() const;
    // How long since the page last answered.
    qint64 SilentFor() const { return m_sinceAnswer.elapsed(); }
    // While held (a dialog of the page's is open, which holds its main thread), the page counts
    // as answering.
    void SetHeld(bool held);
    // Ends the renderer (never this process); stopped(reason) follows once it is gone.
    void EndRenderer(Reason reason);

signals:
    // The renderer was ended for `reason`, or ended by itself (Crashed). The watch stops until
    // the next Start.
    void stopped(CRendererWatchdog::Reason reason);

private:
    void tick();
    void ping();
    // Reads the renderer's use of processor and memory; true when it is past a bound.
    bool overLimit(Reason *reason);
    void onTerminated(int status);
    void finish();

    Limits m_limits;
    QPointer<QWebEnginePage> m_page;
    QTimer m_timer;
    QTimer m_endTimeout;
    QElapsedTimer m_sinceAnswer;
    quint64 m_generation = 0;
    bool m_held = false;
    bool m_ending = false;
    Reason m_reason = Reason::Hung;

    // What the renderer's use was last read as: per thread, the nanoseconds it ran and waited;
    // for the whole process, its processor time. Threads that ended still count through the
    // latter.
    qint64 m_pid = 0;
    QHash<qint64, qint64> m_threadDemand;
    qint64 m_processCpu = 0;
    qint64 m_demand = 0;
    QElapsedTimer m_clock;
    struct Sample
    {
        qint64 at;
        qint64 demand;
    };
    QList<Sample> m_samples;
};
