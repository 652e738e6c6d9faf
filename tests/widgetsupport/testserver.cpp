#include "testserver.h"

#include "session/contextfactory.h"

TestServer::TestServer(const QString &name, const QColor &color) : context(new Context)
{
    OmServer record;
    record.setName(name);
    record.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    record.setColorInfo(OmColorInfoServer(color, Qt::white));
    context->setServer(record);
}

TestConnection *TestServer::connect(int mode)
{
    connection = new TestConnection(context->server());
    connection->setMode(mode);
    cameras = new TestCameras(connection);
    connection->setCameras(cameras);
    context->adoptConnection(connection);
    return connection;
}

TestConnection *TestServer::addNode(int nodeId)
{
    OmServer record = context->server();
    record.setName(context->server().name() + QString::number(nodeId));
    record.setId(QUuid::createUuid());
    auto *node = new TestConnection(record, nodeId, connection);
    node->setCameras(new TestCameras(node));
    connection->mergeNodes({node});
    return node;
}

TestConnection *TestServer::connectSharedContext(const OmServer &record)
{
    const QSharedPointer<Context> shared = ContextFactory::instance()->context(record.id());
    shared->setServer(record);
    auto *connection = new TestConnection(record);
    connection->setCameras(new TestCameras(connection));
    shared->adoptConnection(connection);
    return connection;
}
