/*
 * Reads CPU time and memory from the kernel and from malloc. The CPU figures are running totals,
 * so a caller subtracts two readings to get the use within a period. Threads found by name and
 * other processes are read from /proc, where times are in clock ticks; the rest comes from system
 * calls. A program run to its end is measured through the usage the kernel hands over when it is
 * reaped.
 */
#include "processstats.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace {

double seconds(const timeval &user, const timeval &system)
{
    // The microseconds need no carry: 1.7 s and 0.6 s give 1 + 1300000 / 1e6 = 2.3 s.
    return double(user.tv_sec + system.tv_sec) + double(user.tv_usec + system.tv_usec) / 1e6;
}

} // namespace

double ProcessStats::cpuSeconds()
{
    // This covers the threads of the process together, including those that have ended.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime, usage.ru_stime);
}

double ProcessStats::threadCpuSeconds(pthread_t thread)
{
    clockid_t clock{};
    timespec time{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return -1;
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double ProcessStats::processCpuSeconds(pid_t pid)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold blanks: the fields are counted after its closing parenthesis.
    const QByteArray line = file.readAll();
    // Adding 2 skips the parenthesis and the blank after it, so fields[0] is the state, the third
    // field of the line. The user time, field 14, is therefore fields[11], and the system time
    // follows it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks; // utime, stime
}

double ProcessStats::namedThreadsCpuSeconds(const QString &prefix)
{
    double sum = 0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const QDir tasks("/proc/self/task");
    // A thread may end between the listing and the reading; its files then fail to open and it is
    // left out of the sum.
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + "/comm"));
        // The kernel cuts thread names to 15 characters, so a longer prefix matches nothing.
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith(prefix.toLatin1()))
            continue;
        QFile stat(tasks.filePath(task + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 13)
            sum += (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
    return sum;
}

uint64_t ProcessStats::residentBytes()
{
    QFile file("/proc/self/statm");
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    // The second field counts resident pages, so it is multiplied by the page size; 0 means that
    // it could not be read.
    return fields.size() > 1 ? fields[1].toULongLong() * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

ProcessStats::Heap ProcessStats::heap()
{
    const struct mallinfo2 info = mallinfo2();
    Heap heap;
    // Chunks mapped on their own lie outside the arenas, so they are added both to the bytes in
    // use and to the bytes held.
    heap.inUse = info.uordblks + info.hblkhd;
    heap.held = info.arena + info.hblkhd;
    // mallinfo2 sums the arenas; only malloc_info's report counts them.
    char *text = nullptr;
    size_t length = 0;
    if (FILE *report = open_memstream(&text, &length)) {
        malloc_info(0, report);
        // The buffer and its length are only up to date after a flush or close, so the text is
        // read after this. The buffer then belongs to the caller and must be freed.
        fclose(report);
        heap.arenas = QByteArray(text, int(length)).count("<heap nr=");
        free(text);
    }
    return heap;
}

double ProcessStats::runForCpuSeconds(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    // These pointers lead into the strings in storage, so they are collected once storage is
    // complete: adding a string later could move the others.
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and gives its own usage, apart from that of other children. A child
    // ended by a signal or with a nonzero status counts as a failure.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return seconds(usage.ru_utime, usage.ru_stime);
}
