#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QProcess;
class QTimer;

// Samples, about once a second and on a thread of its own, the client's resident memory, the
// first GPU's memory, the machine's physical memory and its CPU load. With "SaveMemoryLog" each
// sample becomes a line of a CSV file under the logs folder; with "ShowMemoryInfo" it is
// announced by newValues for the resource line of the server panels.
class SystemRessourcesLogger : public QObject
{
    Q_OBJECT

public:
    // What a test replaces: where the files go and the figures come from, and the bounds.
    struct Environment
    {
        QString logsDir;                        // empty: the configuration's logs folder
        QString procRoot = QStringLiteral("/proc");
        QString gpuProgram = QStringLiteral("nvidia-smi");
        std::function<QDateTime()> now;         // empty: the local clock
        qint64 rotationSize = 100000000;
        int cpuWaitMs = 700;
        // A tick must stay short: a hanging GPU tool is killed after this.
        int gpuTimeoutMs = 2000;
    };

    // The six figures of the last complete sample; -1 (and -1.0) where unknown.
    struct Figures
    {
        int processMemory = -1;
        double cpuLoad = -1.0;
        int memAvailable = -1;
        int memTotal = -1;
        int gpuAvailable = -1;
        int gpuTotal = -1;
    };

    explicit SystemRessourcesLogger(QObject *parent = nullptr);
    SystemRessourcesLogger(const Environment &environment, QObject *parent = nullptr);
    ~SystemRessourcesLogger() override;

    // Safe from any thread, never waits on a tick: one copy taken under a lock held only for
    // copying.
    Figures figures() const;
    // Whether the CSV file is open; polled by the configuration import from the GUI thread.
    bool isLogFileOpen() const { return m_fileOpen; }
    // Takes effect at the next tick, or within a moment during one. Safe from any thread.
    void requestStop() { m_stopRequested = true; }
    bool isStopRequested() const { return m_stopRequested; }

    // The CSV file's first line.
    static QByteArray header();

public slots:
    // Follows "SaveMemoryLog" and "ShowMemoryInfo": starts or stops sampling and logging. The
    // values come from the GUI thread, which owns the profile; the store is not read from here.
    void updateFromSettings(bool saveLog, bool showInfo);
    void sample();
    // Stops sampling, closes and renames the current file, and emits newValues(false).
    void stop();

signals:
    void newValues(bool ok);

private:
    QDateTime now() const;
    QString logDirPath() const;
    void openNewFile();
    void closeAndRename();
    // Sleeps in small steps; false when a stop was requested meanwhile.
    bool waitUnlessStopped(int ms) const;

    QString readProcessMemory(Figures &figures) const;
    QString readGpuMemory(Figures &figures);
    static QString readPhysicalMemory(Figures &figures);
    double readCpuLoad() const;

    Environment m_environment;
    QTimer *m_timer = nullptr;
    std::atomic<bool> m_stopRequested{false};
    QFile m_file;
    std::atomic<bool> m_fileOpen{false};
    QDir m_dir;
    QDateTime m_fileStart;
    QProcess *m_gpuQuery = nullptr;
    QMutex m_mutex;
    bool m_saveLog = false;
    bool m_showInfo = false;
    mutable QMutex m_figuresLock;
    Figures m_figures;
};
