#pragma once

#include "groupcontent.h"

#include <QJsonValue>
#include <QSharedPointer>
#include <QWidget>

class Context;
class EventWidget;
class GroupWidget;
class GroupWidgetPlaceHolder;
class QLayout;
class QSplitter;
class QStackedLayout;
class SelectionsBar;
class ServerTree;

// The pane of a server tab: the folder bar above the server tree, the mosaic and the alarms
// console under it. For now the requests of the tree and of the console open in the pane's own
// mosaic.
class ServerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    bool isTreeVisible() const { return m_treeVisible; }
    bool isEventWidgetVisible() const { return m_eventWidgetVisible; }
    bool isSelectionBarVisible() const;
    GroupContent content() const { return m_content; }
    QString contentTitle() const;
    QJsonValue saveState() const;
    void restoreState(const QJsonValue &state);
    // A pane state of an older profile, in the binary form, as the JSON state.
    static QJsonValue stateFromLegacy(const QByteArray &bytes);
    // The page shown while there is no content: the preset layouts.
    GroupWidgetPlaceHolder *placeHolder() const { return m_placeHolder; }
    GroupWidget *groupWidget() const { return m_group; }
    // The alarms console under the mosaic; null without a server.
    EventWidget *eventWidget() const { return m_eventWidget; }
    ServerTree *tree() const { return m_tree; }
    SelectionsBar *selectionsBar() const { return m_bar; }

public slots:
    void setTreeVisible(bool visible);
    void setEventWidgetVisible(bool visible);
    void setSelectionBarVisible(bool visible);
    void setContent(const GroupContent &content);
    // Takes the road of a request from the tree: in this pane, or in a new window.
    void open(const GroupContent &content, bool inNewWindow);
    // The window's activation: the mosaic's focused cell loses its focus with it.
    void setActive(bool active);

signals:
    void contentChanged();
    void closeTabRequested();

private:
    void buildTree(QLayout *row);

    QSharedPointer<Context> m_context;
    ServerTree *m_tree = nullptr;
    SelectionsBar *m_bar = nullptr;
    QStackedLayout *m_pages = nullptr;
    GroupWidgetPlaceHolder *m_placeHolder = nullptr;
    GroupWidget *m_group = nullptr;
    QSplitter *m_splitter = nullptr;
    EventWidget *m_eventWidget = nullptr;
    bool m_treeVisible = true;
    bool m_eventWidgetVisible = true;
    GroupContent m_content;
};
