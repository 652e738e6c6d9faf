/*
 * Tests the server and grouping tree models together with their filter proxy: the drag data they
 * produce, the rows left visible by a search, how rows follow a changing server record, and how
 * groupings and categories are filled and ordered. Most tests build a TreeServer, put objects on
 * its connection, create rows or a model from its context and read the result back, often through
 * a FilteredTreeModel. The test that follows the record uses a plain Context and two local HTTP
 * servers instead. Order matters throughout: objects go onto the connection before the rows that
 * refer to them are built, and a grouping's rows fill only once the connection offers selections.
 */
#include "localserver/fakehttpserver.h"
#include "localserver/fakev12routes.h"
#include "servertree/filteredtreemodel.h"
#include "servertree/selectiontreeitemcategory.h"
#include "servertree/selectiontreeitemnode.h"
#include "servertree/selectiontreemodel.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreeitemscreen.h"
#include "servertree/servertreeitemwidgets.h"
#include "servertree/servertreemodel.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QDataStream>
#include <QMimeData>
#include <QtTest>

namespace {

// Builds the expected bytes of one entry of a drag list. QDataStream writes big-endian, and a
// QByteArray goes out as a 32-bit length followed by its bytes, so an entry is four bytes of type,
// four of length, then the payload.
QByteArray record(qint32 type, const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << type << payload;
    return bytes;
}

OmRegExp rule(const QString &value, const QString &groups)
{
    OmRegExp named;
    // The id differs from the -1 that a lookup of an unknown key returns, so a stored rule can be
    // told from a missing one.
    named.id = 1;
    named.name = QStringLiteral("rule");
    named.value = value;
    named.group = groups;
    return named;
}

// A proxy set up as a tree content sets it up.
void configure(FilteredTreeModel &filter, QAbstractItemModel *source)
{
    filter.setSourceModel(source);
    filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter.setDynamicSortFilter(true);
    // The proxy follows its source's order until sort() is given a column; with dynamic sorting
    // on, later changes in the source are then sorted in as well.
    filter.sort(0, Qt::AscendingOrder);
}

// A record pointing at a v1.2 test server.
OmServer serverAt(const QUrl &url, const QString &name)
{
    OmServer record;
    // The id is random on each call. A test that wants to change a server therefore edits the one
    // record it got and sets it again, which keeps the id the same.
    record.setId(QUuid::createUuid());
    record.setName(name);
    record.setUrl(url);
    return record;
}

} // namespace

class TestTreeModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each data row of a
    // data-driven one, so no profile is carried over from one case to the next.
    void init() { m_profile.reset(new TreeProfile); }
    void cleanup() { m_profile.reset(); }

    void dragPayloads();
    void filter_data();
    void filter();
    void serverModelFollowsTheRecord();
    void regExpLookup();
    void groupingRows();
    void categoriesOrder_data();
    void categoriesOrder();
    void allGroupings();

private:
    QScopedPointer<TreeProfile> m_profile;
};

// Compares the drag data of one object, of several, of containers alone and of a mix. The items
// are created with plain new because the model owns them once they are appended, directly or below
// another item.
void TestTreeModels::dragPayloads()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    const QUuid doorId = QUuid::createUuid();
    c->devices->add(c->device(doorId, QStringLiteral("Door")));
    RowsModel model(server.context);
    auto *node = new ServerTreeItemNode(server.context, c, QString());
    model.appendRow(node);
    auto *camera = new ServerTreeItemCamera(server.context, OmCameraRef(c->rootId(), 0, 1), QString());
    auto *device = new ServerTreeItemDevice(server.context, OmDeviceRef(c->rootId(), 0, doorId), QString());
    node->appendRows({camera, device});
    auto *folder = new ServerTreeItemWidgets(server.context, QString());
    node->appendRow(folder);

    QCOMPARE(model.mimeTypes(), QStringList({"application/vnd.ormelian.cameraref",
                                             "application/vnd.ormelian.deviceref",
                                             "application/vnd.ormelian.groupref",
                                             "application/vnd.ormelian.screenref"}));

    // The refs are built afresh here instead of being read from the items, so the expected bytes
    // do not depend on the code under test.
    const QByteArray cameraBytes = OmCameraRef(c->rootId(), 0, 1).toByteArray();
    const QByteArray deviceBytes = OmDeviceRef(c->rootId(), 0, doorId).toByteArray();
    // mimeData() hands its result over to the caller, hence the scoped pointers. A single object
    // is offered under the format of its own kind, with the bare ref as data.
    QScopedPointer<QMimeData> one(model.mimeData({camera->index()}));
    QVERIFY(one);
    QCOMPARE(one->formats(), QStringList({"application/vnd.ormelian.cameraref"}));
    QCOMPARE(one->data(QStringLiteral("application/vnd.ormelian.cameraref")), cameraBytes);

    // With two objects there is only the list format, and the formats of the single kinds are
    // absent. The entries follow the order of the indexes passed in.
    QScopedPointer<QMimeData> two(model.mimeData({camera->index(), device->index()}));
    QVERIFY(two);
    QCOMPARE(two->formats(), QStringList({"application/vnd.ormelian.list"}));
    const QByteArray list = two->data(QStringLiteral("application/vnd.ormelian.list"));
    // The list starts directly with the type of its first entry, without a count in front: 1003 is
    // 0x3eb, which gives 00 00 03 eb.
    QCOMPARE(list.left(4), QByteArray::fromHex("000003eb"));
    QCOMPARE(list, record(1003, cameraBytes) + record(1004, deviceBytes));
    // Skips the four type bytes to reach the length. The expected value is the size in hex, padded
    // to eight digits: a payload of 20 bytes would give "14", then "00000014", then four bytes.
    const QByteArray length = list.mid(4, 4);
    QCOMPARE(length, QByteArray::fromHex(QByteArray::number(quint32(cameraBytes.size()), 16)
                                             .rightJustified(8, '0')));

    // Containers alone start no drag; among objects they are left out.
    QVERIFY(!model.mimeData({node->index()}));
    QVERIFY(!model.mimeData({folder->index()}));
    QVERIFY(!model.mimeData({}));
    QVERIFY(!model.mimeData({node->index(), folder->index()}));
    // One object is left after the node is dropped, yet the data still comes as a list, here with
    // a single entry. The number of selected rows decides the format, not the number of objects
    // among them.
    QScopedPointer<QMimeData> mixed(model.mimeData({node->index(), camera->index()}));
    QCOMPARE(mixed->data(QStringLiteral("application/vnd.ormelian.list")), record(1003, cameraBytes));

    // The proxy hands the model its own indexes.
    FilteredTreeModel filter;
    configure(filter, &model);
    // The index now belongs to the proxy. It has to be mapped back before the source model can
    // find the camera behind it.
    const QModelIndex shownCamera = filter.mapFromSource(camera->index());
    QScopedPointer<QMimeData> throughProxy(filter.mimeData({shownCamera}));
    QCOMPARE(throughProxy->data(QStringLiteral("application/vnd.ormelian.cameraref")), cameraBytes);
}

// Each row gives a search pattern, the switch for hiding slave items, and the names expected below
// the master and below the slave. The expected names must be listed in case-insensitive order,
// because filter() sorts the shown names that way before comparing.
void TestTreeModels::filter_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hideSlaves");
    QTest::addColumn<QStringList>("master");
    QTest::addColumn<QStringList>("slave");

    const QStringList allMaster{"Camera 12", "Door", "Left", "my CAM", "widgets"};
    const QStringList allSlave{"Far cam", "Far door", "Far left", "Far wall"};
    QTest::newRow("no search") << "" << false << allMaster << allSlave;
    QTest::newRow("any case, anywhere") << "cam" << false
                                        << QStringList({"Camera 12", "my CAM", "widgets"})
                                        << QStringList({"Far cam"});
    // The asterisk spans "amera " in "Camera 12"; "my CAM" drops out because no 12 follows its C.
    QTest::newRow("asterisk") << "c*12" << false << QStringList({"Camera 12", "widgets"}) << QStringList();
    QTest::newRow("question mark") << "D??r" << false << QStringList({"Door", "widgets"})
                                   << QStringList({"Far door"});
    // The widgets row remains although its name does not match. The two server rows remain as
    // well, which filter() checks through the row count.
    QTest::newRow("nothing matches: containers stay") << "zzz" << false << QStringList({"widgets"})
                                                      << QStringList();
    // Only the slave loses rows: "Far left" and "Far wall" go, its camera and device stay, and the
    // master keeps its own screen "Left".
    QTest::newRow("hide slave mosaics, maps and screens") << "" << true << allMaster
                                                          << QStringList({"Far cam", "Far door"});
    // Both conditions apply together. All four slave names contain "far", but the screen and the
    // group stay hidden.
    QTest::newRow("hide slaves and search") << "far" << true << QStringList({"widgets"})
                                            << QStringList({"Far cam", "Far door"});
}

// Builds the same two-server tree for every data row, applies the pattern and the switch, and
// compares the names shown below each server.
void TestTreeModels::filter()
{
    QFETCH(QString, pattern);
    QFETCH(bool, hideSlaves);
    QFETCH(QStringList, master);
    QFETCH(QStringList, slave);

    TreeServer server;
    TreeConnection *c = server.master;
    // The 2 given here returns as the second argument of the refs to this node's objects, next to
    // the root id of the master. Refs to the master's own objects have 0 there.
    TreeConnection *far = server.addNode(2, QStringLiteral("Far"));
    c->cameras->set({{1, c->camera(1, QStringLiteral("Camera 12"))},
                     {2, c->camera(2, QStringLiteral("my CAM"))},
                     {3, c->camera(3, QStringLiteral("Door"))}});
    c->screens->add(c->screen(4, QStringLiteral("Left")));
    far->cameras->add(far->camera(5, QStringLiteral("Far cam")));
    const QUuid deviceId = QUuid::createUuid();
    far->devices->add(far->device(deviceId, QStringLiteral("Far door")));
    far->screens->add(far->screen(6, QStringLiteral("Far left")));
    far->groups->add(far->group(7, QStringLiteral("Far wall")));

    RowsModel model(server.context);
    auto *masterRow = new ServerTreeItemNode(server.context, c, QString());
    auto *slaveRow = new ServerTreeItemNode(server.context, far, QString());
    model.appendRow(masterRow);
    model.appendRow(slaveRow);
    masterRow->appendRows({new ServerTreeItemCamera(server.context, OmCameraRef(c->rootId(), 0, 1), QString()),
                           new ServerTreeItemCamera(server.context, OmCameraRef(c->rootId(), 0, 2), QString()),
                           new ServerTreeItemCamera(server.context, OmCameraRef(c->rootId(), 0, 3), QString()),
                           new ServerTreeItemScreen(server.context, OmScreenRef(c->rootId(), 0, 4), QString()),
                           new ServerTreeItemWidgets(server.context, QString())});
    slaveRow->appendRows({new ServerTreeItemCamera(server.context, OmCameraRef(c->rootId(), 2, 5), QString()),
                          new ServerTreeItemDevice(server.context, OmDeviceRef(c->rootId(), 2, deviceId), QString()),
                          new ServerTreeItemScreen(server.context, OmScreenRef(c->rootId(), 2, 6), QString()),
                          new ServerTreeItemGroup(server.context, OmGroupRef(c->rootId(), 2, 7), QString())});

    FilteredTreeModel filter;
    configure(filter, &model);
    filter.setFilterWildcard(pattern);
    filter.setHideSlaveItems(hideSlaves);
    // Both server rows have to survive every pattern, even one that matches nothing; the indexes
    // used next depend on it.
    QCOMPARE(filter.rowCount(), 2);
    QStringList shownMaster = shownNames(filter, filter.index(0, 0));
    QStringList shownSlave = shownNames(filter, filter.index(1, 0));
    // Sorting here keeps this test about which rows are visible. The order given by the proxy
    // itself is checked in categoriesOrder() and allGroupings().
    shownMaster.sort(Qt::CaseInsensitive);
    shownSlave.sort(Qt::CaseInsensitive);
    QCOMPARE(shownMaster, master);
    QCOMPARE(shownSlave, slave);
}

// Changes one server record step by step and checks when the model keeps its row, when it
// recolours it and when it starts over. Two servers are needed so that a new address leads to a
// different, reachable one.
void TestTreeModels::serverModelFollowsTheRecord()
{
    FakeHttpServer first;
    QVERIFY(first.listen());
    FakeV12Routes firstRoutes(&first);
    FakeHttpServer second;
    QVERIFY(second.listen());
    FakeV12Routes secondRoutes(&second);

    QSharedPointer<Context> context(new Context);
    OmServer record = serverAt(first.url(QStringLiteral("u"), QStringLiteral("p")), QStringLiteral("Site"));
    context->setServer(record);
    ServerTreeModel model(context);
    // Changes of the record while the server is still being probed: still one row at the end.
    record.setName(QStringLiteral("Site 2"));
    context->setServer(record);
    record.setColorInfo(OmColorInfoServer(QColor(Qt::darkBlue), QColor(Qt::yellow)));
    context->setServer(record);
    // Connecting needs the event loop, so this keeps it running until the connection exists or the
    // time limit is reached.
    QTRY_VERIFY(context->connection());
    QCOMPARE(model.rowCount(), 1);
    QStandardItem *top = model.item(0);
    // The type is checked before the cast below; QCOMPARE leaves the function on a mismatch, so a
    // row of another type is never cast.
    QCOMPARE(top->type(), int(ServerTreeItem::NodeType));
    QCOMPARE(static_cast<ServerTreeItemNode *>(top)->connection(), context->connection());

    // A colour change keeps the rows; the new colour shows at once.
    record.setColorInfo(OmColorInfoServer(QColor(Qt::black), QColor(Qt::green)));
    context->setServer(record);
    // Comparing the pointer proves that the row was kept, not replaced by an equal one.
    QCOMPARE(model.item(0), top);
    QCOMPARE(top->data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::green));

    // A new rule of the server becomes the rule the rows compare with.
    OmRegExp serverRule = rule(QStringLiteral("^(\\d+)$"), QStringLiteral("1"));
    // The signal is emitted by hand, so the server need not send a rule. No event loop runs before
    // the lookup, so the model has to take the rule over during the emit.
    emit context->connection()->regexpChanged(serverRule);
    QCOMPARE(model.regExp(QString()), serverRule);

    // A new address empties the tree at once and fills it again for the new connection.
    QSignalSpy removed(&model, &QStandardItemModel::rowsRemoved);
    record.setUrl(second.url(QStringLiteral("u"), QStringLiteral("p")));
    context->setServer(record);
    // Checked without waiting: the old row must be gone by the time setServer() returns, in a
    // single removal. The new row may come later, once the second server has answered.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(removed.size(), 1);
    QTRY_COMPARE(model.rowCount(), 1);
    // The row is fetched again because top pointed to the item that was removed.
    QVERIFY(static_cast<ServerTreeItemNode *>(model.item(0))->connection() == context->connection());
    QVERIFY(second.count(QStringLiteral("/api/")) >= 1);
}

void TestTreeModels::regExpLookup()
{
    TreeServer server;
    RowsModel model(server.context);
    QCOMPARE(model.regExp(QStringLiteral("unknown")).id, -1);
    QVERIFY(model.regExp(QStringLiteral("unknown")).isNull());
    model.setRegExp(QStringLiteral("u1"), rule(QStringLiteral("a"), QStringLiteral("0")));
    QCOMPARE(model.regExp(QStringLiteral("u1")).value, QStringLiteral("a"));
    // Setting a rule for a key that already has one replaces it.
    model.setRegExp(QStringLiteral("u1"), rule(QStringLiteral("b"), QStringLiteral("0")));
    QCOMPARE(model.regExp(QStringLiteral("u1")).value, QStringLiteral("b"));
    // Rules are kept apart by key: the one stored for u1 does not show up under another key.
    QVERIFY(model.regExp(QString()).isNull());
}

// Builds a grouping that mixes known and unknown refs, then checks the rows of the grouping, of
// its category and of a category that is changed afterwards.
void TestTreeModels::groupingRows()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    c->groups->add(c->group(2, QStringLiteral("Wall")));
    c->screens->add(c->screen(3, QStringLiteral("Left")));
    const QUuid root = c->rootId();

    OmSelection grouping;
    grouping.uuid = QStringLiteral("u-1");
    grouping.name = QStringLiteral("Hall");
    // Camera 99, group 98 and the device with a fresh id are not on the connection. They show how
    // a grouping and a category differ in handling refs without an object.
    grouping.items.cameras = {OmCameraRef(root, 0, 1), OmCameraRef(root, 0, 99)};
    grouping.items.groups = {OmGroupRef(root, 0, 2), OmGroupRef(root, 0, 98)};
    grouping.items.screens = {OmScreenRef(root, 0, 3)};
    grouping.items.devices = {OmDeviceRef(root, 0, QUuid::createUuid())};
    OmSelectionFolder category(QStringLiteral("Doors"), 2);
    category.items.cameras = {OmCameraRef(root, 0, 99), OmCameraRef(root, 0, 1)};
    category.items.groups = {OmGroupRef(root, 0, 98)};
    OmSelectionFolder nested(QStringLiteral("Inner"), 1);
    nested.items.screens = {OmScreenRef(root, 0, 3)};
    // The folders are filled from the inside out, because each assignment stores a copy; a change
    // to nested or category after it would not reach the grouping.
    category.items.folders = {nested};
    grouping.items.folders = {category};

    // Without groupings on the server the row stays empty.
    SelectionTreeItemNode offline(server.context, grouping);
    QCOMPARE(offline.rowCount(), 0);

    // Has to come before the next row is built, as the row count of the one above shows: the same
    // record gave no children without it.
    c->offerSelections();
    SelectionTreeItemNode node(server.context, grouping);
    QCOMPARE(node.selectionId(), QStringLiteral("u-1"));
    QCOMPARE(node.text(), QStringLiteral("Hall"));
    QCOMPARE(node.data(ServerTreeItem::NameRole).toString(), QStringLiteral("Hall"));
    QCOMPARE(node.data(Qt::ToolTipRole).toString(), c->stateString());
    QVERIFY(!node.data(ServerTreeItem::MimeTypeRole).isValid());
    // Objects the server does not list are left out; categories come last.
    QStringList names;
    QList<int> types;
    for (int row = 0; row < node.rowCount(); ++row) {
        names.append(node.child(row)->data(ServerTreeItem::NameRole).toString());
        types.append(node.child(row)->type());
        QCOMPARE(static_cast<ServerTreeItem *>(node.child(row))->selectionId(), QStringLiteral("u-1"));
    }
    // Six refs give three rows, since camera 99, group 98 and the device are dropped. The category
    // follows as the fourth.
    QCOMPARE(names, QStringList({"Gate", "Wall", "Left", "Doors"}));
    QCOMPARE(types.last(), int(ServerTreeItem::CategoryType));

    // A category keeps every reference, unknown ones included, cameras last.
    const auto *doors = static_cast<SelectionTreeItemCategory *>(node.child(3));
    QCOMPARE(doors->data(ServerTreeItem::OrderRole).toInt(), 2);
    // One group, one nested category and two cameras. Group 98 keeps its row here, although the
    // grouping itself left it out.
    QCOMPARE(doors->rowCount(), 4);
    QCOMPARE(doors->child(0)->type(), int(ServerTreeItem::GroupType));
    QCOMPARE(doors->child(1)->type(), int(ServerTreeItem::CategoryType));
    QCOMPARE(doors->child(1)->child(0)->text(), QStringLiteral("Left"));
    // The cameras keep the order of the record, 99 before 1, so the unknown one comes first.
    QCOMPARE(doors->child(2)->type(), int(ServerTreeItem::CameraType));
    QCOMPARE(doors->child(2)->text(), QString()); // camera 99 is gone: the default camera
    QCOMPARE(doors->child(3)->text(), QStringLiteral("Gate"));

    // An empty grouping record makes an empty root.
    OmSelection empty = grouping;
    empty.uuid.clear();
    empty.name.clear();
    SelectionTreeItemNode rootRow(server.context, empty);
    QCOMPARE(rootRow.rowCount(), 0);
    QCOMPARE(rootRow.text(), QString());

    // A renamed category answers with its new name at once.
    SelectionTreeItemCategory renamed(server.context, category, grouping.uuid);
    renamed.setName(QStringLiteral("Gates"));
    renamed.setWeight(7);
    QCOMPARE(renamed.text(), QStringLiteral("Gates"));
    QCOMPARE(renamed.data(Qt::ToolTipRole).toString(), QStringLiteral("Gates"));
    QCOMPARE(renamed.data(ServerTreeItem::NameRole).toString(), QStringLiteral("Gates"));
    QCOMPARE(renamed.data(ServerTreeItem::OrderRole).toInt(), 7);
}

void TestTreeModels::categoriesOrder_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<QStringList>("order");
    // The weights run against the names: Zulu has 1 and Alpha has 2, so sorting by weight puts
    // Zulu first and sorting by name puts Alpha first. The camera precedes the categories in both
    // modes.
    QTest::newRow("name mode: by weight") << 1 << QStringList({"Gate", "Zulu", "Alpha"});
    QTest::newRow("code mode: by name") << 2 << QStringList({"Gate", "Alpha", "Zulu"});
}

void TestTreeModels::categoriesOrder()
{
    QFETCH(int, sortType);
    QFETCH(QStringList, order);

    TreeServer server;
    TreeConnection *c = server.master;
    c->offerSelections();
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    // Set before the model and the proxy exist, so the first sort already uses this mode.
    server.context->server().setSortType(sortType);
    OmSelection grouping;
    grouping.uuid = QStringLiteral("u-1");
    grouping.name = QStringLiteral("Hall");
    grouping.items.cameras = {OmCameraRef(c->rootId(), 0, 1)};
    grouping.items.folders = {OmSelectionFolder(QStringLiteral("Alpha"), 2),
                              OmSelectionFolder(QStringLiteral("Zulu"), 1)};
    SelectionTreeModel model(server.context, grouping);
    FilteredTreeModel filter;
    configure(filter, &model);
    QCOMPARE(shownNames(filter, filter.index(0, 0)), order);
}

// Takes one model through its states: an empty root, nothing at all, all groupings below a root,
// and a single grouping. Along the way it checks which rules the model holds.
void TestTreeModels::allGroupings()
{
    TreeServer server;
    TreeConnection *c = server.master;
    // The names are chosen so that plain text and the rule disagree: as text "10-Hall" comes first
    // because 1 sorts before 2, while the rule puts "2-Gate" first.
    c->cameras->set({{1, c->camera(1, QStringLiteral("2-Gate"))}, {2, c->camera(2, QStringLiteral("10-Hall"))}});
    SelectionTreeModel model(server.context, OmSelection());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.item(0)->rowCount(), 0);

    // Without groupings on the server, nothing.
    model.showAllSelections();
    // Even the empty root row from before has to go when there are no groupings to show.
    QCOMPARE(model.rowCount(), 0);

    OmSelection byRule;
    byRule.uuid = QStringLiteral("u-rule");
    byRule.name = QStringLiteral("By rule");
    byRule.weight = 1;
    // For "2-Gate" group 1 captures 2 and group 2 captures Gate; for "10-Hall" they capture 10 and
    // Hall. Gate before Hall gives the order expected below.
    byRule.regexp = rule(QStringLiteral("^(\\d+)-(.*)$"), QStringLiteral("2,1"));
    byRule.items.cameras = {OmCameraRef(c->rootId(), 0, 1), OmCameraRef(c->rootId(), 0, 2)};
    // A copy with the same two cameras, so the different order of the names below can only come
    // from the missing rule.
    OmSelection plain = byRule;
    plain.uuid = QStringLiteral("u-plain");
    plain.name = QStringLiteral("Plain");
    plain.weight = 2;
    plain.regexp = OmRegExp();
    c->offerSelections()->set({byRule, plain}, QDateTime::currentDateTime());

    QSignalSpy inserted(&model, &QStandardItemModel::rowsInserted);
    model.showAllSelections();
    // The root row comes with both groupings under it, in one step.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.item(0)->rowCount(), 2);
    QCOMPARE(model.regExp(QStringLiteral("u-rule")), byRule.regexp);

    FilteredTreeModel filter;
    configure(filter, &model);
    // A plain index, valid only while the rows stay as they are; it must not be used after
    // showSelection() below has rebuilt them.
    const QModelIndex root = filter.index(0, 0);
    QCOMPARE(shownNames(filter, root), QStringList({"By rule", "Plain"}));
    // Each grouping orders its names by its own rule.
    QCOMPARE(shownNames(filter, filter.index(0, 0, root)), QStringList({"2-Gate", "10-Hall"}));
    QCOMPARE(shownNames(filter, filter.index(1, 0, root)), QStringList({"10-Hall", "2-Gate"}));

    // One grouping alone; the other rules are dropped.
    model.showSelection(plain);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.item(0)->text(), QStringLiteral("Plain"));
    QVERIFY(model.regExp(QStringLiteral("u-rule")).isNull());
}

TREE_SUITE(TestTreeModels);

#include "tst_treemodels.moc"
