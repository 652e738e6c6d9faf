#pragma once

#include "omwindow.h"

#include <QJsonObject>
#include <QList>

class OmServer;
class QStackedWidget;
class ServerTab;

// A main window of the client: tabs of servers, each with its mosaic.
class MainWindow : public OmWindow
{
    Q_OBJECT

public:
    // Not yet shown; registers itself with the application.
    MainWindow();
    ~MainWindow() override;

    // An empty object when the window has no tab.
    QJsonObject saveToJson() const;
    void restoreFromJson(const QJsonObject &state);

    ServerTab *currentServerTab() const;
    ServerTab *serverTab(int index) const;
    // The index of the tab whose pane is the widget, or -1.
    int indexOfServerTab(QWidget *tab) const;
    void setCurrentTabIndex(int index);
    // Appends a tab for the server and makes it current; its index, or -1.
    int addServerTab(const OmServer &server);
    // Closes every tab of that server, from the last to the first.
    void closeTabsOfServer(const OmServer &server);
    void showNextTab();

public slots:
    // In full screen, the header shows only near the top edge.
    void setHeadVisibility();
    // The "Options" dialog, then the restart it may ask for.
    void showOptions();
    // The joystick bindings of the current tab's server (all the options without a connection).
    void showJoystickSettings();
    // The joystick reaches the mosaic of the current tab.
    void joystickButtonPressed(int button) override;
    void joystickAxesMoved(int x, int y, int z) override;

private:
    void showCurrentPane();

    QList<ServerTab *> m_tabs;
    int m_currentIndex = -1;
    // The panes of the tabs; the current tab's is shown.
    QStackedWidget *m_panes = nullptr;
};
