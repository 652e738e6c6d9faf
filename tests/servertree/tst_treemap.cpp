/*
 * Tests the tree row of a map inside a model: the roles it answers, the icon that follows the
 * alarm state of the map's cameras, its wait for the node it refers to, and its place among other
 * rows. Tests build a fresh MapFixture, change the collections of a test connection and then read
 * the row or count the model's dataChanged signals. The counts are exact and add up through a
 * test, so a repaint too many fails just like a missing one. The last test lets a node row make
 * and remove the map rows itself.
 */
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemmap.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreeitemwidgets.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// QIcon has no equality operator, so icons are compared as rendered images. Both overloads must
// use the same size, or equal icons would differ.
QImage picture(const QVariant &decoration)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

QImage picture(const char *resource)
{
    return QIcon(QString::fromLatin1(resource)).pixmap(16, 16).toImage();
}

// A server with a map of two cameras, in a model the test reads.
struct MapFixture
{
    TreeServer server;
    // Built from the server's context, so it has to stay declared after server; it is also
    // destroyed before it.
    RowsModel model{server.context};
    TreeMaps *maps = server.master->offerMaps();
    OmMapRef ref;

    MapFixture()
    {
        server.master->cameras->add(server.master->camera(1, QStringLiteral("Gate")));
        server.master->cameras->add(server.master->camera(2, QStringLiteral("Dock")));
        // Each pair is a camera id followed by a node id: {1, 0} is camera 1 of node 0, the Gate
        // camera added above.
        maps->add(server.master->map(QStringLiteral("u-1"), QStringLiteral("Ground floor"), {{1, 0}, {2, 0}}));
        ref = OmMapRef(server.master->rootId(), 0, QStringLiteral("u-1"), QStringLiteral("Ground floor"));
    }
    ServerTreeItemMap *addItem(const OmMapRef &of)
    {
        auto *item = new ServerTreeItemMap(server.context, of, QString());
        // The model owns the item once it is appended, so tests hold a plain pointer and must not
        // delete it.
        model.appendRow(item);
        return item;
    }
};

} // namespace

class TestTreeMap : public QObject
{
    Q_OBJECT

private slots:
    void roles();
    void alarmIcon();
    void reactsOnlyToItsNodesCameras();
    void waitsForItsNodeAndWiresOnce();
    void ordering();
    void nodeRowsFollowTheMaps();
};

void TestTreeMap::roles()
{
    MapFixture fixture;
    ServerTreeItemMap *item = fixture.addItem(fixture.ref);
    QCOMPARE(item->type(), int(ServerTreeItem::MapType));
    QVERIFY(item->isDragEnabled());
    QCOMPARE(item->data(Qt::DisplayRole).toString(), QStringLiteral("Ground floor"));
    QCOMPARE(item->data(Qt::ToolTipRole).toString(), QStringLiteral("Ground floor"));
    QCOMPARE(item->data(ServerTreeItem::NameRole).toString(), QStringLiteral("Ground floor"));
    QCOMPARE(item->data(ServerTreeItem::MimeTypeRole).toString(), QStringLiteral("application/vnd.ormelian.mapref"));
    QCOMPARE(item->data(ServerTreeItem::RefDataRole).toByteArray(), fixture.ref.toByteArray());
    QCOMPARE(item->data(ServerTreeItem::IdRole).toString(), QStringLiteral("u-1"));
    QCOMPARE(item->data(ServerTreeItem::DisplayCodeRole).toInt(), 0);
    QCOMPARE(item->data(ServerTreeItem::NodeIdRole).toInt(), 0);
    QCOMPARE(picture(item->data(Qt::DecorationRole)), picture(":/images/ic_plan.svg"));

    // A renamed map shows its new name; the drag still carries the reference it was made with.
    QSignalSpy changes(&fixture.model, &QStandardItemModel::dataChanged);
    // Adding under a uuid that is already held replaces that map. The row looks the name up in the
    // collection, while the reference keeps its own copy of the old one.
    fixture.maps->add(fixture.server.master->map(QStringLiteral("u-1"), QStringLiteral("Level 0"), {{1, 0}}));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(item->text(), QStringLiteral("Level 0"));
    QCOMPARE(OmMapRef::fromByteArray(item->data(ServerTreeItem::RefDataRole).toByteArray()).mapName(),
             QStringLiteral("Ground floor"));

    // Without a connection: empty answers, the plain icon.
    fixture.server.context->adoptConnection(nullptr);
    QCOMPARE(item->text(), QString());
    QCOMPARE(item->data(ServerTreeItem::IdRole).toString(), QString());
}

void TestTreeMap::alarmIcon()
{
    MapFixture fixture;
    ServerTreeItemMap *item = fixture.addItem(fixture.ref);
    QSignalSpy changes(&fixture.model, &QStandardItemModel::dataChanged);
    // The test edits its own copy of camera 1; the row can notice the alarm only when the copy is
    // added again under the same id.
    OmCamera gate = fixture.server.master->camera(1, QStringLiteral("Gate"));
    gate.setAlarmState(1);
    fixture.server.master->cameras->add(gate);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(picture(item->data(Qt::DecorationRole)), picture(":/images/ic_plan_alarm.svg"));
    gate.setAlarmState(0);
    fixture.server.master->cameras->add(gate);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(picture(item->data(Qt::DecorationRole)), picture(":/images/ic_plan.svg"));

    // A camera that is not on the map does not repaint the row; a removed one does.
    fixture.server.master->cameras->add(fixture.server.master->camera(9, QStringLiteral("Roof")));
    // Camera 9 comes in twice, first as new and then as changed, so neither an addition nor an
    // update of a foreign camera may raise the count above 2.
    OmCamera roof = fixture.server.master->camera(9, QStringLiteral("Roof 2"));
    fixture.server.master->cameras->add(roof);
    QCOMPARE(changes.size(), 2);
    fixture.server.master->cameras->remove(2);
    QCOMPARE(changes.size(), 3);
}

void TestTreeMap::reactsOnlyToItsNodesCameras()
{
    MapFixture fixture;
    TreeConnection *node = fixture.server.addNode(2, QStringLiteral("Far"), true);
    // This map names camera 1 of node 2. The master has a camera 1 too, so matching by camera id
    // alone would repaint the wrong row.
    node->mapList->add(node->map(QStringLiteral("u-9"), QStringLiteral("Far plan"), {{1, 2}}));
    node->cameras->add(node->camera(1, QStringLiteral("Far gate")));
    // The reference has an empty name, so the text checked below can come only from the node's own
    // map list.
    ServerTreeItemMap *far = fixture.addItem(OmMapRef(node->rootId(), 2, QStringLiteral("u-9"), QString()));
    ServerTreeItemMap *near = fixture.addItem(fixture.ref);
    QCOMPARE(far->text(), QStringLiteral("Far plan"));
    QSignalSpy changes(&fixture.model, &QStandardItemModel::dataChanged);
    // Camera 1 of the node: the node's map row repaints, the master's map with its own camera 1
    // does not.
    node->cameras->add(node->camera(1, QStringLiteral("Far gate 2")));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toModelIndex(), far->index());
    fixture.server.master->cameras->add(fixture.server.master->camera(1, QStringLiteral("Gate 2")));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.last().first().toModelIndex(), near->index());

    // A node in error disables the row until it is connected again.
    node->setUsable(OmConnection::Connected, OmConnection::HostNotFoundError);
    // The state stays Connected and only the error changes, so the row has to look at the error as
    // well.
    QVERIFY(!far->isEnabled());
    QVERIFY(near->isEnabled());
    node->setUsable(OmConnection::Connected, OmConnection::NoError);
    QVERIFY(far->isEnabled());
}

void TestTreeMap::waitsForItsNodeAndWiresOnce()
{
    MapFixture fixture;
    TreeConnection *master = fixture.server.master;
    // Other objects may listen to the same signal, so the test compares with this starting count.
    const int before = master->nodesAddedReceivers();
    ServerTreeItemMap *item = fixture.addItem(OmMapRef(master->rootId(), 3, QStringLiteral("u-3"), QString()));
    QCOMPARE(master->nodesAddedReceivers(), before + 1);
    fixture.server.addNode(2, QStringLiteral("Two"));
    QCOMPARE(master->nodesAddedReceivers(), before + 1);

    TreeConnection *three = fixture.server.addNode(3, QStringLiteral("Three"), true);
    // The row drops its listener once node 3 is there; the arrival of node 2 above had to leave it
    // in place.
    QCOMPARE(master->nodesAddedReceivers(), before);
    QSignalSpy changes(&fixture.model, &QStandardItemModel::dataChanged);
    three->mapList->add(three->map(QStringLiteral("u-3"), QStringLiteral("Annex")));
    three->mapList->add(three->map(QStringLiteral("u-3"), QStringLiteral("Annex 2")));
    // The first add brings in u-3 and the second renames it, together one change. A row wired
    // twice would report the rename twice.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(item->text(), QStringLiteral("Annex 2"));

    // Later nodes do not wire the row a second time.
    fixture.server.addNode(4, QStringLiteral("Four"));
    three->mapList->add(three->map(QStringLiteral("u-3"), QStringLiteral("Annex 3")));
    QCOMPARE(changes.size(), 2);
}

void TestTreeMap::ordering()
{
    MapFixture fixture;
    fixture.maps->add(fixture.server.master->map(QStringLiteral("b1"), QStringLiteral("basement")));
    fixture.maps->add(fixture.server.master->map(QStringLiteral("b2"), QStringLiteral("Basement")));
    const QUuid root = fixture.server.master->rootId();
    // These items live on the stack and must not be appended to the model, which would delete
    // them. The two names differ only in case, so a comparison that ignores case could not put
    // upper first.
    ServerTreeItemMap lower(fixture.server.context, OmMapRef(root, 0, "b1", QString()), QString());
    ServerTreeItemMap upper(fixture.server.context, OmMapRef(root, 0, "b2", QString()), QString());
    QVERIFY(upper < lower);
    QVERIFY(!(lower < upper));
    ServerTreeItemCamera camera(fixture.server.context, OmCameraRef(root, 0, 1), QString());
    ServerTreeItemWidgets widgets(fixture.server.context, QString());
    // Across types the kind of row decides, not the name: cameras, then maps, then widgets.
    QVERIFY(!(lower < camera));
    QVERIFY(camera < lower);
    QVERIFY(lower < widgets);
}

void TestTreeMap::nodeRowsFollowTheMaps()
{
    MapFixture fixture;
    // An invalid map (no uuid, no name) gets no row.
    fixture.maps->add(OmMap(fixture.server.master));
    auto *top = new ServerTreeItemNode(fixture.server.context, fixture.server.master, QString());
    fixture.model.appendRow(top);
    top->addPresentObjects();
    // Reads the children anew at each call and keeps only map rows, so the rows of other objects
    // under the node do not matter.
    auto mapRows = [top] {
        QStringList names;
        for (int row = 0; row < top->rowCount(); ++row) {
            if (top->child(row)->type() == ServerTreeItem::MapType)
                names.append(top->child(row)->text());
        }
        return names;
    };
    QCOMPARE(mapRows(), QStringList{"Ground floor"});
    // From here on the node row has to follow the collection by itself, as addPresentObjects is
    // not called again.
    fixture.maps->add(fixture.server.master->map(QStringLiteral("u-2"), QStringLiteral("Roof")));
    QCOMPARE(mapRows(), (QStringList{"Ground floor", "Roof"}));
    fixture.maps->remove(QStringLiteral("u-1"));
    QCOMPARE(mapRows(), QStringList{"Roof"});
}

TREE_SUITE(TestTreeMap);
#include "tst_treemap.moc"
