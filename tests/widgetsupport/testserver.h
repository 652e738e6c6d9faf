#pragma once

#include "session/context.h"
#include "testcameras.h"
#include "testconnection.h"

#include <QColor>
#include <QSharedPointer>

// A server context as the cells see it: a saved record, and on demand a stand-in connection
// (adopted by the context, so that connectionChanged is emitted) with a camera collection.
class TestServer
{
public:
    explicit TestServer(const QString &name = QStringLiteral("Site"), const QColor &color = QColor("#123456"));

    // Makes and adopts the connection; mode 1 is a passive screen's connection.
    TestConnection *connect(int mode = 0);
    // A node connection of the cluster with its own cameras, announced with nodesAdded.
    TestConnection *addNode(int nodeId);
    // The context the client's tabs of that server share (a new window's tab takes it), given
    // the record and a stand-in connection with a camera collection: its pane then shows what
    // it is handed.
    static TestConnection *connectSharedContext(const OmServer &record);

    QSharedPointer<Context> context;
    TestConnection *connection = nullptr;
    TestCameras *cameras = nullptr;
};
