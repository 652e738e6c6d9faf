#include "context.h"
#include "fakecameraroutes.h"
#include "fakegrouproutes.h"
#include "fakehttpserver.h"
#include "fakev12routes.h"
#include "fakewscontrolpeer.h"
#include "profilesettings.h"
#include "servertreeitemnode.h"
#include "treefixture.h"
#include "treesuites.h"
#include "servertreemodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// One v1.2 server on 127.0.0.1: its routes and its control channel, which logs in anyone.
struct TestServer
{
    FakeHttpServer http;
    FakeV12Routes routes{&http};
    FakeWsControlPeer control;

    bool start(const QString &name, const QJsonArray &nodes = QJsonArray())
    {
        if (!http.listen() || !control.listen())
            return false;
        routes.setServices(control.port(), control.port());
        routes.setNodes(nodes, name);
        control.script("login", {"server 20000 3600 a b t t t t"});
        return true;
    }

    void answer(const QString &path, const QJsonObject &body)
    {
        http.removeRoutes("GET", path);
        http.route("GET", path, 200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
};

QStringList sortedNames(const QStandardItem *item)
{
    QStringList names;
    for (int row = 0; row < item->rowCount(); ++row) {
        if (item->child(row)->type() != ServerTreeItem::WidgetsType)
            names.append(item->child(row)->data(ServerTreeItem::NameRole).toString());
    }
    names.sort();
    return names;
}

} // namespace

class TestTreeOnServer : public QObject
{
    Q_OBJECT

private slots:
    void clusterRowsMatchTheServersLists();
};

void TestTreeOnServer::clusterRowsMatchTheServersLists()
{
    TreeProfile profile;
    TestServer node;
    QVERIFY(node.start(QStringLiteral("Far")));
    node.answer(FakeCameraRoutes::path(FakeCameraRoutes::V12),
                {{"cameras", QJsonArray{FakeCameraRoutes::v1Entry(9, QStringLiteral("Dock"))}}});

    TestServer master;
    const QJsonObject nodeEntry{{"id", 3}, {"name", "Far"}, {"host", "127.0.0.1"},
                                {"httpPort", node.http.port()}, {"tls", false}};
    QVERIFY(master.start(QStringLiteral("Alpha"), QJsonArray{nodeEntry}));
    master.answer(FakeCameraRoutes::path(FakeCameraRoutes::V12),
                  {{"cameras", QJsonArray{FakeCameraRoutes::v1Entry(1, QStringLiteral("Gate")),
                                          FakeCameraRoutes::v1Entry(2, QStringLiteral("Yard"))}}});
    master.answer(FakeGroupRoutes::groupsPath(FakeGroupRoutes::V12),
                  {{"groups", QJsonArray{FakeGroupRoutes::v1Group(5, QStringLiteral("Wall"))}}});
    master.answer(FakeGroupRoutes::screensPath(FakeGroupRoutes::V1),
                  {{"screens", QJsonArray{QJsonObject{{"id", 7}, {"name", "Left"}}}}});
    master.answer(QStringLiteral("/api/v1.1/devices"),
                  {{"devices", QJsonArray{QJsonObject{
                                   {"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {"name", "Door"}}}}});

    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName(QStringLiteral("Alpha"));
    record.setUrl(master.http.url(QStringLiteral("operator"), QStringLiteral("secret")));
    QSharedPointer<Context> context(new Context);
    context->setServer(record);
    ServerTreeModel model(context);

    // The top row, then one row for the master itself and one for the node, each holding
    // what its own server lists.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, 10000);
    const QStandardItem *top = model.item(0);
    auto nodeRow = [top](int nodeId) -> const QStandardItem * {
        for (int row = 0; row < top->rowCount(); ++row) {
            const QStandardItem *item = top->child(row);
            if (item->type() == ServerTreeItem::NodeType
                && item->data(ServerTreeItem::NodeIdRole).toInt() == nodeId)
                return item;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(nodeRow(0) && nodeRow(3), 10000);
    QCOMPARE(top->text(), QStringLiteral("Alpha (master)"));
    QCOMPARE(nodeRow(3)->text(), QStringLiteral("Far"));
    QTRY_COMPARE_WITH_TIMEOUT(sortedNames(nodeRow(0)),
                              QStringList({"Door", "Gate", "Left", "Wall", "Yard"}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sortedNames(nodeRow(3)), QStringList({"Dock"}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(nodeRow(3)->isEnabled() && nodeRow(0)->isEnabled(), 10000);

    // The node's camera is reached through its own connection, its reference naming node 3.
    const QStandardItem *dock = nodeRow(3)->child(0);
    const OmCameraRef ref = OmCameraRef::fromByteArray(dock->data(ServerTreeItem::RefDataRole).toByteArray());
    QCOMPARE(ref.nodeId(), 3);
    QCOMPARE(ref.rootId(), record.id());
    QCOMPARE(dock->data(ServerTreeItem::DisplayCodeRole).toInt(), 90);
    QVERIFY(dock->isEnabled());
}

TREE_SUITE(TestTreeOnServer);

#include "tst_treeonserver.moc"
