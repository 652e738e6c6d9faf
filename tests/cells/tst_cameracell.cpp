/*
 * Checks how a cell bound to a camera reference gets its title, waits for its camera, follows the
 * camera's removal, saves and restores the reference, and takes a dropped camera or device. Most
 * tests add cameras by hand to the list of a TestServer or MosaicFixture and read the cell's state
 * straight afterwards, while the last one starts a ClusterServer and waits for its answers. The
 * reference is the thread through them: it can be set before the camera is known, and the cell
 * then fills in its title later.
 */
#include "cellsuites.h"
#include "clusterserver.h"
#include "mosaicfixture.h"
#include "standincells.h"

#include "cells/cellspinner.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "model/omdeviceref.h"
#include "session/context.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A camera cell whose frame a test can look at.
class LookedAtCameraCell : public StandInCameraCell
{
public:
    using StandInCameraCell::StandInCameraCell;
    using Cell::spinner;
    using Cell::titleLabel;
};

} // namespace

// Qt Test runs the private slots in order, with init() and cleanup() around each one and around
// each row of title_data().
class TestCameraCell : public QObject
{
    Q_OBJECT

private slots:
    // The profile has to exist before the test body, since title() writes a setting into it before
    // it builds a server or a cell.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }
    void title_data();
    void title();
    void waitsForConnectionNodeAndCamera();
    void followsRemoval();
    void oldWatcherLeavesANewReference();
    void stateKeepsTheReference();
    void droppedCameraWithoutTimeKeepsTheCell();
    void droppedDeviceGetsTheCamera();
    void bindsAsTheTestServerAnswers();

private:
    std::unique_ptr<TestProfile> m_profile;
};

void TestCameraCell::title_data()
{
    QTest::addColumn<int>("displayCode");
    // An invalid value means that title() leaves the setting unwritten, so the row checks the
    // default.
    QTest::addColumn<QVariant>("codeSetting");
    QTest::addColumn<QString>("title");
    QTest::newRow("code shown by default") << 12 << QVariant() << " (12) Gate";
    QTest::newRow("code setting off") << 12 << QVariant(false) << " Gate";
    QTest::newRow("no code") << 0 << QVariant(true) << " Gate";
    // Like zero, a negative code counts as no code: the brackets stay away even with the setting
    // on.
    QTest::newRow("negative code") << -1 << QVariant(true) << " Gate";
}

void TestCameraCell::title()
{
    QFETCH(int, displayCode);
    QFETCH(QVariant, codeSetting);
    QFETCH(QString, title);
    if (codeSetting.isValid())
        m_profile->set(ProfileSettings::InterfaceCodeVueFrameEnabled, codeSetting);
    TestServer server(QStringLiteral("North"));
    server.connect();
    OmCamera gate = server.cameras->camera(17, QStringLiteral("Gate"));
    gate.setDisplayCode(displayCode);
    server.cameras->addCamera(gate);
    // The camera is listed before the cell is bound, so the title can be read right after
    // setCamera() without waiting.
    LookedAtCameraCell cell(server.context, nullptr);
    cell.setCamera(gate.ref());
    QCOMPARE(cell.title(), title);
    QCOMPARE(cell.titleLabel->toolTip(), QStringLiteral("Gate camera on North."));
}

void TestCameraCell::waitsForConnectionNodeAndCamera()
{
    TestServer server(QStringLiteral("Root"));
    LookedAtCameraCell cell(server.context, nullptr);
    QSignalSpy content(&cell, &Cell::contentChanged);
    // Node 2 and its camera 5 do not exist yet, and the server is not connected. The cell has
    // three things to wait for, and the steps below supply them one at a time.
    const OmCameraRef ref(server.context->server().id(), 2, 5);
    cell.setCamera(ref);
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.isLoading() || cell.spinner()->isVisibleTo(&cell));
    QCOMPARE(content.count(), 0);

    server.connect();
    QVERIFY(cell.isWaiting());
    TestConnection *node = server.addNode(2);
    QVERIFY(cell.isWaiting());
    QVERIFY(!cell.isKnownCamera(ref));

    // The unchecked cast relies on the test node keeping its cameras in a TestCameras.
    auto *nodeCameras = static_cast<TestCameras *>(node->cameras());
    nodeCameras->addCamera(nodeCameras->camera(4, QStringLiteral("Other")));
    // Camera 4 is on the right node but has the wrong number, so a change of the list alone must
    // not end the wait.
    QVERIFY(cell.isWaiting());
    nodeCameras->addCamera(nodeCameras->camera(5, QStringLiteral("Dock")));
    QVERIFY(!cell.isWaiting());
    QVERIFY(!cell.spinner()->isVisibleTo(&cell));
    QVERIFY(cell.isKnownCamera(ref));
    QCOMPARE(cell.title(), QStringLiteral(" Dock"));
    // The cell reports the server that holds the camera, here the node, and not the root whose
    // context it was made with.
    QCOMPARE(cell.server().name(), node->server().name());
    // The whole wait gives a single contentChanged, at the moment of binding: the count was still
    // 0 after setCamera().
    QCOMPARE(content.count(), 1);
}

void TestCameraCell::followsRemoval()
{
    TestServer server;
    server.connect();
    server.cameras->setCameras({server.cameras->camera(1, QStringLiteral("A")), server.cameras->camera(2, QStringLiteral("B"))});
    LookedAtCameraCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 2));
    QCOMPARE(cell.title(), QStringLiteral(" B"));
    // The spy starts after the binding, so it counts the removals alone: none for camera 1, which
    // the cell does not show, and one for camera 2.
    QSignalSpy content(&cell, &Cell::contentChanged);
    server.cameras->removeCamera(1);
    QCOMPARE(cell.title(), QStringLiteral(" B"));
    server.cameras->removeCamera(2);
    // Removal clears the reference. The cell becomes an empty one and does not go back to waiting
    // for camera 2 to return.
    QVERIFY(cell.cameraRef().isNull());
    QCOMPARE(cell.title(), QStringLiteral(" <no-camera>"));
    QVERIFY(cell.titleLabel->toolTip().isEmpty());
    QCOMPARE(content.count(), 1);
    QVERIFY(!cell.isWaiting());
}

void TestCameraCell::oldWatcherLeavesANewReference()
{
    TestServer server;
    server.connect();
    server.cameras->addCamera(server.cameras->camera(1, QStringLiteral("A")));
    LookedAtCameraCell cell(server.context, nullptr);
    const QUuid root = server.context->server().id();
    cell.setCamera(OmCameraRef(root, 0, 1));
    // Camera 9 is not listed yet: the cell waits for it.
    cell.setCamera(OmCameraRef(root, 0, 9));
    QVERIFY(cell.isWaiting());
    // Camera 1 belongs to the earlier reference. If the cell still acted on its removal, the new
    // reference to camera 9 would be cleared here.
    server.cameras->removeCamera(1);
    QCOMPARE(cell.cameraRef(), OmCameraRef(root, 0, 9));
    server.cameras->addCamera(server.cameras->camera(9, QStringLiteral("Nine")));
    QCOMPARE(cell.title(), QStringLiteral(" Nine"));
}

void TestCameraCell::stateKeepsTheReference()
{
    TestServer server;
    server.connect();
    server.cameras->addCamera(server.cameras->camera(3, QStringLiteral("C")));
    LookedAtCameraCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 3));
    const QJsonObject state = cell.saveState().toObject();
    QCOMPARE(state.value(QStringLiteral("cameraRef")), OmCameraRef(server.context->server().id(), 0, 3).toJson());
    QVERIFY(state.contains(QStringLiteral("options")));
    LookedAtCameraCell copy(server.context, nullptr);
    copy.restoreState(state);
    // The second cell shares nothing with the first but the saved object and the context, so an
    // equal reference must have come through the JSON.
    QCOMPARE(copy.cameraRef(), cell.cameraRef());
    QCOMPARE(copy.title(), QStringLiteral(" C"));
    // No member: an empty cell.
    copy.restoreState(QJsonObject());
    QVERIFY(copy.cameraRef().isNull());
    QCOMPARE(copy.title(), QStringLiteral(" <no-camera>"));
}

void TestCameraCell::droppedCameraWithoutTimeKeepsTheCell()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->setCameras({mosaic.server.cameras->camera(1, QStringLiteral("A")),
                                       mosaic.server.cameras->camera(2, QStringLiteral("B"))});
    auto *cell = new StandInCameraCell(mosaic.server.context, &mosaic.group, 1);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    const QUuid root = mosaic.server.context->server().id();
    cell->setCamera(OmCameraRef(root, 0, 1));
    // The option marks this cell: it lets the last check tell that the drop changed the camera and
    // left the options alone.
    cell->setOptions({{CellOption::Stream, 2}});
    // The same pointer comes back because the camera is exchanged inside the cell. A new cell in
    // the slot would fail here and in the next check.
    QCOMPARE(cell->openCamera(OmCameraRef(root, 0, 2)), cell);
    QCOMPARE(mosaic.at(0), cell);
    QCOMPARE(cell->cameraRef().cameraId(), 2);
    QCOMPARE(cell->option(CellOption::Stream), QVariant(2));
}

void TestCameraCell::droppedDeviceGetsTheCamera()
{
    StandIns standIns({14});
    // The fixed rule picks type 14 for the device cell, the number given to StandIns above, so it
    // has to be in place before openDevice().
    CellFactory::setDeviceTypeRule([](const QSharedPointer<Context> &) { return 14; });
    MosaicFixture mosaic;
    mosaic.server.connect();
    auto *cell = new StandInCameraCell(mosaic.server.context, &mosaic.group, 1);
    mosaic.group.groupLayout()->item(1)->setWidget(cell, true);
    const OmCameraRef camera(mosaic.server.context->server().id(), 0, 6);
    cell->setCamera(camera);
    const OmDeviceRef device(mosaic.server.context->server().id(), 0, QUuid::createUuid());
    // The cast gives null for no cell as well as for a cell of another class, so one check covers
    // both.
    auto *opened = qobject_cast<StandInObjectCell *>(cell->openDevice(device));
    QVERIFY(opened);
    QCOMPARE(opened->type(), 14);
    QCOMPARE(mosaic.at(1), opened);
    // The new cell receives the device first and then the camera the old cell was showing, so the
    // replaced cell's camera is not lost.
    QCOMPARE(opened->objects.size(), 2);
    QCOMPARE(opened->objects.at(0).value<OmDeviceRef>(), device);
    QCOMPARE(opened->objects.at(1).value<OmCameraRef>(), camera);
    // Without a slot nothing is made.
    StandInCameraCell loose(mosaic.server.context, nullptr);
    QVERIFY(!loose.openDevice(device));
    MosaicFixture::processDeferredDeletes();
}

void TestCameraCell::bindsAsTheTestServerAnswers()
{
    ClusterServer server;
    LookedAtCameraCell cell(server.context, nullptr);
    // The state of a cell restored before its server is even connected.
    cell.restoreState(QJsonObject{{"cameraRef", OmCameraRef(server.rootId(), ClusterServer::NodeId, 2).toJson()}});
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.spinner()->isVisibleTo(&cell));
    QVERIFY(server.start());
    // The answers arrive through the event loop, so the check is repeated while events run, for up
    // to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!cell.isWaiting(), 5000);
    QCOMPARE(cell.title(), QStringLiteral(" (7) Shed"));
    // The tool tip names the node that has the camera, in the same way as the list filled by hand
    // in title().
    QCOMPARE(cell.titleLabel->toolTip(), QStringLiteral("Shed camera on Node."));
    QVERIFY(!cell.spinner()->isVisibleTo(&cell));
    QCOMPARE(cell.connection(), server.node());
}

CELL_SUITE(TestCameraCell);

#include "tst_cameracell.moc"
