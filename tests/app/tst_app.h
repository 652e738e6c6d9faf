#pragma once

#include <QObject>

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

    // Settings store.
    void settingsDefaultsAndConversions_data();
    void settingsDefaultsAndConversions();
    void settingsSignals();
    void settingsNames();

    // Application object.
    void identityAndFolders();
    void resourceLoggerFollowsTheProfile();
    void scheduleSaveMergesBursts();
    void autoRebootDelay_data();
    void autoRebootDelay();
    void autoRebootArming_data();
    void autoRebootArming();
    void windowsStateWithoutWindows();
    void restoreWindowsCounts_data();
    void restoreWindowsCounts();
    void restoreDeskFullScreen();
    void raiseNextWindowWraps();
    void joystickReachesActiveWindow();

    // Log file.
    void logLineFormat();
    void logMultiLineMessage();
    void logRotationAtLimit();
    void logSilentWhileImporting();
    void logRotationAcrossStarts();

    // Shared helpers.
    void jsonAndTextHelpers();
    void sizeText_data();
    void sizeText();
    void attachmentFileName_data();
    void attachmentFileName();
    void randomString_data();
    void randomString();
    void humanString_data();
    void humanString();
    void dateTexts();
    void scaledFont();
    void callLaterRunsOnce();
    void desktopShortcut_data();
    void desktopShortcut();
    void desktopShortcutUnwritableFolder();
    void menuShowsActionTooltips();

    // Global settings.
    void globalSettingsRoundTrip();
    void globalSettingsNameWithSemicolon();
    void globalSettingsAddServer();
    void globalSettingsNotWrittenWhileImporting();
    void globalSettingsWriteFailure();

    // Server contexts, their registry, alarm pop-ups and server messages.
    void contextSetServerRules();
    void contextQueuedWorkRunsInOrder();
    void contextCertificateTrust();
    void contextTrustQuestionOutlived_data();
    void contextTrustQuestionOutlived();
    void contextUpdateServerAndModels();
    void contextPruneCameraInfos();
    void contextFactorySharesContexts();
    void popupsFollowTheProfile_data();
    void popupsFollowTheProfile();
    void popupSameCameraReusesItsTab();
    void popupSameWindowAndTab();
    void popupWindowsStackInTheCorner();
    void popupHandlerAttachedOnce();
    void serverMessageWindow();

    void cleanup();
};
