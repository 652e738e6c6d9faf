#pragma once

#include <QString>

#include <cstdint>
#include <pthread.h>
#include <sys/types.h>

// CPU time (user + system) and resident memory, of this process, of one of its threads and of
// another process.
class ProcessStats
{
public:
    static double cpuSeconds();
    static double threadCpuSeconds(pthread_t thread);
    // Of another process, from /proc; -1 when it cannot be read.
    static double processCpuSeconds(pid_t pid);
    // The CPU of this process's threads whose name starts with the prefix (from /proc).
    static double namedThreadsCpuSeconds(const QString &prefix);
    static uint64_t residentBytes();
    // What malloc holds: the bytes in use, the bytes taken from the system (arenas and mapped
    // chunks, in use or free) and the number of arenas.
    struct Heap
    {
        uint64_t inUse = 0;
        uint64_t held = 0;
        int arenas = 0;
    };
    static Heap heap();
    // Runs a program to its end with its output discarded; the CPU it used, -1 on failure.
    static double runForCpuSeconds(const QString &program, const QStringList &arguments);
};
