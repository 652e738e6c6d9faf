#pragma once

#include "groupcontent.h"

#include <QWidget>

// The pane of a server tab: the server tree, the alarms console and the mosaic.
class ServerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerWidget(QWidget *parent = nullptr);

    bool isTreeVisible() const { return m_treeVisible; }
    bool isEventWidgetVisible() const { return m_eventWidgetVisible; }
    GroupContent content() const { return m_content; }

public slots:
    void setTreeVisible(bool visible);
    void setEventWidgetVisible(bool visible);
    void setContent(const GroupContent &content);

signals:
    void contentChanged();

private:
    bool m_treeVisible = true;
    bool m_eventWidgetVisible = true;
    GroupContent m_content;
};
