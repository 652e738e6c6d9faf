#pragma once

#include "model/groupcontent.h"
#include "settingsdialog/systemressourceslogger.h"

#include <QJsonValue>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QWidget>

class Context;
class EditGroupWidget;
class EventWidget;
class GroupWidget;
class GroupWidgetPlaceHolder;
class GroupWidgetWrapper;
class OmConnection;
class OmGroup;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class SelectionsBar;
class ServerTree;

// The pane of a server tab: the server tree beside the mosaic, the alarms console and the
// resource line under the mosaic, the folder bar of the server's groupings across the top. Three
// small buttons collapse the tree, the console and the folder bar; which of them are hidden is
// part of the saved state. Requests of the tree and of the console open in the pane's own mosaic
// or in a new window.
class ServerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~ServerWidget() override;

    // Whether the part shows whenever the pane does (a pane in a background tab still answers
    // for its own parts).
    bool isTreeVisible() const;
    bool isEventWidgetVisible() const;
    bool isSelectionBarVisible() const;
    GroupContent content() const;
    QString contentTitle() const;
    QJsonValue saveState() const;
    // Restoring does not ask for a save: the state was just read.
    void restoreState(const QJsonValue &state);
    // A pane state of an older profile, in the binary form, as the JSON state.
    static QJsonValue stateFromLegacy(const QByteArray &bytes);

    // The resource line of one sample of the resource logger (rich text).
    static QString resourceText(const SystemRessourcesLogger::Figures &figures);
    // Where a content opened in a new window goes: a one-cell content gets a small window, any
    // other a large one, both centred on the primary screen.
    static QRect newWindowGeometry(const GroupContent &content);

    // The mosaic area: the preset layouts while there is no content, a busy page, the mosaic and
    // its editor.
    GroupWidgetWrapper *frame() const { return m_frame; }
    GroupWidgetPlaceHolder *placeHolder() const;
    GroupWidget *groupWidget() const;
    EditGroupWidget *editor() const;
    // The tree, the alarms console and the folder bar; null without a server.
    ServerTree *tree() const { return m_tree; }
    EventWidget *eventWidget() const { return m_eventWidget; }
    SelectionsBar *selectionsBar() const { return m_bar; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *treeButton() const { return m_treeButton; }
    QPushButton *eventButton() const { return m_eventButton; }
    QPushButton *selectionButton() const { return m_selectionButton; }
    QWidget *selectionStrip() const { return m_selectionStrip; }
    QSplitter *horizontalSplitter() const { return m_hSplitter; }
    QSplitter *verticalSplitter() const { return m_vSplitter; }

public slots:
    // Each setter asks for a save of the windows' state.
    void setTreeVisible(bool visible);
    void setEventWidgetVisible(bool visible);
    void setSelectionBarVisible(bool visible);
    void setContent(const GroupContent &content);
    // Opens the mosaic editor on a server mosaic; closing it leaves the pane empty.
    void editGroup(const OmGroup &group);
    // Takes the road of a request of the tree, of the console or of the window: in this pane,
    // or in a new window.
    void open(const GroupContent &content, bool inNewWindow);
    // The window's activation: the mosaic's focused cell loses its focus with it.
    void setActive(bool active);
    // Writes the logger's latest sample into the resource line; empties it when the logger
    // stopped.
    void updateResourceStatus(bool ok);

signals:
    void contentChanged();
    void closeTabRequested();

private:
    void buildFrame();
    QWidget *buildEventStrip();
    QWidget *buildTreeStrip();
    QWidget *buildSelectionStrip();
    void buildLayout();
    void applyServerSizes();
    void connectProfile();

    void updateEmptyCellCount();

    // The folder bar is offered while the connection has groupings.
    void followSelections();
    void watchSelections(OmConnection *connection);
    void activateSelections();
    void onSelectionTimer();
    void onSelectionCount(int count);

    void updateButtonGlyphs();
    void updateStatusVisibility();

    QSharedPointer<Context> m_context;
    ServerTree *m_tree = nullptr;
    SelectionsBar *m_bar = nullptr;
    EventWidget *m_eventWidget = nullptr;
    GroupWidgetWrapper *m_frame = nullptr;
    QSplitter *m_hSplitter = nullptr;
    QSplitter *m_vSplitter = nullptr;
    QPushButton *m_treeButton = nullptr;
    QPushButton *m_eventButton = nullptr;
    QPushButton *m_selectionButton = nullptr;
    QWidget *m_treeStrip = nullptr;
    QWidget *m_eventStrip = nullptr;
    QWidget *m_selectionStrip = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_selectionTimer = nullptr;
    QPointer<SystemRessourcesLogger> m_logger;
    // Senders that outlive the pane; cut first when it goes.
    QMetaObject::Connection m_loggerConnection;
    QMetaObject::Connection m_memoryInfoConnection;
    QMetaObject::Connection m_fontConnection;
};
