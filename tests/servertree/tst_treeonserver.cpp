#include "cells/livecell.h"
#include "events/threedotlabel.h"
#include "fakeauxroutes.h"
#include "localserver/fakecameraroutes.h"
#include "fakecertificate.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "localserver/fakev12routes.h"
#include "fakewscontrolpeer.h"
#include "mosaic/groupwidget.h"
#include "profiles/profilesettings.h"
#include "servertree/filteredtreemodel.h"
#include "servertree/omtreeview.h"
#include "servertree/selectionsbar.h"
#include "servertree/servertree.h"
#include "servertree/servertreecontentshow.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreemodel.h"
#include "servertree/serverwidget.h"
#include "session/context.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// One v1.2 server on 127.0.0.1: its routes and its control channel, which logs in anyone.
struct TestServer
{
    // Members are constructed in this order and destroyed in the reverse one. The routes keep a
    // pointer to http, so http has to be declared before them.
    FakeHttpServer http;
    FakeV12Routes routes{&http};
    FakeWsControlPeer control;

    // Returns false when either listener fails, so callers wrap it in QVERIFY. The default
    // certificate is null, which starts both listeners without one. The login line carries the
    // name as its word 9 counted from 0: with "Alpha" the words run from "server" (0) to "_Alpha"
    // (9).
    bool start(const QString &name, const QJsonArray &nodes = QJsonArray(),
               const FakeCertificate &tls = FakeCertificate())
    {
        // One certificate and key serve both listeners. The control channel is not tried when the
        // HTTP one has failed.
        if (!http.listen(tls.certificate, tls.key) || !control.listen(tls.certificate, tls.key))
            return false;
        // No port is passed to listen, so the control port is read back here, after it listens.
        // Both services are announced on that one port.
        routes.setServices(control.port(), control.port(), !tls.certificate.isNull());
        routes.setNodes(nodes, name);
        // Word 9 of the line announces the server's name after a lead character.
        control.script("login", {"server 20000 3600 a b t t t t _" + name.toUtf8()});
        return true;
    }

    // Makes the path answer GET with status 200 and the body as compact JSON.
    void answer(const QString &path, const QJsonObject &body)
    {
        // The route is replaced, not added to: the path may already have an answer of its own, and
        // the test's body has to be the one that is served.
        http.removeRoutes("GET", path);
        http.route("GET", path, 200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
};

// The first row of that name under the index, searched depth first.
QModelIndex findRow(const QAbstractItemModel *model, const QString &name, const QModelIndex &parent = QModelIndex())
{
    // A row is compared before its children are searched, so a match higher in a branch wins over
    // one inside it. Names are read from column 0.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(ServerTreeItem::NameRole).toString() == name)
            return index;
        const QModelIndex inside = findRow(model, name, index);
        if (inside.isValid())
            return inside;
    }
    // An invalid index sends the caller's loop on to its next row. At the top level it means that
    // the name is not there yet, which lets a QTRY wait call this again and again.
    return QModelIndex();
}

// The names of the direct children, without the WidgetsType row. Sorting makes the result
// independent of the order in which the cameras, groups, screens and devices arrive.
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
    void paneOfATlsServer();
    void paneOpensACameraOfItsServer();
};

void TestTreeOnServer::clusterRowsMatchTheServersLists()
{
    TreeProfile profile;
    // The node has to listen before the master is set up, since its port goes into the master's
    // node list.
    TestServer node;
    QVERIFY(node.start(QStringLiteral("Far")));
    node.answer(FakeCameraRoutes::path(FakeCameraRoutes::V12),
                {{"cameras", QJsonArray{FakeCameraRoutes::v1Entry(9, QStringLiteral("Dock"))}}});

    TestServer master;
    // The number 3 is the master's own name for the node. It comes back below as the row's
    // NodeIdRole, in the camera's reference and as the key of nodeConnection.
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
    // The identifier can be random because the test looks for the device by its name alone.
    master.answer(QStringLiteral("/api/v1.1/devices"),
                  {{"devices", QJsonArray{QJsonObject{
                                   {"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {"name", "Door"}}}}});

    OmServer record;
    // Kept in the record so that the root id of the camera's reference can be compared with it at
    // the end.
    record.setId(QUuid::createUuid());
    record.setName(QStringLiteral("Alpha"));
    record.setUrl(master.http.url(QStringLiteral("operator"), QStringLiteral("secret")));
    QSharedPointer<Context> context(new Context);
    // Set once both servers have their answers, so that the first requests already find them.
    context->setServer(record);
    ServerTreeModel model(context);

    // The top row, then one row for the master itself and one for the node, each holding
    // what its own server lists.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, 10000);
    // This pointer is used to the end of the test and captured by nodeRow, so the top item must
    // stay the same one while the lists come in.
    const QStandardItem *top = model.item(0);
    // Looks the row up afresh at each call and gives null until it exists, as the polling below
    // needs. The master's own row has node id 0.
    auto nodeRow = [top](int nodeId) -> const QStandardItem * {
        for (int row = 0; row < top->rowCount(); ++row) {
            const QStandardItem *item = top->child(row);
            if (item->type() == ServerTreeItem::NodeType
                && item->data(ServerTreeItem::NodeIdRole).toInt() == nodeId)
                return item;
        }
        return nullptr;
    };
    // Both rows must exist before going on: the lines below use the result of nodeRow without
    // checking it for null.
    QTRY_VERIFY_WITH_TIMEOUT(nodeRow(0) && nodeRow(3), 10000);
    QCOMPARE(top->text(), QStringLiteral("Alpha (master)"));
    QCOMPARE(nodeRow(3)->text(), QStringLiteral("Far"));
    // Five names from four lists: the device Door, the cameras Gate and Yard, the screen Left and
    // the group Wall. Dock must be missing here, as it belongs to node 3.
    QTRY_COMPARE_WITH_TIMEOUT(sortedNames(nodeRow(0)),
                              QStringList({"Door", "Gate", "Left", "Wall", "Yard"}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sortedNames(nodeRow(3)), QStringList({"Dock"}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(nodeRow(3)->isEnabled() && nodeRow(0)->isEnabled(), 10000);

    // The node's camera is reached through its own connection, its reference naming node 3.
    const QStandardItem *dock = nodeRow(3)->child(0);
    // Child 0 is taken without a search because the wait above found Dock to be the one child
    // besides any WidgetsType row.
    const OmCameraRef ref = OmCameraRef::fromByteArray(dock->data(ServerTreeItem::RefDataRole).toByteArray());
    QCOMPARE(ref.nodeId(), 3);
    QCOMPARE(ref.rootId(), record.id());
    QCOMPARE(dock->data(ServerTreeItem::DisplayCodeRole).toInt(), 90);
    QVERIFY(dock->isEnabled());
    QCOMPARE(context->connection()->serverName(), QStringLiteral("Alpha"));
    QCOMPARE(context->connection()->nodeConnection(3)->serverName(), QStringLiteral("Far"));
}

void TestTreeOnServer::paneOfATlsServer()
{
    TreeProfile profile;
    // The certificate has two uses: the server presents it, and the record below lists it as
    // accepted, so the connection can match one against the other.
    const FakeCertificate certificate = FakeCertificate::generate();
    TestServer server;
    QVERIFY(server.start(QStringLiteral("Alpha"), QJsonArray(), certificate));
    server.answer(FakeCameraRoutes::path(FakeCameraRoutes::V12),
                  {{"cameras", QJsonArray{FakeCameraRoutes::v1Entry(1, QStringLiteral("Gate"))}}});
    // This entry is what the commands menu is expected to list after the server's name.
    server.answer(QStringLiteral("/api/v1/exturls"),
                  {{"exturls", QJsonArray{QJsonObject{{"id", 1}, {"name", "Open gate"}}}}});
    // Declared after the server whose http it points to, so it is destroyed first.
    FakeAuxRoutes aux(&server.http);
    aux.setFolders({FakeAuxRoutes::folder(QStringLiteral("u-1"), QStringLiteral("Hall"), 1,
                                          QStringLiteral("2024-05-01T10:00:00"))});
    // The line read below shows the server's clock after "Connected - ", so the fake gets a
    // present time to tell.
    server.routes.setServerTime(QDateTime::currentSecsSinceEpoch());

    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName(QStringLiteral("Alpha"));
    record.setUrl(server.http.url(QStringLiteral("operator"), QStringLiteral("secret")));
    // The chain the operator accepted earlier.
    record.setSslCertificates({certificate.certificate});
    QSharedPointer<Context> context(new Context);
    context->setServer(record);
    ServerWidget pane(context);
    ServerTree *tree = pane.tree();

    // Only the start is compared, as the clock behind it moves on.
    QTRY_VERIFY_WITH_TIMEOUT(tree->statusLabel()->text().startsWith(QStringLiteral("Connected - ")), 10000);
    QCOMPARE(tree->statusLabel()->styleSheet(), QStringLiteral("QLabel { color : white; }"));
    QVERIFY(!tree->statusButton()->isHidden());
    // QIcon has no comparison operator, so both icons are rendered at 16 pixels and compared as
    // images.
    QCOMPARE(tree->statusButton()->icon().pixmap(16).toImage(),
             QIcon(QStringLiteral(":/images/lock.svg")).pixmap(16).toImage());

    // The server's commands under its announced name, and its groupings in the folder bar.
    QTRY_VERIFY_WITH_TIMEOUT(tree->commandsButton()->isEnabled(), 10000);
    // The menu is built as it opens.
    tree->commandsMenu()->popup(QPoint(10, 10));
    // The first entry is the announced name as a heading, the commands follow it.
    QStringList commands;
    for (const QAction *action : tree->commandsMenu()->actions())
        commands.append(action->text());
    // popup() returns at once and leaves the menu open, so it has to be closed here.
    tree->commandsMenu()->hide();
    QCOMPARE(commands, QStringList({"Alpha", "Open gate"}));
    // The size is waited for before first() is called, which needs a list that is not empty.
    QTRY_COMPARE_WITH_TIMEOUT(pane.selectionsBar()->selectionButtons().size(), 1, 10000);
    QCOMPARE(pane.selectionsBar()->selectionButtons().first()->text(), QStringLiteral("Hall"));
    QVERIFY(!tree->showingModeButton()->isHidden());
}

void TestTreeOnServer::paneOpensACameraOfItsServer()
{
    TreeProfile profile;
    TestServer server;
    QVERIFY(server.start(QStringLiteral("Alpha")));
    server.answer(FakeCameraRoutes::path(FakeCameraRoutes::V12),
                  {{"cameras", QJsonArray{FakeCameraRoutes::v1Entry(1, QStringLiteral("Gate")),
                                          FakeCameraRoutes::v1Entry(2, QStringLiteral("Yard"))}}});
    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName(QStringLiteral("Alpha"));
    record.setUrl(server.http.url(QStringLiteral("operator"), QStringLiteral("secret")));
    QSharedPointer<Context> context(new Context);
    context->setServer(record);
    // Not shown: a live cell's video surface cannot be drawn offscreen.
    ServerWidget pane(context);

    // The view runs on this filter, so an index sent with its activated signal has to come from
    // here and not from the source model.
    const FilteredTreeModel *rows = pane.tree()->serverContent()->filter();
    QTRY_VERIFY_WITH_TIMEOUT(findRow(rows, QStringLiteral("Gate")).isValid(), 10000);
    QVERIFY(findRow(rows, QStringLiteral("Yard")).isValid());
    // The connection may still be null in an early poll, hence the check before isConnected.
    QTRY_VERIFY_WITH_TIMEOUT(context->connection() && context->connection()->isConnected(), 10000);

    // Activating the row opens the camera in the pane's own mosaic, as a live cell.
    emit pane.tree()->serverContent()->view()->activated(findRow(rows, QStringLiteral("Gate")));
    // qobject_cast gives null while the cell is missing or of another class, so the wait ends with
    // a real LiveCell.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LiveCell *>(pane.groupWidget()->cellAt(0)), 10000);
    // Id 1 is Gate, the row that was activated, and not its neighbour Yard.
    QCOMPARE(pane.content().cameraRef().cameraId(), 1);
    QCOMPARE(pane.contentTitle(), pane.groupWidget()->title());
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included at
// its end.
TREE_SUITE(TestTreeOnServer);

#include "tst_treeonserver.moc"
