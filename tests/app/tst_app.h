#pragma once

#include <QObject>

// Deleting the last main window asks the application to quit; as no application loop runs in a
// test, that request would end every later modal loop at once. Running the loop briefly takes
// the request back.
void clearQuitRequest();

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    // Run modes and options.
    void childArguments_data();
    void childArguments();
    void restartArguments_data();
    void restartArguments();
    void restartOnlyInMaster_data();
    void restartOnlyInMaster();
    void screenValue_data();
    void screenValue();
    void restoreChoice_data();
    void restoreChoice();
    void supervisorLineFormat();
    void handedPasswordIsTakenOnce();
    void optionValues_data();
    void optionValues();
    void versionAndHelp_data();
    void versionAndHelp();
    void malformedCommandLine_data();
    void malformedCommandLine();
    void optionsWithoutDisplay_data();
    void optionsWithoutDisplay();
    void privateFiles();
    void supervisorRestartsUntilCleanExit();
    void pauseBeforeRestart_data();
    void pauseBeforeRestart();
    void supervisorPausesAndKeepsFirstCrashLog();

    // Application object.
    void identityAndFolders();
    void resourceLoggerFollowsTheProfile();
    void scheduleSaveMergesBursts();
    void failedSaveIsToldOnce();
    void failedSaveOfASharedFileIsToldOnce_data();
    void failedSaveOfASharedFileIsToldOnce();
    void autoRebootDelay_data();
    void autoRebootDelay();
    void autoRebootArming_data();
    void autoRebootArming();
    void windowsStateWithoutWindows();
    void sessionEndSavesWholeWindows();
    void restoreWindowsCounts_data();
    void restoreWindowsCounts();
    void restoreDeskFullScreen();
    void raiseNextWindowWraps();
    void joystickReachesActiveWindow();
    void missingProfileIsOffered_data();
    void missingProfileIsOffered();

    // The log file across starts of the client.
    void logRotationAcrossStarts();

    // Server contexts, their registry, alarm pop-ups and server messages.
    void contextSetServerRules();
    void contextQueuedWorkRunsInOrder();
    void contextConnectNowAfterUnexpectedReply();
    void contextCertificateTrust();
    void contextTrustQuestionOutlived_data();
    void contextTrustQuestionOutlived();
    void contextUpdateServerAndModels();
    void contextPruneCameraInfos();
    void savedNamesakesKeptApart();
    void contextFactorySharesContexts();
    void popupsFollowTheProfile_data();
    void popupsFollowTheProfile();
    void popupSameCameraReusesItsTab();
    void popupSameWindowAndTab();
    void popupWindowsStackInTheCorner();
    void popupHandlerAttachedOnce();
    void serverMessageWindow();
    void serverMessagesShareOneWindow();
    void serverMessagesLeaveTheFocus();

    void cleanup();
};
