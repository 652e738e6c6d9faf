#pragma once

#include <QObject>

// The settings dialog and the system resources logger, offscreen.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Dialog frame, General and Interface pages
    void dialogPagesAndSizes();
    void dialogResultMatrix_data();
    void dialogResultMatrix();
    void cancelWritesNothing();
    void emptyProfileDefaults();
    void interfaceRestartKeys_data();
    void interfaceRestartKeys();
    void interfaceKeepsAndRewrites();
    void reconnectionDelayRoundTrip();
    void autoRestartUncheckedWritesItsFlagOnly();
    void popupBoxesFollowEachOther();
    void combosIgnoreTheWheel();
    void decodingFollowsTheProbes();

    // Desks, Servers and Joystick pages
    void desksOrderRenameAndRemove();
    void desksKeepWhatWasSavedMeanwhile();
    void serversDetailsAndRemoval();
    void joystickGlobalApply();
    void joystickRowsSortByText();
    void joystickServerPageAndOverride();
    void joystickNodeCameraPath();
    void joystickPageTrustsOnlyThePinnedChain_data();
    void joystickPageTrustsOnlyThePinnedChain();

    // System resources logger
    void loggerLineShape_data();
    void loggerLineShape();
    void loggerCpuLoad();
    void loggerRotation();
    void loggerHoldingKeepsTheFile();
    void loggerStopRenamesOnce();
    void loggerStopsPromptlyWhileGpuToolHangs();
};
