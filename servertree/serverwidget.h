#pragma once

#include "groupcontent.h"

#include <QSharedPointer>
#include <QWidget>

class Context;
class GroupWidget;
class GroupWidgetPlaceHolder;
class OmConnection;
class QStackedLayout;
class QTreeView;
class XXXTreeModel;

// The pane of a server tab: the server tree, the alarms console and the mosaic. For now the
// tree is a plain view of the server's row.
class ServerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    bool isTreeVisible() const { return m_treeVisible; }
    bool isEventWidgetVisible() const { return m_eventWidgetVisible; }
    GroupContent content() const { return m_content; }
    // The page shown while there is no content: the preset layouts.
    GroupWidgetPlaceHolder *placeHolder() const { return m_placeHolder; }
    GroupWidget *groupWidget() const { return m_group; }

public slots:
    void setTreeVisible(bool visible);
    void setEventWidgetVisible(bool visible);
    void setContent(const GroupContent &content);

signals:
    void contentChanged();

private:
    void showServer(OmConnection *connection);

    QSharedPointer<Context> m_context;
    XXXTreeModel *m_model = nullptr;
    QTreeView *m_view = nullptr;
    QStackedLayout *m_pages = nullptr;
    GroupWidgetPlaceHolder *m_placeHolder = nullptr;
    GroupWidget *m_group = nullptr;
    bool m_treeVisible = true;
    bool m_eventWidgetVisible = true;
    GroupContent m_content;
};
