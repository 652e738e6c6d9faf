/*
 * Tests the editor's mosaic cell, both alone and inside an EditGroupWidget. A lone cell learns the
 * number of levels, the grid and its slot from updateActions and its content from setItem; the
 * tests then read its menus, item and picture. Inside the editor, takeDrop is called directly with
 * mime data or a source cell, and the result is checked in the cell and in the editor's levels.
 * The tests share a connected server with three cameras, picked by id for the streams they have.
 */
#include "cellsuites.h"

#include "cells/editgroupcell.h"
#include "cells/mosaicmessagebox.h"
#include "localserver/fakehttpserver.h"
#include "model/celloption.h"
#include "model/layout.h"
#include "model/omgroup.h"
#include "mosaic/editgroupwidget.h"
#include "mosaic/grouplayout.h"
#include "testprofile.h"
#include "testserver.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The message boxes of the test, recorded instead of shown; a test may act while one "runs".
struct Boxes
{
    Boxes()
    {
        // The handler is global and holds this, so a Boxes must not be copied and must outlive any
        // box still to come. The destructor removes the handler, which would otherwise write into
        // a dead object.
        MosaicMessageBox::setHandler([this](QMessageBox::Icon, const QString &title, const QString &) {
            titles << title;
            if (whileShown)
                whileShown();
        });
    }
    ~Boxes() { MosaicMessageBox::setHandler({}); }
    QStringList titles;
    std::function<void()> whileShown;
};

// The directions of the enabled actions of a Merge or Divide menu, as letters U, D, L, R.
QString enabledDirections(const QMenu *menu)
{
    QString letters;
    for (const QAction *action : menu->actions()) {
        if (!action->isEnabled())
            continue;
        // y grows downwards and is looked at first: (0, -1) gives U, (0, 1) D, (-1, 0) L. Anything
        // else is R, even an action without a point, whose data reads as (0, 0). The letters keep
        // the menu's order, on which the expected strings depend.
        const QPoint delta = action->data().toPoint();
        letters += delta.y() < 0 ? 'U' : delta.y() > 0 ? 'D' : delta.x() < 0 ? 'L' : 'R';
    }
    return letters;
}

QString checkedText(const QMenu *menu)
{
    for (const QAction *action : menu->actions()) {
        if (action->isChecked())
            return action->text();
    }
    return QString();
}

QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list << action->text();
    return list;
}

QByteArray png(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A grid whose slot 0 spans the first squares of the top row, every other square its own slot.
Layout wideFirstSlot(int columns, int rows, int span = 2)
{
    QList<QList<int>> grid;
    // Number 0 is kept for the wide slot. With 3 columns, 2 rows and span 2 the grid is {0, 0, 1},
    // {2, 3, 4}, and the count is columns * rows - span + 1, here 5.
    int next = 1;
    for (int y = 0; y < rows; ++y) {
        QList<int> row;
        for (int x = 0; x < columns; ++x)
            row << (y == 0 && x < span ? 0 : next++);
        grid << row;
    }
    return Layout(grid);
}

QMimeData *cameraData(const OmCameraRef &ref)
{
    // Has no parent, so the caller owns it; the tests hold it in a unique_ptr.
    auto *data = new QMimeData;
    data->setData(QLatin1String(OmCameraRef::mimeType), ref.toByteArray());
    return data;
}

// A one-level mosaic of a 2 x 2 grid on the server's connection.
OmGroup oneLevelGroup(OmConnection *connection, bool pushMode = false)
{
    OmGroup group(connection);
    group.setId(3);
    group.setName(QStringLiteral("Hall"));
    group.setPushMode(pushMode);
    group.setLayout(Layout(QList<QList<int>>{{0, 1}, {2, 3}}));
    Level level;
    level.setName(QStringLiteral("day"));
    // The items have a position but no options, so all four slots start without a camera.
    for (int slot = 0; slot < 4; ++slot) {
        LevelItem item;
        item.setPos(slot);
        level.addItem(item);
    }
    group.setLevels({level});
    return group;
}

} // namespace

class TestEditGroupCell : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_profile = std::make_unique<TestProfile>();
        m_server = std::make_unique<TestServer>();
        m_server->connect();
        // Stream 0 appears in the menu as HD, 1 as SD and 2 as LD. Camera 1 lacks SD, camera 2 has
        // all three and camera 3 only HD, so each leads to a different default.
        OmCamera hdLd = m_server->cameras->camera(1, QStringLiteral("Gate"));
        hdLd.setStreamUrl(0, QStringLiteral("hd"));
        hdLd.setStreamUrl(2, QStringLiteral("ld"));
        OmCamera all = m_server->cameras->camera(2, QStringLiteral("Yard"));
        for (int stream = 0; stream < 3; ++stream)
            all.setStreamUrl(stream, QStringLiteral("s%1").arg(stream));
        OmCamera hdOnly = m_server->cameras->camera(3, QStringLiteral("Dock"));
        hdOnly.setStreamUrl(0, QStringLiteral("hd"));
        m_server->cameras->setCameras({hdLd, all, hdOnly});
    }

    void cleanup()
    {
        // Objects handed to deleteLater go first, while the server they may refer to still exists.
        // Then the server goes and last the profile, the reverse of their creation.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
        m_profile.reset();
    }

    void mergeAndDivideEnabling_data();
    void mergeAndDivideEnabling();
    void entriesFollowTheLevels();
    void streamDefaults_data();
    void streamDefaults();
    void itemMenus();
    void drops_data();
    void drops();
    void warningBoxComesAfterTheDrop();
    void swapInTheEditor();
    void thumbnails();

private:
    // The root is the connected server's id, which makes this one of its own cameras. Node 0 is
    // the master.
    OmCameraRef camera(int id, int node = 0) const { return OmCameraRef(m_server->context->server().id(), node, id); }
    LevelItem cameraItem(int pos, int id) const
    {
        LevelItem item;
        item.setPos(pos);
        item.setOption(CellOption::Content, QVariant::fromValue(camera(id)));
        return item;
    }

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TestServer> m_server;
};

void TestEditGroupCell::mergeAndDivideEnabling_data()
{
    QTest::addColumn<QList<QList<int>>>("grid");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("merges");
    QTest::addColumn<QString>("divides");
    const QList<QList<int>> four{{0, 1}, {2, 3}};
    QTest::newRow("2x2 top left") << four << 0 << "DR" << "";
    QTest::newRow("2x2 top right") << four << 1 << "DL" << "";
    QTest::newRow("2x2 bottom left") << four << 2 << "UR" << "";
    QTest::newRow("2x2 bottom right") << four << 3 << "UL" << "";
    // Slot 0 covers the left column, 1 and 2 lie above each other on the right.
    const QList<QList<int>> column{{0, 1}, {0, 2}};
    // The tall slot cannot merge: its right edge touches two slots, and neither covers it whole.
    // For the same reason slot 1 can join slot 2 below it but not slot 0 to its left.
    QTest::newRow("tall slot") << column << 0 << "" << "UD";
    QTest::newRow("upper right") << column << 1 << "D" << "";
    QTest::newRow("lower right") << column << 2 << "U" << "";
    QTest::newRow("wide slot") << QList<QList<int>>{{0, 0}, {1, 2}} << 0 << "" << "LR";
    // Dividing needs at least two squares in that direction: a 1 x 2 slot gives U and D, a 2 x 1
    // slot L and R, and this 2 x 2 slot all four.
    QTest::newRow("large slot") << QList<QList<int>>{{0, 0}, {0, 0}} << 0 << "" << "UDLR";
}

void TestEditGroupCell::mergeAndDivideEnabling()
{
    QFETCH(QList<QList<int>>, grid);
    QFETCH(int, slot);
    QFETCH(QString, merges);
    QFETCH(QString, divides);
    EditGroupCell cell(m_server->context, nullptr);
    cell.updateActions(0, Layout(grid), slot);
    QCOMPARE(enabledDirections(cell.mergeMenu()), merges);
    QCOMPARE(enabledDirections(cell.divideMenu()), divides);
    // The entry that opens the menu is enabled exactly when at least one direction inside it is.
    QCOMPARE(cell.mergeMenu()->menuAction()->isEnabled(), !merges.isEmpty());
    QCOMPARE(cell.divideMenu()->menuAction()->isEnabled(), !divides.isEmpty());
}

// Without levels the grid is edited; with levels the item. A full grid divides no further.
void TestEditGroupCell::entriesFollowTheLevels()
{
    EditGroupCell cell(m_server->context, nullptr);
    const Layout grid(QList<QList<int>>{{0, 0}, {1, 2}});
    cell.updateActions(0, grid, 0);
    QVERIFY(cell.mergeMenu()->menuAction()->isVisible());
    QVERIFY(cell.divideMenu()->menuAction()->isVisible());
    QVERIFY(!cell.settingsMenu()->menuAction()->isVisible());
    QVERIFY(!cell.streamMenu()->menuAction()->isVisible());
    QVERIFY(!cell.emptyAction()->isVisible());

    // The first argument is the number of levels. Grid and slot are the same as before, so the
    // step from 0 to 1 alone switches the entries.
    cell.updateActions(1, grid, 0);
    cell.setItem(cameraItem(0, 2));
    QVERIFY(!cell.mergeMenu()->menuAction()->isVisible());
    QVERIFY(!cell.divideMenu()->menuAction()->isVisible());
    QVERIFY(cell.settingsMenu()->menuAction()->isVisible());
    QVERIFY(cell.streamMenu()->menuAction()->isVisible());
    QVERIFY(cell.emptyAction()->isVisible());
    QVERIFY(cell.cellMenuButton()->isEnabled());
    QCOMPARE(cell.nameLabel()->text(), QStringLiteral("Yard"));

    // A position without a camera offers nothing once levels exist.
    cell.setItem(LevelItem());
    QVERIFY(!cell.settingsMenu()->menuAction()->isVisible());
    QVERIFY(!cell.cellMenuButton()->isEnabled());
    QVERIFY(cell.nameLabel()->text().isEmpty());

    // 127 slots: the wide slot 0 can still be divided once; with 128 no more.
    const Layout almost = wideFirstSlot(64, 2);
    QCOMPARE(almost.count(), 127);
    cell.updateActions(0, almost, 0);
    QCOMPARE(enabledDirections(cell.divideMenu()), QStringLiteral("LR"));
    // 65 * 2 - 3 + 1 = 128 slots. Slot 0 is three squares wide, so its width would allow a
    // division; the refusal comes from the count, which would rise to 129.
    const Layout complete = wideFirstSlot(65, 2, 3);
    QCOMPARE(complete.count(), 128);
    cell.updateActions(0, complete, 0);
    QCOMPARE(enabledDirections(cell.divideMenu()), QString());
    QVERIFY(!cell.divideMenu()->menuAction()->isEnabled());
}

void TestEditGroupCell::streamDefaults_data()
{
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<QVariant>("stream");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QVariant>("after");
    const QStringList hdLd{"HD", "LD"};
    // With no stream asked for, SD is preferred, then LD, then HD: camera 2 gets 1, camera 1 gets
    // 2 and camera 3 gets 0. HD is the last resort although it heads the menu.
    QTest::newRow("HD and LD, none asked") << 1 << QVariant() << hdLd << "LD" << QVariant(2);
    QTest::newRow("all three, none asked") << 2 << QVariant() << QStringList{"HD", "SD", "LD"} << "SD" << QVariant(1);
    QTest::newRow("HD only, none asked") << 3 << QVariant() << QStringList{"HD"} << "HD" << QVariant(0);
    // A stored wish for a stream the camera lacks is neither replaced nor cleared: no entry is
    // checked, and the item still says 1.
    QTest::newRow("SD asked, camera without it") << 1 << QVariant(1) << hdLd << "" << QVariant(1);
    QTest::newRow("HD asked and present") << 1 << QVariant(0) << hdLd << "HD" << QVariant(0);
}

void TestEditGroupCell::streamDefaults()
{
    QFETCH(int, cameraId);
    QFETCH(QVariant, stream);
    QFETCH(QStringList, entries);
    QFETCH(QString, checked);
    QFETCH(QVariant, after);
    EditGroupCell cell(m_server->context, nullptr);
    LevelItem item = cameraItem(0, cameraId);
    // An invalid variant means that the item has no Stream option at all, which differs from
    // asking for stream 0.
    if (stream.isValid())
        item.setOption(CellOption::Stream, stream);
    cell.updateActions(1, Layout(QList<QList<int>>{{0}}), 0);
    cell.setItem(item);
    QCOMPARE(texts(cell.streamMenu()), entries);
    QCOMPARE(checkedText(cell.streamMenu()), checked);
    // The default is written into the item, not merely checked in the menu, so whoever reads the
    // item afterwards finds a stream number.
    QCOMPARE(cell.item().option(CellOption::Stream), after);
}

void TestEditGroupCell::itemMenus()
{
    EditGroupCell cell(m_server->context, nullptr);
    cell.updateActions(1, Layout(QList<QList<int>>{{0, 1, 2, 3, 4, 5}}), 5);
    // Camera 2 with no stream set gets SD by default, so setting Stream to 2 further down is a
    // real change.
    LevelItem item = cameraItem(5, 2);
    item.setOption(CellOption::KeepRatio, true);
    // The option says hide while the menu entry says display, so their values are opposite: true
    // leaves the entry unchecked.
    item.setOption(CellOption::HideMenu, true);
    item.setOption(CellOption::Type, 2);
    cell.setItem(item);
    QVERIFY(cell.keepRatioAction()->isChecked());
    QVERIFY(!cell.displayMenuAction()->isChecked());
    QCOMPARE(checkedText(cell.modesMenu()), QStringLiteral("Alarm"));

    QSignalSpy changed(&cell, &EditGroupCell::itemChanged);
    // Options the editor gives the whole mosaic: only real changes, and never a signal.
    cell.setItemOption(CellOption::KeepRatio, true);
    cell.setItemOption(CellOption::Stream, 2);
    cell.setItemOption(CellOption::Type, 3);
    cell.setItemOption(CellOption::HideMenu, false);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(checkedText(cell.streamMenu()), QStringLiteral("LD"));
    QCOMPARE(checkedText(cell.modesMenu()), QStringLiteral("Replay alarm"));
    QVERIFY(cell.displayMenuAction()->isChecked());
    QCOMPARE(cell.item().option(CellOption::Stream), QVariant(2));

    // The operator's choices change the item and say so.
    cell.keepRatioAction()->trigger();
    // Triggering a checkable action toggles it. The ratio entry was checked, so the option becomes
    // false; the display entry below was checked as well, and unchecking it makes HideMenu true.
    QCOMPARE(cell.item().option(CellOption::KeepRatio), QVariant(false));
    cell.displayMenuAction()->trigger();
    QCOMPARE(cell.item().option(CellOption::HideMenu), QVariant(true));
    cell.modesMenu()->actions().first()->trigger();
    QCOMPARE(cell.item().option(CellOption::Type), QVariant(1));
    cell.streamMenu()->actions().first()->trigger();
    QCOMPARE(cell.item().option(CellOption::Stream), QVariant(0));
    QCOMPARE(changed.count(), 4);

    // "empty cell" keeps only the position.
    cell.emptyAction()->trigger();
    QCOMPARE(cell.item().pos(), 5);
    QVERIFY(cell.item().options().isEmpty());
    QCOMPARE(changed.count(), 5);

    // Without a camera, options are dropped.
    cell.setItemOption(CellOption::KeepRatio, true);
    QVERIFY(!cell.item().hasOption(CellOption::KeepRatio));
}

void TestEditGroupCell::drops_data()
{
    QTest::addColumn<bool>("levels");
    QTest::addColumn<bool>("pushMode");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("box");
    QTest::newRow("before any level") << false << false << false << 0 << false << "No Levels";
    QTest::newRow("camera of the server") << true << false << false << 0 << true << "";
    // Refused without a box, unlike the other two refusals, so an empty box column does not imply
    // that the drop was taken.
    QTest::newRow("camera of another server") << true << false << true << 0 << false << "";
    QTest::newRow("node camera, normal mode") << true << false << false << 4 << true << "";
    // Only the combination is refused: the rows before and after show that a node camera in normal
    // mode and a master camera in push mode are both taken.
    QTest::newRow("node camera, push mode") << true << true << false << 4 << false << "Push Mode";
    QTest::newRow("master camera, push mode") << true << true << false << 0 << true << "";
}

void TestEditGroupCell::drops()
{
    QFETCH(bool, levels);
    QFETCH(bool, pushMode);
    QFETCH(bool, foreign);
    QFETCH(int, node);
    QFETCH(bool, taken);
    QFETCH(QString, box);
    Boxes boxes;
    EditGroupWidget editor(m_server->context);
    OmGroup group = oneLevelGroup(m_server->connection, pushMode);
    if (!levels)
        group.setLevels({});
    editor.setGroup(group);
    EditGroupCell *cell = editor.cellAt(1);
    QVERIFY(cell);
    QCOMPARE(cell->pushMode(), pushMode);
    OmCameraRef ref(foreign ? QUuid::createUuid() : m_server->context->server().id(), node, 2);
    std::unique_ptr<QMimeData> data(cameraData(ref));
    // The second argument is the cell a drag started from. Null stands for a drag from elsewhere,
    // where the mime data says what is dropped.
    QCOMPARE(cell->takeDrop(data.get(), nullptr), taken);
    // A refusal leaves its box to the event loop, so the titles can be compared only after the
    // pending events have run.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.titles, box.isEmpty() ? QStringList() : QStringList{box});
    if (!taken) {
        QVERIFY(!cell->item().hasOption(CellOption::Content));
        return;
    }
    // The dropped camera, live, keeping its ratio, with its menu, at the same position.
    const LevelItem item = cell->item();
    QCOMPARE(item.pos(), 1);
    QCOMPARE(LevelItem::cameraRefOption(item, CellOption::Content), ref);
    QCOMPARE(item.option(CellOption::Type), QVariant(1));
    QCOMPARE(item.option(CellOption::KeepRatio), QVariant(true));
    QCOMPARE(item.option(CellOption::HideMenu), QVariant(false));
    // The editor's level holds it.
    QCOMPARE(LevelItem::cameraRefOption(editor.levels().first().item(1), CellOption::Content), ref);
}

// The warning of a refused drop comes after the drop, once the event is delivered: the editor
// may replace its cells under the box without the drop touching any of them.
void TestEditGroupCell::warningBoxComesAfterTheDrop()
{
    Boxes boxes;
    EditGroupWidget editor(m_server->context);
    editor.setGroup(oneLevelGroup(m_server->connection, true));
    // A QPointer turns null when its object is deleted, which lets the test see that the old cell
    // is gone without touching it.
    QPointer<EditGroupCell> old = editor.cellAt(0);
    // Runs inside the box handler. It gives the editor a group with camera 3 in slot 0 and
    // delivers the deferred deletes at once, so that replaced cells can go while the box is still
    // up.
    boxes.whileShown = [&] {
        OmGroup other = oneLevelGroup(m_server->connection, true);
        Level level = other.levels().first();
        level.setItem(0, cameraItem(0, 3));
        other.setLevels({level});
        editor.setGroup(other);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    std::unique_ptr<QMimeData> data(cameraData(camera(2, 4)));
    QVERIFY(!old->takeDrop(data.get(), nullptr));
    // No title may be there when takeDrop returns. A box opened within the call would run the
    // callback above and replace the cell in the middle of its own drop.
    QVERIFY(boxes.titles.isEmpty());
    QTRY_COMPARE(boxes.titles, QStringList{"Push Mode"});
    QTRY_VERIFY(!old);
    EditGroupCell *now = editor.cellAt(0);
    // The new cell must show camera 3 of the new group; camera 2 of the refused drop must not have
    // reached it.
    QCOMPARE(LevelItem::cameraRefOption(now->item(), CellOption::Content), camera(3));
    QCOMPARE(now->nameLabel()->text(), QStringLiteral("Dock"));
}

// A cell of the editor dropped on another changes places with it, and the level follows.
void TestEditGroupCell::swapInTheEditor()
{
    EditGroupWidget editor(m_server->context);
    OmGroup group = oneLevelGroup(m_server->connection);
    Level level = group.levels().first();
    level.setItem(0, cameraItem(0, 1));
    level.setItem(3, cameraItem(3, 2));
    group.setLevels({level});
    editor.setGroup(group);
    EditGroupCell *first = editor.cellAt(0);
    EditGroupCell *last = editor.cellAt(3);
    QMimeData nothing;
    // The mime data is empty, so the source cell alone makes this a swap.
    QVERIFY(last->takeDrop(&nothing, first));
    // The cell objects themselves change slots: first stood in slot 0 and is now found at 3. The
    // position in its item has to follow, or the level would keep camera 1 under slot 0.
    QCOMPARE(editor.cellAt(3), first);
    QCOMPARE(editor.cellAt(0), last);
    QCOMPARE(first->item().pos(), 3);
    QCOMPARE(last->item().pos(), 0);
    const Level swapped = editor.levels().first();
    QCOMPARE(LevelItem::cameraRefOption(swapped.item(0), CellOption::Content), camera(2));
    QCOMPARE(LevelItem::cameraRefOption(swapped.item(3), CellOption::Content), camera(1));
}

// The reference picture: 200 shows it, 404 leaves it empty, and only the latest request counts.
void TestEditGroupCell::thumbnails()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply slow;
    slow.body = png(QSize(10, 10));
    // Long enough for camera 2's picture to come in first, and shorter than the 600 ms wait at the
    // end. The two numbers have to be changed together.
    slow.delayMs = 400;
    http.route("GET", QStringLiteral("/ref/1.png"), slow);
    // The pictures differ in size, 20 x 10 here and 10 x 10 for camera 1, so the size tells which
    // one is shown.
    http.route("GET", QStringLiteral("/ref/2.png"), 200, png(QSize(20, 10)));
    http.route("GET", QStringLiteral("/ref/3.png"), 404, QByteArray("missing"));
    m_server->connection->forwardTo(http.url());
    QList<OmCamera> list = m_server->cameras->values();
    for (OmCamera &shown : list)
        shown.setRefUrl(QStringLiteral("/ref/%1.png").arg(shown.id()));
    m_server->cameras->setCameras(list);

    EditGroupCell cell(m_server->context, nullptr);
    cell.resize(200, 150);
    cell.updateActions(1, Layout(QList<QList<int>>{{0}}), 0);
    cell.setItem(cameraItem(0, 2));
    QTRY_VERIFY(!cell.thumbnail().isNull());
    QCOMPARE(cell.thumbnail().size(), QSize(20, 10));

    cell.setItem(cameraItem(0, 3));
    QTRY_VERIFY(cell.thumbnail().isNull());
    // Shows that a picture was asked for, so its absence is not due to a request that was never
    // sent.
    QTRY_COMPARE(http.requests(QStringLiteral("/ref/3.png")).size(), 1);

    // The slow picture of camera 1 comes after camera 2's: camera 2's stays.
    cell.setItem(cameraItem(0, 1));
    cell.setItem(cameraItem(0, 2));
    QTRY_COMPARE(cell.thumbnail().size(), QSize(20, 10));
    // Lets the 400 ms of the slow reply pass. If a late reply were still shown, the size would now
    // be 10 x 10.
    QTest::qWait(600);
    QCOMPARE(cell.thumbnail().size(), QSize(20, 10));
    // Camera 1's picture was requested although its item was replaced at once, so there was a late
    // reply to ignore.
    QCOMPARE(http.requests(QStringLiteral("/ref/1.png")).size(), 1);
}

CELL_SUITE(TestEditGroupCell);

#include "tst_editgroupcell.moc"
