/*
 * Checks what a mosaic cell does with a drop and when a mouse move turns into a drag. Most tests
 * build mime data with payload(), pass it to acceptsDrop() and handleDrop() on a cell, then read
 * the slot again through the mosaic to see which cell sits there now. StandIns lists the cell
 * types a drop may open, so it has to be alive while the drop is handled. Other tests pass a
 * source object along with the data, which can lead to a swap, a refusal or a preset call. The
 * drag tests go the other way and send mouse events to cells that record their drags.
 */
#include "cellsuites.h"
#include "mosaicfixture.h"
#include "standincells.h"

#include "model/omdatetimeref.h"
#include "model/omdeviceref.h"
#include "model/omimageref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"
#include "model/omwebsiteref.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QtTest>

namespace {

// A cell that records the drags it would start instead of running them.
template<class Base>
class Dragging : public Base
{
public:
    using Base::Base;
    // One entry for each started drag, holding the mime formats it carried. A drag without data
    // adds an empty entry, so the number of drags and their formats have to be checked separately.
    QList<QStringList> drags;

protected:
    // Takes over the data, so the formats are copied out before it is deleted.
    void startDrag(QMimeData *data) override
    {
        drags << data->formats();
        delete data;
    }
};

class DraggingCell : public Dragging<TestCell>
{
public:
    using Dragging<TestCell>::Dragging;
};

class DraggingCameraCell : public Dragging<StandInCameraCell>
{
public:
    using Dragging<StandInCameraCell>::Dragging;
};

// Delivers the event synchronously, so its effect can be checked as soon as this returns. The
// position is in the cell's own coordinates.
void press(QWidget *cell, const QPoint &at)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), cell->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &event);
}

// A move changes no button, hence Qt::NoButton as the event's button; the held left button is
// passed in the buttons state instead.
void moveWithButton(QWidget *cell, const QPoint &to)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(to), cell->mapToGlobal(QPointF(to)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &event);
}

// Builds the data from the words found in kind, so "camera website" yields both formats, while a
// word without a branch, such as "unbuilt", adds nothing. Matching is by substring: "datetime"
// also contains "time", but that is looked at only together with "camera". The root is the server
// id put into camera, device, screen and map refs. The caller owns the result.
QMimeData *payload(const QString &kind, const QUuid &root)
{
    auto *data = new QMimeData;
    if (kind.contains(QLatin1String("camera"))) {
        OmCameraRef ref(root, 0, 17);
        if (kind.contains(QLatin1String("time"))) {
            ref.setHasTime(true);
            ref.setTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        }
        data->setData(QLatin1String(OmCameraRef::mimeType), ref.toByteArray());
    }
    if (kind.contains(QLatin1String("device")))
        data->setData(QLatin1String(OmDeviceRef::mimeType), OmDeviceRef(root, 0, QUuid::createUuid()).toByteArray());
    if (kind.contains(QLatin1String("screen")))
        data->setData(QLatin1String(OmScreenRef::mimeType), OmScreenRef(root, 0, 4).toByteArray());
    if (kind.contains(QLatin1String("map")))
        data->setData(QLatin1String(OmMapRef::mimeType),
                      OmMapRef(root, 0, QStringLiteral("m1"), QStringLiteral("Plan")).toByteArray());
    if (kind.contains(QLatin1String("website"))) {
        // No root is set here, nor for image and date-time below, which is why their rows expect
        // success even with sameServer false.
        OmWebsiteRef ref;
        ref.websiteId = 2;
        data->setData(QLatin1String(OmWebsiteRef::mimeType), ref.toByteArray());
    }
    if (kind.contains(QLatin1String("image"))) {
        OmImageRef ref;
        ref.imageId = 3;
        data->setData(QLatin1String(OmImageRef::mimeType), ref.toByteArray());
    }
    if (kind.contains(QLatin1String("datetime"))) {
        OmDateTimeRef ref;
        ref.dateTimeId = 4;
        data->setData(QLatin1String(OmDateTimeRef::mimeType), ref.toByteArray());
    }
    if (kind.contains(QLatin1String("text")))
        data->setText(QStringLiteral("hello"));
    return data;
}

} // namespace

class TestCellDrop : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each data row too, so every row works with its own
    // TestProfile.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup()
    {
        m_profile.reset();
        // The hook is static and outlives the test that set it. The one set in
        // presetSourceSendsTheCameraFirst captures a local by reference, so it must be gone before
        // another test drops something.
        Cell::setPresetOfSource({});
    }
    void dropByMimeType_data();
    void dropByMimeType();
    void dragEnterEventFollowsTheRules();
    void dropOutsideAMosaic();
    void sameServerCellsSwap();
    void slotlessSourceFallsThroughToTheData();
    void cellOfAnotherServerIsRefused();
    void presetSourceSendsTheCameraFirst();
    void dragThreshold_data();
    void dragThreshold();

private:
    std::unique_ptr<TestProfile> m_profile;
};

// The enter column is the expected answer of acceptsDrop(). The opened column is the type of the
// cell expected in the slot after handleDrop(), or -1 when the drop is refused and the old cell
// stays. The objectType column is compared only when the new cell is a StandInObjectCell.
void TestCellDrop::dropByMimeType_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sameServer");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QString>("objectType");
    QTest::newRow("camera") << "camera" << true << true << 1 << "OmCameraRef";
    QTest::newRow("camera with a time") << "camera time" << true << true << 5 << "OmCameraRef";
    QTest::newRow("camera of another server") << "camera" << false << false << -1 << "";
    QTest::newRow("device") << "device" << true << true << 13 << "OmDeviceRef";
    QTest::newRow("device of another server") << "device" << false << false << -1 << "";
    QTest::newRow("screen") << "screen" << true << true << 4 << "OmScreenRef";
    QTest::newRow("map") << "map" << true << true << 9 << "OmMapRef";
    QTest::newRow("map of another server") << "map" << false << false << -1 << "";
    QTest::newRow("website of any server") << "website" << false << true << 10 << "OmWebsiteRef";
    QTest::newRow("image") << "image" << false << true << 7 << "OmImageRef";
    QTest::newRow("date-time") << "datetime" << false << true << 12 << "OmDateTimeRef";
    // The website alone would be taken from any server, but the foreign camera ref beside it makes
    // the whole drop fail.
    QTest::newRow("the camera decides") << "camera website" << false << false << -1 << "";
    QTest::newRow("text") << "text" << true << false << -1 << "";
    // A cell class not part of the program: taken at the door, refused at the drop.
    QTest::newRow("kind not built") << "map unbuilt" << true << true << -1 << "";
}

void TestCellDrop::dropByMimeType()
{
    QFETCH(QString, kind);
    QFETCH(bool, sameServer);
    QFETCH(bool, enter);
    QFETCH(int, opened);
    QFETCH(QString, objectType);
    // Type 9 is what a map opens. Leaving it out for the "unbuilt" row makes handleDrop() fail
    // although acceptsDrop() has said yes.
    QList<int> types{1, 4, 5, 7, 10, 12, 13};
    if (!kind.contains(QLatin1String("unbuilt")))
        types << 9;
    StandIns standIns(types);
    MosaicFixture mosaic;
    mosaic.server.connect();
    // A successful drop ends with this cell deleted; the QPointer then turns null instead of
    // dangling.
    QPointer<TestCell> target = mosaic.put(2);
    mosaic.group.show();
    // A fresh random id matches no server of the test, so it plays the part of another server.
    const QUuid root = sameServer ? mosaic.server.context->server().id() : QUuid::createUuid();
    std::unique_ptr<QMimeData> data(payload(kind, root));

    QCOMPARE(target->acceptsDrop(data.get(), nullptr), enter);
    QCOMPARE(target->handleDrop(data.get(), nullptr), opened >= 0);
    // One save request is expected in refused rows as well, as this check comes before the two
    // outcomes part.
    QCOMPARE(m_profile->saveRequests(), 1);
    auto *inSlot = qobject_cast<Cell *>(mosaic.at(2));
    if (opened < 0) {
        QCOMPARE(inSlot, target.data());
        return;
    }
    QVERIFY(inSlot != target.data());
    QCOMPARE(inSlot->type(), opened);
    QVERIFY(inSlot->omFocus());
    QVERIFY(inSlot->options().isEmpty());
    if (auto *camera = qobject_cast<StandInCameraCell *>(inSlot)) {
        QCOMPARE(camera->cameraRef().cameraId(), 17);
        // Only the "camera time" row carries a time, and it is also the one that opens type 5
        // instead of 1.
        QCOMPARE(camera->cameraRef().hasTime(), kind.contains(QLatin1String("time")));
    } else {
        auto *object = qobject_cast<StandInObjectCell *>(inSlot);
        QVERIFY(object);
        QCOMPARE(object->objects.size(), 1);
        QCOMPARE(QString::fromLatin1(object->objects.first().typeName()), objectType);
    }
    // The replaced cell goes by deferred deletion, so pending deletes are run before the pointer
    // is checked.
    mosaic.processDeferredDeletes();
    QVERIFY(!target);
}

void TestCellDrop::dragEnterEventFollowsTheRules()
{
    MosaicFixture mosaic;
    TestCell *target = mosaic.put(0);
    mosaic.group.show();
    std::unique_ptr<QMimeData> own(payload(QStringLiteral("camera"), mosaic.server.context->server().id()));
    std::unique_ptr<QMimeData> foreign(payload(QStringLiteral("camera"), QUuid::createUuid()));
    QDragEnterEvent accepted(QPoint(5, 5), Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &accepted);
    QVERIFY(accepted.isAccepted());
    QDragEnterEvent refused(QPoint(5, 5), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    // Starts from a known unaccepted state, so the check below fails only if delivering the event
    // accepts it.
    refused.setAccepted(false);
    QApplication::sendEvent(target, &refused);
    QVERIFY(!refused.isAccepted());
}

// The ref is of the cell's own server and type 1 is available, yet both calls refuse because the
// cell was made without a parent and sits in no slot.
void TestCellDrop::dropOutsideAMosaic()
{
    StandIns standIns({1});
    TestServer server;
    TestCell loose(server.context, nullptr);
    std::unique_ptr<QMimeData> data(payload(QStringLiteral("camera"), server.context->server().id()));
    QVERIFY(!loose.acceptsDrop(data.get(), nullptr));
    QVERIFY(!loose.handleDrop(data.get(), nullptr));
    QCOMPARE(m_profile->saveRequests(), 1);
}

void TestCellDrop::sameServerCellsSwap()
{
    MosaicFixture mosaic;
    TestCell *first = mosaic.put(0);
    TestCell *last = mosaic.put(3);
    mosaic.group.show();
    // Taken after the mosaic is shown, so that only refreshes caused by the drop are counted.
    const int firstRefreshes = first->refreshes;
    // With no formats in the data, the source cell alone must bring about the swap.
    QMimeData empty;
    QVERIFY(last->acceptsDrop(&empty, first));
    QVERIFY(last->handleDrop(&empty, first));
    QCOMPARE(mosaic.at(0), last);
    QCOMPARE(mosaic.at(3), first);
    QCOMPARE(first->refreshes, firstRefreshes + 1);
    // The moved cell must also have taken on the size and place of its new slot, not just its
    // index.
    QCOMPARE(first->geometry(), mosaic.group.groupLayout()->item(3)->geometry());
    // Onto itself: taken and given back.
    QVERIFY(first->handleDrop(&empty, first));
    QCOMPARE(mosaic.at(3), first);
    QVERIFY(first->isVisible());
}

void TestCellDrop::slotlessSourceFallsThroughToTheData()
{
    StandIns standIns({1});
    MosaicFixture mosaic;
    mosaic.server.connect();
    TestCell *target = mosaic.put(1);
    mosaic.group.show();
    // A cell of a pop-up window of the same server: it has no slot to exchange.
    StandInCameraCell popup(mosaic.server.context, nullptr);
    QMimeData empty;
    // Without a slot the swap fails, and empty data leaves nothing else to try. The same source
    // with a camera ref succeeds further down, so a failed swap must not end the drop.
    QVERIFY(!target->swapWith(&popup));
    QVERIFY(!target->handleDrop(&empty, &popup));
    QCOMPARE(mosaic.at(1), target);
    std::unique_ptr<QMimeData> camera(payload(QStringLiteral("camera"), mosaic.server.context->server().id()));
    QVERIFY(target->handleDrop(camera.get(), &popup));
    QCOMPARE(qobject_cast<Cell *>(mosaic.at(1))->type(), 1);
    QCOMPARE(popup.position(), -1);
}

// Unlike the pop-up above, this source does sit in a slot, so the differing server is what rules
// out the swap. Both cells must stay where they were.
void TestCellDrop::cellOfAnotherServerIsRefused()
{
    MosaicFixture mosaic;
    TestCell *target = mosaic.put(0);
    mosaic.group.show();
    TestServer other(QStringLiteral("Other"));
    MosaicFixture otherMosaic;
    TestCell *source = new TestCell(other.context, &otherMosaic.group);
    otherMosaic.group.groupLayout()->item(0)->setWidget(source, true);
    QMimeData empty;
    QVERIFY(!target->isSameServer(source));
    QVERIFY(!target->acceptsDrop(&empty, source));
    QVERIFY(!target->handleDrop(&empty, source));
    QCOMPARE(mosaic.at(0), target);
    QCOMPARE(otherMosaic.at(0), source);
}

void TestCellDrop::presetSourceSendsTheCameraFirst()
{
    StandIns standIns({1});
    MosaicFixture mosaic;
    mosaic.server.connect();
    QObject presetItem;
    // Only presetItem yields a preset; any other source gives an empty string.
    Cell::setPresetOfSource([&presetItem](const QObject *source) {
        return source == &presetItem ? QStringLiteral("p7") : QString();
    });
    TestCell *target = mosaic.put(0);
    mosaic.group.show();
    std::unique_ptr<QMimeData> data(payload(QStringLiteral("camera"), mosaic.server.context->server().id()));
    QVERIFY(target->handleDrop(data.get(), &presetItem));
    // The 17 is the camera id from payload() and p7 comes from the hook above. The camera cell
    // must still open in the slot as well.
    QCOMPARE(mosaic.server.cameras->calls, QStringList{QStringLiteral("ptzGotoPreset 17 p7 3")});
    auto *live = qobject_cast<StandInCameraCell *>(mosaic.at(0));
    QVERIFY(live);
    QVERIFY(live->omFocus());
}

void TestCellDrop::dragThreshold_data()
{
    QTest::addColumn<bool>("cameraCell");
    QTest::addColumn<bool>("withCamera");
    QTest::addColumn<QStringList>("formats");
    QTest::newRow("cell") << false << false << QStringList();
    QTest::newRow("camera cell") << true << true << QStringList{QLatin1String(OmCameraRef::mimeType)};
    QTest::newRow("camera cell without camera") << true << false << QStringList();
}

void TestCellDrop::dragThreshold()
{
    QFETCH(bool, cameraCell);
    QFETCH(bool, withCamera);
    QFETCH(QStringList, formats);
    TestServer server;
    server.connect();
    server.cameras->addCamera(server.cameras->camera(17, QStringLiteral("Gate")));
    std::unique_ptr<Cell> cell;
    // The cell is held as a plain Cell, which has no drags list, so this points into the concrete
    // object and is valid only while the cell lives.
    QList<QStringList> *drags = nullptr;
    if (cameraCell) {
        auto *camera = new DraggingCameraCell(server.context, nullptr);
        if (withCamera)
            camera->setCamera(OmCameraRef(server.context->server().id(), 0, 17));
        drags = &camera->drags;
        cell.reset(camera);
    } else {
        auto *plain = new DraggingCell(server.context, nullptr);
        drags = &plain->drags;
        cell.reset(plain);
    }
    cell->setupUi();
    const int distance = QApplication::startDragDistance();
    press(cell.get(), QPoint(10, 10));
    // Moving exactly the start distance must not begin a drag. One more pixel downwards does: with
    // a distance of 10, the pointer goes from (10, 10) to (20, 10) and then to (20, 11).
    moveWithButton(cell.get(), QPoint(10 + distance, 10));
    QVERIFY(drags->isEmpty());
    moveWithButton(cell.get(), QPoint(10 + distance, 11));
    QCOMPARE(drags->size(), 1);
    QCOMPARE(drags->first(), formats);
}

// OM_CELL_SUITE is compared with the class name, so TestCellDrop is the value that selects this
// suite.
CELL_SUITE(TestCellDrop);

#include "tst_celldrop.moc"
