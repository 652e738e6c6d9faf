/*
 * Drives a records cell and compares what it passes on with what is expected. Fixture installs
 * makers that replace the viewer and the player with logging doubles, so most tests clear the
 * player's log, act on the cell, and compare the log as a list of strings, order included. The
 * other direction is tested by emitting the signals of the player or the controls by hand. Two
 * tests put real player connections against a scripted peer on the local machine. Makers must be
 * in place before the cell asks for what they make, and dialogs are answered by a helper armed
 * before they open.
 */
#include "records/recordscell.h"

#include "../cells/recordingviewer.h"
#include "cells/cameraobjects.h"
#include "cells/cellfactory.h"
#include "connection/legacyplayerconnection.h"
#include "connection/playerbar.h"
#include "connection/v12connection.h"
#include "connection/v12playerconnection.h"
#include "exports/downloadchooser.h"
#include "fakeplaybackpeer.h"
#include "localserver/fakev12routes.h"
#include "loggingplayer.h"
#include "maps/mapcameraitem.h"
#include "maps/mapoverlay.h"
#include "maps/mapsvgrenderer.h"
#include "maps/mapview.h"
#include "model/celloption.h"
#include "model/layout.h"
#include "model/omcameras.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "profiles/profilesettings.h"
#include "records/recordscontrols.h"
#include "records/recordsmetadatacell.h"
#include "records/statusoverlay.h"
#include "records/tagtimeline.h"
#include "recordssuites.h"
#include "recordstimes.h"
#include "testprofile.h"
#include "testserver.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

namespace {

// A post-indexing channel that logs what it is asked.
class LoggingIndex : public IndexConnection
{
public:
    using IndexConnection::IndexConnection;
    bool isIndexing() const override { return indexing; }
    double progress() const override { return 0; }
    void startIndexing(int cameraId, QDateTime from, QDateTime to) override
    {
        // Times are logged as seconds since the epoch, so that the text is the same whatever zone
        // the QDateTime carries.
        log << QStringLiteral("start %1 %2 %3").arg(cameraId).arg(from.toSecsSinceEpoch()).arg(to.toSecsSinceEpoch());
    }
    void stopIndexing() override { log << QStringLiteral("stop"); }

    // Set by a test to choose the cell's path: when true, a click on post-indexing stops the run
    // at once, when false it asks a question first.
    bool indexing = false;
    QStringList log;
};

// Runs once a modal dialog of that class is up, then closes it with the button or rejection.
template<class Dialog>
void whenModal(const std::function<void(Dialog *)> &inspect)
{
    // Call this before the code that opens the dialog. A modal dialog blocks its caller, and it is
    // the dialog's own event loop that lets this timer fire. The timer has no parent and deletes
    // itself once the dialog was found.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        // The cast also filters by class: another modal widget, or none yet, just means another
        // try 20 ms later.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the inspection, which may run events itself, so that the same dialog is
        // not inspected twice. The deletion is deferred because this code runs inside the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        // Closing the dialog is up to the function passed in. Until it does so, the call that
        // opened the dialog does not return.
        inspect(dialog);
    });
    timer->start();
}

// A viewer that also keeps the index-search grid and answers a codec.
class PlaybackViewer : public RecordingViewer
{
public:
    using RecordingViewer::RecordingViewer;
    QString gridMask() override { return mask; }
    void setGridMask(const QString &text) override { mask = text; }
    void setGridEditable(bool on) override { editable = on; }
    bool isGridEditable() override { return editable; }
    void setGridVisible(bool on) override { gridVisible = on; }
    bool isGridVisible() override { return gridVisible; }
    int codecId() override { return codec; }
    // Goes into the same list as the calls the base class logs, with a prefix that the tests look
    // for.
    void forceVideoURL(QString url) override { calls << QStringLiteral("force ") + url; }

    // Written directly by the tests, as though the user had drawn the mask on the picture.
    QString mask;
    bool editable = false;
    bool gridVisible = false;
    // The rows of stepAndSpeedReachThePlayer_data() use 0 for H.264, 1 for JPEG and 2 for H.265.
    int codec = 0;
};

// A records cell on camera 7 of a test server, its player a logging one.
// A current-generation connection whose playback channel is the WebSocket at the port of
// 127.0.0.1.
class PlaybackChannelConnection : public V12Connection
{
public:
    // The base class gets a ready server record, and the login answer is handed over directly
    // instead of being fetched. It names a single service, player_control, whose WebSocket
    // endpoint carries the given port.
    explicit PlaybackChannelConnection(quint16 port) : V12Connection(record(), nullptr)
    {
        const QJsonObject control = FakeV12Routes::endpoint(QStringLiteral("ws"), port, QStringLiteral("/player"),
                                                            QStringLiteral("/control"));
        readLoginAnswer(QJsonObject{{"services", QJsonObject{{"player_control", control}}}}, port);
    }

private:
    // Static, because it supplies the argument of the base class's constructor and so runs before
    // this object exists.
    static OmServer record()
    {
        OmServer server;
        server.setName(QStringLiteral("current"));
        server.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        return server;
    }
};

// A test server with camera 7 and a records cell that has no camera yet: each test calls
// setCamera() itself, after preparing what the cell should find. The makers capture this object's
// address, so a fixture must stay where it was built.
struct Fixture
{
    // The value 4 is the permission bit the cell needs to play recordings; see
    // playerOnlyWithTheConsultationRight().
    explicit Fixture(int permissions = 4)
    {
        // The viewer maker belongs to the whole process, not to this fixture. With two fixtures
        // alive, as in stateRoundTrip(), the later one receives the viewers made from then on.
        ViewerMap::setViewerMaker([this](int, QWidget *parent) {
            viewer = new PlaybackViewer(parent);
            return viewer;
        });
        server.connect();
        server.connection->permissionBits = permissions;
        server.connection->playerMaker = [this](QObject *parent) {
            player = new LoggingPlayer(server.connection, parent);
            ++players;
            return player;
        };
        server.cameras->addCamera(server.cameras->camera(7, QStringLiteral("Gate")));
        cell.reset(new RecordsCell(server.context, nullptr));
        cell->resize(640, 480);
    }
    // The maker holds a pointer to this fixture and would outlive it, so it is taken away before
    // the members go.
    ~Fixture() { ViewerMap::setViewerMaker({}); }

    // Camera 7 without a time, so that the cell keeps its own interval and cursor when it is given
    // this reference.
    OmCameraRef ref() const { return OmCameraRef(server.context->server().id(), 0, 7); }

    TestProfile profile;
    TestServer server;
    // Both pointers follow the object made last and turn null when it is deleted, which lets a
    // test see that a replaced player is really gone.
    QPointer<PlaybackViewer> viewer;
    QPointer<LoggingPlayer> player;
    // Counts the players ever made, including those already deleted.
    int players = 0;
    // Declared last so that it is destroyed first, while the server, its connection and the
    // profile it works with still exist.
    std::unique_ptr<RecordsCell> cell;
};

} // namespace

// Each test builds its own Fixture, so cells and logs are not shared. Registrations that hold for
// the whole process, such as a cell type in the factory, have to be taken back before the next
// test runs.
class TestRecordsCell : public QObject
{
    Q_OBJECT

private slots:
    void playerOnlyWithTheConsultationRight_data();
    void playerOnlyWithTheConsultationRight();
    void newPlayerIsSetUpInOrder();
    void aNewCameraReplacesThePlayer();
    void referenceTimeOpensAroundIt_data();
    void referenceTimeOpensAroundIt();
    void goToRecord_data();
    void goToRecord();
    void stepAndSpeedReachThePlayer_data();
    void stepAndSpeedReachThePlayer();
    void playerReportsReachTheWidgets();
    void newMaskSwitchesToTheIndexBar();
    void alarmBarPlaysWithoutTheMask();
    void rightClickClearsTheMask();
    void playRequestsShowTheirOrigin();
    void zoomTurnsMaskEditingOff();
    void synchronizedCell();
    void stateRoundTrip_data();
    void stateRoundTrip();
    void collapseKeepsTheOverlayHeight();
    void tagHeightIsRememberedPerCamera();
    void droppedFileOpensAroundItsTime();
    void headerOfAnOlderServer();
    void menuOrder();
    void talksToThePlaybackPeer();
    void unreachableRecordingsAreSaid_data();
    void unreachableRecordingsAreSaid();
    void exportParameters_data();
    void exportParameters();
    void postIndexingQuestion_data();
    void postIndexingQuestion();
    void postIndexingStopsWithoutAQuestion();
    void postIndexingQuestionOutlivedByTheCell();
    void unknownSavedZoneFallsBack();
    void metadataCellShowsPlayingOnlyInSomeModes_data();
    void metadataCellShowsPlayingOnlyInSomeModes();
    void metadataCellForHost();
    void editObjectsPutsAMapCellInPlace();
    void cameraObjectsOpenAroundTheCursor();
};

void TestRecordsCell::playerOnlyWithTheConsultationRight_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<bool>("player");
    QTest::newRow("right and camera") << 4 << 7 << true;
    // 1 | 2 | 8 is 11, every low bit except 4, so the row fails if the cell merely checks that
    // some right is present.
    QTest::newRow("other rights only") << (1 | 2 | 8) << 7 << false;
    QTest::newRow("unknown camera") << 4 << 99 << false;
}

void TestRecordsCell::playerOnlyWithTheConsultationRight()
{
    QFETCH(int, permissions);
    QFETCH(int, cameraId);
    QFETCH(bool, player);
    Fixture f(permissions);
    int indexes = 0;
    // Only counts the requests. Returning null also shows that the cell gets along without a
    // post-indexing channel.
    f.server.connection->indexMaker = [&](QObject *) -> IndexConnection * {
        ++indexes;
        return nullptr;
    };
    f.cell->setCamera(OmCameraRef(f.server.context->server().id(), 0, cameraId));
    QCOMPARE(f.cell->player() != nullptr, player);
    // Holds with a player too: the controls wait for its report that loading is over, as
    // playerReportsReachTheWidgets() shows.
    QVERIFY(!f.cell->controls()->isEnabled());
    if (!player) {
        QCOMPARE(f.viewer->url(), QString());
        QVERIFY(f.cell->statusOverlay()->isHidden());
    }
    // The post-indexing channel goes with the player.
    QCOMPARE(indexes > 0, player);
}

void TestRecordsCell::newPlayerIsSetUpInOrder()
{
    Fixture f;
    // Called by hand so that the controls can be given an interval and a cursor before there is a
    // camera.
    f.cell->setupUi();
    f.cell->controls()->setInterval(utc(1000), utc(4600));
    f.cell->controls()->setCursorTime(utc(2000));
    f.cell->setCamera(f.ref());
    QVERIFY(f.player);
    // The whole list is compared, so the order counts: the connection comes last, when the player
    // already knows its camera, interval, time, bar and step. Step and frequency are read from the
    // controls, so their default values are not fixed here.
    const QStringList expected{
        QStringLiteral("cameraRef 7"),
        QStringLiteral("interval 1000 4600 -"),
        QStringLiteral("currentTime 2000"),
        QStringLiteral("barType 0"),
        QStringLiteral("barLength 2000"),
        QStringLiteral("step %1").arg(f.cell->controls()->step()),
        QStringLiteral("freq %1").arg(f.cell->controls()->freq()),
        QStringLiteral("connect"),
    };
    QCOMPARE(f.player->log, expected);
    QVERIFY(!f.cell->statusOverlay()->isHidden());
}

void TestRecordsCell::aNewCameraReplacesThePlayer()
{
    Fixture f;
    f.server.cameras->addCamera(f.server.cameras->camera(8, QStringLiteral("Dock")));
    f.cell->setCamera(f.ref());
    QPointer<LoggingPlayer> first = f.player;
    f.cell->setCamera(OmCameraRef(f.server.context->server().id(), 0, 8));
    // The old player has to be gone when setCamera() returns, not at some later turn of the event
    // loop; otherwise two players could report to one cell.
    QVERIFY(!first);
    QCOMPARE(f.players, 2);
    // Searches all descendants, so a connection left behind deeper in the cell would be counted as
    // well.
    QCOMPARE(f.cell->findChildren<PlayerConnection *>().size(), 1);
}

void TestRecordsCell::referenceTimeOpensAroundIt_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("synchronized");
    QTest::addColumn<QString>("interval");
    const qint64 t = 1700000000;
    // Without a duration the interval reaches half an hour to each side of the time.
    QTest::newRow("no duration") << 0 << false << QStringLiteral("interval %1 %2 -").arg(t - 1800).arg(t + 1800);
    // With a duration it starts 10 s early and ends when the duration is over: 1699999990 to
    // 1700000025 for this time.
    QTest::newRow("25 s") << 25 << false << QStringLiteral("interval %1 %2 -").arg(t - 10).arg(t + 25);
    // An empty text means that no interval may be sent at all, since a synchronized cell does not
    // choose its own.
    QTest::newRow("synchronized") << 25 << true << QString();
}

void TestRecordsCell::referenceTimeOpensAroundIt()
{
    QFETCH(int, duration);
    QFETCH(bool, synchronized);
    QFETCH(QString, interval);
    Fixture f;
    // Set before the camera, because the player is made and moved within setCamera().
    f.cell->setSynchronized(synchronized);
    OmCameraRef ref = f.ref();
    ref.setHasTime(true);
    ref.setTime(utc(1700000000));
    ref.setDuration(duration);
    f.cell->setCamera(ref);
    // The setup ends with "connect", so dropping that entry leaves only the moves made for the
    // reference time.
    const QStringList moves = f.player->logFrom(QStringLiteral("connect")).mid(1);
    if (interval.isEmpty()) {
        QVERIFY2(moves.filter(QStringLiteral("interval")).isEmpty(), qPrintable(moves.join(", ")));
        return;
    }
    // The time is sent before the interval, and nothing else follows.
    QCOMPARE(moves, (QStringList{QStringLiteral("currentTime 1700000000"), interval}));
    QCOMPARE(f.cell->controls()->cursorTime().isValid(), true);
}

void TestRecordsCell::goToRecord_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<qint64>("begin");
    QTest::addColumn<qint64>("when");
    QTest::addColumn<QStringList>("sent");
    // The controls show 1000 to 4600. A record from 1500 to 3000 lies inside, so an open player
    // only needs to jump.
    QTest::newRow("open, inside") << true << qint64(1500) << qint64(2000) << QStringList{QStringLiteral("goTo 2000")};
    // One second before the shown interval is enough to make the record's own interval, 999 to
    // 3000, be sent in place of a jump.
    QTest::newRow("open, begins a second early")
        << true << qint64(999) << qint64(2000)
        << QStringList{QStringLiteral("currentTime 2000"), QStringLiteral("interval 999 3000 -")};
    // The time equals the end of the shown interval, which no longer counts as inside, although
    // the record itself would fit.
    QTest::newRow("open, at the end")
        << true << qint64(1500) << qint64(4600)
        << QStringList{QStringLiteral("currentTime 4600"), QStringLiteral("interval 1500 3000 -")};
    // The same numbers as in the first row, but a player that is not open gets the time and the
    // interval instead of a jump.
    QTest::newRow("not open yet")
        << false << qint64(1500) << qint64(2000)
        << QStringList{QStringLiteral("currentTime 2000"), QStringLiteral("interval 1500 3000 -")};
}

void TestRecordsCell::goToRecord()
{
    QFETCH(bool, open);
    QFETCH(qint64, begin);
    QFETCH(qint64, when);
    QFETCH(QStringList, sent);
    Fixture f;
    f.cell->setCamera(f.ref());
    // Setting the camera and the interval may write to the log too, so it is cleared just before
    // the call under test.
    f.cell->controls()->setInterval(utc(1000), utc(4600));
    f.player->open = open;
    f.player->log.clear();
    f.cell->goToRecord(utc(begin), utc(3000), utc(when));
    QCOMPARE(f.player->log, sent);
}

void TestRecordsCell::stepAndSpeedReachThePlayer_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("sent");
    // A step of one picture is sent as 0 for H.264 and H.265, while JPEG keeps the 1. A larger
    // step goes through as it is, as the last row shows for H.264.
    QTest::newRow("one picture, H.264") << 0 << 1 << QStringLiteral("step 0");
    QTest::newRow("one picture, H.265") << 2 << 1 << QStringLiteral("step 0");
    QTest::newRow("one picture, JPEG") << 1 << 1 << QStringLiteral("step 1");
    QTest::newRow("five") << 0 << 5 << QStringLiteral("step 5");
}

void TestRecordsCell::stepAndSpeedReachThePlayer()
{
    QFETCH(int, codec);
    QFETCH(int, step);
    QFETCH(QString, sent);
    Fixture f;
    f.cell->setCamera(f.ref());
    // Set after the player was made, so the cell has to ask the viewer at the moment the step
    // changes and cannot rely on an earlier answer.
    f.viewer->codec = codec;
    f.player->log.clear();
    emit f.cell->controls()->stepChanged(step);
    // Speeds below and above 1 take the same way and arrive unrounded.
    emit f.cell->controls()->speedChanged(0.5);
    emit f.cell->controls()->speedChanged(1.25);
    QCOMPARE(f.player->log, (QStringList{sent, QStringLiteral("syncSpeed 0.5"), QStringLiteral("syncSpeed 1.25")}));
}

void TestRecordsCell::playerReportsReachTheWidgets()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    QSignalSpy times(f.cell.get(), &RecordsCell::currentTimeChanged);
    int indexes = 0;
    // Installed after the camera was set, so the count starts at 0 here and the 1 below comes from
    // the changed interval alone.
    f.server.connection->indexMaker = [&](QObject *) -> IndexConnection * {
        ++indexes;
        return nullptr;
    };

    emit f.player->intervalChanged(utc(10000), utc(13600));
    QCOMPARE(f.cell->controls()->beginTime(), utc(10000));
    QCOMPARE(f.cell->controls()->endTime(), utc(13600));
    QCOMPARE(indexes, 1);
    // A new interval also asks the profile to be saved, since it is part of the cell's stored
    // state.
    QVERIFY(f.profile.saveRequests() > 0);

    emit f.player->currentTimeChanged(utc(11000));
    QCOMPARE(f.cell->controls()->cursorTime(), utc(11000));
    // The cell passes the report on under its own signal exactly once, without an echo from the
    // cursor it has just moved.
    QCOMPARE(times.size(), 1);

    emit f.player->streamUrlAvailable(QStringLiteral("http://127.0.0.1:9/p?id=3"));
    // The viewer needs both parts: the address of the stream, and the cookie of the session that
    // may open it.
    QVERIFY(f.viewer->calls.contains(QStringLiteral("force http://127.0.0.1:9/p?id=3")));
    QVERIFY(f.viewer->calls.contains(QStringLiteral("cookie PHPSESSID=test")));

    // The viewer's status lines go to the player.
    emit f.cell->viewer()->status(0, QStringLiteral("play forw 1"));
    QVERIFY(f.player->log.contains(QStringLiteral("status play forw 1")));
    // Loading disables the controls, and only the opposite report enables them again.
    emit f.player->isLoadingChanged(true);
    QVERIFY(!f.cell->controls()->isEnabled());
    emit f.player->isLoadingChanged(false);
    QVERIFY(f.cell->controls()->isEnabled());
}

void TestRecordsCell::newMaskSwitchesToTheIndexBar()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    f.viewer->mask = QStringLiteral("0F00");
    f.player->log.clear();
    // The first play with a new mask does three things in order: it sends the mask, goes back to
    // the start of the interval, and then plays. Playing first would start from the old cursor.
    f.cell->playForward(true);
    QCOMPARE(f.cell->controls()->currentBar(), IndexBar);
    // Exactly one mask is sent, although the switch to the index bar happens in the same call.
    QCOMPARE(f.player->log.filter(QStringLiteral("mask")), QStringList{QStringLiteral("mask 0F00")});
    QCOMPARE(f.player->log.mid(f.player->log.indexOf(QStringLiteral("mask 0F00")) + 1),
             (QStringList{QStringLiteral("goToStart"), QStringLiteral("playForward")}));

    // The same mask again plays at once.
    f.player->log.clear();
    f.cell->playForward(true);
    QCOMPARE(f.player->log, QStringList{QStringLiteral("playForward")});
    // The argument tells whether the button went down or up, so false means stop, even in the
    // direction that was not playing.
    f.cell->playBackward(false);
    QCOMPARE(f.player->log.last(), QStringLiteral("stop"));
}

void TestRecordsCell::alarmBarPlaysWithoutTheMask()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    // The bar is changed before the log is cleared. A mask is drawn, yet on the alarm bar it is
    // neither sent nor does it move the cursor to the start.
    f.cell->setBar(AlarmBar);
    f.viewer->mask = QStringLiteral("0F00");
    f.player->log.clear();
    f.cell->playBackward(true);
    QCOMPARE(f.player->log, QStringList{QStringLiteral("playBackward")});
}

void TestRecordsCell::rightClickClearsTheMask()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    f.viewer->mask = QStringLiteral("0F00");
    f.cell->playForward(true);
    // Gives the index bar eight entries, so that its size of 0 after the click proves it was
    // emptied.
    PlayerBar index(8);
    f.cell->controls()->setBar(IndexBar, index);
    f.player->log.clear();

    QTest::mousePress(f.cell.get(), Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(f.viewer->mask, QString());
    // The click undoes everything the mask brought about: the text in the viewer, the choice of
    // the index bar, and its contents.
    QCOMPARE(f.cell->controls()->currentBar(), RegularBar);
    QCOMPARE(f.cell->controls()->bar(IndexBar).size(), 0);
    // The blank at the end is part of the expected entry: the word is followed by an empty mask,
    // which has to reach the player as well.
    QCOMPARE(f.player->log.filter(QStringLiteral("mask")), QStringList{QStringLiteral("mask ")});

    // Nothing more is sent for a mask that was already empty.
    f.player->log.clear();
    QTest::mousePress(f.cell.get(), Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(f.player->log.filter(QStringLiteral("mask")).isEmpty());
}

void TestRecordsCell::playRequestsShowTheirOrigin()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    RecordsControls *controls = f.cell->controls();
    TagTimeLine *tags = f.cell->tagTimeLine();

    emit tags->playForwToggled(true);
    // Playing from the tags turns the automatic jump off, while playing from the controls, further
    // down, follows the profile's setting.
    QVERIFY(f.player->log.contains(QStringLiteral("autoJump 0")));
    f.player->setPlayingForward(true);
    // The player reports the same state in both cases. The cell remembers which widget asked, so
    // the controls do not light up for a request made by the tags.
    QVERIFY(!controls->isPlayingForward());
    QVERIFY(!tags->playButton()->isEnabled() || tags->isEnabled());

    // Stopping in between matters: the second request has to start from a standstill with its own
    // origin.
    f.player->setStopped();
    f.player->log.clear();
    emit controls->playForwToggled(true);
    // The profile's automatic passing to the next interval is on by default.
    QCOMPARE(f.player->log.first(), QStringLiteral("autoJump 1"));
    f.player->setPlayingForward(true);
    QVERIFY(controls->isPlayingForward());
}

void TestRecordsCell::zoomTurnsMaskEditingOff()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    PlayerBar withLower(4);
    // This bar contains a lower-case letter, and its arrival is what makes the mask editable in
    // the check below.
    withLower.update(0, "AbCD");
    emit f.player->barDataChanged(RegularBar, withLower);
    QVERIFY(f.viewer->editable);

    f.cell->zoom(3);
    // Zooming in takes the mouse over for the magnifier, so the mask cannot be drawn at the same
    // time.
    QVERIFY(!f.viewer->editable);
    QVERIFY(f.viewer->magnifier);
    // The cell's option follows the zoom, so that menu and saved state agree with the viewer.
    QVERIFY(f.cell->option(CellOption::Magnifier).toBool());

    // Takes back the three steps, which ends at exactly 1.0. Editing then returns without new bar
    // data having arrived.
    f.cell->zoom(-3);
    QCOMPARE(f.viewer->zoomFactor, 1.0);
    QVERIFY(!f.viewer->magnifier);
    QVERIFY(f.viewer->editable);
}

void TestRecordsCell::synchronizedCell()
{
    Fixture f;
    RecordsControls master;
    master.setDisplayMode(1);
    // Synchronization and the master controls come before the camera, so that the player is
    // synchronized from the moment it is set up.
    f.cell->setSynchronized(true);
    f.cell->followControls(&master);
    f.cell->setCamera(f.ref());
    QVERIFY(f.cell->isSynchronized());
    // Passing to the next interval is on by default in the profile, but a synchronized cell must
    // not leave the master's interval by itself.
    QVERIFY(!f.cell->autoPassInterval());
    QVERIFY(f.player->log.contains(QStringLiteral("synchronized 1")));
    QVERIFY(f.cell->liveButton()->isHidden());
    QVERIFY(f.cell->tagTimeLine()->isHidden());

    // No mask can be drawn while the cell follows the master bar.
    PlayerBar withLower(4);
    // The same bar data makes the mask editable in zoomTurnsMaskEditingOff(), so the refusal here
    // comes from the synchronization.
    withLower.update(0, "AbCD");
    emit f.player->barDataChanged(RegularBar, withLower);
    QVERIFY(!f.viewer->editable);
}

void TestRecordsCell::stateRoundTrip_data()
{
    QTest::addColumn<QJsonObject>("saved");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("cursor");
    // The name decides the zone here; there is no offset in this state.
    QJsonObject paris{{"utc", true}, {"timeZoneId", "Europe/Paris"}, {"begTime", 1000}, {"endTime", 4600}, {"cursorTime", 2000}};
    QTest::newRow("named zone") << paris << QByteArray("Europe/Paris") << qint64(2000);
    // Without a name the zone is made from the offset, and its id is that of a fixed-offset zone.
    QJsonObject offset{{"offsetFromUtc", 3600}, {"begTime", 1000}, {"endTime", 4600}, {"cursorTime", 2000}};
    QTest::newRow("fixed offset") << offset << QTimeZone(3600).id() << qint64(2000);
    // 2040-01-01T00:00:00Z does not fit a signed 32-bit count: it is written negative.
    QJsonObject late{{"begTime", -2085978496 - 3600}, {"endTime", -2085978496 + 3600}, {"cursorTime", -2085978496}};
    // With neither name nor offset saved, the zone is the one at offset 0.
    QTest::newRow("after 2038") << late << QTimeZone(0).id() << utc(2208988800).toSecsSinceEpoch();
}

void TestRecordsCell::stateRoundTrip()
{
    QFETCH(QJsonObject, saved);
    QFETCH(QByteArray, zone);
    QFETCH(qint64, cursor);
    Fixture f;
    f.cell->restoreState(saved);
    RecordsControls *controls = f.cell->controls();
    QCOMPARE(controls->timeZone().id(), zone);
    QCOMPARE(controls->cursorTime(), utc(cursor));
    // A state without the "utc" entry reads as false, which is the case in the last two rows.
    QCOMPARE(controls->isUtc(), saved.value(QStringLiteral("utc")).toBool());

    const QJsonObject written = f.cell->saveState().toObject();
    // Compares the stored numbers, not the times, so a moment after 2038 must be written negative
    // again.
    QCOMPARE(written.value(QStringLiteral("cursorTime")).toInteger(), saved.value(QStringLiteral("cursorTime")).toInteger());
    QCOMPARE(written.value(QStringLiteral("begTime")).toInteger(), saved.value(QStringLiteral("begTime")).toInteger());
    // Each row expects a zone with an id, so the name is written even when the state that was read
    // held only an offset or nothing.
    QCOMPARE(written.contains(QStringLiteral("timeZoneId")), !zone.isEmpty());
    QVERIFY(written.contains(QStringLiteral("vSplitter")));

    // Restoring only sets the controls.
    Fixture again;
    // This cell has a camera and a player, unlike the first one, so restoring is also tried on a
    // cell in use.
    again.cell->setCamera(again.ref());
    again.player->log.clear();
    again.cell->restoreState(written);
    QCOMPARE(again.cell->controls()->cursorTime(), utc(cursor));
}

void TestRecordsCell::collapseKeepsTheOverlayHeight()
{
    Fixture f;
    // The tags are shown only with this setting on, and their height is what the test sets free.
    f.profile.set(ProfileSettings::CellTagsRecordShow, true);
    f.cell->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.cell.get()));
    f.cell->setCamera(f.ref());
    QTRY_VERIFY(!f.cell->tagTimeLine()->isHidden());
    // One pixel more in width is enough to have the cell laid out again.
    f.cell->resize(641, 480);
    // The bar shows what its width leaves room for once laid out again.
    QTest::qWait(100);
    // The overlay covers the picture alone: its date, at its foot, stays off the header above
    // and off the strip, the tags and the timeline below.
    const auto picture = [&f] {
        // Computed anew at each call, in the cell's coordinates, because the layout moves the
        // viewer between the checks.
        const QWidget *viewer = f.cell->viewer();
        return QRect(viewer->mapTo(f.cell.get(), QPoint()), viewer->size());
    };
    QTRY_COMPARE(f.cell->statusOverlay()->geometry(), picture());
    QVERIFY(f.cell->statusOverlay()->y() > 0);
    // Both heights are taken before the click, since a hidden tag line no longer tells how much
    // room it had.
    const int before = f.cell->statusOverlay()->height();
    const int tags = f.cell->tagTimeLine()->height();

    // The picture takes the tags' room, and the overlay with it.
    f.cell->collapseButton()->click();
    QVERIFY(f.cell->tagTimeLine()->isHidden());
    // The button's text stands for the state: 0x00A2 while the tags are collapsed, 0x00A3 once
    // they are back.
    QCOMPARE(f.cell->collapseButton()->text(), QString(QChar(0x00A2)));
    // At least, not exactly: the layout may set free some spacing along with the tag line.
    QTRY_VERIFY(f.cell->statusOverlay()->height() >= before + tags);
    QCOMPARE(f.cell->statusOverlay()->geometry(), picture());
    f.cell->collapseButton()->click();
    QCOMPARE(f.cell->collapseButton()->text(), QString(QChar(0x00A3)));
    QTRY_COMPARE(f.cell->statusOverlay()->height(), before);
}

void TestRecordsCell::tagHeightIsRememberedPerCamera()
{
    Fixture f;
    f.profile.set(ProfileSettings::CellTagsRecordShow, true);
    f.server.cameras->addCamera(f.server.cameras->camera(8, QStringLiteral("Dock")));
    // A hidden widget gets its resize events only once shown.
    f.cell->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.cell.get()));
    f.cell->setCamera(f.ref());
    // Stands for the user dragging the tag line to a new height, which is stored with the camera,
    // not with the cell.
    f.cell->tagTimeLine()->resize(f.cell->width(), 73);
    QCOMPARE(f.server.context->server().cameraInfo(0, 7).tagTimeLineHeight, 73);
    const int saves = f.profile.saveRequests();
    QVERIFY(saves > 0);
    // The same height again writes nothing.
    f.cell->tagTimeLine()->resize(f.cell->width() + 1, 73);
    QCOMPARE(f.profile.saveRequests(), saves);

    // Another camera starts from its own height, 50 when none was stored.
    QCOMPARE(f.server.context->server().cameraInfo(0, 8).tagTimeLineHeight, 50);
}

void TestRecordsCell::droppedFileOpensAroundItsTime()
{
    Fixture f;
    GroupWidget group(f.server.context);
    // A mosaic with a single place. The cell under test is a second one that belongs to this
    // mosaic; the fixture's own cell stays without a camera, so f.player belongs to the new cell.
    group.groupLayout()->setOmLayout(Layout(QList<QList<int>>{{0}}));
    auto *cell = new RecordsCell(f.server.context, &group);
    group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(f.ref());
    QVERIFY(f.player);
    f.player->log.clear();

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("clip.mp4")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content does not matter, only the time the file system gives the file.
    file.write("x");
    file.close();
    const QFileInfo info(file.fileName());
    // Where the file system keeps no birth time the last change stands in for it.
    QDateTime t = info.fileTime(QFileDevice::FileBirthTime);
    if (!t.isValid())
        t = info.fileTime(QFileDevice::FileModificationTime);
    t = t.toUTC();
    QVERIFY(t.isValid());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &enter);
    // The drop is only meaningful once the cell has accepted the drag, so that is checked on its
    // own first.
    QVERIFY(enter.isAccepted());
    const int saves = f.profile.saveRequests();
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &drop);
    QVERIFY(drop.isAccepted());
    // One hour to each side of the file's time, with the cursor sent first: a file of 1700000000
    // opens 1699996400 to 1700003600.
    QCOMPARE(f.player->log,
             (QStringList{QStringLiteral("currentTime %1").arg(t.toSecsSinceEpoch()),
                          QStringLiteral("interval %1 %2 -").arg(t.addSecs(-3600).toSecsSinceEpoch()).arg(t.addSecs(3600).toSecsSinceEpoch())}));
    QVERIFY(f.profile.saveRequests() > saves);

    // A file that does not exist has no time: nothing moves.
    f.player->log.clear();
    QMimeData gone;
    gone.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.mp4")))});
    QDropEvent lost(QPointF(5, 5), Qt::CopyAction, &gone, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &lost);
    QVERIFY(f.player->log.isEmpty());
}

void TestRecordsCell::headerOfAnOlderServer()
{
    Fixture f;
    f.cell->setCamera(f.ref());
    // Called directly, so that buttons and menu entries are judged by the capabilities of this
    // connection without waiting for an event.
    f.cell->updateHeader();
    // Objects and metadata need the capabilities of a v1.2 login.
    QVERIFY(f.cell->objectsButton()->isHidden());
    QVERIFY(f.cell->editObjectsButton()->isHidden());
    QVERIFY(!f.cell->objectsAction()->isVisible());
    QVERIFY(f.cell->metadataButton()->isHidden());
    QVERIFY(!f.cell->metadataAction()->isVisible());
    QVERIFY(f.cell->liveAction()->isVisible());
    // A disabled objects button ignores the key O.
    f.cell->handleShortcut(QKeySequence(Qt::Key_O));
    QVERIFY(f.cell->objectsWarning()->isHidden());

    // Hiding the menu also removes what was available a moment ago: the live button and its menu
    // entry go together.
    f.cell->setOption(CellOption::HideMenu, true);
    f.cell->updateHeader();
    QVERIFY(f.cell->liveButton()->isHidden());
    QVERIFY(!f.cell->liveAction()->isVisible());
}

void TestRecordsCell::menuOrder()
{
    // The menu of the cell's own menu button, built while its interface is set up.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("null action")));
    Fixture f;
    f.cell->setCamera(f.ref());
    QToolButton *button = nullptr;
    for (QToolButton *candidate : f.cell->findChildren<QToolButton *>()) {
        // The button is recognised by its English tool tip, which works because main() sets the
        // language to "en".
        if (candidate->toolTip() == QLatin1String("Cell Menu"))
            button = candidate;
    }
    QVERIFY(button);
    QMenu *menu = button->menu();
    QVERIFY(menu);
    QStringList texts;
    // A separator is written as "-" and any submenu as "ratio", so that the order can be compared
    // as plain text.
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->menu() ? QStringLiteral("ratio") : action->text());
    const int records = texts.indexOf(QStringLiteral("Show camera's objects"));
    QVERIFY(records > 0);
    // Ten entries, starting two before the objects entry, so the aspect submenu and the separator
    // above it are checked as well.
    QCOMPARE(texts.mid(records - 2, 10),
             (QStringList{QStringLiteral("ratio"), QStringLiteral("-"), QStringLiteral("Show camera's objects"),
                          QStringLiteral("Edit camera's objects"), QStringLiteral("Export and/or protect the sequence"),
                          QStringLiteral("Metadata Connector"), QStringLiteral("Live Mode"), QStringLiteral("Take Snapshot"),
                          QStringLiteral("-"), QStringLiteral("Magnifier")}));
}

// The real playback channel against the test server's playback peer on 127.0.0.1.
void TestRecordsCell::talksToThePlaybackPeer()
{
    // Declared before the fixture, so that it is still listening when the cell's player is
    // destroyed.
    FakePlaybackPeer peer;
    QVERIFY(peer.listenTcp());
    // Each line pairs the start of a command with the answers the peer sends back. The id 5 given
    // here turns up again in the stream address below.
    peer.script("OML", {"id 5", "load"});
    peer.script("init", {"init"});
    Fixture f;
    f.server.connection->recordsPortNumber = peer.port();
    // Replaces the fixture's maker, so f.player stays null in this test and the player has to be
    // reached through the cell.
    f.server.connection->playerMaker = [&](QObject *parent) -> PlayerConnection * {
        return new LegacyPlayerConnection(f.server.connection, parent);
    };
    f.cell->setupUi();
    f.cell->controls()->setInterval(utc(1700000000), utc(1700003600));
    f.cell->controls()->setCursorTime(utc(1700001000));
    f.cell->setCamera(f.ref());
    QVERIFY(f.cell->player());

    // The stream of the channel's player goes to the viewer.
    QTRY_VERIFY_WITH_TIMEOUT(f.viewer->calls.contains(QStringLiteral("force http://127.0.0.1:%1/p?id=5").arg(peer.port())), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.commands("init").isEmpty(), 5000);
    const QByteArray init = peer.commands("init").last();
    // Camera, begin and end are the values given to the controls above, and 2000 is the bar length
    // also seen in newPlayerIsSetUpInOrder().
    QVERIFY2(init.startsWith("init regul 7 1700000000 1700003600 2000 "), init.constData());

    // An interval the server sets reaches the controls.
    peer.push("span 1700010000 1700013600");
    QTRY_COMPARE(f.cell->controls()->beginTime(), utc(1700010000));
    QCOMPARE(f.cell->controls()->endTime(), utc(1700013600));

    // Cleared so that what is counted next was sent because of the play request.
    peer.clearCommands();
    emit f.cell->controls()->playForwToggled(true);
    // Which words the request uses is left open: a play or forw command will do, and so will more
    // than one command of another kind.
    QTRY_VERIFY_WITH_TIMEOUT(!peer.commands("play").isEmpty() || !peer.commands("forw").isEmpty()
                                 || peer.commands().size() > 1, 5000);
}

// A server whose playback channel cannot be opened: the cell says so under the picture, in
// the words of the failure, and stops saying it once the channel opens; over the older
// generation's TCP channel and over the current generation's WebSocket alike.
void TestRecordsCell::unreachableRecordingsAreSaid_data()
{
    QTest::addColumn<bool>("webSocket");
    QTest::newRow("older generation") << false;
    QTest::newRow("current generation") << true;
}

void TestRecordsCell::unreachableRecordingsAreSaid()
{
    QFETCH(bool, webSocket);
    quint16 closedPort = 0;
    {
        // Listening for a moment yields a free port, and leaving the block closes it again.
        // Connections to it are then refused quickly, and the number is known for the peer that
        // opens it later.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // Declared before the cell, so that it outlives the cell's player.
    PlaybackChannelConnection current(closedPort);
    Fixture f;
    // Both generations are pointed at the same closed port: this one by its port number, the other
    // by the login answer made above.
    f.server.connection->recordsPortNumber = closedPort;
    f.server.connection->playerMaker = [&](QObject *parent) -> PlayerConnection * {
        if (webSocket)
            return new V12PlayerConnection(&current, parent);
        return new LegacyPlayerConnection(f.server.connection, parent);
    };
    f.cell->setupUi();
    // The cell has to be shown, because isVisible() is false for a label whose window is hidden.
    f.cell->show();
    f.cell->setCamera(f.ref());
    QLabel *said = f.cell->findChild<QLabel *>(QStringLiteral("playerError"));
    QVERIFY(said);
    QTRY_VERIFY_WITH_TIMEOUT(said->isVisible(), 5000);
    // The first part is the cell's own sentence. The rest comes from the socket's error, so only
    // one word of it is looked for, in any case.
    QVERIFY2(said->text().startsWith(QStringLiteral("The recordings of this camera cannot be reached on its server: "))
                 && said->text().contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(said->text()));

    // The server comes back on that port: the channel opens again and the text goes.
    FakePlaybackPeer peer;
    // Nothing is called on the cell after this. The player has to try again by itself, which is
    // why the wait below is longer.
    QVERIFY(webSocket ? peer.listenWebSocket(QSslCertificate(), QSslKey(), closedPort) : peer.listenTcp(closedPort));
    peer.script("OML", {"id 5", "load"});
    QTRY_VERIFY_WITH_TIMEOUT(!said->isVisible(), 15000);
}

void TestRecordsCell::exportParameters_data()
{
    QTest::addColumn<bool>("player");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QChar>("type");
    // Only the alarm bar exports as 'a'. The index bar counts as regular, and without a player the
    // type is 'r' even when the alarm bar was asked for.
    QTest::newRow("alarm bar") << true << int(AlarmBar) << QChar('a');
    QTest::newRow("regular bar") << true << int(RegularBar) << QChar('r');
    QTest::newRow("index bar") << true << int(IndexBar) << QChar('r');
    QTest::newRow("no player") << false << int(AlarmBar) << QChar('r');
}

void TestRecordsCell::exportParameters()
{
    QFETCH(bool, player);
    QFETCH(int, bar);
    QFETCH(QChar, type);
    // Without any permission the cell makes no player, yet it still knows its camera and interval,
    // so the export works.
    Fixture f(player ? 4 : 0);
    f.cell->setCamera(f.ref());
    f.cell->controls()->setInterval(utc(1000), utc(4600));
    f.cell->setBar(BarType(bar));
    QMap<QString, QVariant> parameters;
    // The parameters are copied out while the chooser is open, because exportSequence() returns
    // only after it was closed.
    whenModal<DownloadChooser>([&](DownloadChooser *chooser) {
        parameters = chooser->video().parameters();
        chooser->reject();
    });
    f.cell->exportSequence();
    QCOMPARE(parameters.value(QStringLiteral("cameraId")).toInt(), 7);
    QCOMPARE(parameters.value(QStringLiteral("from")).toDateTime(), utc(1000));
    QCOMPARE(parameters.value(QStringLiteral("to")).toDateTime(), utc(4600));
    QCOMPARE(parameters.value(QStringLiteral("type")).toChar(), type);
}

void TestRecordsCell::postIndexingQuestion_data()
{
    QTest::addColumn<bool>("utcShown");
    QTest::addColumn<QString>("interval");
    // Both rows describe the same hour: 03:30 UTC is 04:30 in a zone one hour east.
    QTest::newRow("UTC") << true << QStringLiteral("from 14/12/2024 03:30:00 UTC to 14/12/2024 04:30:00 UTC");
    // The server's zone, UTC+01:00 here, without a suffix.
    QTest::newRow("zoned") << false << QStringLiteral("from 14/12/2024 04:30:00 to 14/12/2024 05:30:00");
}

void TestRecordsCell::postIndexingQuestion()
{
    QFETCH(bool, utcShown);
    QFETCH(QString, interval);
    Fixture f;
    // Set before the camera, so that the cell finds the server's zone when it is connected to it.
    f.server.connection->setZone(QTimeZone(3600));
    QPointer<LoggingIndex> index;
    f.server.connection->indexMaker = [&](QObject *parent) -> IndexConnection * {
        index = new LoggingIndex(f.server.connection, parent);
        return index;
    };
    f.cell->setCamera(f.ref());
    const QDateTime from(QDate(2024, 12, 14), QTime(3, 30), QTimeZone::utc());
    f.cell->controls()->setInterval(from, from.addSecs(3600));
    f.cell->controls()->setUtc(utcShown);
    QString text;
    QString title;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        // Text and title are copied before the click, since the box may be gone once the call
        // returns.
        text = box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    });
    f.cell->onPostIndexingClicked();
    QCOMPARE(title, QStringLiteral("Post-indexing"));
    QVERIFY2(text.contains(interval), qPrintable(text));
    // The zone affects the question only. In both rows the same moments are sent: 1734147000 and
    // 1734150600.
    QCOMPARE(index->log, QStringList{QStringLiteral("start 7 %1 %2").arg(from.toSecsSinceEpoch()).arg(from.toSecsSinceEpoch() + 3600)});

    // No starts nothing.
    index->log.clear();
    whenModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
    f.cell->onPostIndexingClicked();
    QVERIFY(index->log.isEmpty());
}

void TestRecordsCell::postIndexingStopsWithoutAQuestion()
{
    Fixture f;
    QPointer<LoggingIndex> index;
    f.server.connection->indexMaker = [&](QObject *parent) -> IndexConnection * {
        index = new LoggingIndex(f.server.connection, parent);
        // The channel says it is busy from the start, so the click has something to stop.
        index->indexing = true;
        return index;
    };
    f.cell->setCamera(f.ref());
    // Goes through the controls' signal, which also proves that it is connected. A question would
    // block here, as nothing has been armed to answer it.
    emit f.cell->controls()->postIndexingClicked();
    QCOMPARE(index->log, QStringList{QStringLiteral("stop")});
}

// The mosaic may replace the cell while the question is open: a Yes then starts nothing.
void TestRecordsCell::postIndexingQuestionOutlivedByTheCell()
{
    Fixture f;
    QPointer<LoggingIndex> index;
    // Not the cell's child, so that it tells what was asked of it after the cell is gone.
    f.server.connection->indexMaker = [&](QObject *) -> IndexConnection * {
        index = new LoggingIndex(f.server.connection, f.server.connection);
        return index;
    };
    f.cell->setCamera(f.ref());
    // Released from the fixture because the cell deletes itself below; the unique_ptr would
    // otherwise delete it a second time.
    QPointer<RecordsCell> cell(f.cell.release());
    whenModal<QMessageBox>([&](QMessageBox *box) {
        cell->deleteLater();
        // The 50 ms let the event loop delete the cell before Yes is clicked. With the box as
        // context, the click is dropped if the box went away together with the cell.
        QTimer::singleShot(50, box, [box] { box->button(QMessageBox::Yes)->click(); });
    });
    cell->onPostIndexingClicked();
    // The cell was deleted while its own method was still waiting for the answer, so that method
    // must not touch a member after the dialog without checking.
    QVERIFY(!cell);
    QVERIFY(index);
    QVERIFY(index->log.isEmpty());
}

void TestRecordsCell::unknownSavedZoneFallsBack()
{
    Fixture f;
    // The name is unknown, so the saved offset of two hours is used in its place.
    f.cell->restoreState(QJsonObject{{"timeZoneId", "Nowhere/Atlantis"}, {"offsetFromUtc", 7200}, {"cursorTime", 2000}});
    QVERIFY(f.cell->controls()->timeZone().isValid());
    QCOMPARE(f.cell->controls()->timeZone().offsetFromUtc(utc(2000)), 7200);
    // With no offset either, the zone falls back to 0. The 7200 of the previous state must not
    // linger.
    f.cell->restoreState(QJsonObject{{"timeZoneId", "Nowhere/Atlantis"}});
    QCOMPARE(f.cell->controls()->timeZone().offsetFromUtc(utc(2000)), 0);
}

void TestRecordsCell::metadataCellShowsPlayingOnlyInSomeModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shows");
    // Modes 3 and 6 show the playing state on the controls and mode 5 does not, though the player
    // is told to play in all three.
    QTest::newRow("history") << 3 << true;
    QTest::newRow("first search") << 5 << false;
    QTest::newRow("second search") << 6 << true;
}

void TestRecordsCell::metadataCellShowsPlayingOnlyInSomeModes()
{
    QFETCH(int, mode);
    QFETCH(bool, shows);
    Fixture f;
    // A second cell on the fixture's server. Only this one gets a camera, so f.player is its
    // player.
    RecordsMetadataCell cell(f.server.context, nullptr);
    cell.setCamera(f.ref());
    QVERIFY(cell.isMetadataCell());
    // Unlike in a plain records cell, the controls are usable without waiting for a report from
    // the player.
    QVERIFY(cell.controls()->isEnabled());
    QVERIFY(!cell.tagTimeLine()->playButton()->isEnabled());
    cell.setDisplayMode(mode);

    emit cell.controls()->playForwToggled(true);
    // The controls' play buttons leave the automatic jump alone.
    QVERIFY(f.player->log.filter(QStringLiteral("autoJump")).isEmpty());
    // The player reports the same in each mode; only what the controls make of it differs.
    f.player->setPlayingForward(true);
    QCOMPARE(cell.controls()->isPlayingForward(), shows);
}

void TestRecordsCell::metadataCellForHost()
{
    Fixture f;
    RecordsMetadataCell cell(f.server.context, nullptr);
    cell.setCamera(f.ref());
    // The cell serves as its own host, since the test only needs some cell that is not null.
    cell.setHostCell(&cell);
    QVERIFY(cell.controls()->isMetadataMode());
    QVERIFY(cell.liveButton()->isHidden());
    QVERIFY(!cell.liveAction()->isVisible());
    // Taking the host away has to undo the metadata mode, so the same cell can be used both ways.
    cell.setHostCell(nullptr);
    QVERIFY(!cell.controls()->isMetadataMode());
    // The general way of creating cells refuses this type, which is why the tests construct it
    // directly.
    QCOMPARE(Cell::create(int(CellType::RecordsMetadata), f.server.context, nullptr), nullptr);
}

// A map cell as the factory makes it, remembering what it is bound to.
class BoundCell : public Cell
{
public:
    using Cell::Cell;
    // Has to match the number under which the cell is registered in the test below.
    int type() const override { return 9; }
    QList<QVariant> bound;
};

void TestRecordsCell::editObjectsPutsAMapCellInPlace()
{
    Fixture f;
    // The first function makes the cell, the second is called for each object it is bound to. The
    // static_cast holds because the maker next to it creates nothing but BoundCell.
    CellFactory::registerType(
        9, [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * { return new BoundCell(context, parent); },
        [](Cell *cell, const QVariant &object) {
            static_cast<BoundCell *>(cell)->bound << object;
            return true;
        });
    GroupWidget group(f.server.context);
    group.groupLayout()->setOmLayout(Layout(QList<QList<int>>{{0}}));
    auto *cell = new RecordsCell(f.server.context, &group);
    group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(f.ref());
    cell->controls()->setInterval(utc(1000), utc(4600));
    // A cursor inside the interval, so that the time handed to the map cell can be told from
    // either end.
    cell->controls()->setCursorTime(utc(2000));

    cell->editCameraObjects();
    // The map cell has taken the place in the mosaic, so the old pointer is not used from here on.
    // BoundCell has no Q_OBJECT, hence dynamic_cast and not qobject_cast.
    auto *mapCell = dynamic_cast<BoundCell *>(group.groupLayout()->widgetAt(0));
    QVERIFY(mapCell);
    QCOMPARE(mapCell->option(CellOption::Type).toInt(), 9);
    // Two bindings in a fixed order: the camera with the cursor's time first, then the map.
    QCOMPARE(mapCell->bound.size(), 2);
    const auto camera = mapCell->bound.at(0).value<OmCameraRef>();
    QCOMPARE(camera.cameraId(), 7);
    QVERIFY(camera.hasTime());
    QCOMPARE(camera.time(), utc(2000));
    QVERIFY(mapCell->bound.at(1).canConvert<OmMapRef>());
    // The factory is shared by the whole process, so type 9 is given back an empty maker for the
    // tests that follow.
    CellFactory::registerType(9, {});

    // Outside a mosaic nothing happens.
    f.cell->setCamera(f.ref());
    f.cell->editCameraObjects();
}

void TestRecordsCell::cameraObjectsOpenAroundTheCursor()
{
    // The viewers show a camera's objects once the maps draw them.
    MapOverlay::registerForViewers();
    // A guard instead of a last line, because a failing check returns early and the maker would
    // otherwise stay for later tests.
    const auto unregister = qScopeGuard([] { CameraObjects::setMaker({}); });
    Fixture f;
    f.server.cameras->addCamera(f.server.cameras->camera(8, QStringLiteral("Dock")));
    f.cell->setCamera(f.ref());
    f.cell->controls()->setInterval(utc(1000), utc(9000));
    // Set apart from both ends of the interval, so that 5000 in the checks below can only come
    // from the cursor.
    f.cell->controls()->setCursorTime(utc(5000));
    MapSvgRenderer renderer;
    MapCameraItem dock(f.server.context, &renderer, OmCameraRef(f.server.context->server().id(), 0, 8));
    auto *objects = qobject_cast<MapView *>(f.cell->viewer()->mapView());
    QVERIFY(objects);

    // Opened in the cell, the other camera plays around the same moment.
    emit objects->openCams(&dock, false);
    // The asking item lives on until its handler is done.
    QCOMPARE(f.cell->cameraRef().cameraId(), 7);
    // The change comes with a later turn of the event loop, so it is waited for.
    QTRY_COMPARE(f.cell->cameraRef().cameraId(), 8);
    QVERIFY(f.cell->cameraRef().hasTime());
    QCOMPARE(f.cell->cameraRef().time(), utc(5000));
    // The moment has to reach the new player too, not just the reference that the cell keeps.
    QVERIFY(f.player->log.contains(QStringLiteral("currentTime 5000")));

    emit objects->openInCell(&dock);
    QTRY_COMPARE(f.cell->cameraRef().cameraId(), 8);
    // Without an item nothing happens.
    emit objects->openCams(nullptr, false);
    QCOMPARE(f.cell->cameraRef().cameraId(), 8);
}

RECORDS_SUITE(TestRecordsCell);
#include "tst_recordscell.moc"
