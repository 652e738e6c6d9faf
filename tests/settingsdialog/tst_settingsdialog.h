#pragma once

#include <QObject>

// The settings dialog and the system resources logger, offscreen.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // System resources logger
    void loggerLineShape_data();
    void loggerLineShape();
    void loggerCpuLoad();
    void loggerRotation();
    void loggerHoldingKeepsTheFile();
    void loggerStopRenamesOnce();
    void loggerStopsPromptlyWhileGpuToolHangs();
};
