#include "systemressourceslogger.h"

SystemRessourcesLogger::SystemRessourcesLogger(QObject *parent) : QObject(parent)
{
}

void SystemRessourcesLogger::requestStop()
{
    m_stopRequested = true;
}

bool SystemRessourcesLogger::isStopRequested() const
{
    return m_stopRequested;
}

bool SystemRessourcesLogger::isFileOpen() const
{
    return m_fileOpen;
}

void SystemRessourcesLogger::updateFromSettings()
{
    m_stopRequested = false;
}
