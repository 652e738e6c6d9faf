#pragma once

#include "groupcontent.h"

#include <QSharedPointer>
#include <QWidget>

class Context;
class EventWidget;
class CustomLineEdit;
class FilteredTreeModel;
class GroupWidget;
class GroupWidgetPlaceHolder;
class OmTreeView;
class QSplitter;
class QStackedLayout;
class ServerTreeModel;

// The pane of a server tab: the server tree, the alarms console and the mosaic. For now the
// tree is a search line over a view of the server's shared tree model.
class ServerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~ServerWidget() override;

    bool isTreeVisible() const { return m_treeVisible; }
    bool isEventWidgetVisible() const { return m_eventWidgetVisible; }
    GroupContent content() const { return m_content; }
    // The page shown while there is no content: the preset layouts.
    GroupWidgetPlaceHolder *placeHolder() const { return m_placeHolder; }
    GroupWidget *groupWidget() const { return m_group; }
    // The alarms console under the mosaic; null without a server.
    EventWidget *eventWidget() const { return m_eventWidget; }
    OmTreeView *treeView() const { return m_view; }
    CustomLineEdit *searchBox() const { return m_search; }

public slots:
    void setTreeVisible(bool visible);
    void setEventWidgetVisible(bool visible);
    void setContent(const GroupContent &content);

signals:
    void contentChanged();

private:
    QWidget *buildTree();

    QSharedPointer<Context> m_context;
    ServerTreeModel *m_model = nullptr;
    FilteredTreeModel *m_filter = nullptr;
    OmTreeView *m_view = nullptr;
    CustomLineEdit *m_search = nullptr;
    QStackedLayout *m_pages = nullptr;
    GroupWidgetPlaceHolder *m_placeHolder = nullptr;
    GroupWidget *m_group = nullptr;
    QSplitter *m_splitter = nullptr;
    EventWidget *m_eventWidget = nullptr;
    bool m_treeVisible = true;
    bool m_eventWidgetVisible = true;
    GroupContent m_content;
};
