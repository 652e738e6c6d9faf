#pragma once

#include "servertree/xxxtreemodel.h"

class OmConnection;

// The rows of one server: the row of its connection, made once the connection exists, and
// everything below it. One model exists per server context, shared by every tree of that server.
class ServerTreeModel : public XXXTreeModel
{
    Q_OBJECT

public:
    ServerTreeModel(const QSharedPointer<Context> &context, QObject *parent = nullptr);

public slots:
    void onServerChanged() override;

private:
    void showConnection(OmConnection *connection);

    // Only the latest wait for a connection builds the server's row, so that changes of the
    // record while the server is still being probed do not pile up rows.
    int m_wait = 0;
};
