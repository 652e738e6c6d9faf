#pragma once

#include <QMenu>
#include <QSharedPointer>

class Context;

// The menu of a server panel's server button. For now it offers the hiding of the items of a
// cluster's further servers.
class ExpServerMenu : public QMenu
{
    Q_OBJECT

public:
    ExpServerMenu(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

signals:
    void hideSlaveServerItems(bool hide);

private:
    QSharedPointer<Context> m_context;
};
