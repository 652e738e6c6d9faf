/*
 * Measures memory, GPU and CPU figures at each tick of a one-second timer, publishes them and,
 * when logging, appends them to a CSV file. updateFromSettings starts the timer and opens the
 * file; sample() then gathers one line and one Figures from the readers, and changes to a new file
 * once the size limit is passed. m_mutex keeps sample() and stop() apart, while m_figuresLock
 * covers just the published copy. A stop asked for from another thread sets m_stopRequested, which
 * cuts the CPU wait short and makes the next tick call stop().
 */
#include "settingsdialog/systemressourceslogger.h"

#include "core/configfolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <sys/sysinfo.h>

namespace {

const char *const NameFormat = "yyyyMMddhhmmss";
// Longest single sleep in waitUnlessStopped, and so about the time a stop request can go unnoticed
// there.
constexpr int StopCheckMs = 50;

// The eight counters of the "cpu" line of "/proc/stat", in its order.
struct CpuTimes
{
    quint64 user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;

    quint64 total() const { return user + nice + system + idle + iowait + irq + softirq + steal; }
    quint64 busy() const { return total() - idle - iowait; }
};

CpuTimes readCpuTimes(const QString &procRoot)
{
    CpuTimes times;
    QFile file(procRoot + QStringLiteral("/stat"));
    // An unreadable file gives all zeros; two such readings differ by 0, which readCpuLoad reports
    // as unknown.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return times;
    // simplified() folds the two blanks after "cpu" into one; otherwise split would yield an empty
    // word and shift the counters by one place.
    const QList<QByteArray> words = file.readLine().simplified().split(' ');
    quint64 *counters[] = {&times.user, &times.nice, &times.system, &times.idle,
                           &times.iowait, &times.irq, &times.softirq, &times.steal};
    for (int i = 0; i < 8 && i + 1 < words.size(); ++i)
        *counters[i] = words.at(i + 1).toULongLong();
    return times;
}

} // namespace

SystemRessourcesLogger::SystemRessourcesLogger(QObject *parent)
    : SystemRessourcesLogger(Environment(), parent)
{
}

SystemRessourcesLogger::SystemRessourcesLogger(const Environment &environment, QObject *parent)
    : QObject(parent), m_environment(environment)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &SystemRessourcesLogger::sample);
    m_gpuQuery = new QProcess(this);
    m_dir.setPath(logDirPath());
    m_dir.mkpath(QStringLiteral("."));
    m_stopRequested = false;
}

SystemRessourcesLogger::~SystemRessourcesLogger()
{
    stop();
}

QByteArray SystemRessourcesLogger::header()
{
    return "timestamp;pid;Mem_Usage;gpu_mem_available;gpu_mem_total;mem_phy_available;mem_phy_total;cpu\r\n";
}

SystemRessourcesLogger::Figures SystemRessourcesLogger::figures() const
{
    QMutexLocker locker(&m_figuresLock);
    return m_figures;
}

QDateTime SystemRessourcesLogger::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTime();
}

QString SystemRessourcesLogger::logDirPath() const
{
    const QString logs = m_environment.logsDir.isEmpty() ? ConfigFolders::logsDir() : m_environment.logsDir;
    return QStringLiteral("%1/system_ressources").arg(QDir(logs).absolutePath());
}

void SystemRessourcesLogger::updateFromSettings(bool saveLog, bool showInfo)
{
    m_saveLog = saveLog;
    m_showInfo = showInfo;
    if (m_saveLog) {
        // A request left from an earlier stop would make the next tick stop the sampling again.
        m_stopRequested = false;
        if (!m_file.isOpen())
            openNewFile();
        m_timer->start();
    } else if (m_showInfo) {
        // A file left open stays open, without lines, until logging resumes or sampling stops.
        m_stopRequested = false;
        m_timer->start();
    } else {
        stop();
    }
}

void SystemRessourcesLogger::openNewFile()
{
    // The folder may have gone with a configuration import.
    m_dir.setPath(logDirPath());
    m_dir.mkpath(QStringLiteral("."));
    m_fileStart = now();
    m_file.setFileName(m_dir.filePath(m_fileStart.toString(QLatin1String(NameFormat)) + QStringLiteral(".csv")));
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_file.write(header());
        m_file.flush();
    }
    // Other threads poll this flag instead of the QFile, which is not made for use from several
    // threads.
    m_fileOpen = m_file.isOpen();
}

void SystemRessourcesLogger::closeAndRename()
{
    if (!m_file.isOpen())
        return;
    m_file.close();
    m_fileOpen = false;
    const QString base = QStringLiteral("%1_%2").arg(m_fileStart.toString(QLatin1String(NameFormat)),
                                                      now().toString(QLatin1String(NameFormat)));
    // Names have a resolution of one second: a taken name gets a number rather than losing a file.
    QString target = m_dir.filePath(base + QStringLiteral(".csv"));
    for (int n = 1; QFile::exists(target); ++n)
        target = m_dir.filePath(QStringLiteral("%1-%2.csv").arg(base).arg(n));
    m_file.rename(target);
}

bool SystemRessourcesLogger::waitUnlessStopped(int ms) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        if (m_stopRequested)
            return false;
        QThread::msleep(qMin<qint64>(StopCheckMs, ms - elapsed.elapsed()));
    }
    return !m_stopRequested;
}

QString SystemRessourcesLogger::readProcessMemory(Figures &figures) const
{
    const qint64 pid = QCoreApplication::applicationPid();
    QFile status(QStringLiteral("%1/%2/status").arg(m_environment.procRoot).arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral(";;;");
    const QString text = QString::fromUtf8(status.readAll());
    const int start = text.indexOf(QLatin1String("VmRSS:"));
    if (start < 0)
        return QStringLiteral(";;;");
    const int end = text.indexOf(QLatin1Char('\n'), start);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = text.mid(start, end < 0 ? -1 : end - start).split(blanks, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QStringLiteral(";;;");
    // The line reads like "VmRSS: 204800 kB", so the second word divided by 1024 gives 200 MiB.
    figures.processMemory = int(parts.at(1).toLongLong() / 1024);
    return QStringLiteral(";%1;%2;").arg(pid).arg(figures.processMemory);
}

QString SystemRessourcesLogger::readGpuMemory(Figures &figures)
{
    m_gpuQuery->start(m_environment.gpuProgram,
                      {QStringLiteral("--query-gpu=memory.free,memory.total"), QStringLiteral("--format=csv")});
    if (!m_gpuQuery->waitForFinished(m_environment.gpuTimeoutMs)) {
        // A hanging tool is ended so that the next tick can start it again.
        if (m_gpuQuery->state() != QProcess::NotRunning) {
            m_gpuQuery->kill();
            m_gpuQuery->waitForFinished(StopCheckMs * 10);
        }
        // Output of a run that failed or was cut off is dropped, and one separator keeps both GPU
        // columns, empty.
        m_gpuQuery->readAllStandardOutput();
        return QStringLiteral(";");
    }
    QString output = QString::fromUtf8(m_gpuQuery->readAllStandardOutput());
    // The tool's heading line has "[MiB]" in brackets, so " MiB" with a blank before it occurs
    // only beside a value.
    if (!output.contains(QLatin1String(" MiB")))
        return QStringLiteral(";");
    // The three steps turn "1234 MiB, 8192 MiB" into "1234;8192", which is already a piece of the
    // CSV line.
    output.replace(QLatin1Char(','), QLatin1Char(';'));
    output.remove(QLatin1String(" MiB"));
    output.replace(QLatin1String("; "), QLatin1String(";"));
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    if (lines.size() < 2)
        return QStringLiteral(";");
    const QString values = lines.at(1);
    const QStringList parts = values.split(QLatin1Char(';'));
    if (parts.size() >= 2) {
        figures.gpuAvailable = parts.at(0).toInt();
        figures.gpuTotal = parts.at(1).toInt();
    }
    return values;
}

QString SystemRessourcesLogger::readPhysicalMemory(Figures &figures)
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return QStringLiteral(";;");
    // The counts are in units of mem_unit bytes, with 0 taken as 1. They are widened before the
    // product, which could overflow a 32-bit unsigned long.
    const quint64 unit = info.mem_unit ? info.mem_unit : 1;
    figures.memAvailable = int(quint64(info.freeram) * unit / 1048576);
    figures.memTotal = int(quint64(info.totalram) * unit / 1048576);
    return QStringLiteral(";%1;%2").arg(figures.memAvailable).arg(figures.memTotal);
}

double SystemRessourcesLogger::readCpuLoad() const
{
    const CpuTimes first = readCpuTimes(m_environment.procRoot);
    if (!waitUnlessStopped(m_environment.cpuWaitMs))
        return -1.0;
    const CpuTimes second = readCpuTimes(m_environment.procRoot);
    const quint64 total = second.total() - first.total();
    // Counters that did not advance give no load, rather than 0/0.
    if (total == 0)
        return -1.0;
    // From a total of 1000 with 200 busy to 1100 with 225 busy, the load is 100 * 25 / 100 = 25.0
    // percent.
    return 100.0 * double(second.busy() - first.busy()) / double(total);
}

void SystemRessourcesLogger::sample()
{
    // stop() locks m_mutex itself and QMutex is not recursive, so this check has to come before
    // the lock.
    if (m_stopRequested) {
        stop();
        return;
    }
    QMutexLocker locker(&m_mutex);
    Figures figures;
    // Each piece brings its own separators, also when its reading fails: three for the process,
    // one for the GPU, two for the physical memory and one before the load. That makes seven,
    // hence the eight columns of header().
    QString line = now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss zzz"));
    line += readProcessMemory(figures);
    line += readGpuMemory(figures);
    line += readPhysicalMemory(figures);
    // A stop requested during the wait gives -1.0; this tick still publishes its figures and
    // writes its line, with the last column empty, and the next one stops.
    figures.cpuLoad = readCpuLoad();
    {
        QMutexLocker figuresLocker(&m_figuresLock);
        m_figures = figures;
    }

    if (m_saveLog) {
        line += QLatin1Char(';');
        if (figures.cpuLoad >= 0.0)
            line += QStringLiteral("%1").arg(figures.cpuLoad, 2, 'f', 1);
        line += QLatin1String("\r\n");
        m_file.write(line.toUtf8());
        m_file.flush();
        qDebug().noquote() << line.trimmed();
        // Both calls rely on the lock held here. The size is checked after the write, so a file
        // may end one line above the limit.
        if (m_file.size() > m_environment.rotationSize) {
            closeAndRename();
            openNewFile();
        }
    }
    emit newValues(true);
}

void SystemRessourcesLogger::stop()
{
    QMutexLocker locker(&m_mutex);
    // A QTimer can be stopped only from the thread it lives in, so other threads call
    // requestStop() instead.
    if (m_timer->isActive())
        m_timer->stop();
    closeAndRename();
    emit newValues(false);
}
