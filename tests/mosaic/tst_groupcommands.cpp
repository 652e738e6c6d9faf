/*
 * Drives a group widget through its header signals and public calls, then checks the resulting
 * cells, the calls that reach the camera collection, the message boxes and the saved state. A test
 * builds a GroupContent, hands it to setContent and reads the cells back by slot. The profile and
 * the registered cell types last for the whole suite, while every test and data row gets a new
 * server with cameras 1 to 4. That server must exist before a camera reference or a widget can be
 * made.
 */
#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "legacystream.h"
#include "messagerecorder.h"
#include "model/celloption.h"
#include "model/v12groups.h"
#include "mosaic/groupdialog.h"
#include "mosaic/groupheader.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "testcameracell.h"
#include "testprofile.h"
#include "testserver.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Type numbers as the cells report them. They also appear in saved states and in the legacy
// stream, and -1 marks an empty slot.
constexpr int Live = 1;
constexpr int Alarm = 2;
constexpr int Replay = 3;
constexpr int Records = 5;
constexpr int Website = 10;

// A website cell stand-in: the folder owning it is not linked here.
class WidgetCell : public Cell
{
    Q_OBJECT

public:
    WidgetCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent) {}
    int type() const override { return Website; }
};

// One slot of a level: where it sits, which type of cell to build and the camera to show. The
// reference travels inside a QVariant, so readers must ask for the same type.
LevelItem cameraItem(int pos, int kind, const OmCameraRef &camera)
{
    LevelItem item;
    item.setPos(pos);
    item.setOption(CellOption::Type, kind);
    item.setOption(CellOption::Content, QVariant::fromValue(camera));
    return item;
}

// Null when the slot is empty or holds another class of cell, such as the website one. Most
// callers use the result directly, so they need to know that a camera cell is there.
TestCameraCell *cameraCellAt(const GroupWidget &group, int slot)
{
    return qobject_cast<TestCameraCell *>(group.cellAt(slot));
}

} // namespace

class TestGroupCommands : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so even without the cleanup slots the server goes
    // first and the profile last.
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TestCameraCell::Kinds> m_kinds;
    std::unique_ptr<TestServer> m_server;

    // Works only between init and cleanup, as it takes the root id from the current server.
    OmCameraRef camera(int id) const { return OmCameraRef(m_server->context->server().id(), 0, id); }

    // Cameras 1 to 4 of the server, one cell of the kind each, on a 2 x 2 grid (or fewer).
    GroupContent cameras(int kind, int count = 4) const
    {
        Level level;
        for (int slot = 0; slot < count; ++slot)
            level.addItem(cameraItem(slot, kind, camera(slot + 1)));
        // Any count other than 1 gets the 2 x 2 grid, so a count of 2 would leave slots 2 and 3
        // empty. Slot numbers start at 0 and camera ids at 1, hence slot 2 shows camera 3.
        GroupContent content = GroupContent::fromLayout(count == 1 ? gridOf({{0}}) : gridOf({{0, 1}, {2, 3}}));
        content.setLevels({level});
        return content;
    }

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>();
        m_kinds = std::make_unique<TestCameraCell::Kinds>(QList<int>{Live, Alarm, Replay, Records});
        // The factory is shared beyond this object, so the entry stays until cleanupTestCase
        // replaces it.
        CellFactory::registerType(Website, [](const QSharedPointer<Context> &context, QWidget *parent) {
            return new WidgetCell(context, parent);
        });
    }

    void cleanupTestCase()
    {
        // An empty function takes the place of the builder, so the factory no longer makes this
        // suite's cell.
        CellFactory::registerType(Website, {});
        m_kinds.reset();
        m_profile.reset();
    }

    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_server->connect();
        // Only these four ids are known to the collection; tests that need an unknown camera use
        // one outside the range.
        QList<OmCamera> list;
        for (int id = 1; id <= 4; ++id)
            list << m_server->cameras->camera(id, QStringLiteral("Cam %1").arg(id));
        m_server->cameras->setCameras(list);
    }

    void cleanup()
    {
        // Objects waiting in deleteLater go first, so that none of them outlives the server they
        // were built on.
        runDeferredDeletes();
        m_server.reset();
    }

    // An unchanged camera keeps its cell and only refreshes it; another camera goes to the same cell.
    void cameraCellsReused()
    {
        GroupWidget group(m_server->context);
        group.setContent(cameras(Live));
        // A QPointer turns null when its cell is deleted, so a cell rebuilt at the same address
        // would still be noticed.
        QList<QPointer<TestCameraCell>> before;
        for (int slot = 0; slot < 4; ++slot) {
            before << cameraCellAt(group, slot);
            QCOMPARE(before.last()->cameraRef(), camera(slot + 1));
        }
        // Building may refresh a cell too, so only the growth from here on counts.
        const int refreshes = before.at(0)->refreshes;

        GroupContent next = cameras(Live);
        Level level = next.levels().first();
        // Slot 1 goes from camera 2 to camera 4, which slot 3 already shows; the same camera may
        // appear twice.
        level.setItem(1, cameraItem(1, Live, camera(4)));
        next.setLevels({level});
        group.setContent(next);
        for (int slot = 0; slot < 4; ++slot)
            QCOMPARE(cameraCellAt(group, slot), before.at(slot).data());
        QVERIFY(before.at(0)->refreshes > refreshes);
        // The first build counts as one change. Slot 0 stays at one, and slot 1 reaches two with
        // its new camera.
        QCOMPARE(before.at(0)->cameraChanges, 1);
        QCOMPARE(before.at(1)->cameraChanges, 2);
        QCOMPARE(before.at(1)->cameraRef(), camera(4));
    }

    void recordingsAndLive_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("synchronized");
        QTest::newRow("one camera") << 1 << false;
        QTest::newRow("several cameras") << 4 << true;
    }

    void recordingsAndLive()
    {
        QFETCH(int, count);
        QFETCH(bool, synchronized);
        GroupWidget group(m_server->context);
        group.setContent(cameras(Live, count));
        // The same button serves both rows: the cells turn into recordings either way, but a
        // single camera has nothing to be synchronized with.
        group.header()->synchronizedButton()->click();
        QCOMPARE(kindsOf(group), QList<int>(count, Records));
        QCOMPARE(group.isSynchronized(), synchronized);
        for (int slot = 0; slot < count; ++slot)
            QCOMPARE(cameraCellAt(group, slot)->cameraRef(), camera(slot + 1));

        group.switchToRealTime();
        QCOMPARE(kindsOf(group), QList<int>(count, Live));
        QVERIFY(!group.isSynchronized());
        // The cameras must survive both switches, from live to recordings and back.
        QCOMPARE(cameraCellAt(group, count - 1)->cameraRef(), camera(count));
    }

    void streamModeKeepsTheFocus()
    {
        GroupWidget group(m_server->context);
        group.setContent(cameras(Live));
        // The focus is set before the cells change type. Afterwards it must be on whatever cell is
        // in slot 2, even if that is a new object.
        group.cellAt(2)->setOmFocus(true);
        emit group.header()->groupAlarmStream();
        QCOMPARE(kindsOf(group), (QList<int>{Alarm, Alarm, Alarm, Alarm}));
        QCOMPARE(group.focusedCell(), group.cellAt(2));
        QCOMPARE(cameraCellAt(group, 2)->cameraRef(), camera(3));
        // Cells already of the kind stay.
        QPointer<Cell> kept = group.cellAt(0);
        // Asking for the type already shown must not rebuild anything; a rebuilt cell would leave
        // the pointer null.
        group.setStreamType(Alarm);
        QCOMPARE(group.cellAt(0), kept.data());
        group.setStreamType(Replay);
        QCOMPARE(kindsOf(group), (QList<int>{Replay, Replay, Replay, Replay}));
    }

    // Group commands reach the camera collection for every real-time cell whose camera is known.
    void commandsReachTheCollection()
    {
        GroupWidget group(m_server->context);
        GroupContent content = cameras(Live);
        Level level = content.levels().first();
        // Camera 99 is not in the collection, so each command below makes three calls for four
        // cells.
        level.setItem(3, cameraItem(3, Live, camera(99)));
        content.setLevels({level});
        group.setContent(content);
        emit group.header()->groupStartForceRecord();
        emit group.header()->groupAcquitAlarm();
        emit group.header()->groupStopForceRecord();
        // The order matters too: commands in the order they were emitted and, within each, cameras
        // in slot order.
        QCOMPARE(m_server->cameras->calls,
                 (QStringList{"forceRecording 1 on", "forceRecording 2 on", "forceRecording 3 on", "acquit 1",
                              "acquit 2", "acquit 3", "forceRecording 1 off", "forceRecording 2 off",
                              "forceRecording 3 off"}));

        // Without a connection nothing is sent.
        m_server->cameras->calls.clear();
        // The cells and their cameras stay, so the silence that follows can only come from the
        // missing connection.
        m_server->context->adoptConnection(nullptr);
        group.forceRecording(true);
        group.acquitAlarms();
        QVERIFY(m_server->cameras->calls.isEmpty());
    }

    void camerasIntoEmptySlots()
    {
        MessageRecorder boxes;
        GroupWidget group(m_server->context);
        Level level;
        // Taking the middle of three slots leaves 0 and 2 empty, so filling has to step over a
        // used one.
        level.addItem(cameraItem(1, Live, camera(1)));
        GroupContent content = GroupContent::fromLayout(gridOf({{0, 1, 2}}));
        content.setLevels({level});
        group.setContent(content);
        QCOMPARE(group.emptyCellCount(), 2);

        // Nothing to place is not a failure and brings no message.
        group.addCamerasToScene({});
        QVERIFY(boxes.boxes.isEmpty());
        QSignalSpy changed(&group, &GroupWidget::contentChanged);
        // Five references meet two empty slots: cameras 2 and 3 go to slots 0 and 2, and the rest
        // share a single warning. Camera 1 keeps its place in the middle.
        group.addCamerasToScene({camera(2), camera(3), camera(4), camera(1), camera(2)});
        QCOMPARE(kindsOf(group), (QList<int>{Live, Live, Live}));
        QCOMPARE(cameraCellAt(group, 0)->cameraRef(), camera(2));
        QCOMPARE(cameraCellAt(group, 1)->cameraRef(), camera(1));
        QCOMPARE(cameraCellAt(group, 2)->cameraRef(), camera(3));
        QCOMPARE(cameraCellAt(group, 2)->option(CellOption::Type).toInt(), Live);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Warning"));
        QCOMPARE(boxes.lastText(),
                 QStringLiteral("Objects could not be placed in the Scene because there were not enough empty Cells."));
        // How often the signal fires during one fill is left open; it only has to fire.
        QVERIFY(changed.count() >= 1);

        // A grid without slots places nothing and says so.
        group.setContent(GroupContent());
        group.addCamerasToScene({camera(1)});
        QCOMPARE(boxes.boxes.size(), 2);
    }

    // Cameras dropped while a level is built go in once the build is over.
    void camerasDuringBuild()
    {
        MessageRecorder boxes;
        GroupWidget group(m_server->context);
        group.setContent(GroupContent::fromLayout(gridOf({{0, 1}})));
        Level level;
        level.addItem(cameraItem(0, Live, camera(1)));
        GroupContent content = GroupContent::fromLayout(gridOf({{0, 1}}));
        content.setLevels({level});
        // Called when a test cell is given its camera, which happens inside setContent. That makes
        // the nested call arrive in the middle of a build.
        TestCameraCell::onNextCamera = [&]() {
            QVERIFY(group.isBusy());
            group.addCamerasToScene({camera(3)});
        };
        group.setContent(content);
        // No event loop runs in between, so the waiting camera must be placed before setContent
        // returns. Slot 0 belongs to the build, which leaves slot 1 for camera 3.
        QCOMPARE(kindsOf(group), (QList<int>{Live, Live}));
        QCOMPARE(cameraCellAt(group, 1)->cameraRef(), camera(3));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The state holds one element per slot, an empty slot as type -1; restoring builds the content
    // first and the saved cells on top.
    void stateRoundTrip()
    {
        QJsonObject state;
        {
            // The inner scope destroys this widget before the restore, so the second one has only
            // the JSON to work from.
            GroupWidget group(m_server->context);
            GroupContent content = cameras(Live, 4);
            Level level = content.levels().first();
            LevelItem noCell = level.item(2);
            // No cell of type 16 is registered here, so slot 2 stays empty although the level has
            // an item for it. The state must follow the cell, not the item.
            noCell.setOption(CellOption::Type, 16);
            level.setItem(2, noCell);
            content.setLevels({level});
            group.setContent(content);
            // Set on the cell after the build and absent from the content passed in. Finding it
            // after the restore shows that the cell's own data was saved.
            group.cellAt(1)->setOption(CellOption::Stream, 2);
            state = group.saveState().toObject();
        }
        QCOMPARE(state.value("ru"), QJsonValue(false));
        const QJsonArray cells = state.value("cells").toArray();
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells.at(2).toObject(), (QJsonObject{{"type", -1}, {"cell", QJsonValue()}}));
        QCOMPARE(cells.at(1).toObject().value("type"), QJsonValue(Live));

        GroupWidget restored(m_server->context);
        restored.restoreState(state);
        QCOMPARE(kindsOf(restored), (QList<int>{Live, Live, -1, Live}));
        QCOMPARE(cameraCellAt(restored, 1)->cameraRef(), camera(2));
        QCOMPARE(cameraCellAt(restored, 1)->option(CellOption::Stream).toInt(), 2);

        // "ru" on a one-camera mosaic: its own recordings controls, no synchronized mode.
        GroupWidget single(m_server->context);
        // Has no "cells" entry, so the content alone must be enough to build the mosaic before
        // "ru" is applied.
        QJsonObject one{{"content", cameras(Live, 1).toJson()}, {"ru", true}};
        single.restoreState(one);
        QCOMPARE(kindsOf(single), QList<int>{Records});
        QVERIFY(!single.isSynchronized());

        // No content: an empty mosaic.
        GroupWidget empty(m_server->context);
        empty.restoreState(QJsonObject());
        QCOMPARE(empty.groupLayout()->count(), 0);
    }

    void legacyState_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<bool>("read");
        // The lowest accepted version. The next row is one below it and must be refused.
        QTest::newRow("0x20000") << quint32(0x20000) << true;
        QTest::newRow("0x1FFFF") << quint32(0x1FFFF) << false;
        QTest::newRow("0") << quint32(0) << false;
    }

    void legacyState()
    {
        QFETCH(quint32, version);
        QFETCH(bool, read);
        const QUuid root = m_server->context->server().id();
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // Goes out before the stream version is set; a plain quint32 has the same bytes in all
            // of them, so a reader can check it first.
            out << version;
            // 13 is QDataStream::Qt_5_0. The reader must use the same value, since the encoding of
            // Qt types can differ between stream versions.
            out.setVersion(13);
            out << qint16(1) << QStringLiteral("Old");
            // A grid two columns wide and one row high, with one byte per slot number. The length
            // is given because the first byte is zero and would end a C string.
            out << qint16(1) << QSize(2, 1) << QByteArray("\x00\x01", 2);
            out << quint32(0);
            out << quint32(0x20000) << root << qint32(0) << qint32(-1);
            out << quint32(0x20000) << root << qint32(-1);
            // This flag comes out as "ru" in the converted state.
            out << true;
            // One type and one block of data per slot: type 0 in the first and a live cell in the
            // second, both without data.
            out << qint32(0) << QByteArray() << qint32(Live) << QByteArray();
        }
        LegacyImport import;
        const QJsonObject state = GroupWidget::stateFromLegacy(bytes).toObject();
        // A refused version yields an empty object, so there is nothing further to compare.
        if (!read) {
            QVERIFY(state.isEmpty());
            return;
        }
        QCOMPARE(state.value("content").toObject().value("name"), QJsonValue("Old"));
        QCOMPARE(state.value("ru"), QJsonValue(true));
        const QJsonArray cells = state.value("cells").toArray();
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(0).toObject().value("type"), QJsonValue(0));
        QCOMPARE(cells.at(1).toObject().value("type"), QJsonValue(Live));
    }

    // A mosaic holding a widget cannot be saved on the server.
    void saveMosaicRefusesWidgets()
    {
        MessageRecorder boxes;
        GroupWidget group(m_server->context);
        GroupContent content = cameras(Live);
        Level level = content.levels().first();
        LevelItem website;
        website.setPos(3);
        website.setOption(CellOption::Type, Website);
        // Takes the place of camera 4, leaving one widget among three cameras; a single one is
        // enough to refuse.
        level.setItem(3, website);
        content.setLevels({level});
        group.setContent(content);
        QCOMPARE(group.cellAt(3)->type(), Website);
        int dialogs = 0;
        // Fires only if saving enters an event loop, as a modal dialog would. It then counts the
        // dialog and closes it, so a wrongly opened one fails the test instead of blocking it.
        QTimer::singleShot(0, &group, [&]() {
            if (qobject_cast<GroupDialog *>(QApplication::activeModalWidget())) {
                ++dialogs;
                QApplication::activeModalWidget()->close();
            }
        });
        emit group.header()->saveMosaic();
        QCOMPARE(dialogs, 0);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.lastText(), QStringLiteral("It is not possible to save a Plan/Widget in a Mosaic. Instead, "
                                                  "save the Desk from the \"Ormelian Client\" menu."));

        // Without a server of API v1.2 nothing is offered either.
        group.setContent(cameras(Live));
        // Only cameras are left, so this second refusal comes from the server side and not from
        // the content.
        group.saveMosaic();
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes.last().title, QStringLiteral("Error"));
    }

    // The shown mosaic goes to the server as one level of ten seconds and stays bound to the new group.
    void saveMosaicOnTheServer()
    {
        MessageRecorder boxes;
        FakeHttpServer http;
        // The server must be listening before its address is handed to the connection below.
        QVERIFY(http.listen());
        FakeGroupRoutes routes(&http);
        routes.setGroups(FakeGroupRoutes::V12, QJsonArray());
        // The id the fake server gives to the new group; the mosaic must be bound to it at the
        // end.
        routes.acceptCreate(41);
        TestConnection *connection = m_server->connection;
        connection->forwardTo(http.url());
        // Supplies the group interface of API v1.2, without which saving is refused.
        connection->setGroups(new V12Groups(connection, connection));

        GroupWidget group(m_server->context);
        group.setContent(cameras(Live));
        group.cellAt(0)->setOption(CellOption::Stream, 1);
        group.cellAt(0)->setOption(CellOption::KeepRatio, true);
        group.cellAt(0)->setOption(CellOption::HideMenu, false);
        QVERIFY(!group.content().hasGroupRef());

        bool answered = false;
        // Must be queued before saveMosaic, which returns only after the dialog has closed. The
        // lambda then runs inside the dialog's own event loop and finds it as the active modal
        // widget.
        QTimer::singleShot(0, &group, [&]() {
            auto *dialog = qobject_cast<GroupDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QVERIFY(dialog->isSaveMode());
            // Both children are looked up by object name, so renaming them in the dialog breaks
            // this test.
            dialog->findChild<QLineEdit *>(QStringLiteral("groupName"))->setText(QStringLiteral("Saved"));
            dialog->findChild<QPushButton *>(QStringLiteral("m_saveBtn"))->click();
            answered = true;
        });
        group.saveMosaic();
        // A failed QVERIFY in the lambda leaves only the lambda. The flag, set as its last step,
        // carries that failure out here.
        QVERIFY(answered);
        // The reference joins the root id of the connection with the id from the server's answer.
        QCOMPARE(group.content().groupRef(), OmGroupRef(connection->rootId(), 0, 41));

        QList<FakeRequest> posts;
        // The same path can also be read with other methods, so only the POST requests count, and
        // one save must send exactly one.
        for (const FakeRequest &request : http.requests(FakeGroupRoutes::groupsPath(FakeGroupRoutes::V12))) {
            if (request.method == "POST")
                posts << request;
        }
        QCOMPARE(posts.size(), 1);
        // The body wraps everything in a "group" object; the name is the one typed into the dialog
        // and the size is that of the 2 x 2 grid.
        const QJsonObject sent = QJsonDocument::fromJson(posts.first().body).object().value("group").toObject();
        QCOMPARE(sent.value("name"), QJsonValue("Saved"));
        QCOMPARE(sent.value("rows").toInt(), 2);
        QCOMPARE(sent.value("cols").toInt(), 2);
        const QJsonArray levels = sent.value("levels").toArray();
        QCOMPARE(levels.size(), 1);
        QCOMPARE(levels.first().toObject().value("name"), QJsonValue("level 0"));
        QCOMPARE(levels.first().toObject().value("duration").toInt(), 10);
    }
};

MOSAIC_SUITE(TestGroupCommands);

#include "tst_groupcommands.moc"
