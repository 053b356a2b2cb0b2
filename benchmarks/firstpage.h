#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdio>
#include <ctime>
#include <unistd.h>

// The line the start-up row of `make bench` reads from each program it times, flushed at once:
//   firstpage <CLOCK_MONOTONIC ns><rest>
inline void PrintFirstPage(const QByteArray &rest)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("firstpage %lld%s\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, rest.constData());
    std::fflush(stdout);
}

// With BOLTO_BENCH_MEMORY set, the programs of the memory row wait this long after their pages
// loaded, for the engine's processes to settle, before they measure.
constexpr int kMemorySettleMs = 2000;

// The proportional set size of this process and every process below it (the web engine's
// zygotes, renderers and utilities), in bytes: each shares its libraries with the others, and
// PSS counts a shared page once in all.
inline long long ProcessTreePss()
{
    // Parents from /proc/PID/stat: the field after the command's closing parenthesis and state.
    QList<qint64> tree{qint64(getpid())};
    QList<QPair<qint64, qint64>> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.append({pid, fields[1].toLongLong()});
    }
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const auto &[pid, parent] : parents) {
            if (parent == tree[i])
                tree.append(pid);
        }
    }
    long long kilobytes = 0;
    for (const qint64 pid : tree) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                kilobytes += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return kilobytes * 1024;
}

// The line the memory row of `make bench` reads: memory <bytes>.
inline void PrintMemory()
{
    std::printf("memory %lld\n", ProcessTreePss());
    std::fflush(stdout);
}
