#pragma once

#include "model/groupcontent.h"
#include "model/omcameraref.h"
#include "model/omgroup.h"
#include "model/omselection.h"

#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QWidget>

class Context;
class CustomLineEdit;
class ExpServerMenu;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolButton;
class SelectionTreeContentShow;
class ServerTreeContentShow;
class ThreeDotLabel;

// The left side of a server panel: a row of buttons (server menu, showing mode, sort, search,
// commands), the tree by server or by groupings, the count of selected items and a status bar
// with the connection's state, the server's clock and the transport's padlock.
class ServerTree : public QWidget
{
    Q_OBJECT

public:
    // What the tree shows.
    enum Display { ServerDisplay = 0, OneSelectionDisplay = 1, AllSelectionsDisplay = 2 };

    ServerTree(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~ServerTree() override;

    int display() const { return m_display; }
    ServerTreeContentShow *serverContent() const { return m_serverContent; }
    SelectionTreeContentShow *selectionContent() const { return m_selectionContent; }
    CustomLineEdit *searchBox() const { return m_search; }
    QToolButton *searchButton() const { return m_searchButton; }
    QToolButton *commandsButton() const { return m_commandsButton; }
    QToolButton *showingModeButton() const { return m_showingModeButton; }
    QToolButton *statusButton() const { return m_statusButton; }
    ThreeDotLabel *statusLabel() const { return m_statusLabel; }
    QLabel *selectionLabel() const { return m_selectionLabel; }
    QMenu *sortMenu() const { return m_sortMenu; }
    QMenu *showingModeMenu() const { return m_showingModeMenu; }
    QMenu *commandsMenu() const { return m_commandsMenu; }
    ExpServerMenu *serverMenu() const { return m_serverMenu; }

    // The entries the commands menu lists at most, over all the servers of the site: a site's
    // commands may be thousands (a server's 100,000 held the window for seconds at each build of
    // the menu), and a menu of more than a few screens is not read. Past it a last entry says
    // how many were left out.
    static constexpr int MaxMenuCommands = 500;

public slots:
    void showSelection(const OmSelection &selection);
    void setGroupingsAvailable(bool available);
    void setEmptyCellCount(int count);
    void refreshStatus();
    // The commands may have changed (a list read, a change of the connection's state, a node
    // come or gone): the menu is built again when it next opens, and its button is enabled
    // while there is any command.
    void onCommandsChanged();
    void onServerChanged();

signals:
    void openRequested(GroupContent content, bool inNewWindow);
    void editGroupContent(OmGroup group);
    void addCamToScene(QList<OmCameraRef> listCamRef);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *glyphButton(ushort glyph, const QString &toolTip);
    QWidget *buildToolRow();
    void buildSortMenu();
    void buildShowingModeMenu();
    void applyFonts();
    void onSortChosen(QAction *action);
    void onShowingModeChosen(QAction *action);
    void onSearchToggled(bool on);
    void onSelectionCount(int count);
    void onCommandChosen(QAction *action);
    // Builds the commands menu as it opens, once after each change.
    void fillCommandsMenu();
    // Writes the record back into the profile's saved servers, replacing the entries of its
    // name.
    void saveServerRecord();

    QSharedPointer<Context> m_context;
    ExpServerMenu *m_serverMenu = nullptr;
    QToolButton *m_serverButton = nullptr;
    QToolButton *m_showingModeButton = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_commandsButton = nullptr;
    QMenu *m_sortMenu = nullptr;
    QMenu *m_showingModeMenu = nullptr;
    QMenu *m_commandsMenu = nullptr;
    CustomLineEdit *m_search = nullptr;
    ServerTreeContentShow *m_serverContent = nullptr;
    SelectionTreeContentShow *m_selectionContent = nullptr;
    QLabel *m_selectionLabel = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QToolButton *m_statusButton = nullptr;
    ThreeDotLabel *m_statusLabel = nullptr;
    QTimer *m_statusTimer = nullptr;
    bool m_commandsStale = true;
    QMetaObject::Connection m_fontSizeConnection;
    int m_display = ServerDisplay;
    int m_chosenShowingMode = 0;
};
