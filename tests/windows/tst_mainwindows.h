#pragma once

#include <QObject>

// The main windows with their tabs, saved state and commands, the desk and launcher dialogs,
// the server information dialog and server menu, and the passive screen window.
class TestMainWindows : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // Server widget tab
    void tabRestore_data();
    void tabRestore();
    void tabBindsOnce();
    void tabsShareTheContext();

    // Window base and main window
    void tabBarFollowsTheTabs();
    void tabsMoveNotCopied();
    void closeTabsOfServerById();
    void showNextTabWraps();
    void windowTitle();
    void readOnlyWhileAnotherHoldsTheProfile();
    void windowStateSignals_data();
    void windowStateSignals();
    void closeRules();
    void headerHotZone();

    // Desk state
    void saveToJson();
    void restoreFromJson();
    void restoreKeepsTheSavedCurrentTab_data();
    void restoreKeepsTheSavedCurrentTab();
    void openTabsKeepTheSavedServers();
    void legacyConversion_data();
    void legacyConversion();

    // Main window commands
    void desksMenu();
    void saveCurrentDesk();
    void serversMenu();
    void newServerCancelled();
    void tabMenuFollowsTheServer();
    void tabMenuKeepsItsPlacesUntilLoggedIn_data();
    void tabMenuKeepsItsPlacesUntilLoggedIn();
    void archiveNames();
    void configArchive();
    void importRestartsOnlyOnSuccess();
    void restartPrompt();
    void exportTellsFailures();
    void createMosaicOpensTheEditor();
    void switchProfileArguments();

    // Desk dialog
    void deskName_data();
    void deskName();
    void deskNameValidator_data();
    void deskNameValidator();
    void getDesk();

    // Shortcut dialog
    void shortcutNames();
    void launcherArguments_data();
    void launcherArguments();
    void launcherFiles();

    // Server information dialog
    void serverAddress_data();
    void serverAddress();
    void offsetText_data();
    void offsetText();
    void serverInfoSections();

    // Server menu
    void serverMenuEntries();
    void serverMenuConnects();

    // Screen window
    void screenMonitor();
    void screenFollowsTheServer();
    void screenOnTheServer();
    void screenStatus();
    void screenCellFollowsItsNode();
    void screenCommands_data();
    void screenCommands();
    void screenCommandKeys();
    void screenSnapshots();
};
