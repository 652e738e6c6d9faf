/*
 * Checks the rows of the server tree against an in-memory server: their labels, icons, order,
 * payloads and enabled state, and the signals they raise in the model. Each test builds a
 * TreeServer, fills the collections of its master connection, and makes rows either singly through
 * objectItem or as a whole tree through topRow. It then changes a collection, the server record or
 * the connection state, and reads the result back through item roles and signal spies. Large sites
 * are shown a slice per turn of the event loop, so tests that wait for later slices use the QTRY
 * macros, while plain comparisons check what happened inside the call itself.
 */
#include "servertree/filteredtreemodel.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdatetime.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemimage.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreeitemscreen.h"
#include "servertree/servertreeitemwebsite.h"
#include "servertree/servertreeitemwidgets.h"
#include "servertree/xxxtreemodel.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Tests tell websites apart by id and name; the address is the same filler for each. The name may
// be empty: widgetLeaves passes such an entry to remove a named row, which shows that removal goes
// by id.
OmWebsite website(int id, const QString &name)
{
    OmWebsite entry;
    entry.id = id;
    entry.name = name;
    entry.url = QStringLiteral("http://intranet.lan/");
    return entry;
}

// With id 0 and an empty name the result counts as a null entry for the widgets folder, while id 0
// with a name gets a row.
OmImage image(int id, const QString &name)
{
    OmImage entry;
    entry.id = id;
    entry.name = name;
    return entry;
}

OmDateTime dateTime(int id, const QString &name)
{
    OmDateTime entry;
    entry.id = id;
    entry.name = name;
    entry.format = QStringLiteral("HH:mm");
    return entry;
}

// The picture an icon draws, to tell which icon a row shows.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

// The item of one object of the server, made after its object is listed.
ServerTreeItem *objectItem(TreeServer &server, int type, int id, const QString &name, int code)
{
    // The returned item has no parent, so the caller owns it until it is appended to a model. The
    // object goes into the collection first because the row looks it up there; camera, mosaic and
    // screen references hold only the root id, node 0 and the id.
    TreeConnection *c = server.master;
    switch (type) {
    case ServerTreeItem::CameraType:
        c->cameras->add(c->camera(id, name, code));
        return new ServerTreeItemCamera(server.context, OmCameraRef(c->rootId(), 0, id), QString());
    case ServerTreeItem::GroupType:
        c->groups->add(c->group(id, name, code));
        return new ServerTreeItemGroup(server.context, OmGroupRef(c->rootId(), 0, id), QString());
    case ServerTreeItem::ScreenType:
        c->screens->add(c->screen(id, name, code));
        return new ServerTreeItemScreen(server.context, OmScreenRef(c->rootId(), 0, id), QString());
    // Any other type makes a website, whose reference is built from the entry itself. The code
    // argument is dropped here, so a display code given for a website row has no effect.
    default:
        c->websites->add(website(id, name));
        return new ServerTreeItemWebsite(server.context, OmWebsiteRef(website(id, name)), QString());
    }
}

// The direct children of an item by their types, in row order.
QList<int> childTypes(const QStandardItem *item)
{
    QList<int> types;
    for (int row = 0; row < item->rowCount(); ++row)
        types.append(item->child(row)->type());
    return types;
}

QStringList childNames(const QStandardItem *item)
{
    QStringList names;
    for (int row = 0; row < item->rowCount(); ++row)
        names.append(item->child(row)->data(ServerTreeItem::NameRole).toString());
    return names;
}

// The top row of a server as the tree shows it once its connection exists.
ServerTreeItemNode *topRow(RowsModel &model, TreeServer &server)
{
    // The row joins the model before it is filled, so the insertions below it reach spies and
    // proxies on the model. Present objects come before the widgets folder, an order loneServer
    // checks. On a large site only the first rows stand when this returns; the others need the
    // event loop. On a cluster the folder call adds nothing to the top row.
    auto *node = new ServerTreeItemNode(server.context, server.master, QString());
    model.appendRow(node);
    node->addPresentObjects();
    node->addWidgetsFolder();
    return node;
}

} // namespace

// Qt Test runs the private slots, so a new test has to be declared among them to be run at all. A
// slot with the suffix _data fills the table for the slot of the same name, which then runs once
// per row of that table.
class TestTreeItems : public QObject
{
    Q_OBJECT

private slots:
    // Called before each test function and, for tests with a table, before each row of it, so a
    // setting written through m_profile in one run is not carried by the object into the next.
    // Together with cleanup this keeps two profiles from existing at once: reset(new ...) alone
    // would build the new one before destroying the old.
    void init() { m_profile.reset(new TreeProfile); }
    void cleanup() { m_profile.reset(); }

    void sortOrder_data();
    void sortOrder();
    void sortKeyOfRule_data();
    void sortKeyOfRule();
    void rowHeight_data();
    void rowHeight();
    void labelsWithViewCodes();
    void cameraIcon_data();
    void cameraIcon();
    void rowsFollowTheirNode();
    void largeSiteChangesToldOnce();
    void largeSiteSortReadsEachRowOnce();
    void largeSiteRemovalsToldPerRun();
    void largeSiteShownInSlices();
    void largeSiteScreensMadeInSlices();
    void cameraWaitsForItsNode();
    void popupsEnabled();
    void payloadsAndIds();
    void loneServer();
    void clusterRows();
    void clusterKnownBeforeTheTree();
    void addFilters();
    void removalsAndPrunedSettings();
    void nodeStateAndErrors();
    void widgetLeaves();
    void widgetsPresentBeforeTheFolder();

private:
    QScopedPointer<TreeProfile> m_profile;
};

void TestTreeItems::sortOrder_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<QString>("rule"); // the rule's expression; empty: no rule
    QTest::addColumn<QString>("groups");
    QTest::addColumn<int>("leftType");
    QTest::addColumn<QString>("leftName");
    QTest::addColumn<int>("leftCode");
    QTest::addColumn<int>("rightType");
    QTest::addColumn<QString>("rightName");
    QTest::addColumn<int>("rightCode");
    QTest::addColumn<bool>("less");

    // In the tables below, sort type 1 orders by name and 2 by display code. The names are mostly
    // chosen so that a wrong criterion would give the opposite answer.
    const int cam = ServerTreeItem::CameraType;
    const int scr = ServerTreeItem::ScreenType;
    const int grp = ServerTreeItem::GroupType;
    const int web = ServerTreeItem::WebsiteType;
    const QString rule = QStringLiteral("^(\\d+)-(.*)$");
    // The type decides before the name does: screens and mosaics come before cameras, and cameras
    // before websites. Z on the left and A on the right would give false if names were compared
    // first.
    QTest::newRow("screen before camera") << 1 << "" << "" << scr << "Z" << 0 << cam << "A" << 0 << true;
    QTest::newRow("camera after screen") << 1 << "" << "" << cam << "A" << 0 << scr << "Z" << 0 << false;
    QTest::newRow("mosaic before camera") << 2 << "" << "" << grp << "Z" << 9 << cam << "A" << 1 << true;
    QTest::newRow("camera before website") << 1 << "" << "" << cam << "Z" << 0 << web << "A" << 0 << true;
    // Codes compare as numbers: 3 < 12 is true, whereas as text "12" would come before "3".
    QTest::newRow("code 3 before 12") << 2 << "" << "" << cam << "Z" << 3 << cam << "A" << 12 << true;
    QTest::newRow("code 12 after 3") << 2 << "" << "" << cam << "A" << 12 << cam << "Z" << 3 << false;
    // Equal codes fall back on the upper-cased names. "abc" and "ABC" then tie, so neither is less
    // than the other, in this row and in the next. An ordering that answered true both ways would
    // break the sort.
    QTest::newRow("same code, names upper-cased") << 2 << "" << "" << cam << "abc" << 5 << cam << "ABC" << 5 << false;
    QTest::newRow("same code, other way") << 2 << "" << "" << cam << "ABC" << 5 << cam << "abc" << 5 << false;
    // Upper-cased, B comes before C. Compared by character code, "C" (67) would come before "b"
    // (98) and the answer would be false.
    QTest::newRow("same code, by name") << 2 << "" << "" << cam << "b" << 5 << cam << "C" << 5 << true;
    QTest::newRow("name mode ignores codes") << 1 << "" << "" << cam << "A" << 12 << cam << "B" << 3 << true;
    QTest::newRow("names upper-cased") << 1 << "" << "" << cam << "Camera A" << 0 << cam << "camera b" << 0 << true;
    QTest::newRow("names upper-cased, reversed") << 1 << "" << "" << cam << "camera b" << 0 << cam << "Camera A" << 0 << false;
    // Group list "2,1" turns "2-Gate" into the key Gate2 and "10-Hall" into Hall10, so the gate
    // comes first. By plain name "10-Hall" would lead, since the character 1 sorts before 2.
    QTest::newRow("rule keys") << 1 << rule << "2,1" << cam << "2-Gate" << 0 << cam << "10-Hall" << 0 << true;
    QTest::newRow("rule keys, reversed") << 1 << rule << "2,1" << cam << "10-Hall" << 0 << cam << "2-Gate" << 0 << false;
    // A name the rule matches comes before one it does not match, whatever the text says; the row
    // after this one checks the same rule from the other side.
    QTest::newRow("matching name first") << 1 << rule << "2,1" << cam << "10-Hall" << 0 << cam << "Hall" << 0 << true;
    QTest::newRow("unmatched name after") << 1 << rule << "2,1" << cam << "Hall" << 0 << cam << "2-Gate" << 0 << false;
    // When a rule is set but matches neither name, the names compare by character code: "C" (67)
    // is less than "b" (98). This differs from the upper-cased comparison used when there is no
    // rule.
    QTest::newRow("neither matches: case-sensitive") << 1 << rule << "2,1" << cam << "C" << 0 << cam << "b" << 0 << true;
    // Rule keys compare as text, not as numbers: "10" is less than "9" because the character 1
    // sorts before 9.
    QTest::newRow("number as text") << 1 << "^(\\d+)$" << "1" << cam << "10" << 0 << cam << "9" << 0 << true;
    QTest::newRow("empty group list: whole match") << 1 << "^\\d+" << "" << cam << "10" << 0 << cam << "9" << 0 << true;
    // The expression does not compile, and the answer is the one for no rule at all: upper-cased,
    // B comes before C. Had it counted as a rule that matches nothing, the case-sensitive
    // comparison would give false.
    QTest::newRow("broken rule counts as none") << 1 << "(" << "1" << cam << "b" << 0 << cam << "C" << 0 << true;
    QTest::newRow("screens by text, case-sensitive") << 1 << "" << "" << scr << "A" << 0 << scr << "b" << 0 << true;
    QTest::newRow("screens by text, reversed") << 1 << "" << "" << scr << "b" << 0 << scr << "A" << 0 << false;
    // With the rule applied the keys would be Hall10 and Gate2 and the answer false; by label
    // "10-Hall" comes before "2-Gate".
    QTest::newRow("screens ignore the rule") << 1 << rule << "2,1" << scr << "10-Hall" << 0 << scr << "2-Gate" << 0 << true;
    QTest::newRow("screens ignore the code mode") << 2 << "" << "" << scr << "A" << 9 << scr << "B" << 1 << true;
    QTest::newRow("websites by name") << 1 << "" << "" << web << "b" << 0 << web << "C" << 0 << true;
}

void TestTreeItems::sortOrder()
{
    QFETCH(int, sortType);
    QFETCH(QString, rule);
    QFETCH(QString, groups);
    QFETCH(int, leftType);
    QFETCH(QString, leftName);
    QFETCH(int, leftCode);
    QFETCH(int, rightType);
    QFETCH(QString, rightName);
    QFETCH(int, rightCode);
    QFETCH(bool, less);

    TreeServer server;
    // The tree's sort menu changes the context's record in place.
    server.context->server().setSortType(sortType);
    RowsModel model(server.context);
    // An empty rule column means the model gets no rule, which is a different case from a rule
    // that is set but broken or unmatched.
    if (!rule.isEmpty()) {
        OmRegExp named;
        named.id = 4;
        named.name = QStringLiteral("rule");
        named.value = rule;
        named.group = groups;
        model.setRegExp(QString(), named);
    }
    // The ids differ so that both objects can stand in one collection; with equal ids the second
    // would replace the first and both rows would read the same object.
    ServerTreeItem *left = objectItem(server, leftType, 1, leftName, leftCode);
    ServerTreeItem *right = objectItem(server, rightType, 2, rightName, rightCode);
    // The rule was given to the model, so the rows are appended before they are compared. From
    // here on the model owns and deletes them.
    model.appendRow(left);
    model.appendRow(right);
    QCOMPARE(*left < *right, less);
}

void TestTreeItems::sortKeyOfRule_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    // In "10-Hall" group 1 is "10" and group 2 is "Hall". The list "2,1" joins them in the order
    // it names them, without a separator, which gives Hall10.
    QTest::newRow("groups in order") << "^(\\d+)-(.*)$" << "2,1" << "10-Hall" << "Hall10";
    QTest::newRow("no match") << "^(\\d+)-(.*)$" << "2,1" << "Hall" << "";
    QTest::newRow("empty list: whole match") << "\\d+" << "" << "cam 42 north" << "42";
    // A list entry that is no number falls back to group 0, the whole match. In the next row
    // 99999999999 does not fit a 32-bit int and ends the same way.
    QTest::newRow("not a number: group 0") << "(\\d+)" << "x" << "cam 42" << "42";
    QTest::newRow("out of range: group 0") << "(\\d+)" << "99999999999" << "cam 42" << "42";
    // Group 1 gives "42". The expression has no group 7, so that entry adds an empty text instead
    // of dropping the key.
    QTest::newRow("missing group adds nothing") << "(\\d+)" << "1,7" << "cam 42" << "42";
    QTest::newRow("broken expression") << "(" << "0" << "cam" << "";
}

void TestTreeItems::sortKeyOfRule()
{
    QFETCH(QString, expression);
    QFETCH(QString, groups);
    QFETCH(QString, name);
    QFETCH(QString, key);

    TreeServer server;
    // getValue works on the rule and the name passed to it, so a default-built reference is enough
    // and no camera has to be listed.
    ServerTreeItemCamera item(server.context, OmCameraRef(), QString());
    OmRegExp rule;
    rule.value = expression;
    rule.group = groups;
    QCOMPARE(item.getValue(rule, name), key);
}

void TestTreeItems::rowHeight_data()
{
    QTest::addColumn<QVariant>("scale");
    QTest::addColumn<int>("height");
    // The heights are not the unset height times the scale: 17 x 2.0 is 34, yet 35 is expected. A
    // new scale therefore cannot be added to the table by multiplying 17.
    QTest::newRow("unset") << QVariant() << 17;
    QTest::newRow("1.2") << QVariant(1.2) << 21;
    QTest::newRow("1.5") << QVariant(1.5) << 26;
    QTest::newRow("1.7") << QVariant(1.7) << 29;
    QTest::newRow("2.0") << QVariant(2.0) << 35;
}

void TestTreeItems::rowHeight()
{
    QFETCH(QVariant, scale);
    QFETCH(int, height);
    // The scale is written before the items are built, so this test covers rows made under a given
    // scale, not rows that live through a change of it.
    m_profile->profile->setValue(ProfileSettings::InterfaceFontSize, scale);
    TreeServer server;
    ServerTreeItemCamera camera(server.context, OmCameraRef(), QString());
    ServerTreeItemWidgets folder(server.context, QString());
    // A width of -1 leaves the width of the size hint unset, so the row fixes its height alone.
    // Camera row and widgets folder must agree on it for the tree to have even rows.
    QCOMPARE(camera.data(Qt::SizeHintRole).toSize(), QSize(-1, height));
    QCOMPARE(folder.data(Qt::SizeHintRole).toSize(), QSize(-1, height));
    QCOMPARE(camera.data(Qt::ForegroundRole).value<QColor>(), QColor(QStringLiteral("#FFFFFF")));
}

void TestTreeItems::labelsWithViewCodes()
{
    TreeServer server;
    // No model takes these items, so scoped pointers delete them at the end of the test.
    QScopedPointer<ServerTreeItem> hall(objectItem(server, ServerTreeItem::CameraType, 1, "Hall", 12));
    QScopedPointer<ServerTreeItem> yard(objectItem(server, ServerTreeItem::CameraType, 2, "Yard", 0));
    QScopedPointer<ServerTreeItem> mosaic(objectItem(server, ServerTreeItem::GroupType, 3, "Wall", 7));
    QScopedPointer<ServerTreeItem> screen(objectItem(server, ServerTreeItem::ScreenType, 4, "Left", 2));

    QCOMPARE(hall->text(), QStringLiteral("Hall"));
    QCOMPARE(mosaic->data(Qt::ToolTipRole).toString(), QStringLiteral("Wall"));

    // The items are not rebuilt after the setting changes: each call for the text reads the
    // setting again, so the same four objects show their codes now and lose them once it is
    // switched off.
    m_profile->profile->setValue(ProfileSettings::InterfaceCodeVueListEnabled, true);
    QCOMPARE(hall->text(), QStringLiteral("(12) Hall"));
    // Code 0 means that there is no code to show, so the label stays bare instead of reading "(0)
    // Yard".
    QCOMPARE(yard->text(), QStringLiteral("Yard"));
    QCOMPARE(mosaic->text(), QStringLiteral("(7) Wall"));
    QCOMPARE(mosaic->data(Qt::ToolTipRole).toString(), QStringLiteral("(7) Wall"));
    QCOMPARE(screen->text(), QStringLiteral("(2) Left"));
    // A camera row offers no plain tooltip, while a mosaic row repeats its label there, code
    // included.
    QVERIFY(!hall->data(Qt::ToolTipRole).isValid());
    // The name role never carries the code.
    QCOMPARE(hall->data(ServerTreeItem::NameRole).toString(), QStringLiteral("Hall"));

    // Rows read their object at every call: a renamed camera shows its new name.
    server.master->cameras->add(server.master->camera(1, QStringLiteral("Hall B"), 12));
    // Adding a camera under an id already listed replaces the entry, and the row finds the new one
    // through its unchanged reference.
    QCOMPARE(hall->text(), QStringLiteral("(12) Hall B"));

    m_profile->profile->setValue(ProfileSettings::InterfaceCodeVueListEnabled, false);
    QCOMPARE(hall->text(), QStringLiteral("Hall B"));
}

void TestTreeItems::cameraIcon_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("recording");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<QString>("icon");

    // The rows run from the strongest condition to the weakest: a status of 0 wins over
    // everything, then recording state -1, then the alarm, then states 2 and 1, and last the idle
    // icon. The third row, for example, has recording 2 and alarm 1 and must show the alarm.
    QTest::newRow("disconnected, even in alarm") << 0 << 1 << 1 << "ic_cam_disconnected";
    QTest::newRow("recording error before alarm") << 1 << -1 << 1 << "ic_cam_werror";
    QTest::newRow("alarm before forced") << 1 << 2 << 1 << "ic_cam_alarm";
    QTest::newRow("forced recording") << 1 << 2 << 0 << "ic_cam_forced";
    QTest::newRow("recording") << 1 << 1 << 0 << "ic_cam_regular";
    QTest::newRow("idle") << 1 << 0 << 0 << "ic_cam";
}

void TestTreeItems::cameraIcon()
{
    QFETCH(int, status);
    QFETCH(int, recording);
    QFETCH(int, alarm);
    QFETCH(QString, icon);

    TreeServer server;
    OmCamera camera = server.master->camera(1, QStringLiteral("Gate"), 0, status);
    // The states are set on the local object before it is added, so that the listed camera the row
    // reads already carries them.
    camera.setRecordingState(recording);
    camera.setAlarmState(alarm);
    server.master->cameras->add(camera);
    ServerTreeItemCamera item(server.context, camera.ref(), QString());
    // The names carry no suffix: the image reader finds the drawing.
    const QImage expected = iconImage(QIcon(QStringLiteral(":/images/") + icon));
    // Without this check a drawing that failed to load would give a null image, and a null icon
    // from the row would compare equal to it.
    QVERIFY(!expected.isNull());
    QCOMPARE(iconImage(item.data(Qt::DecorationRole).value<QIcon>()), expected);
    // The drawing also has to differ from the idle one, or a row stuck on the idle icon could
    // pass.
    if (icon != QLatin1String("ic_cam"))
        QVERIFY(expected != iconImage(QIcon(QStringLiteral(":/images/ic_cam"))));

    // An unknown camera shows the disconnected icon and keeps its reference.
    ServerTreeItemCamera unknown(server.context, OmCameraRef(server.master->rootId(), 0, 99), QString());
    QCOMPARE(iconImage(unknown.data(Qt::DecorationRole).value<QIcon>()),
             iconImage(QIcon(QStringLiteral(":/images/ic_cam_disconnected"))));
    // The id role reports the camera that was found, so an unknown one gives -1. The reference
    // role gives the stored reference with id 99, so the row still says which camera it stands
    // for.
    QCOMPARE(unknown.data(ServerTreeItem::IdRole).toInt(), -1);
    QCOMPARE(unknown.data(ServerTreeItem::RefDataRole).toByteArray(),
             OmCameraRef(server.master->rootId(), 0, 99).toByteArray());
}

void TestTreeItems::rowsFollowTheirNode()
{
    TreeServer server;
    TreeConnection *c = server.master;
    RowsModel model(server.context);
    ServerTreeItem *camera = objectItem(server, ServerTreeItem::CameraType, 1, "Gate", 0);
    ServerTreeItem *mosaic = objectItem(server, ServerTreeItem::GroupType, 2, "Wall", 0);
    ServerTreeItem *screen = objectItem(server, ServerTreeItem::ScreenType, 3, "Left", 0);
    // A device is keyed by a QUuid, which objectItem, with its int id, cannot take. The device is
    // therefore listed here and its reference read back from the collection.
    c->devices->add(c->device(QUuid::createUuid(), QStringLiteral("Door")));
    auto *device = new ServerTreeItemDevice(server.context, c->devices->values().first().ref(), QString());
    const QList<ServerTreeItem *> rows{camera, mosaic, screen, device};
    for (ServerTreeItem *row : rows)
        model.appendRow(row);
    for (ServerTreeItem *row : rows)
        QVERIFY(row->isEnabled());

    // The spy starts after the four rows are in and checked, so it counts only what the state
    // changes cause.
    QSignalSpy changes(&model, &QStandardItemModel::dataChanged);
    c->setUsable(OmConnection::Connecting);
    for (ServerTreeItem *row : rows)
        QVERIFY2(!row->isEnabled(), row->text().toUtf8());
    // The sibling rows are told at once, over their whole span.
    QCOMPARE(changes.size(), 1);
    // The single signal runs from row 0 to row 3. Rows that each told their own change would give
    // four signals, each with its own layout pass in a view.
    QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changes.at(0).at(1).toModelIndex().row(), rows.size() - 1);

    c->setUsable(OmConnection::Connected);
    for (ServerTreeItem *row : rows)
        QVERIFY(row->isEnabled());
    // The state is still Connected here: an error alone is enough to disable the rows, and
    // clearing it enables them again.
    c->setError(OmConnection::AuthenticationError);
    for (ServerTreeItem *row : rows)
        QVERIFY(!row->isEnabled());
    c->setError(OmConnection::NoError);
    for (ServerTreeItem *row : rows)
        QVERIFY(row->isEnabled());

    // A camera row repaints when its camera changes, not when another one does.
    changes.clear();
    // Camera 5 has no row in this model, and no node row is there to make one, so nothing may be
    // signalled.
    c->cameras->add(c->camera(5, QStringLiteral("Other")));
    QCOMPARE(changes.size(), 0);
    c->cameras->add(c->camera(1, QStringLiteral("Gate 2")));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), camera->index());

    // A camera row made while its node is unusable starts disabled.
    c->setUsable(OmConnection::Disconnected);
    // This item belongs to no model and got no change signal after it was built, so its disabled
    // flag has to come from the constructor reading the node's state.
    ServerTreeItemCamera late(server.context, OmCameraRef(c->rootId(), 0, 1), QString());
    QVERIFY(!late.isEnabled());
}

void TestTreeItems::largeSiteChangesToldOnce()
{
    // A site of thousands of rows: each change of the connection, and a camera list that changed
    // every camera, reach the model as one signal per parent rather than one per row, which the
    // view would lay out again each time.
    constexpr int Count = 5000;
    TreeServer server;
    TreeConnection *c = server.master;
    OmCameraMap cameras;
    OmGroupMap groups;
    // Every tenth id also gets a group, which makes 500 groups. With the 5000 cameras and the
    // widgets folder the top row ends up with 5501 children.
    for (int id = 1; id <= Count; ++id) {
        cameras.insert(id, c->camera(id, QStringLiteral("Camera %1").arg(id)));
        if (id % 10 == 0)
            groups.insert(id, c->group(id, QStringLiteral("Group %1").arg(id)));
    }
    c->cameras->set(cameras);
    c->groups->set(groups);
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    // Shown a slice per turn of the event loop.
    QTRY_COMPARE(top->rowCount(), Count + Count / 10 + 1);

    // One signal per slice of rows of each parent, a slice per turn of the event loop: the top
    // row, and the rows below it in slices.
    constexpr int Slice = ServerTreeItem::SliceRows;
    // Adding Slice - 1 before the division rounds up, so a last, partly filled slice counts too;
    // the leading 1 is the signal for the top row itself. Were Slice 1000, the 5501 children would
    // give 6500 / 1000 = 6, and 7 signals in all.
    const int slices = 1 + (Count + Count / 10 + 1 + Slice - 1) / Slice;
    QSignalSpy changes(&model, &QStandardItemModel::dataChanged);
    c->setUsable(OmConnection::Connecting);
    // Before the event loop runs, at most the top row and one slice below it may have been told;
    // QTRY_COMPARE then turns the loop until the others have followed.
    QVERIFY(changes.size() <= 2);
    QTRY_COMPARE(changes.size(), slices);
    // The widgets folder is passed over, since only camera and group rows are checked here.
    for (int row = 0; row < top->rowCount(); ++row) {
        const QStandardItem *item = top->child(row);
        if (item->type() == ServerTreeItem::CameraType || item->type() == ServerTreeItem::GroupType)
            QVERIFY(!item->isEnabled());
    }
    // The flags change with the slice that tells them: the first slice at once, the others in
    // the turns that follow.
    c->setUsable(OmConnection::Connected);
    QVERIFY(top->child(0)->isEnabled());
    QTRY_VERIFY(top->child(top->rowCount() - 2)->isEnabled());
    // The spy is not cleared between the two state changes, so it holds the signals of both.
    QTRY_COMPARE(changes.size(), 2 * slices);

    changes.clear();
    // The ids stay the same and only the names change, so the list must be taken as changed
    // cameras whose rows stay, not as removals and additions.
    for (auto it = cameras.begin(); it != cameras.end(); ++it)
        it->setName(it->name() + QStringLiteral(" renamed"));
    c->cameras->set(cameras);
    QTRY_COMPARE(changes.size(), (Count + 1 + Slice - 1) / Slice);
    int told = 0;
    for (const QList<QVariant> &change : std::as_const(changes)) {
        const QModelIndex first = change.at(0).toModelIndex();
        const QModelIndex last = change.at(1).toModelIndex();
        QCOMPARE(first.parent(), top->index());
        // In parts: no pass over the whole list.
        QVERIFY(last.row() - first.row() + 1 <= qMin(Slice, Count / 2));
        told += last.row() - first.row() + 1;
    }
    // A lower bound, since a run of adjacent rows may also cover a row that is no camera. Fewer
    // than 5000 would mean that some renamed camera was not told.
    QVERIFY(told >= Count);
}

void TestTreeItems::largeSiteSortReadsEachRowOnce()
{
    // The proxy compares each row some twenty times to order thousands of rows: what a row
    // orders by is read from its camera once, and again only after a change of the cameras, of
    // the rule or of the sort type, each of which orders the rows anew.
    constexpr int Count = 5000;
    TreeServer server;
    TreeConnection *c = server.master;
    OmCameraMap cameras;
    // Names are padded to five digits so that text order equals number order. The codes run the
    // other way: camera 1 has code 4999 and camera 5000 has code 0.
    for (int id = 1; id <= Count; ++id)
        cameras.insert(id, c->camera(id, QStringLiteral("Camera %1").arg(id, 5, 10, QLatin1Char('0')), Count - id));
    c->cameras->set(cameras);
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    QTRY_COMPARE(top->rowCount(), Count + 1);
    FilteredTreeModel filter;
    filter.setSourceModel(&model);
    // The proxy is sorted and invalidated many times below. A plain QModelIndex must not be kept
    // across such changes, while a persistent one is updated by the model.
    const QPersistentModelIndex shownTop = filter.index(0, 0);
    const auto firstName = [&] {
        return filter.index(0, 0, shownTop).data(ServerTreeItem::NameRole).toString();
    };

    // The counter is cleared before each measured step. It is read after firstName has fetched a
    // child row, so that work the proxy puts off until a row is asked for is counted as well.
    c->cameras->lookups = 0;
    filter.sort(0);
    QCOMPARE(firstName(), QStringLiteral("Camera 00001"));
    // The limit is 20000 lookups. Ordering 5000 rows takes about 5000 x 12, or 60000, comparisons,
    // so a row that looked up its camera at each comparison would go far beyond it.
    QVERIFY2(c->cameras->lookups <= 4 * Count, qPrintable(QString::number(c->cameras->lookups)));
    c->cameras->lookups = 0;
    filter.invalidate();
    // Nothing changed since the last sort, so ordering again has the lower limit of 10000 lookups,
    // which leaves no room for reading the sort values at each comparison.
    QVERIFY2(c->cameras->lookups <= 2 * Count, qPrintable(QString::number(c->cameras->lookups)));

    // Renamed the other way round: the last camera comes first.
    for (auto it = cameras.begin(); it != cameras.end(); ++it)
        it->setName(QStringLiteral("Camera %1").arg(Count + 1 - it.key(), 5, 10, QLatin1Char('0')));
    c->cameras->set(cameras);
    QCOMPARE(firstName(), QStringLiteral("Camera 00001"));
    // The new number of a name is 5001 - id, so camera 5000 is now "Camera 00001". The test does
    // not call invalidate() here: the proxy has to reorder on the signals of the change.
    QCOMPARE(filter.index(0, 0, shownTop).data(ServerTreeItem::IdRole).toInt(), Count);

    // By display code: the highest id has code 0.
    server.context->server().setSortType(2);
    // The sort type is written into the record in place, so the test itself asks the proxy to
    // order its rows again.
    filter.invalidate();
    QCOMPARE(filter.index(0, 0, shownTop).data(ServerTreeItem::IdRole).toInt(), Count);
    server.context->server().setSortType(1);

    // A rule whose key is the name's last digit: the names ending in 0 come first.
    OmRegExp rule;
    rule.id = 1;
    rule.name = QStringLiteral("last digit");
    // The greedy \d+ takes all digits but the last, which is left for group 1: "Camera 00010"
    // gives the key "0".
    rule.value = QStringLiteral("^Camera \\d+(\\d)$");
    rule.group = QStringLiteral("1");
    model.setRegExp(QString(), rule);
    filter.invalidate();
    QVERIFY(firstName().endsWith(QLatin1Char('0')));
    // Of the numbers 1 to 5000, 500 end in each digit. Rows 0 to 499 therefore end in 0, and row
    // 500 is the first that ends in 1.
    QVERIFY(filter.index(Count / 10, 0, shownTop).data(ServerTreeItem::NameRole).toString().endsWith(QLatin1Char('1')));
}

void TestTreeItems::largeSiteRemovalsToldPerRun()
{
    // Cameras that leave a large site go in runs of adjacent rows: one removal each for the
    // models, which the proxy and the view would otherwise map and lay out once per camera.
    constexpr int Count = 5000;
    TreeServer server;
    TreeConnection *c = server.master;
    OmCameraMap cameras;
    for (int id = 1; id <= Count; ++id)
        cameras.insert(id, c->camera(id, QStringLiteral("Camera %1").arg(id, 5, 10, QLatin1Char('0'))));
    c->cameras->set(cameras);
    c->groups->add(c->group(1, QStringLiteral("Mosaic")));
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    // The 5000 cameras, the mosaic and the widgets folder. The wait matters: rows still pending
    // would not be there to be removed and would change the count of removals.
    QTRY_COMPARE(top->rowCount(), Count + 2);

    QSignalSpy removals(&model, &QStandardItemModel::rowsRemoved);
    OmCameraMap kept;
    for (int id = 2001; id <= 3000; ++id)
        kept.insert(id, cameras.value(id));
    c->cameras->set(kept);
    // Cameras 1 to 2000 and 3001 to 5000 leave, which makes two runs around the kept block. The
    // comparison does not wait, so the rows must be gone when set() returns.
    QCOMPARE(removals.size(), 2);
    QCOMPARE(top->rowCount(), 1000 + 2);
    QList<int> ids;
    for (int row = 0; row < top->rowCount(); ++row) {
        if (top->child(row)->type() == ServerTreeItem::CameraType)
            ids.append(top->child(row)->data(ServerTreeItem::IdRole).toInt());
    }
    QCOMPARE(ids.size(), 1000);
    QCOMPARE(ids.first(), 2001);
    QCOMPARE(ids.last(), 3000);
    const QList<int> types = childTypes(top);
    // Compared as sets, because this test asks which kinds of row are left and not where they
    // stand.
    QCOMPARE(QSet<int>(types.begin(), types.end()),
             (QSet<int>{ServerTreeItem::CameraType, ServerTreeItem::GroupType, ServerTreeItem::WidgetsType}));
}

void TestTreeItems::largeSiteShownInSlices()
{
    // A large site's cameras reach the model a slice per turn of the event loop, each slice the
    // next run in the tree's order, so that no pass of the proxy and the view takes them all and
    // each slice lands in the proxy as one run; their rows are made a slice at a time too.
    constexpr int Count = 5000;
    constexpr int Slice = ServerTreeItem::SliceRows;
    TreeServer server;
    TreeConnection *c = server.master;
    RowsModel model(server.context);
    // The collections are still empty, so the widgets folder is the only child and stands at row
    // 0; this is the 1 added to the row counts below.
    ServerTreeItemNode *top = topRow(model, server);
    FilteredTreeModel filter;
    filter.setSourceModel(&model);
    filter.sort(0);
    QSignalSpy inserted(&model, &QStandardItemModel::rowsInserted);
    QSignalSpy shown(&filter, &QAbstractItemModel::rowsInserted);
    OmCameraMap cameras;
    // Names count down as ids go up: camera 1 is "Camera 05000" and camera 5000 is "Camera 00001".
    // A first slice picked by id instead of by the tree's order would thus hold the wrong cameras.
    for (int id = 1; id <= Count; ++id)
        cameras.insert(id, c->camera(id, QStringLiteral("Camera %1").arg(Count + 1 - id, 5, 10, QLatin1Char('0'))));
    c->cameras->lookups = 0;
    c->cameras->set(cameras);
    // The rows waiting are made with their slice: the first pass reads the cameras of the
    // first slice only, through their rows (the proxy's sort and filter).
    QVERIFY2(c->cameras->lookups <= 4 * Slice, qPrintable(QString::number(c->cameras->lookups)));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(top->rowCount(), Slice + 1);
    // Row 1 of the model itself, just behind the folder, so the slice arrives already in order and
    // does not rely on the proxy for it.
    QCOMPARE(top->child(1)->data(ServerTreeItem::NameRole).toString(), QStringLiteral("Camera 00001"));

    // The last in order waits for its slice: once gone from the list it is never shown.
    c->cameras->remove(1);
    // The 4999 cameras left plus the folder. Camera 1, last by name, was removed while it still
    // waited and must not turn up with a later slice.
    QTRY_COMPARE(top->rowCount(), Count - 1 + 1);
    QCOMPARE(inserted.size(), (Count - 1 + Slice - 1) / Slice);
    // One insertion in the proxy for each one in the model: a slice scattered over the proxy's
    // order would be split into several.
    QCOMPARE(shown.size(), inserted.size());
    for (const QList<QVariant> &arguments : std::as_const(inserted))
        QVERIFY(arguments.at(2).toInt() - arguments.at(1).toInt() + 1 <= Slice);
    const QModelIndex shownTop = filter.index(0, 0);
    QStringList names;
    for (int row = 0; row < filter.rowCount(shownTop); ++row)
        names.append(filter.index(row, 0, shownTop).data(ServerTreeItem::NameRole).toString());
    QCOMPARE(names.size(), Count);
    QCOMPARE(names.at(Count - 2), QStringLiteral("Camera 04999"));
    QVERIFY(!names.contains(QStringLiteral("Camera 05000")));
    // The proxy puts the folder last, at index 4999, with "Camera 04999" just before it. The range
    // stops one short to leave the folder's name out of the check.
    QVERIFY(std::is_sorted(names.begin(), names.end() - 1));

    // A row that goes with rows still waiting takes them along.
    c->cameras->set(OmCameraMap());
    QCOMPARE(top->rowCount(), 1);
    c->cameras->set(cameras);
    QCOMPARE(top->rowCount(), 1 + Slice);
    // Taking out the top row deletes its item while most cameras still wait for their slice. The
    // wait of 0 ms runs the event loop, so a slice that was still scheduled would act on the
    // deleted row here.
    model.removeRow(0);
    QTest::qWait(0);
    QCOMPARE(model.rowCount(), 0);
}

void TestTreeItems::largeSiteScreensMadeInSlices()
{
    // A large site's screens, ordered by their labels, are made and shown a slice at a time as
    // its cameras are: the first pass reads no screen through a row.
    constexpr int Count = 5000;
    constexpr int Slice = ServerTreeItem::SliceRows;
    TreeServer server;
    TreeConnection *c = server.master;
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    OmScreenMap screens;
    // As with the cameras above, labels count down while ids go up, so "Wall 00001" belongs to
    // screen 5000 and id order cannot pass for label order.
    for (int id = 1; id <= Count; ++id)
        screens.insert(id, c->screen(id, QStringLiteral("Wall %1").arg(Count + 1 - id, 5, 10, QLatin1Char('0'))));
    c->screens->lookups = 0;
    c->screens->set(screens);
    // Read before the event loop runs: with 5000 screens listed, even one lookup for each would
    // reach the limit.
    QVERIFY2(c->screens->lookups < Count, qPrintable(QString::number(c->screens->lookups)));
    QCOMPARE(top->rowCount(), Slice + 1);
    QTRY_COMPARE(top->rowCount(), Count + 1);
    QStringList names;
    for (int row = 0; row < top->rowCount(); ++row) {
        if (top->child(row)->type() == ServerTreeItem::ScreenType)
            names.append(top->child(row)->data(Qt::DisplayRole).toString());
    }
    QCOMPARE(names.size(), Count);
    QCOMPARE(names.first(), QStringLiteral("Wall 00001"));
    // The names come from the source model with no proxy between, so it is the slices themselves
    // that must arrive in label order.
    QVERIFY(std::is_sorted(names.begin(), names.end()));
}

void TestTreeItems::cameraWaitsForItsNode()
{
    TreeServer server;
    TreeConnection *c = server.master;
    // Other objects may listen to the same signal, so the test counts receivers relative to this
    // number instead of expecting a fixed one.
    const int before = c->nodesAddedReceivers();
    ServerTreeItemCamera item(server.context, OmCameraRef(c->rootId(), 3, 7), QString());
    QCOMPARE(c->nodesAddedReceivers(), before + 1);
    // While node 3 is unknown there is no state to follow and no camera to read: the row is
    // enabled and its label empty.
    QVERIFY(item.isEnabled());
    QCOMPARE(item.text(), QString());

    // Nodes that are not node 3: still one wait.
    server.addNode(2, QStringLiteral("Two"));
    server.addNode(4, QStringLiteral("Four"));
    QCOMPARE(c->nodesAddedReceivers(), before + 1);

    TreeConnection *three = server.addNode(3, QStringLiteral("Three"));
    // Once its node is there the item stops listening, so nodes that join later no longer reach
    // it.
    QCOMPARE(c->nodesAddedReceivers(), before);
    three->cameras = new TreeCameras(three);
    // The node's own collection is the one the lookups reach.
    three->setCameras(three->cameras);
    three->cameras->add(three->camera(7, QStringLiteral("Dock")));
    // The same item, never rebuilt, now finds its camera through node 3, and the lines after this
    // show that it follows that node's state too.
    QCOMPARE(item.text(), QStringLiteral("Dock"));
    three->setUsable(OmConnection::Connecting);
    QVERIFY(!item.isEnabled());
}

void TestTreeItems::popupsEnabled()
{
    TreeServer server;
    // Camera 5 is not in any collection. Whether popups are enabled depends on the server record
    // alone, and without an entry there they are.
    const OmCameraRef ref(server.master->rootId(), 0, 5);
    ServerTreeItemCamera item(server.context, ref, QString());
    QVERIFY(item.popupsEnabled());

    // This is a copy, so changes to it count only once setServer has put it back into the context.
    OmServer record = server.context->server();
    OmCameraInfo info(5);
    // The time says when popups start again, so one in the future switches them off. Sixty seconds
    // leave a wide margin for a slow run.
    info.startActivatePopup = QDateTime::currentDateTime().addSecs(60);
    record.setCameraInfo(0, info);
    server.context->setServer(record);
    QVERIFY(!item.popupsEnabled());

    // One second in the past is enough for popups to be back, although the entry for the camera is
    // still in the record.
    info.startActivatePopup = QDateTime::currentDateTime().addSecs(-1);
    record.setCameraInfo(0, info);
    server.context->setServer(record);
    QVERIFY(item.popupsEnabled());
}

void TestTreeItems::payloadsAndIds()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(4, QStringLiteral("Gate"), 3));
    const QUuid deviceId = QUuid::createUuid();
    c->devices->add(c->device(deviceId, QStringLiteral("Door")));
    c->groups->add(c->group(6, QStringLiteral("Wall"), 8));
    c->screens->add(c->screen(2, QStringLiteral("Left"), 1));
    const OmCameraRef cameraRef(c->rootId(), 0, 4);
    const OmDeviceRef deviceRef(c->rootId(), 0, deviceId);
    const OmGroupRef groupRef(c->rootId(), 0, 6);
    const OmScreenRef screenRef(c->rootId(), 0, 2);

    // The id is a QVariant because a device is identified by a QUuid and the others by an int. The
    // items live on the stack of this function and outlast the table that points to them.
    struct Expected
    {
        ServerTreeItem *item;
        const char *mime;
        QByteArray bytes;
        QVariant id;
        int code;
        QString name;
    };
    ServerTreeItemCamera camera(server.context, cameraRef, QString());
    ServerTreeItemDevice device(server.context, deviceRef, QString());
    ServerTreeItemGroup group(server.context, groupRef, QString());
    ServerTreeItemScreen screen(server.context, screenRef, QString());
    const QList<Expected> table{
        {&camera, "application/vnd.ormelian.cameraref", cameraRef.toByteArray(), 4, 3, "Gate"},
        {&device, "application/vnd.ormelian.deviceref", deviceRef.toByteArray(), deviceId, 0, "Door"},
        {&group, "application/vnd.ormelian.groupref", groupRef.toByteArray(), 6, 8, "Wall"},
        {&screen, "application/vnd.ormelian.screenref", screenRef.toByteArray(), 2, 1, "Left"}};
    for (const Expected &row : table) {
        QCOMPARE(row.item->data(ServerTreeItem::MimeTypeRole).toString(), QString::fromLatin1(row.mime));
        QCOMPARE(row.item->data(ServerTreeItem::RefDataRole).toByteArray(), row.bytes);
        // If the reference gave no bytes, an empty payload from the row would match it in the
        // comparison above; this check rules that out.
        QVERIFY(!row.bytes.isEmpty());
        QCOMPARE(row.item->data(ServerTreeItem::IdRole), row.id);
        QCOMPARE(row.item->data(ServerTreeItem::DisplayCodeRole).toInt(), row.code);
        QCOMPARE(row.item->data(ServerTreeItem::NameRole).toString(), row.name);
        QCOMPARE(row.item->data(ServerTreeItem::NodeIdRole).toInt(), 0);
        QVERIFY(row.item->isDragEnabled());
        QVERIFY(!row.item->isEditable());
    }
    QCOMPARE(device.data(Qt::ToolTipRole).toString(), QStringLiteral("Door"));
    QVERIFY(screen.isDropEnabled());
}

void TestTreeItems::loneServer()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    c->groups->add(c->group(2, QStringLiteral("Wall")));
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);

    QCOMPARE(top->text(), QStringLiteral("Alpha (master)"));
    QCOMPARE(top->data(ServerTreeItem::NameRole).toString(), QStringLiteral("Alpha"));
    QVERIFY(!top->data(ServerTreeItem::MimeTypeRole).isValid());
    QVERIFY(!top->isDragEnabled());
    // What the collections held before the row existed, then the widgets folder.
    QCOMPARE(childTypes(top), QList<int>({ServerTreeItem::CameraType, ServerTreeItem::GroupType,
                                          ServerTreeItem::WidgetsType}));

    // Later objects arrive in one insertion under the top row.
    QSignalSpy inserted(&model, &QStandardItemModel::rowsInserted);
    // The collection is replaced as a whole, so the new map starts from the cameras already
    // listed. Leaving out camera 1 would count as its removal.
    OmCameraMap fresh;
    for (const OmCamera &camera : c->cameras->values())
        fresh.insert(camera.id(), camera);
    fresh.insert(3, c->camera(3, QStringLiteral("Dock")));
    fresh.insert(4, c->camera(4, QStringLiteral("Yard")));
    c->cameras->set(fresh);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(0).toModelIndex(), top->index());
    // Last row minus first row is 1, so the one insertion holds both new cameras.
    QCOMPARE(inserted.at(0).at(2).toInt() - inserted.at(0).at(1).toInt(), 1);
    // Skips Gate, Wall and the widgets folder: objects that arrive later are appended behind the
    // folder.
    QCOMPARE(childNames(top).mid(3), QStringList({"Dock", "Yard"}));
}

void TestTreeItems::clusterRows()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    QCOMPARE(top->rowCount(), 2); // the camera and the widgets folder

    // Two nodes announced together: the master's own row and theirs, in one insertion.
    auto node = [c](int id, const QString &name) {
        OmServer record;
        record.setId(QUuid::createUuid());
        record.setName(name);
        auto *connection = new TreeConnection(record, id, false);
        connection->setParent(c);
        connection->setUsable(OmConnection::Connected);
        return connection;
    };
    TreeConnection *two = node(2, QStringLiteral("Two"));
    TreeConnection *three = node(3, QStringLiteral("Three"));
    QSignalSpy inserted(&model, &QStandardItemModel::rowsInserted);
    // Merging both nodes in one call gives one announcement. Two calls of addNode would give two
    // and would not show that rows are grouped into one insertion.
    c->mergeNodes({two, three});
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(0).toModelIndex(), top->index());
    QCOMPARE(inserted.at(0).at(2).toInt() - inserted.at(0).at(1).toInt() + 1, 3);
    // The children are now Gate, the widgets folder, the master's own row, Two and Three, at rows
    // 0 to 4. The row numbers used below rest on this order.
    QCOMPARE(childTypes(top).count(ServerTreeItem::NodeType), 3);

    // The master's own row does not repeat what stands under the top row.
    const auto *masterRow = static_cast<ServerTreeItemNode *>(top->child(2));
    QCOMPARE(masterRow->connection(), c);
    QCOMPARE(masterRow->text(), QStringLiteral("Alpha (master)"));
    QCOMPARE(masterRow->rowCount(), 0);
    const auto *twoRow = static_cast<ServerTreeItemNode *>(top->child(3));
    QCOMPARE(twoRow->text(), QStringLiteral("Two"));
    QCOMPARE(twoRow->data(ServerTreeItem::NodeIdRole).toInt(), 2);

    // New objects of the master now go under its own row; the old row stays where it was.
    c->cameras->add(c->camera(5, QStringLiteral("Dock")));
    QCOMPARE(childNames(masterRow), QStringList({"Dock"}));
    QCOMPARE(childNames(top).first(), QStringLiteral("Gate"));

    // A later node adds only its own row.
    inserted.clear();
    server.addNode(4, QStringLiteral("Four"));
    QCOMPARE(inserted.size(), 1);
    // First and last row are equal, so a single row came in: the master's own row was made with
    // the first nodes and is not made again.
    QCOMPARE(inserted.at(0).at(1).toInt(), inserted.at(0).at(2).toInt());
    QCOMPARE(childTypes(top).count(ServerTreeItem::NodeType), 4);
    QCOMPARE(top->child(5)->text(), QStringLiteral("Four"));

    // A node row fills itself from its node's collections.
    three->cameras->add(three->camera(9, QStringLiteral("Far")));
    QCOMPARE(childNames(top->child(4)), QStringList({"Far"}));
    QCOMPARE(top->child(4)->child(0)->data(ServerTreeItem::NodeIdRole).toInt(), 3);

    // A node that leaves takes its row with it.
    server.removeNode(two);
    QCOMPARE(childTypes(top).count(ServerTreeItem::NodeType), 3);
    // With Two gone from row 3, Three moves up from row 4 into its place.
    QCOMPARE(top->child(3)->text(), QStringLiteral("Three"));
}

void TestTreeItems::clusterKnownBeforeTheTree()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    TreeConnection *two = server.addNode(2, QStringLiteral("Two"));
    two->cameras->add(two->camera(4, QStringLiteral("Far")));

    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    // No widgets folder and no objects on a cluster's top row: the node rows hold them.
    QCOMPARE(childTypes(top), QList<int>({ServerTreeItem::NodeType, ServerTreeItem::NodeType}));
    // Here the second node is known before the top row is filled, so Gate goes straight under the
    // master's row. In clusterRows it stays under the top row because it was there first.
    QCOMPARE(childNames(top->child(0)), QStringList({"Gate"}));
    QCOMPARE(childNames(top->child(1)), QStringList({"Far"}));
}

void TestTreeItems::addFilters()
{
    TreeServer server;
    TreeConnection *c = server.master;
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    // The number of rows before any object is added, used below to skip them when the new names
    // are read.
    const int folder = top->rowCount();

    OmCamera ignored = c->camera(1, QStringLiteral("Hidden"));
    ignored.setIgnored(true);
    OmCamera nameless(nullptr);
    nameless.setId(0);
    c->cameras->set({{1, ignored}, {0, nameless}, {2, c->camera(2, QStringLiteral("Kept"))}});
    c->groups->set({{-1, OmGroup()}, {3, c->group(3, QStringLiteral("Wall"))}});
    c->screens->set({{-1, OmScreen()}, {4, c->screen(4, QStringLiteral("Left"))}});
    const QUuid door = QUuid::createUuid();
    c->devices->set({{QUuid(), OmDevice()}, {door, c->device(door, QStringLiteral("Door"))}});
    // Each collection was given one object that must not get a row, an ignored camera or an empty
    // object, beside one that must. The names follow the order of the four calls above.
    QCOMPARE(childNames(top).mid(folder), QStringList({"Kept", "Wall", "Left", "Door"}));

    // An announcement with only changed objects adds and removes nothing.
    QSignalSpy inserted(&model, &QStandardItemModel::rowsInserted);
    QSignalSpy removed(&model, &QStandardItemModel::rowsRemoved);
    // Calls the slot directly with just the middle argument, the changed cameras, filled. The
    // row's own collection is not touched.
    top->onCamerasUpdated({}, {{2, c->camera(2, QStringLiteral("Kept 2"))}}, {});
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(removed.size(), 0);
}

void TestTreeItems::removalsAndPrunedSettings()
{
    TreeServer server;
    TreeConnection *c = server.master;
    OmServer record = server.context->server();
    // Settings for two cameras are stored under node 0 before the rows exist, so that the removal
    // below has one entry to drop and one to leave alone.
    record.setCameraInfo(0, OmCameraInfo(1));
    record.setCameraInfo(0, OmCameraInfo(2));
    server.context->setServer(record);
    c->cameras->add(c->camera(1, QStringLiteral("Gate")));
    c->cameras->add(c->camera(2, QStringLiteral("Yard")));
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    // Two rows naming one camera: a removal takes the first only.
    top->addCameras({c->camera(1, QStringLiteral("Gate"))});
    QCOMPARE(childNames(top).count(QStringLiteral("Gate")), 2);

    c->cameras->remove(1);
    // Four rows stood before: Gate, Yard, the folder and the second Gate. The last row still
    // carries the reference to camera 1, which shows that it was the first Gate that went.
    QCOMPARE(top->rowCount(), 3);
    QCOMPARE(childTypes(top).count(ServerTreeItem::CameraType), 2);
    QCOMPARE(top->child(top->rowCount() - 1)->data(ServerTreeItem::RefDataRole).toByteArray(),
             OmCameraRef(c->rootId(), 0, 1).toByteArray());
    // The gone camera's settings left the record; the other's stayed.
    QCOMPARE(server.context->server().cameraInfos().value(0).size(), 1);
    QCOMPARE(server.context->server().cameraInfos().value(0).first().cameraId, 2);

    // Removing an object without a row changes nothing.
    top->removeGroups({c->group(8, QStringLiteral("None"))});
    QCOMPARE(top->rowCount(), 3);
}

void TestTreeItems::nodeStateAndErrors()
{
    TreeServer server;
    TreeConnection *c = server.master;
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    QVERIFY(top->isEnabled());
    QCOMPARE(top->data(Qt::ToolTipRole).toString(), OmConnection::stateText(OmConnection::Connected));

    c->setUsable(OmConnection::Connecting);
    QVERIFY(!top->isEnabled());
    QCOMPARE(top->data(Qt::ToolTipRole).toString(), c->stateString());
    QCOMPARE(iconImage(top->data(Qt::DecorationRole).value<QIcon>()),
             iconImage(QIcon(QStringLiteral(":/images/ic_server.svg"))));

    // State Connected together with an error: the error wins, so the row is disabled, its tooltip
    // gives the error text and its icon changes.
    c->setUsable(OmConnection::Connected, OmConnection::HostNotFoundError);
    QVERIFY(!top->isEnabled());
    QCOMPARE(top->data(Qt::ToolTipRole).toString(), c->errorString());
    QCOMPARE(iconImage(top->data(Qt::DecorationRole).value<QIcon>()),
             iconImage(QIcon(QStringLiteral(":/images/ic_server_error.svg"))));
    QVERIFY(iconImage(QIcon(QStringLiteral(":/images/ic_server_error.svg")))
            != iconImage(QIcon(QStringLiteral(":/images/ic_server.svg"))));

    c->setUsable(OmConnection::Connected, OmConnection::NoError);
    QVERIFY(top->isEnabled());

    // A document of the server refused for its bounds is named beside its state.
    c->setDocumentRefused(QStringLiteral("Camera list"), QStringLiteral("Too many."));
    QCOMPARE(top->data(Qt::ToolTipRole).toString(),
             OmConnection::stateText(OmConnection::Connected) + QStringLiteral("\nCamera list: Too many."));
    // The same document reported with no reason withdraws the refusal, and its line leaves the
    // tooltip.
    c->setDocumentRefused(QStringLiteral("Camera list"), QString());
    QCOMPARE(top->data(Qt::ToolTipRole).toString(), OmConnection::stateText(OmConnection::Connected));
}

void TestTreeItems::widgetLeaves()
{
    TreeServer server;
    TreeConnection *c = server.master;
    RowsModel model(server.context);
    ServerTreeItemNode *top = topRow(model, server);
    auto *folder = static_cast<ServerTreeItemWidgets *>(top->child(0));
    QCOMPARE(folder->type(), int(ServerTreeItem::WidgetsType));
    QCOMPARE(folder->text(), QStringLiteral("widgets"));
    QVERIFY(!folder->data(ServerTreeItem::MimeTypeRole).isValid());
    QVERIFY(!folder->data(ServerTreeItem::RefDataRole).isValid());
    QVERIFY(!folder->isDragEnabled());

    QSignalSpy inserted(&model, &QStandardItemModel::rowsInserted);
    c->websites->set({{5, website(5, QStringLiteral("Five"))}, {2, website(2, QStringLiteral("Two"))}});
    QCOMPARE(inserted.size(), 1);
    // The folder lists the entries by id, 2 before 5, although they were written the other way
    // round.
    QCOMPARE(childNames(folder), QStringList({"Two", "Five"}));

    // A null entry makes no leaf; id 0 with a name does.
    folder->addImages({image(0, QString()), image(0, QStringLiteral("Named"))});
    QCOMPARE(folder->rowCount(), 3);
    c->images->set({{7, image(7, QStringLiteral("Seven"))}});
    c->dateTimes->set({{7, dateTime(7, QStringLiteral("Clock"))}});
    folder->addWebsites({website(7, QStringLiteral("Web seven"))});
    // Two websites, the named image, image 7, date-time 7 and website 7. Three kinds now share the
    // id 7, which sets up the removal that follows.
    QCOMPARE(folder->rowCount(), 6);

    // Removing website 7 leaves image 7 and date-time 7.
    folder->removeWebsites({website(7, QString())});
    // The leaf with the empty name is image 0. It was handed to the folder directly and is not in
    // the images collection, so there is no entry to read its name from.
    QCOMPARE(childNames(folder), QStringList({"Two", "Five", "", "Seven", "Clock"}));
    c->dateTimes->set({});
    QCOMPARE(childTypes(folder).count(ServerTreeItem::DateTimeType), 0);
    QCOMPARE(childTypes(folder).count(ServerTreeItem::ImageType), 2);

    // A renamed entry keeps its row and shows its new name.
    inserted.clear();
    c->websites->set({{5, website(5, QStringLiteral("Five B"))}, {2, website(2, QStringLiteral("Two"))}});
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(folder->child(1)->text(), QStringLiteral("Five B"));

    // Leaves carry their reference under their own type.
    c->dateTimes->set({{3, dateTime(3, QStringLiteral("Clock"))}});
    // The only date-time was removed above, so the new one is appended and is the last row.
    const QStandardItem *clock = folder->child(folder->rowCount() - 1);
    QCOMPARE(clock->data(ServerTreeItem::MimeTypeRole).toString(),
             QStringLiteral("application/vnd.ormelian.datetimeref"));
    // The expected reference is built from an entry without a name and still gives the same bytes,
    // so the payload does not depend on the name.
    QCOMPARE(clock->data(ServerTreeItem::RefDataRole).toByteArray(),
             OmDateTimeRef(dateTime(3, QString())).toByteArray());
    QCOMPARE(clock->data(ServerTreeItem::IdRole).toInt(), 3);
    QCOMPARE(clock->data(ServerTreeItem::NodeIdRole).toInt(), 0);
    QVERIFY(clock->isDragEnabled());
}

void TestTreeItems::widgetsPresentBeforeTheFolder()
{
    TreeServer server;
    TreeConnection *c = server.master;
    c->websites->set({{4, website(4, QStringLiteral("Web"))}});
    c->images->set({{1, image(1, QStringLiteral("Plan"))}});
    // The constructor has to take over what the collections already hold, websites before images.
    // Clearing the images afterwards shows that the folder follows later changes as well, even
    // outside a model.
    ServerTreeItemWidgets folder(server.context, QString());
    QCOMPARE(childNames(&folder), QStringList({"Web", "Plan"}));
    c->images->set({});
    QCOMPARE(childNames(&folder), QStringList({"Web"}));
}

// The class has Q_OBJECT in a source file, so the output of moc is included at the end, after the
// class definition it needs.
TREE_SUITE(TestTreeItems);

#include "tst_treeitems.moc"
