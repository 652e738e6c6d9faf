#pragma once

#include "session/omwindow.h"

#include <QJsonValue>
#include <QMap>
#include <QMetaObject>

class DetachableTabBar;
class OmServer;
class QAction;
class QMenu;
class QStackedWidget;
class ServerTab;

// The operator's working window: the main menu button, the server tabs, the add-server and help
// buttons above a stack of server tabs, one server panel each. Tabs can be reordered, dragged out
// into a new window and dropped onto another one; every change of arrangement asks the
// application to save the windows' state.
class MainWindow : public OmWindow
{
    Q_OBJECT

public:
    // Not yet shown; registers itself with the application.
    MainWindow();
    ~MainWindow() override;

    // Tabs.
    // Appends the tab and makes it current; its index, or -1 for a null tab.
    int insertServerTab(ServerTab *tab);
    // A new tab of that server, appended and current.
    int addServerTab(const OmServer &server);
    ServerTab *serverTab(int index) const;
    ServerTab *currentServerTab() const;
    int tabCount() const;
    int currentTabIndex() const;
    void setCurrentTabIndex(int index);
    // The index of the page, -1 when it is not one of this window's tabs.
    int indexOfServerTab(QWidget *tab) const;
    void closeTab(QWidget *tab);
    void closeAllTabs();
    // Every tab of that server, from the last to the first.
    void closeTabsOfServer(const OmServer &server);
    void showNextTab();
    // Moves tab index of source (possibly this window) to the end of this window; an emptied
    // source window goes.
    void takeTab(MainWindow *source, int index);
    // Moves the tab into a new window at the cursor.
    void detachTab(int index);
    void updateTabTitle(ServerTab *tab);
    DetachableTabBar *tabBar() const { return m_tabBar; }

    // Window.
    void updateTitle();
    bool isScreenWindow() const override { return false; }
    void joystickButtonPressed(int button) override;
    void joystickAxesMoved(int x, int y, int z) override;
    // Asks "Do you want to quit the application ?"; true for Yes.
    bool confirmQuit();
    // The area whose pointer keeps the header up in full screen, in global coordinates.
    QRect headerHotZone() const;
    bool isLoading() const { return m_loading; }

    // Saved state.
    QJsonValue saveToJson() const;
    void restoreFromJson(const QJsonValue &state);
    // The state written by older clients, as the JSON of today; an empty object when it carries
    // nothing or is damaged.
    static QJsonValue convertLegacyDesk(const QByteArray &bytes);

    // Commands.
    void showTabMenu(const QPoint &pos);
    void newServer();
    void openServer();
    void openDesk();
    void saveCurrentDesk();
    void exportLogs();
    void exportConfig();
    void importConfig();
    void showOptions();
    void showServerJoystick();
    // After settings that need a restart: "Yes" starts the program again.
    void offerRestart();
    void editServerSettings();
    void createMap();
    void createMosaic();
    void switchProfile();
    void onQuitTriggered();
    void updateDesksMenu();
    void updateServersMenu();
    // The steps of the commands after their file and login dialogs.
    void importConfigFrom(const QString &archivePath);
    // Packs the folder without holding up the windows; a failure is told in a box. True when
    // the archive is complete.
    bool packFolder(const QString &folder, const QString &archivePath, const QString &title);
    // False when the new process could not be started: this one then keeps running.
    static bool restartWithProfile(const QString &profileName);
    static QString logsArchiveName(const QDateTime &now);
    static QString configArchiveName(const QDateTime &now);

    QMenu *mainMenu() const { return m_mainMenu; }
    QMenu *desksMenu() const { return m_desksMenu; }
    QMenu *serversMenu() const { return m_serversMenu; }
    QMenu *tabMenu() const { return m_tabMenu; }
    QMenu *configMenu() const { return m_configMenu; }
    QWidget *header() const { return m_header; }
    int tabMenuIndex() const { return m_tabMenuIndex; }
    // Sets the clicked tab and the entries that follow its server, as the tab menu does before it
    // opens.
    void prepareTabMenu(int index);

public slots:
    // In full screen, the header shows only while the pointer is near the top edge.
    void setHeadVisibility();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void createMainMenu();
    void createServersMenu();
    void createTabMenu();
    void applyFontSizes();
    void applyReadOnlyMarks();
    // Takes the tab out of this window without deleting it.
    ServerTab *removeTab(int index);
    ServerTab *clickedTab() const;
    void exportFolder(const QString &folder, const QString &suggestedName, const QString &title);

    QWidget *m_header = nullptr;
    QMenu *m_mainMenu = nullptr;
    QMenu *m_desksMenu = nullptr;
    DetachableTabBar *m_tabBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QMenu *m_serversMenu = nullptr;
    QMenu *m_tabMenu = nullptr;
    int m_tabMenuIndex = -1;
    QMenu *m_configMenu = nullptr;
    QAction *m_newServerAction = nullptr;
    QAction *m_optionsAction = nullptr;
    bool m_quitting = false;
    QMetaObject::Connection m_fontSizeConnection;
    QAction *m_createMapAction = nullptr;
    QAction *m_createMosaicAction = nullptr;
    QAction *m_editSortingCriteriasAction = nullptr;
    QAction *m_editGroupsAction = nullptr;
    QAction *m_serverInfoAction = nullptr;
    QAction *m_editServerAction = nullptr;
    QMap<QWidget *, int> m_fontSizes;
    bool m_loading = false;
};
