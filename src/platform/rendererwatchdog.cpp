#include "platform/rendererwatchdog.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kTickMs = 500;
// Longer than a few heartbeats: a page that answers keeps well within it.
constexpr int kLateMs = 2000;
// How long a renderer that was sent SIGKILL may take to be reported gone.
constexpr int kEndTimeoutMs = 3000;

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // The files of /proc say they are empty; readAll reads what is there.
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

// The process's processor time in nanoseconds (user and system, threads that ended included).
qint64 processCpu(qint64 pid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QByteArrayList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    static const long ticks = sysconf(_SC_CLK_TCK);
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * (1000000000 / ticks);
}

// Nanoseconds each thread has run and stood waiting for a processor.
QHash<qint64, qint64> threadDemand(qint64 pid)
{
    QHash<qint64, qint64> demand;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArrayList fields =
            readProcFile(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).split(' ');
        if (fields.size() >= 2)
            demand.insert(tid.toLongLong(), fields.at(0).toLongLong() + fields.at(1).toLongLong());
    }
    return demand;
}

qint64 residentBytes(qint64 pid)
{
    const QByteArrayList fields =
        readProcFile(QStringLiteral("/proc/%1/statm").arg(pid)).split(' ');
    static const long pageSize = sysconf(_SC_PAGESIZE);
    return fields.size() >= 2 ? fields.at(1).toLongLong() * pageSize : 0;
}
} // namespace

CRendererWatchdog::CRendererWatchdog(const Limits &limits, QObject *parent)
    : QObject(parent), m_limits(limits)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CRendererWatchdog::tick);
    m_endTimeout.setSingleShot(true);
    m_endTimeout.setInterval(kEndTimeoutMs);
    connect(&m_endTimeout, &QTimer::timeout, this, &CRendererWatchdog::finish);
    m_clock.start();
}

void CRendererWatchdog::Watch(QWebEnginePage *page)
{
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    Stop();
    m_ending = false;
    m_endTimeout.stop();
    m_page = page;
    if (page)
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this](const QWebEnginePage::RenderProcessTerminationStatus &status) {
                    // The engine reports some ends as -1, no value of the enumeration: read the
                    // number as it is.
                    int value = 0;
                    std::memcpy(&value, &status, sizeof value);
                    onTerminated(value);
                });
}

void CRendererWatchdog::Start()
{
    if (m_timer.isActive() || m_ending || !m_page)
        return;
    ++m_generation;
    m_sinceAnswer.start();
    m_pid = 0;
    m_timer.start();
}

void CRendererWatchdog::Stop()
{
    m_timer.stop();
    ++m_generation;
}

bool CRendererWatchdog::IsLate() const
{
    return m_timer.isActive() && !m_held && m_sinceAnswer.elapsed() > kLateMs;
}

void CRendererWatchdog::SetHeld(bool held)
{
    m_held = held;
    // The time the dialog was open is no silence of the page's.
    m_sinceAnswer.start();
}

void CRendererWatchdog::tick()
{
    if (!m_page)
        return;
    if (m_held)
        m_sinceAnswer.start();
    Reason reason = Reason::Hung;
    if (m_sinceAnswer.elapsed() > m_limits.hangMs || overLimit(&reason)) {
        EndRenderer(reason);
        return;
    }
    ping();
}

void CRendererWatchdog::ping()
{
    // The answer comes from the page's main thread, which a script in an endless loop holds.
    QPointer<CRendererWatchdog> self(this);
    const quint64 generation = m_generation;
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                          [self, generation](const QVariant &) {
                              if (self && self->m_generation == generation)
                                  self->m_sinceAnswer.start();
                          });
}

bool CRendererWatchdog::overLimit(Reason *reason)
{
    if (m_limits.busyMs <= 0 && m_limits.memoryBytes <= 0)
        return false;
    const qint64 pid = m_page->renderProcessPid();
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    if (m_limits.memoryBytes > 0 && residentBytes(pid) > m_limits.memoryBytes) {
        *reason = Reason::Memory;
        return true;
    }
    if (m_limits.busyMs <= 0)
        return false;
    const QHash<qint64, qint64> threads = threadDemand(pid);
    const qint64 cpu = processCpu(pid);
    if (pid != m_pid) {
        // A new renderer: what it did before the watch began is not counted.
        m_pid = pid;
        m_threadDemand = threads;
        m_processCpu = cpu;
        m_samples = {{m_clock.elapsed(), m_demand}};
        return false;
    }
    qint64 threadsDelta = 0;
    for (auto it = threads.cbegin(); it != threads.cend(); ++it)
        threadsDelta += std::max<qint64>(0, it.value() - m_threadDemand.value(it.key()));
    // A thread that began and ended between two readings shows only in the process's time.
    m_demand += std::max(threadsDelta, cpu - m_processCpu);
    m_threadDemand = threads;
    m_processCpu = cpu;
    const qint64 now = m_clock.elapsed();
    m_samples.append({now, m_demand});
    while (m_samples.size() > 1 && m_samples.at(1).at <= now - m_limits.busyWindowMs)
        m_samples.removeFirst();
    if (m_demand - m_samples.first().demand > qint64(m_limits.busyMs) * 1000000) {
        *reason = Reason::Busy;
        return true;
    }
    return false;
}

void CRendererWatchdog::EndRenderer(Reason reason)
{
    if (m_ending)
        return;
    Stop();
    m_ending = true;
    m_reason = reason;
    const qint64 pid = m_page ? m_page->renderProcessPid() : 0;
    if (pid <= 0 || pid == QCoreApplication::applicationPid()) {
        // Nothing of its own to end (a renderer in this process, or none yet).
        QMetaObject::invokeMethod(this, &CRendererWatchdog::finish, Qt::QueuedConnection);
        return;
    }
    ::kill(pid_t(pid), SIGKILL);
    m_endTimeout.start();
}

void CRendererWatchdog::onTerminated(int status)
{
    if (m_ending) {
        finish();
        return;
    }
    // Ended by itself: out of memory (the kernel's killer), a crash, or someone's kill.
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    Stop();
    emit stopped(Reason::Crashed);
}

void CRendererWatchdog::finish()
{
    if (!m_ending)
        return;
    m_ending = false;
    m_endTimeout.stop();
    emit stopped(m_reason);
}
