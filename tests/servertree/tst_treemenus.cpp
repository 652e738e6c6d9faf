/*
 * Tests the context menus and actions of the server tree and the groupings tree without showing a
 * menu. Typically a test selects rows by name, lets prepareMenu decide the entries for a clicked
 * row, and then reads which actions are visible or triggers them. The selection has to come first,
 * because the actions work on the selected rows and not on the clicked one alone. Results are
 * caught where they leave the tree: signal spies take open requests, Boxes takes message boxes,
 * UrlCatcher takes web pages and a local HTTP server takes deletes. PlainTree covers a plain
 * connection, V12Tree one whose rights and capabilities vary.
 */
#include "connection/v12connection.h"
#include "localserver/fakehttpserver.h"
#include "model/v12groups.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/filteredtreemodel.h"
#include "servertree/imagedialog.h"
#include "servertree/omtreeview.h"
#include "servertree/selectiontreecontentshow.h"
#include "servertree/servertreecontentshow.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreemodel.h"
#include "servertree/treemessagebox.h"
#include "testshell.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QAction>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Entry = XXXTreeContentShow::Entry;

// A v1.2 server's mosaics that a test sets; the real writes go to the server.
class MenuGroups : public V12Groups
{
public:
    explicit MenuGroups(OmConnection *connection) : V12Groups(connection, connection) {}
    // Does nothing, so the list holds just what a test has added.
    void fetch() override {}
    void add(const OmGroup &group)
    {
        // The change is made on a copy and handed over as a whole list. A group whose id is
        // already held is replaced.
        OmGroupMap fresh = held;
        fresh.insert(group.id(), group);
        replaceList(fresh);
    }
};

// A connection of API v1.2 with the user's rights and the server's capabilities set by the test,
// collections the test fills, and requests that go to a test server.
class MenuConnection : public V12Connection
{
public:
    MenuConnection(const OmServer &server, bool administrator, bool manageGroups) : V12Connection(server, nullptr)
    {
        // Rights and capabilities are settled in the constructor, before a context adopts the
        // connection, so a tree built on it finds them final.
        m_permissions = administrator ? 1 : 0;
        m_capabilities.groupsManagement = manageGroups;
        cameras = new TreeCameras(this);
        groups = new MenuGroups(this);
        maps = new TreeMaps(this);
        setCameras(cameras);
        setGroups(groups);
        setCollection<OmMaps>(maps);
        setState(Connected);
    }
    // Lets a test watch the finished signal of the connection's own requests and so wait for the
    // replies.
    QNetworkAccessManager *manager() const { return m_manager; }

    TreeCameras *cameras = nullptr;
    MenuGroups *groups = nullptr;
    TreeMaps *maps = nullptr;
};

// Records the tree's message boxes and answers its questions.
struct Boxes
{
    QStringList shown;
    // Read each time a question is asked, so a test can change the answer between two actions.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    Boxes()
    {
        // The handler holds this object's address, so the destructor must take it out again before
        // the object is gone.
        TreeMessageBox::setHandler([this](QMessageBox::Icon, const QString &title, const QString &text) {
            shown.append(title + QLatin1String(": ") + text);
            return answer;
        });
    }
    ~Boxes() { TreeMessageBox::setHandler({}); }
};

class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Qt calls the handler by its slot name, so open has to remain a slot of a class with
    // Q_OBJECT. The registration is global and has to be undone before this object goes.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Walks the enum values from first to last, both included, and returns the keys of the visible
// entries in enum order. QAction::isVisible is the action's own flag, so the menu need not be on
// screen. The range relies on each value in between having an entry.
QStringList entryNames(const XXXTreeContentShow &content, int first, int last)
{
    const QMetaEnum names = QMetaEnum::fromType<XXXTreeContentShow::Entry>();
    QStringList visible;
    for (int which = first; which <= last; ++which) {
        if (content.entry(Entry(which))->isVisible())
            visible.append(QString::fromLatin1(names.valueToKey(which)));
    }
    return visible;
}

// The range follows the order of the enum, so inserting or moving a value between these two
// changes what the object menu tests compare.
QStringList objectEntries(const XXXTreeContentShow &content)
{
    return entryNames(content, XXXTreeContentShow::OpenInNewWindow, XXXTreeContentShow::Edit);
}

// The rows of a tree whose name is the text, depth first.
ServerTreeItem *findItem(const QStandardItem *parent, const QString &name)
{
    // The parent itself is not tested, only what is below it. A row that is no ServerTreeItem
    // fails the cast, yet its children are still searched.
    for (int row = 0; row < parent->rowCount(); ++row) {
        auto *item = dynamic_cast<ServerTreeItem *>(parent->child(row));
        // Node rows are passed over as results but still descended into, so an object is found
        // even when a node bears the same name.
        if (item && item->type() != ServerTreeItem::NodeType && item->data(ServerTreeItem::NameRole).toString() == name)
            return item;
        if (ServerTreeItem *found = findItem(parent->child(row), name))
            return found;
    }
    return nullptr;
}

// The view shows the filter model, so an index of the source model has to be mapped before its
// selection model can use it. An unknown name gives an invalid index, and nothing is selected for
// it.
QModelIndex viewIndex(const XXXTreeContent &content, const QString &name)
{
    ServerTreeItem *item = findItem(content.model()->invisibleRootItem(), name);
    return item ? content.filter()->mapFromSource(item->index()) : QModelIndex();
}

// Selects the named rows, the first one current.
void select(XXXTreeContent &content, const QStringList &names)
{
    // Rows are added to the selection one by one after clearing it. NoUpdate then makes the first
    // name current without changing what is selected; a selecting flag there could drop the other
    // rows.
    QItemSelectionModel *selection = content.view()->selectionModel();
    selection->clearSelection();
    for (const QString &name : names)
        selection->select(viewIndex(content, name), QItemSelectionModel::Select);
    if (!names.isEmpty())
        selection->setCurrentIndex(viewIndex(content, names.first()), QItemSelectionModel::NoUpdate);
}

// Prepares the menu as a right click would, but neither shows it nor changes the selection, so
// callers select first. The result is null when no row has the name or when prepareMenu gives no
// menu.
QMenu *rightClick(XXXTreeContentShow &content, const QString &name)
{
    ServerTreeItem *item = findItem(content.model()->invisibleRootItem(), name);
    return item ? content.prepareMenu(item) : nullptr;
}

// The server tree by server of a server whose connection is of API v1.2, with the user's
// rights and the server's capabilities.
struct V12Tree
{
    // Members are destroyed in reverse order: the tree goes first, then this hold on the context,
    // and the HTTP server last. Keep that order, since the tree works on the context and the
    // context's requests go to the server.
    FakeHttpServer http;
    OmServer record;
    QSharedPointer<Context> context{new Context};
    MenuConnection *connection = nullptr;
    std::unique_ptr<ServerTreeContentShow> content;

    V12Tree(bool administrator, bool manageGroups)
    {
        // The server listens before its address goes into the record, because setServer below
        // already makes the context probe it.
        http.listen();
        record.setId(QUuid::createUuid());
        record.setName(QStringLiteral("Hub"));
        record.setUrl(http.url(QStringLiteral("admin"), QStringLiteral("pw")));
        context->setServer(record);
        // Must be assigned before the calls below, as group() and map() build their objects on
        // this connection.
        connection = new MenuConnection(record, administrator, manageGroups);
        context->adoptConnection(connection);
        connection->groups->add(group(7, QStringLiteral("Hall mosaic")));
        connection->maps->add(map(QStringLiteral("m1"), QStringLiteral("Ground floor")));
        connection->maps->add(map(QStringLiteral("m2"), QStringLiteral("First floor")));
        // Made last, when the mosaic and both maps are in place, so a test can select them at
        // once.
        content.reset(new ServerTreeContentShow(context));
    }
    OmGroup group(int id, const QString &name) const
    {
        OmGroup group(connection);
        group.setId(id);
        group.setName(name);
        return group;
    }
    OmMap map(const QString &uuid, const QString &name) const
    {
        OmMap map(connection);
        map.setUuid(uuid);
        map.setName(name);
        return map;
    }
    // The distinct requests the server received, as "METHOD path", sorted. Setting the record
    // made the context probe the server for a connection of its own, given up when the test's
    // connection was adopted: whether that probe reached the server first is a matter of
    // timing, so it is left out. The network layer may send a request again on a fresh
    // connection, hence distinct.
    QStringList sent() const
    {
        QSet<QString> distinct;
        for (const FakeRequest &request : http.requests()) {
            // Only a GET of exactly /api/ is left out; a GET of another path stays in and would
            // fail a comparison. Two DELETEs of groups/7 and one of maps/m1 give two entries.
            if (request.method != "GET" || request.path != QLatin1String("/api/"))
                distinct.insert(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        }
        // A set has no fixed order, hence the sort. Expected lists must be sorted too: the groups
        // path comes before the maps paths.
        QStringList sorted = distinct.values();
        sorted.sort();
        return sorted;
    }
};

// The server tree by server of a plain connection with cameras, a mosaic, a screen, a device
// and widgets.
struct PlainTree
{
    TreeProfile profile;
    TreeServer server;
    std::unique_ptr<ServerTreeContentShow> content;

    explicit PlainTree(int cameras = 3)
    {
        // The number is padded with zeros to three digits: id 1 becomes "Cam 001" and id 130 "Cam
        // 130". Tests select rows by these exact names.
        for (int id = 1; id <= cameras; ++id)
            server.master->cameras->add(server.master->camera(id, QStringLiteral("Cam %1").arg(id, 3, 10, QLatin1Char('0'))));
        OmGroup lobby = server.master->group(5, QStringLiteral("Lobby"));
        // One cell and one level without content, so the mosaic contributes no camera of its own
        // when it is selected together with cameras.
        lobby.setLayout(Layout(QList<QList<int>>{{0}}));
        lobby.addLevel(Level());
        server.master->groups->add(lobby);
        server.master->screens->add(server.master->screen(3, QStringLiteral("Wall")));
        server.master->devices->add(server.master->device(QUuid::createUuid(), QStringLiteral("Door")));
        OmWebsite site;
        // The id ties this row to the first website of a profile, which widgetDeletes relies on.
        site.id = 1;
        site.name = QStringLiteral("Intranet");
        server.master->websites->add(site);
        OmImage image;
        image.id = 2;
        image.name = QStringLiteral("Logo");
        server.master->images->add(image);
        content.reset(new ServerTreeContentShow(server.context));
        // The profile keeps the same server record, so popupPauses finds a saved server in which
        // the pauses can be stored.
        profile.profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{server.record}));
    }
};

} // namespace

class TestTreeMenus : public QObject
{
    Q_OBJECT

private slots:
    void objectMenuPerItem_data();
    void objectMenuPerItem();
    void rightClicksDecideAfresh();
    void serverAndWidgetsMenus();
    void mapsSubmenu();
    void addToScene();
    void openedContents_data();
    void openedContents();
    void openingTooManyCameras();
    void playerModeWithoutCamera();
    void deletesOnTheServer_data();
    void deletesOnTheServer();
    void deletesNeedAYes();
    void widgetDeletes();
    void popupPauses();
    void groupingsTreeMenu();
};

void TestTreeMenus::objectMenuPerItem_data()
{
    QTest::addColumn<int>("rights"); // 0 plain connection, 1 v1.2 user, 2 v1.2 administrator, 3 also managing mosaics
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("entries");
    // The lists are put together in enum order, as objectEntries returns them, and not in the
    // order a menu shows.
    const QStringList open{"OpenInNewWindow", "Open"};
    const QStringList player{"PlayerInNewWindow", "Player"};
    QTest::newRow("camera") << 0 << "Cam 001" << (open + player + QStringList{"DisablePopups"});
    QTest::newRow("mosaic of a plain server") << 0 << "Lobby" << (open + player);
    QTest::newRow("screen") << 0 << "Wall" << QStringList();
    QTest::newRow("device") << 0 << "Door" << open;
    QTest::newRow("website") << 0 << "Intranet" << (open + QStringList{"Delete", "Edit"});
    QTest::newRow("image") << 0 << "Logo" << (open + QStringList{"Delete"});
    // The remaining rows raise the rights step by step. A map gains Delete for an administrator,
    // while a mosaic stays at opening and playing until the server also manages mosaics, which
    // adds the two edit entries and Remove.
    QTest::newRow("map for a user") << 1 << "Ground floor" << open;
    QTest::newRow("map for an administrator") << 2 << "Ground floor" << (open + QStringList{"Delete"});
    QTest::newRow("mosaic for an administrator") << 2 << "Hall mosaic" << (open + player);
    QTest::newRow("mosaic managed") << 3 << "Hall mosaic"
                                    << (open + player + QStringList{"EditGroupInfo", "EditGroupLevels", "Remove"});
}

void TestTreeMenus::objectMenuPerItem()
{
    QFETCH(int, rights);
    QFETCH(QString, row);
    QFETCH(QStringList, entries);
    std::unique_ptr<PlainTree> plain;
    std::unique_ptr<V12Tree> v12;
    XXXTreeContentShow *content = nullptr;
    if (rights == 0) {
        plain.reset(new PlainTree);
        content = plain->content.get();
    } else {
        // Rights 1 gives (false, false), 2 gives (true, false) and 3 gives (true, true), for
        // administrator and mosaic management.
        v12.reset(new V12Tree(rights >= 2, rights == 3));
        content = v12->content.get();
    }
    select(*content, {row});
    // The object menu is recognised as the parent of its Open action. This also catches a row that
    // was not found, for which rightClick returns null.
    QCOMPARE(rightClick(*content, row), content->entry(XXXTreeContentShow::Open)->parent());
    QCOMPARE(objectEntries(*content), entries);
}

void TestTreeMenus::rightClicksDecideAfresh()
{
    PlainTree tree;
    ServerTreeContentShow &content = *tree.content;
    // The website makes Delete and Edit visible. The same actions serve the next click, so the
    // screen's menu is empty only if prepareMenu sets them anew each time.
    select(content, {"Intranet"});
    rightClick(content, "Intranet");
    select(content, {"Wall"});
    rightClick(content, "Wall");
    QCOMPARE(objectEntries(content), QStringList());

    // One camera selected, then two cameras and a mosaic.
    select(content, {"Cam 001"});
    rightClick(content, "Cam 001");
    QCOMPARE(content.entry(XXXTreeContentShow::Player)->text(), QStringLiteral("Quick access to Player Mode"));
    // The wording follows the selection: a lone camera gives the plain text, several cameras or a
    // lone mosaic the synchronized one. Both player entries change together.
    select(content, {"Cam 001", "Cam 002", "Lobby"});
    rightClick(content, "Cam 001");
    QCOMPARE(content.entry(XXXTreeContentShow::Player)->text(),
             QStringLiteral("Quick access to Synchronized Player Mode"));
    QCOMPARE(content.entry(XXXTreeContentShow::PlayerInNewWindow)->text(),
             QStringLiteral("Quick access to Synchronized Player Mode in a New Window"));
    select(content, {"Lobby"});
    rightClick(content, "Lobby");
    QCOMPARE(content.entry(XXXTreeContentShow::Player)->text(),
             QStringLiteral("Quick access to Synchronized Player Mode"));
}

void TestTreeMenus::serverAndWidgetsMenus()
{
    V12Tree tree(true, true);
    UrlCatcher urls;
    ServerTreeContentShow &content = *tree.content;
    // The top row of the model is the server's own node. findItem passes over node rows, so it is
    // fetched by position.
    ServerTreeItem *node = static_cast<ServerTreeItem *>(content.model()->item(0));
    content.view()->setCurrentIndex(content.filter()->mapFromSource(node->index()));
    QMenu *menu = content.prepareMenu(node);
    QVERIFY(menu);
    // No export or snapshot collection on this server.
    QCOMPARE(entryNames(content, XXXTreeContentShow::WebInterface, XXXTreeContentShow::BrowseSnapshots),
             (QStringList{"WebInterface", "BrowseProtects"}));
    // The action hands the address to QDesktopServices, where UrlCatcher takes it instead of a
    // browser; exactly one must arrive.
    content.entry(XXXTreeContentShow::WebInterface)->trigger();
    QCOMPARE(urls.opened, QList<QUrl>{tree.connection->webInterfaceUrl()});

    PlainTree plain;
    ServerTreeItem *widgets = findItem(plain.content->model()->invisibleRootItem(), QString());
    // Runs only if no row with an empty name was found, and then looks for the widgets row by its
    // type among the server's children.
    for (int row = 0; !widgets && row < plain.content->model()->item(0)->rowCount(); ++row) {
        auto *child = static_cast<ServerTreeItem *>(plain.content->model()->item(0)->child(row));
        if (child->type() == ServerTreeItem::WidgetsType)
            widgets = child;
    }
    QVERIFY(widgets);
    QMenu *widgetsMenu = plain.content->prepareMenu(widgets);
    QVERIFY(widgetsMenu && widgetsMenu != menu);
    QCOMPARE(widgetsMenu->actions().size(), 1);
    QCOMPARE(widgetsMenu->actions().first()->text(), QStringLiteral("Add Widget"));
    QStringList added;
    for (const QAction *action : widgetsMenu->actions().first()->menu()->actions())
        added.append(action->text());
    QCOMPARE(added, (QStringList{"Website", "Image", "Date"}));

    // "Image" runs the image dialog modally.
    bool shown = false;
    // The timer has to be set before the trigger, which returns only when the dialog closes. It
    // fires inside the dialog's event loop and rejects it there; otherwise the test would hang.
    // With no modal image dialog, shown stays false and the check fails.
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<ImageDialog *>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    plain.content->entry(XXXTreeContentShow::AddImage)->trigger();
    QVERIFY(shown);
}

void TestTreeMenus::mapsSubmenu()
{
    PlainTree tree;
    // The maps arrive after the tree was built, so the submenu has to look them up at the time of
    // the click.
    TreeMaps *maps = tree.server.master->offerMaps();
    maps->add(tree.server.master->map("p1", "Parking", {{1, 0}, {2, 0}}));
    maps->add(tree.server.master->map("p2", "Roof", {{1, 0}}));
    // Camera 1 of node 4 is another camera than "Cam 001" of node 0, so this map must not be
    // offered although the id is the same.
    maps->add(tree.server.master->map("p3", "Elsewhere", {{1, 4}}));
    ServerTreeContentShow &content = *tree.content;
    select(content, {"Cam 001"});
    rightClick(content, "Cam 001");
    QVERIFY(content.entry(XXXTreeContentShow::Maps)->isVisible());
    QStringList names;
    for (const QAction *action : content.mapsMenu()->actions())
        names.append(action->text());
    QCOMPARE(names, (QStringList{"Parking", "Roof"}));

    QSignalSpy opened(&content, &XXXTreeContentShow::openRequested);
    // The second action is "Roof". The map is to open as a single cell, in one request.
    content.mapsMenu()->actions().at(1)->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(1).toBool(), false);
    QCOMPARE(opened.first().first().value<GroupContent>().layout().count(), 1);

    // Camera 3 is on no map. The submenu has to lose the actions from the previous click as well
    // as be hidden.
    select(content, {"Cam 003"});
    rightClick(content, "Cam 003");
    QVERIFY(!content.entry(XXXTreeContentShow::Maps)->isVisible());
    QVERIFY(content.mapsMenu()->isEmpty());
}

void TestTreeMenus::addToScene()
{
    PlainTree tree;
    ServerTreeContentShow &content = *tree.content;
    QAction *add = content.entry(XXXTreeContentShow::AddToScene);
    // Both -1 and 0 mean that there is no cell to fill, and the entry stays hidden for each.
    for (int empty : {-1, 0}) {
        content.setEmptyCellCount(empty);
        select(content, {"Cam 001"});
        rightClick(content, "Cam 001");
        QVERIFY(!add->isVisible());
    }
    content.setEmptyCellCount(3);
    select(content, {"Cam 002", "Cam 001"});
    rightClick(content, "Cam 001");
    QVERIFY(add->isVisible());
    // The text names the empty cells, 3 here, and not the selected cameras, of which there are 2.
    // The signal below carries just those two.
    QCOMPARE(add->text(), QStringLiteral("Add to 3 empty cells of the Scene."));
    QSignalSpy added(&content, &XXXTreeContentShow::addCamToScene);
    add->trigger();
    QCOMPARE(added.size(), 1);
    const QList<OmCameraRef> refs = added.first().first().value<QList<OmCameraRef>>();
    QCOMPARE(refs.size(), 2);

    select(content, {"Cam 001", "Lobby"});
    rightClick(content, "Cam 001");
    QVERIFY(!add->isVisible());
    // Called directly, past the hidden entry: with a mosaic in the selection the method itself
    // must refuse, so the signal count stays at 1.
    content.addSelectedCamerasToScene();
    QCOMPARE(added.size(), 1);
}

void TestTreeMenus::openedContents_data()
{
    // The cell type is what option 0 of each opened cell has to hold: 1 in the rows opened
    // normally and 5 in those opened for the player. The last column is the mode of the content as
    // a whole, which is set for two cameras but not for a single one.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("player");
    QTest::addColumn<QList<QList<int>>>("grid");
    QTest::addColumn<int>("cellType");
    QTest::addColumn<bool>("playerMode");
    using Grid = QList<QList<int>>;
    QTest::newRow("one camera") << QStringList{"Cam 001"} << false << Grid{{0}} << 1 << false;
    QTest::newRow("one camera, player") << QStringList{"Cam 001"} << true << Grid{{0}} << 5 << false;
    // The mosaic is left out once cameras are selected with it: three rows give the two cells 0
    // and 1.
    QTest::newRow("two cameras and a mosaic")
        << QStringList{"Cam 001", "Cam 002", "Lobby"} << false << Grid{{0, 1}} << 1 << false;
    QTest::newRow("two cameras and a mosaic, player")
        << QStringList{"Cam 001", "Cam 002", "Lobby"} << true << Grid{{0, 1}} << 5 << true;
    // Five cameras in two columns need three rows. That makes six places, so the last cell, number
    // 4, takes both places of the third row.
    QTest::newRow("five cameras") << QStringList{"Cam 001", "Cam 002", "Cam 003", "Cam 004", "Cam 005"} << false
                                  << Grid{{0, 1}, {2, 3}, {4, 4}} << 1 << false;
    // The device is dropped beside a camera, which leaves one cell.
    QTest::newRow("a camera and a device") << QStringList{"Cam 003", "Door"} << false << Grid{{0}} << 1 << false;
}

void TestTreeMenus::openedContents()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, player);
    QFETCH(QList<QList<int>>, grid);
    QFETCH(int, cellType);
    QFETCH(bool, playerMode);
    PlainTree tree(5);
    ServerTreeContentShow &content = *tree.content;
    select(content, rows);
    QSignalSpy opened(&content, &XXXTreeContentShow::openRequested);
    if (player)
        content.openSeletedPlayerCams(true);
    else
        content.openSelected(true);
    // However many rows are selected, they open together in one request.
    QCOMPARE(opened.size(), 1);
    // The second argument repeats the flag given to the open call above.
    QVERIFY(opened.first().at(1).toBool());
    const GroupContent shown = opened.first().first().value<GroupContent>();
    QCOMPARE(shown.layout(), Layout(grid));
    QCOMPARE(shown.playerMode(), playerMode);
    const Level level = shown.levels().first();
    for (int i = 0; i < level.count(); ++i)
        QCOMPARE(level.itemAt(i).option(0).toInt(), cellType);
}

void TestTreeMenus::openingTooManyCameras()
{
    // Two cameras more than the 128 that one opened content takes.
    PlainTree tree(130);
    Boxes boxes;
    ServerTreeContentShow &content = *tree.content;
    QStringList rows;
    for (int id = 1; id <= 130; ++id)
        rows.append(QStringLiteral("Cam %1").arg(id, 3, 10, QLatin1Char('0')));
    select(content, rows);
    QSignalSpy opened(&content, &XXXTreeContentShow::openRequested);
    content.openSelected(false);
    // Too many cameras do not cancel the opening: the first level gets 128 cells, the other 2
    // cameras are left out, and a single box names the limit.
    QCOMPARE(opened.size(), 1);
    const GroupContent shown = opened.first().first().value<GroupContent>();
    QCOMPARE(shown.levels().first().count(), 128);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(boxes.shown.first().contains("128"));
}

void TestTreeMenus::playerModeWithoutCamera()
{
    PlainTree tree;
    ServerTreeContentShow &content = *tree.content;
    select(content, {"Lobby", "Door"});
    QSignalSpy opened(&content, &XXXTreeContentShow::openRequested);
    // Has to come before the call. QtTest compares the whole text and fails the test if the
    // message does not appear, so the odd spelling must match the one in the tree's code.
    QTest::ignoreMessage(QtDebugMsg, "Error in XXXTreeContentShow::openSeletedPlayerCams");
    content.openSeletedPlayerCams(false);
    QCOMPARE(opened.size(), 0);

    // A lone mosaic opens in player mode.
    select(content, {"Lobby"});
    content.openSeletedPlayerCams(false);
    // The count is still 1 in total, because the refused call above emitted nothing.
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().first().value<GroupContent>().playerMode());
}

void TestTreeMenus::deletesOnTheServer_data()
{
    // The first status answers the delete of mosaic 7, the second that of map m2; map m1 is always
    // answered with 204. A row that selects neither of the two simply leaves its status unused.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("groupStatus");
    QTest::addColumn<int>("secondMapStatus");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("requests");
    const QString m1 = QStringLiteral("DELETE /api/v1.2/maps/m1");
    const QString m2 = QStringLiteral("DELETE /api/v1.2/maps/m2");
    const QString group = QStringLiteral("DELETE /api/v1.2/groups/7");
    // The mosaic is refused with 409 while the map goes through, so the warning names only the
    // mosaic. An empty warning in a row means that no second box may appear.
    QTest::newRow("map deleted, mosaic refused") << QStringList{"Ground floor", "Hall mosaic"} << 409 << 204
                                                << "Error: An error occured while deleting Mosaic"
                                                << QStringList{group, m1};
    // One failure among several maps is enough for the warning, and the other map's request is
    // sent all the same.
    QTest::newRow("one map of two missing") << QStringList{"Ground floor", "First floor"} << 200 << 404
                                            << "Error: An error occured while deleting maps" << QStringList{m1, m2};
    // When both kinds fail, one warning names them together instead of two following each other.
    QTest::newRow("both refused") << QStringList{"First floor", "Hall mosaic"} << 500 << 404
                                  << "Error: An error occured while deleting maps and Mosaic"
                                  << QStringList{group, m2};
    QTest::newRow("all deleted") << QStringList{"Ground floor", "First floor", "Hall mosaic"} << 200 << 204
                                 << QString() << QStringList{group, m1, m2};
}

void TestTreeMenus::deletesOnTheServer()
{
    QFETCH(QStringList, rows);
    QFETCH(int, groupStatus);
    QFETCH(int, secondMapStatus);
    QFETCH(QString, warning);
    QFETCH(QStringList, requests);
    V12Tree tree(true, true);
    tree.http.route("DELETE", "/api/v1.2/maps/m1", FakeReply{204, {}, {}, 50});
    tree.http.route("DELETE", "/api/v1.2/maps/m2", FakeReply{secondMapStatus, "{}", {}, 150});
    tree.http.route("DELETE", "/api/v1.2/groups/7",
                    FakeReply{groupStatus, groupStatus == 200 ? "{}" : R"({"error":"in use"})", {}, 100});
    // Set up before the delete, so that no reply can be missed.
    QSignalSpy answered(tree.connection->manager(), &QNetworkAccessManager::finished);
    Boxes boxes;
    select(*tree.content, rows);
    tree.content->deleteSelectedItems();
    // One question covers all the selected rows, and it is the only box until the replies come in.
    QCOMPARE(boxes.shown, QStringList{"Confirmation: Are you sure you want to delete the selected item(s)?"});
    // Runs the event loop until as many replies have come as requests are expected, two or three
    // here. The warning depends on the replies, so the boxes are counted only after this.
    QTRY_COMPARE(answered.size(), requests.size());
    QCOMPARE(tree.sent(), requests);
    QCOMPARE(boxes.shown.size(), warning.isEmpty() ? 1 : 2);
    if (!warning.isEmpty())
        QCOMPARE(boxes.shown.last(), warning);
}

void TestTreeMenus::deletesNeedAYes()
{
    V12Tree tree(true, true);
    Boxes boxes;
    boxes.answer = QMessageBox::No;
    select(*tree.content, {"Ground floor", "Hall mosaic"});
    tree.content->deleteSelectedItems();
    boxes.answer = QMessageBox::Cancel;
    // Anything but Yes has to stop the delete, so the same selection is tried with No and then
    // with Cancel.
    tree.content->deleteSelectedItems();
    // A request is sent from the event loop, so one that was started by mistake needs this time to
    // reach the server and show up in sent().
    QTest::qWait(100);
    QCOMPARE(tree.sent(), QStringList());
    QCOMPARE(boxes.shown.size(), 2);

    // Cameras are not deleted from the tree: nothing is sent, nothing more is shown.
    boxes.answer = QMessageBox::Yes;
    tree.connection->cameras->add(OmCamera());
    PlainTree plain;
    select(*plain.content, {"Cam 001", "Cam 002"});
    plain.content->deleteSelectedItems();
    // The count goes from 2 to 3: the question is asked for cameras as well, but no warning
    // follows the Yes.
    QCOMPARE(boxes.shown.size(), 3);
}

void TestTreeMenus::widgetDeletes()
{
    PlainTree tree;
    OmWebsite site;
    site.name = QStringLiteral("Intranet");
    tree.profile.profile->addWebsite(site);
    // A widget is deleted from the profile and not by a request to the server, so the profile's
    // signal and its stored list show the result.
    QSignalSpy changed(tree.profile.profile, &ProfileSettings::websitesChanged);
    Boxes boxes;
    // The tree's row names the profile's website 1.
    select(*tree.content, {"Intranet"});
    tree.content->deleteSelectedItems();
    QCOMPARE(changed.size(), 1);
    QVERIFY(tree.profile.profile->valueAs<OmWebsiteList>(ProfileSettings::Websites).isEmpty());
    // Only the question was shown; a successful delete adds no message.
    QCOMPARE(boxes.shown.size(), 1);
}

void TestTreeMenus::popupPauses()
{
    PlainTree tree;
    // Has to exist before the pause is set, as it counts the requests to save.
    TestShell shell;
    ServerTreeContentShow &content = *tree.content;
    // The mosaic is selected as well but has no pause of its own; only the two cameras are checked
    // for one.
    select(content, {"Cam 001", "Cam 002", "Lobby"});
    const QDateTime before = QDateTime::currentDateTime();
    content.suspendPopups(8);
    for (int camera : {1, 2}) {
        // cameraInfo takes the node id first and then the camera id, the reverse of the pairs in a
        // map.
        const QDateTime until = tree.server.context->server().cameraInfo(0, camera).startActivatePopup;
        // Eight hours are 8 * 3600 = 28800 seconds. The two seconds allow for the time between
        // reading the clock and setting the pause.
        QVERIFY(qAbs(before.secsTo(until) - 28800) <= 2);
    }
    // Camera 3 was not selected, so it keeps an invalid time, which stands for no pause at all.
    QVERIFY(!tree.server.context->server().cameraInfo(0, 3).startActivatePopup.isValid());
    // Stored in the profile's saved servers, and saved.
    const OmServerList saved = tree.profile.profile->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(saved.size(), 1);
    QVERIFY(saved.first().cameraInfo(0, 1).startActivatePopup.isValid());
    // One save covers the whole selection, not one for each camera.
    QCOMPARE(shell.saveRequests, 1);

    select(content, {"Cam 001"});
    rightClick(content, "Cam 001");
    // While the pause of the clicked camera lasts, the two popup entries change places.
    QVERIFY(content.entry(XXXTreeContentShow::EnablePopups)->isVisible());
    QVERIFY(!content.entry(XXXTreeContentShow::DisablePopups)->isVisible());
    content.entry(XXXTreeContentShow::EnablePopups)->trigger();
    const QDateTime until = tree.server.context->server().cameraInfo(0, 1).startActivatePopup;
    // Enabling sets the time one hour back instead of clearing it: secsTo gives about -3600, and
    // adding 3600 brings that close to 0.
    QVERIFY(qAbs(QDateTime::currentDateTime().secsTo(until) + 3600) <= 2);
    // A time in the past counts as no pause, so the menu offers to disable the popups again.
    rightClick(content, "Cam 001");
    QVERIFY(content.entry(XXXTreeContentShow::DisablePopups)->isVisible());
}

void TestTreeMenus::groupingsTreeMenu()
{
    TreeProfile profile;
    TreeServer server;
    server.master->cameras->add(server.master->camera(1, QStringLiteral("Gate")));
    server.master->groups->add(server.master->group(5, QStringLiteral("Lobby")));
    server.master->screens->add(server.master->screen(3, QStringLiteral("Wall")));
    OmSelection grouping;
    grouping.uuid = QStringLiteral("g1");
    grouping.name = QStringLiteral("Outside");
    // The grouping holds references and not the objects. They name this server, node 0 and the ids
    // added above, so the rows can be resolved.
    grouping.items.cameras.append(server.master->camera(1, QStringLiteral("Gate")).ref());
    grouping.items.groups.append(OmGroupRef(server.record.id(), 0, 5));
    grouping.items.screens.append(OmScreenRef(server.record.id(), 0, 3));
    server.master->offerSelections()->set({grouping}, QDateTime::currentDateTimeUtc());
    SelectionTreeContentShow content(server.context);
    content.showSelection(grouping);

    ServerTreeItem *top = static_cast<ServerTreeItem *>(content.model()->item(0));
    // The top row has no menu in this tree, unlike the server's row in the server tree.
    QVERIFY(!content.prepareMenu(top));
    select(content, {"Gate"});
    QVERIFY(rightClick(content, "Gate"));
    // A camera, a mosaic and a screen get the same entries here as on a plain server in
    // objectMenuPerItem.
    QCOMPARE(objectEntries(content),
             (QStringList{"OpenInNewWindow", "Open", "PlayerInNewWindow", "Player", "DisablePopups"}));
    select(content, {"Lobby"});
    rightClick(content, "Lobby");
    QCOMPARE(objectEntries(content), (QStringList{"OpenInNewWindow", "Open", "PlayerInNewWindow", "Player"}));
    select(content, {"Wall"});
    rightClick(content, "Wall");
    QCOMPARE(objectEntries(content), QStringList());
}

// The moc file included below is needed because the classes with Q_OBJECT are declared in this
// source file; it has to come after them.
TREE_SUITE(TestTreeMenus);
#include "tst_treemenus.moc"
