#pragma once

#include <QObject>

#include <atomic>

// Logs the machine's resource figures once a second; lives in a thread of its own.
class SystemRessourcesLogger : public QObject
{
    Q_OBJECT

public:
    explicit SystemRessourcesLogger(QObject *parent = nullptr);

    // Written from the GUI thread, read in the logger's thread.
    void requestStop();
    bool isStopRequested() const;
    bool isFileOpen() const;

public slots:
    // Runs in the logger's thread: follows the profile's logging and display settings.
    void updateFromSettings();

private:
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_fileOpen{false};
};
