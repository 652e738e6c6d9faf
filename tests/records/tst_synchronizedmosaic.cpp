// A 3 x 3 mosaic played in sync: its nine recordings cells follow the mosaic's shared bar, which
// drives all of them at once and shows the union of their bars, until the mosaic leaves
// synchronized playback. A cell that comes into the mosaic by any road joins the bar where it
// stands; one opened on an alarm of its own plays apart until Shift+P.
#include "../cells/recordingviewer.h"
#include "connection/playerbar.h"
#include "loggingplayer.h"
#include "model/celloption.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "model/level.h"
#include "profiles/profilesettings.h"
#include "mosaic/groupheader.h"
#include "mosaic/grouplayout.h"
#include "mosaic/groupwidget.h"
#include "mosaic/viewcodekeys.h"
#include "records/recordscell.h"
#include "records/recordscells.h"
#include "records/recordscontrols.h"
#include "records/statusoverlay.h"
#include "records/syncdrift.h"
#include "records/tagtimeline.h"
#include "records/timeline.h"
#include "recordssuites.h"
#include "testprofile.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <tuple>

namespace {

constexpr int Cameras = 9;

// A shown 3 x 3 mosaic of cameras 1 to 9 on a test server whose players log what they are asked.
struct Mosaic
{
    Mosaic()
    {
        registerRecordsCells();
        ViewerMap::setViewerMaker([](int, QWidget *parent) { return new RecordingViewer(parent); });
        server.connect();
        prepare();
        group = std::make_unique<GroupWidget>(server.context);
        group->resize(1500, 1100);
        group->setAttribute(Qt::WA_DontShowOnScreen);
        group->show();
    }
    // The server's connection plays recordings to logging players and lists cameras 1 to 9.
    void prepare()
    {
        server.connection->permissionBits = 4;
        server.connection->playerMaker = [this](QObject *parent) {
            // The cells after the first then start their bars later, as a real build spreads them.
            if (players.isEmpty() && firstPlayerDelayMs > 0)
                QTest::qSleep(firstPlayerDelayMs);
            auto *player = new LoggingPlayer(server.connection, parent);
            player->open = playersOpen;
            players << player;
            return player;
        };
        for (int id = 1; id <= Cameras; ++id)
            server.cameras->addCamera(server.cameras->camera(id, QStringLiteral("Camera %1").arg(id)));
    }
    // The password is changed in the server's settings: the context drops its connection, and
    // every cell waits for the next one.
    void changePassword()
    {
        OmServer record = server.context->server();
        QUrl url = record.url();
        url.setPassword(QStringLiteral("changed"));
        record.setUrl(url);
        server.context->updateServer(record, record.name());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void reconnect()
    {
        server.connect();
        prepare();
    }
    // The players made since the first `from`.
    QList<LoggingPlayer *> playersSince(int from) const
    {
        QList<LoggingPlayer *> made;
        for (int index = from; index < players.size(); ++index) {
            if (players.at(index))
                made << players.at(index);
        }
        return made;
    }
    ~Mosaic()
    {
        group.reset();
        ViewerMap::setViewerMaker({});
    }

    // Cameras 1 to 9 in cells of that type; a second level shows them in the reverse order.
    GroupContent content(bool playerMode, CellType type = CellType::Live, int levels = 1) const
    {
        GroupContent made = GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}));
        made.setName(QStringLiteral("Whole site"));
        QList<Level> shown;
        for (int index = 0; index < levels; ++index) {
            Level level;
            level.setSeconds(600);
            for (int slot = 0; slot < Cameras; ++slot) {
                LevelItem item;
                item.setPos(slot);
                item.setOption(CellOption::Type, int(type));
                item.setOption(CellOption::Content, QVariant::fromValue(camera(index == 0 ? slot + 1 : Cameras - slot)));
                level.addItem(item);
            }
            shown << level;
        }
        made.setLevels(shown);
        made.setPlayerMode(playerMode);
        return made;
    }
    OmCameraRef camera(int id) const { return OmCameraRef(server.context->server().id(), 0, id); }

    // The mosaic's cells when all nine are recordings cells; empty otherwise.
    QList<RecordsCell *> cells() const
    {
        QList<RecordsCell *> found;
        for (int slot = 0; slot < Cameras; ++slot) {
            if (auto *cell = qobject_cast<RecordsCell *>(group->cellAt(slot)))
                found << cell;
        }
        return found.size() == Cameras ? found : QList<RecordsCell *>();
    }
    RecordsControls *master() const { return qobject_cast<RecordsControls *>(group->controls()); }
    // How many of the players logged that entry since their logs were last cleared.
    int playersThat(const QString &entry) const
    {
        int count = 0;
        for (const LoggingPlayer *player : players)
            count += player && player->log.contains(entry) ? 1 : 0;
        return count;
    }
    void clearLogs()
    {
        for (LoggingPlayer *player : players) {
            if (player)
                player->log.clear();
        }
    }
    // Camera n recorded only the n-th ninth of the interval.
    void recordNinths()
    {
        for (int slot = 0; slot < Cameras; ++slot) {
            QByteArray letters(Cameras * 10, 'A');
            letters.replace(slot * 10, 10, QByteArray(10, 'Q'));
            PlayerBar bar(letters.size());
            bar.update(0, letters);
            emit players.at(slot)->barDataChanged(RegularBar, bar);
        }
    }
    // The cameras whose ninth the master's bar does not show recorded.
    QStringList ninthsMissing() const
    {
        const PlayerBar shown = master()->bar(RegularBar);
        QStringList missing;
        for (int slot = 0; slot < Cameras; ++slot) {
            if (!shown.hasData((2 * slot + 1) * shown.size() / (2 * Cameras)))
                missing << QStringLiteral("camera %1").arg(slot + 1);
        }
        return missing;
    }

    TestProfile profile;
    TestServer server;
    int firstPlayerDelayMs = 0;
    // The players made from now on have their channel open at once.
    bool playersOpen = true;
    QList<QPointer<LoggingPlayer>> players;
    std::unique_ptr<GroupWidget> group;
};

} // namespace

class TestSynchronizedMosaic : public QObject
{
    Q_OBJECT

private slots:
    void cellsFollowTheSharedBar_data();
    void cellsFollowTheSharedBar();
    void masterPlaysAndStopsEveryCell();
    void masterTimelineMovesEveryCell();
    void masterShowsTheUnionOfTheBars();
    void masterBarKindShowsOnEveryStrip();
    void lowCellsGiveTheirStripsWay();
    void leavingGivesEachCellItsOwnBar();
    void leavingShowsTheTagsAgain_data();
    void leavingShowsTheTagsAgain();
    void spaceDrivesEveryCell_data();
    void spaceDrivesEveryCell();
    void cellsStartAtOneRecordedTime_data();
    void cellsStartAtOneRecordedTime();
    void aCellThatLeftComesBackInStep_data();
    void aCellThatLeftComesBackInStep();
    void aLevelShownInSyncPlaysInStep();
    void aSwappedCellFollowsItsNewMosaic();
    void anAlarmDroppedOnACellPlaysApart();
    void aMosaicComesBackInOneStep_data();
    void aMosaicComesBackInOneStep();
    void aJoiningCellPlaysOnceItsChannelOpens();
    void shiftPBringsEveryCellToTheBar_data();
    void shiftPBringsEveryCellToTheBar();
    void aCellPlayingApartStaysApartAfterAnOutage();
    void aDriftingCellIsBroughtBackToTheBar();
    void aCellIsJudgedByItsPictures();
    void aCellAheadIsHeldByItsDisplay();
    void theBarStartsWithTheCellsFirstPictures();
    void aCellWithNothingRecordedSaysSoAndWaits();
    void aCellStoppingAloneLeavesTheBarPlaying();
    void aPausedBarStaysWhereItWasPut();

private:
    // The mosaic in synchronized playback, reached by the mosaic's recordings button.
    static bool synchronize(Mosaic &mosaic);
    // A click on a third of the master's timeline; answers the time it moved every cell to.
    static QDateTime seekMaster(const Mosaic &mosaic);
    // Plays the mosaic from a third of its bar; its first and fifth cells then report the bar's
    // time less inStepMs and lateMs, as the cells' reports settle after a play, until the fifth
    // is sent somewhere (false if it never is).
    static bool playUntilTheFifthIsCorrected(Mosaic &mosaic, int inStepMs, int lateMs);
    // What keeps the cell from playing in step under the mosaic's bar at its interval and
    // position; empty when nothing does.
    static QString outOfStep(RecordsCell *cell, RecordsControls *master);
    // The cells that left their slots go, as the event loop lets them: they hear the bar no more.
    static void dropLeftCells() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

bool TestSynchronizedMosaic::playUntilTheFifthIsCorrected(Mosaic &mosaic, int inStepMs, int lateMs)
{
    RecordsControls *master = mosaic.master();
    seekMaster(mosaic);
    master->button(QStringLiteral("playForw"))->click();
    LoggingPlayer *inStep = mosaic.players.at(0);
    LoggingPlayer *late = mosaic.players.at(4);
    for (LoggingPlayer *player : {inStep, late})
        player->setPlayingForward(true);
    mosaic.clearLogs();
    return QTest::qWaitFor(
        [&] {
            const QDateTime bar = master->cursorTime();
            inStep->setCurrentTime(bar.addMSecs(-inStepMs));
            late->setCurrentTime(bar.addMSecs(-lateMs));
            return late->logFrom(QStringLiteral("goTo ")).size() > 0;
        },
        RecordsControls::StartWaitMs + 3 * SyncDrift::SustainMs);
}

QDateTime TestSynchronizedMosaic::seekMaster(const Mosaic &mosaic)
{
    Timeline *timeline = mosaic.master()->timeline();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->width() / 3, timeline->height() / 2));
    return mosaic.master()->cursorTime();
}

QString TestSynchronizedMosaic::outOfStep(RecordsCell *cell, RecordsControls *master)
{
    if (!cell)
        return QStringLiteral("no recordings cell");
    const auto seconds = [](const QDateTime &time) { return QString::number(time.toSecsSinceEpoch()); };
    const PlayerConnection *player = cell->player();
    QStringList wrong;
    if (!cell->isSynchronized() || cell->controls()->master() != master)
        wrong << QStringLiteral("its bar does not follow the mosaic's");
    if (!player || !player->isSynchronized())
        wrong << QStringLiteral("its player is not told that it plays in step");
    // The bar's very interval: one of a cell's own, less than a second away, may read as the
    // same second or not.
    const auto ms = [](const QDateTime &time) { return QString::number(time.toMSecsSinceEpoch()); };
    if (player && (player->startTime() != master->beginTime() || player->endTime() != master->endTime()))
        wrong << QStringLiteral("its player's interval %1 %2 is not the bar's %3 %4")
                     .arg(ms(player->startTime()), ms(player->endTime()), ms(master->beginTime()),
                          ms(master->endTime()));
    // Where the player was last sent: opened at a time, or moved to one.
    const auto *logged = static_cast<const LoggingPlayer *>(player);
    QString position;
    for (const QString &entry : logged ? logged->log : QStringList()) {
        if (entry.startsWith(QLatin1String("currentTime ")) || entry.startsWith(QLatin1String("goTo ")))
            position = entry.section(QLatin1Char(' '), 1);
    }
    if (player && position != seconds(master->cursorTime()))
        wrong << QStringLiteral("its player stands at %1, the bar at %2").arg(position, seconds(master->cursorTime()));
    if (auto *notice = cell->findChild<QLabel *>(QStringLiteral("playsApart")); notice && !notice->isHidden())
        wrong << QStringLiteral("it says that it plays apart");
    return wrong.join(QStringLiteral("; "));
}

bool TestSynchronizedMosaic::synchronize(Mosaic &mosaic)
{
    mosaic.group->setContent(mosaic.content(false));
    mosaic.group->header()->synchronizedButton()->click();
    return mosaic.group->isSynchronized() && !mosaic.cells().isEmpty() && mosaic.players.size() == Cameras;
}

void TestSynchronizedMosaic::cellsFollowTheSharedBar_data()
{
    QTest::addColumn<bool>("playerMode");
    QTest::newRow("recordings button") << false;
    QTest::newRow("content in player mode") << true;
}

// Each cell shows only the second row of its bar, follows the shared bar, and its player is
// told that it plays in step before it opens.
void TestSynchronizedMosaic::cellsFollowTheSharedBar()
{
    QFETCH(bool, playerMode);
    Mosaic mosaic;
    mosaic.group->setContent(mosaic.content(playerMode));
    if (!playerMode)
        mosaic.group->header()->synchronizedButton()->click();
    QVERIFY(mosaic.group->isSynchronized());
    QVERIFY(mosaic.master());
    QVERIFY(mosaic.master()->isVisible());
    const QList<RecordsCell *> cells = mosaic.cells();
    QCOMPARE(cells.size(), Cameras);
    QCOMPARE(mosaic.players.size(), Cameras);
    for (int slot = 0; slot < Cameras; ++slot) {
        RecordsCell *cell = cells.at(slot);
        QVERIFY(cell->isSynchronized());
        QCOMPARE(cell->controls()->master(), mosaic.master());
        QVERIFY(cell->controls()->secondRow()->isVisible());
        QVERIFY(!cell->controls()->buttonsRow()->isVisible());
        QVERIFY(cell->liveButton()->isHidden());
        const QStringList log = mosaic.players.at(slot)->log;
        QCOMPARE(log.count(QStringLiteral("synchronized 1")), 1);
        QVERIFY(log.indexOf(QStringLiteral("synchronized 1")) < log.indexOf(QStringLiteral("connect")));
    }
}

// One click on the master's play plays all nine, a second one stops all nine.
void TestSynchronizedMosaic::masterPlaysAndStopsEveryCell()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    QToolButton *play = mosaic.master()->button(QStringLiteral("playForw"));
    mosaic.clearLogs();
    play->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
    QCOMPARE(mosaic.playersThat(QStringLiteral("stop")), 0);
    mosaic.clearLogs();
    play->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("stop")), Cameras);
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), 0);
}

// A click on the master's timeline sends every cell's player to the time clicked.
void TestSynchronizedMosaic::masterTimelineMovesEveryCell()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    Timeline *timeline = mosaic.master()->timeline();
    QVERIFY(timeline->isVisible());
    mosaic.clearLogs();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->width() / 3, timeline->height() / 2));
    const QDateTime clicked = mosaic.master()->cursorTime();
    QVERIFY(clicked > mosaic.master()->beginTime() && clicked < mosaic.master()->endTime());
    QCOMPARE(mosaic.playersThat(QStringLiteral("goTo %1").arg(clicked.toSecsSinceEpoch())), Cameras);
    for (RecordsCell *cell : mosaic.cells())
        QCOMPARE(cell->controls()->cursorTime(), clicked);
}

// The master's timeline shows where any of the nine has recordings.
void TestSynchronizedMosaic::masterShowsTheUnionOfTheBars()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    mosaic.recordNinths();
    QCOMPARE(mosaic.master()->bar(RegularBar).size(), mosaic.master()->timeline()->width());
    QVERIFY2(mosaic.ninthsMissing().isEmpty(), qPrintable(mosaic.ninthsMissing().join(QStringLiteral(", "))));
    // Each cell keeps its own bar.
    QVERIFY(!mosaic.cells().at(1)->controls()->bar(RegularBar).hasData(5));
    QVERIFY(mosaic.cells().at(1)->controls()->bar(RegularBar).hasData(15));
}

// The bar kind chosen on the shared bar (key A, R or E) is the one every cell's strip reads, as
// its player and its overlay do.
void TestSynchronizedMosaic::masterBarKindShowsOnEveryStrip()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    for (const auto &[key, kind, letter] : {std::tuple{Qt::Key_A, AlarmBar, "A"}, std::tuple{Qt::Key_E, IndexBar, "I"},
                                            std::tuple{Qt::Key_R, RegularBar, "R"}}) {
        mosaic.cells().at(4)->handleShortcut(QKeySequence(key));
        for (RecordsCell *cell : mosaic.cells()) {
            QCOMPARE(cell->controls()->currentBar(), kind);
            QCOMPARE(cell->controls()->button(QStringLiteral("secondPlayMode"))->text(), QLatin1String(letter));
        }
    }
}

// In a mosaic too low for them the cells' strips and dates give way to their pictures, while the
// shared bar still shows the union of the cells' bars, plays every cell and switches every
// player's bar kind (key A); grown again, each cell has its strip and its date back.
void TestSynchronizedMosaic::lowCellsGiveTheirStripsWay()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    const QList<RecordsCell *> cells = mosaic.cells();
    for (RecordsCell *cell : cells)
        QVERIFY(cell->controls()->isVisible() && cell->statusOverlay()->isVisible());

    // About what a mosaic of nine gets in the client's first window.
    mosaic.group->resize(800, 330);
    QTRY_VERIFY(cells.first()->height() < 70);
    for (RecordsCell *cell : cells) {
        QTRY_VERIFY(!cell->controls()->isVisible());
        // Its date would cover most of so low a picture.
        QVERIFY(!cell->statusOverlay()->isVisible());
        QTRY_VERIFY2(2 * cell->viewer()->height() >= cell->height(),
                 qPrintable(QStringLiteral("%1 of %2 px").arg(cell->viewer()->height()).arg(cell->height())));
    }
    QVERIFY(mosaic.master()->isVisible());
    QVERIFY(mosaic.master()->timeline()->bandsVisible());

    mosaic.recordNinths();
    QVERIFY2(mosaic.ninthsMissing().isEmpty(), qPrintable(mosaic.ninthsMissing().join(QStringLiteral(", "))));

    mosaic.clearLogs();
    mosaic.master()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
    mosaic.clearLogs();
    cells.at(4)->handleShortcut(QKeySequence(Qt::Key_A));
    QCOMPARE(mosaic.playersThat(QStringLiteral("barType %1").arg(int(AlarmBar))), Cameras);

    mosaic.group->resize(1500, 1100);
    for (RecordsCell *cell : cells)
        QTRY_VERIFY(cell->controls()->isVisible() && cell->statusOverlay()->isVisible());
}

// Out of synchronized playback each cell has its full bar again, which drives its own player
// alone: the shared bar no longer reaches it.
void TestSynchronizedMosaic::leavingGivesEachCellItsOwnBar()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    mosaic.clearLogs();
    mosaic.group->setSynchronized(false);
    QVERIFY(!mosaic.group->isSynchronized());
    const QList<RecordsCell *> cells = mosaic.cells();
    QCOMPARE(cells.size(), Cameras);
    for (RecordsCell *cell : cells) {
        QVERIFY(!cell->isSynchronized());
        QVERIFY(!cell->controls()->master());
        QVERIFY(cell->controls()->buttonsRow()->isVisible());
        QVERIFY(!cell->liveButton()->isHidden());
    }
    QCOMPARE(mosaic.playersThat(QStringLiteral("synchronized 0")), Cameras);

    mosaic.clearLogs();
    mosaic.master()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), 0);
    // The cell's own bar is enabled once its player has loaded.
    emit mosaic.players.first()->isLoadingChanged(false);
    cells.first()->controls()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), 1);
}

void TestSynchronizedMosaic::leavingShowsTheTagsAgain_data()
{
    QTest::addColumn<bool>("byDefault");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown by default") << true << 0 << true;
    QTest::newRow("hidden by default") << false << 0 << false;
    QTest::newRow("shown and hidden again in the mosaic") << true << 2 << false;
}

// In sync the cells hold back the tag toolbar that the profile shows; a mosaic of recordings
// cells shown after it gives each cell its toolbar again, unless the operator hid it meanwhile.
void TestSynchronizedMosaic::leavingShowsTheTagsAgain()
{
    QFETCH(bool, byDefault);
    QFETCH(int, clicks);
    QFETCH(bool, shown);
    Mosaic mosaic;
    mosaic.profile.set(ProfileSettings::CellTagsRecordShow, byDefault);
    mosaic.group->setContent(mosaic.content(true));
    const QList<RecordsCell *> cells = mosaic.cells();
    QCOMPARE(cells.size(), Cameras);
    for (RecordsCell *cell : cells) {
        QVERIFY(cell->tagTimeLine()->isHidden());
        for (int click = 0; click < clicks; ++click)
            cell->collapseButton()->click();
    }

    // The same cameras in recordings cells: the cells stay and leave synchronized playback.
    mosaic.group->setContent(mosaic.content(false, CellType::Records));
    QVERIFY(!mosaic.group->isSynchronized());
    QCOMPARE(mosaic.cells(), cells);
    for (RecordsCell *cell : cells) {
        QVERIFY(!cell->isSynchronized());
        QCOMPARE(cell->tagTimeLine()->isVisible(), shown);
        QCOMPARE(cell->collapseButton()->text(), QString(QChar(shown ? 0x00A3 : 0x00A2)));
    }
    if (shown)
        QTRY_VERIFY(cells.first()->tagTimeLine()->height() > 0);
}

void TestSynchronizedMosaic::spaceDrivesEveryCell_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("focused");
    QTest::newRow("Shift+P, first cell") << true << 0;
    QTest::newRow("Shift+P, middle cell") << true << 4;
    QTest::newRow("recordings button, last cell") << false << 8;
}

// The cell that had the focus keeps it through the switch to recordings and back, so that the
// mosaic's keys reach it at once: in sync, Space plays and pauses all nine.
void TestSynchronizedMosaic::spaceDrivesEveryCell()
{
    QFETCH(bool, byKey);
    QFETCH(int, focused);
    Mosaic mosaic;
    QWidget host;
    ViewCodeKeys keys(&host, mosaic.group.get(), ViewCodeKeys::Host());
    mosaic.group->setContent(mosaic.content(false));
    mosaic.group->cellAt(focused)->setOmFocus(true);
    if (byKey)
        keys.handleKey(QKeySequence(Qt::SHIFT | Qt::Key_P));
    else
        mosaic.group->header()->synchronizedButton()->click();
    QVERIFY(mosaic.group->isSynchronized());
    QCOMPARE(mosaic.players.size(), Cameras);
    QVERIFY(mosaic.group->focusedCell());
    QCOMPARE(mosaic.group->focusedCell(), mosaic.cells().value(focused));

    mosaic.clearLogs();
    keys.handleKey(QKeySequence(Qt::Key_Space));
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
    mosaic.clearLogs();
    keys.handleKey(QKeySequence(Qt::Key_Space));
    QCOMPARE(mosaic.playersThat(QStringLiteral("stop")), Cameras);

    keys.handleKey(QKeySequence(Qt::SHIFT | Qt::Key_L));
    QVERIFY(!mosaic.group->isSynchronized());
    QVERIFY(mosaic.group->focusedCell());
    QCOMPARE(mosaic.group->focusedCell(), mosaic.group->cellAt(focused));
    QCOMPARE(mosaic.group->focusedCell()->type(), int(CellType::Live));
}

void TestSynchronizedMosaic::cellsStartAtOneRecordedTime_data()
{
    QTest::addColumn<bool>("playerMode");
    QTest::newRow("recordings button") << false;
    QTest::newRow("content in player mode") << true;
}

// The nine players open at the shared bar's interval and position, though the cells are made a
// second apart: one play starts them all at one recorded time.
void TestSynchronizedMosaic::cellsStartAtOneRecordedTime()
{
    QFETCH(bool, playerMode);
    Mosaic mosaic;
    mosaic.firstPlayerDelayMs = 1100;
    mosaic.group->setContent(mosaic.content(playerMode));
    if (!playerMode)
        mosaic.group->header()->synchronizedButton()->click();
    const QList<RecordsCell *> cells = mosaic.cells();
    QCOMPARE(cells.size(), Cameras);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(mosaic.master()->cursorTime() > now.addSecs(-3600) && mosaic.master()->cursorTime() < now);
    for (int slot = 0; slot < Cameras; ++slot) {
        const QString wrong = outOfStep(cells.at(slot), mosaic.master());
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("camera %1: %2").arg(slot + 1).arg(wrong)));
        // Opened there at once: no player is moved after its opening.
        const QStringList log = mosaic.players.at(slot)->log;
        QCOMPARE(log.filter(QStringLiteral("currentTime ")).size(), 1);
    }
}

void TestSynchronizedMosaic::aCellThatLeftComesBackInStep_data()
{
    QTest::addColumn<bool>("byTheMosaic");
    QTest::newRow("L then P on the cell") << false;
    QTest::newRow("L on the cell, then Shift+P") << true;
}

// A cell taken live and back to recordings, by its own key or by the mosaic's Shift+P with that
// one live cell left, plays under the shared bar again at the position under review, and the
// bar plays all nine again.
void TestSynchronizedMosaic::aCellThatLeftComesBackInStep()
{
    QFETCH(bool, byTheMosaic);
    Mosaic mosaic;
    QWidget host;
    ViewCodeKeys keys(&host, mosaic.group.get(), ViewCodeKeys::Host());
    QVERIFY(synchronize(mosaic));
    const QDateTime reviewed = seekMaster(mosaic);

    mosaic.cells().at(4)->handleShortcut(QKeySequence(Qt::Key_L));
    Cell *live = mosaic.group->cellAt(4);
    QCOMPARE(live->type(), int(CellType::Live));
    QVERIFY(mosaic.group->isSynchronized());
    if (byTheMosaic)
        keys.handleKey(QKeySequence(Qt::SHIFT | Qt::Key_P));
    else
        live->handleShortcut(QKeySequence(Qt::Key_P));

    dropLeftCells();
    const QList<RecordsCell *> cells = mosaic.cells();
    QCOMPARE(cells.size(), Cameras);
    QVERIFY(mosaic.group->isSynchronized());
    QCOMPARE(mosaic.master()->cursorTime(), reviewed);
    for (int slot = 0; slot < Cameras; ++slot) {
        const QString wrong = outOfStep(cells.at(slot), mosaic.master());
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("camera %1: %2").arg(slot + 1).arg(wrong)));
    }
    mosaic.clearLogs();
    mosaic.master()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
}

// A level shown after Shift+P, as the level timer shows it, plays its cameras in step.
void TestSynchronizedMosaic::aLevelShownInSyncPlaysInStep()
{
    Mosaic mosaic;
    mosaic.group->setContent(mosaic.content(false, CellType::Live, 2));
    QVERIFY(!mosaic.group->isSynchronized());
    QWidget host;
    ViewCodeKeys keys(&host, mosaic.group.get(), ViewCodeKeys::Host());
    keys.handleKey(QKeySequence(Qt::SHIFT | Qt::Key_P));
    QVERIFY(mosaic.group->isSynchronized());
    const QDateTime reviewed = seekMaster(mosaic);

    mosaic.group->header()->nextLevel();
    QCOMPARE(mosaic.group->header()->currentLevelIndex(), 1);
    QVERIFY(mosaic.group->isSynchronized());
    const QList<RecordsCell *> cells = mosaic.cells();
    QCOMPARE(cells.size(), Cameras);
    QCOMPARE(mosaic.master()->cursorTime(), reviewed);
    for (int slot = 0; slot < Cameras; ++slot) {
        QCOMPARE(cells.at(slot)->cameraRef(), mosaic.camera(Cameras - slot));
        const QString wrong = outOfStep(cells.at(slot), mosaic.master());
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("slot %1: %2").arg(slot).arg(wrong)));
    }
}

// Two synchronized mosaics of one server exchange a cell: each cell follows the bar of the mosaic
// it went to, where that bar stands, and no longer the other one.
void TestSynchronizedMosaic::aSwappedCellFollowsItsNewMosaic()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    GroupWidget other(mosaic.server.context);
    other.resize(1500, 1100);
    other.setAttribute(Qt::WA_DontShowOnScreen);
    other.show();
    other.setContent(mosaic.content(false));
    other.header()->synchronizedButton()->click();
    auto *otherMaster = qobject_cast<RecordsControls *>(other.controls());
    QVERIFY(other.isSynchronized() && otherMaster && otherMaster != mosaic.master());
    seekMaster(mosaic);
    QVERIFY(mosaic.master()->cursorTime().toSecsSinceEpoch() != otherMaster->cursorTime().toSecsSinceEpoch());

    const QPointer<RecordsCell> incoming = qobject_cast<RecordsCell *>(other.cellAt(0));
    const QPointer<RecordsCell> outgoing = mosaic.cells().at(4);
    QMimeData nothing;
    QVERIFY(outgoing->handleDrop(&nothing, incoming));
    QCOMPARE(mosaic.group->cellAt(4), incoming.data());
    QCOMPARE(other.cellAt(0), outgoing.data());
    QString wrong = outOfStep(incoming, mosaic.master());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    wrong = outOfStep(outgoing, otherMaster);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    mosaic.clearLogs();
    mosaic.master()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
    QVERIFY(incoming->player());
    QVERIFY(static_cast<LoggingPlayer *>(incoming->player())->log.contains(QStringLiteral("playForward")));
    QVERIFY(!static_cast<LoggingPlayer *>(outgoing->player())->log.contains(QStringLiteral("playForward")));
}

// An alarm dropped on an emptied cell of a synchronized mosaic opens at the alarm's time: the
// cell plays apart and says so, the shared bar leaves it alone, and Shift+P brings it into step.
void TestSynchronizedMosaic::anAlarmDroppedOnACellPlaysApart()
{
    Mosaic mosaic;
    QWidget host;
    ViewCodeKeys keys(&host, mosaic.group.get(), ViewCodeKeys::Host());
    QVERIFY(synchronize(mosaic));
    const QDateTime reviewed = seekMaster(mosaic);
    mosaic.cells().at(4)->close();
    dropLeftCells();
    QCOMPARE(mosaic.group->cellAt(4)->type(), int(CellType::Empty));

    OmCameraRef alarm = mosaic.camera(5);
    const QDateTime alarmTime = reviewed.addSecs(-7200);
    alarm.setHasTime(true);
    alarm.setTime(alarmTime);
    QMimeData data;
    data.setData(QLatin1String(OmCameraRef::mimeType), alarm.toByteArray());
    QVERIFY(mosaic.group->cellAt(4)->handleDrop(&data, nullptr));
    dropLeftCells();

    auto *apart = qobject_cast<RecordsCell *>(mosaic.group->cellAt(4));
    QVERIFY(apart && apart->player());
    QVERIFY(!apart->isSynchronized());
    QCOMPARE(apart->player()->currentTime().toSecsSinceEpoch(), alarmTime.toSecsSinceEpoch());
    auto *notice = apart->findChild<QLabel *>(QStringLiteral("playsApart"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains(QLatin1String("apart")));
    QCOMPARE(mosaic.master()->cursorTime(), reviewed);
    mosaic.clearLogs();
    mosaic.master()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras - 1);
    QVERIFY(!static_cast<LoggingPlayer *>(apart->player())->log.contains(QStringLiteral("playForward")));
    mosaic.master()->button(QStringLiteral("playForw"))->click();

    keys.handleKey(QKeySequence(Qt::SHIFT | Qt::Key_P));
    QCOMPARE(mosaic.group->cellAt(4), apart);
    const QString wrong = outOfStep(apart, mosaic.master());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(notice->isHidden());
    mosaic.clearLogs();
    mosaic.master()->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
}

void TestSynchronizedMosaic::aMosaicComesBackInOneStep_data()
{
    QTest::addColumn<bool>("newConnection");
    QTest::newRow("password changed") << true;
    QTest::newRow("channels closed by the server") << false;
}

// The mosaic plays when its cells lose their channels: the bar holds where the pictures were,
// still showing that it plays; the cells come back there, paused until the last one is back,
// and then all nine play at once.
void TestSynchronizedMosaic::aMosaicComesBackInOneStep()
{
    QFETCH(bool, newConnection);
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    const QDateTime reviewed = seekMaster(mosaic);
    for (LoggingPlayer *player : mosaic.players)
        emit player->ready();
    master->button(QStringLiteral("playForw"))->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("playForward")), Cameras);
    // Played a while: a second and a half later, where the cells' players no longer stand.
    // Its clock starts once the cells' first pictures have come, or a few seconds later.
    QTRY_VERIFY_WITH_TIMEOUT(master->cursorTime() >= reviewed.addMSecs(1500), RecordsControls::StartWaitMs + 3000);

    const int before = int(mosaic.players.size());
    if (newConnection) {
        mosaic.changePassword();
    } else {
        for (LoggingPlayer *player : mosaic.players) {
            player->open = false;
            emit player->disconnected();
        }
    }
    const QDateTime held = master->cursorTime();
    QVERIFY(!master->isCursorAnimationRunning());
    QVERIFY(master->isPlayingForward());
    if (newConnection)
        mosaic.reconnect();
    QList<LoggingPlayer *> back = newConnection ? mosaic.playersSince(before) : mosaic.playersSince(0);
    QCOMPARE(back.size(), Cameras);
    QCOMPARE(master->cursorTime(), held);
    for (LoggingPlayer *player : back) {
        player->log.clear();
        if (!newConnection)
            player->standAt(reviewed, false);
    }
    // The channels open one by one: the first eight wait where the bar held.
    for (int index = 0; index < Cameras; ++index) {
        LoggingPlayer *player = back.at(index);
        player->open = true;
        emit player->ready();
        emit player->isLoadingChanged(false);
        if (index < Cameras - 1) {
            QVERIFY2(!master->isCursorAnimationRunning(), qPrintable(QStringLiteral("%1 back").arg(index + 1)));
            QVERIFY(!player->log.contains(QStringLiteral("playForward")));
        }
    }
    // Its clock starts once their first pictures come, or a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(master->isCursorAnimationRunning(), 4 * RecordsControls::StartWaitMs);
    QVERIFY(master->cursorTime() >= held && master->cursorTime() < held.addSecs(2));
    for (int index = 0; index < Cameras; ++index) {
        // Opened at the held position (its first interval carries it), not sent there after it
        // has started to play from where it stood.
        const QStringList &log = back.at(index)->log;
        QVERIFY2(back.at(index)->currentTime().toSecsSinceEpoch() == held.toSecsSinceEpoch()
                     && log.filter(QStringLiteral("goTo ")).isEmpty(),
                 qPrintable(QStringLiteral("player %1: %2").arg(index).arg(log.join(QStringLiteral(", ")))));
        QCOMPARE(log.count(QStringLiteral("playForward")), 1);
    }
}

// A cell that goes live and back to recordings while the mosaic plays joins the bar before its
// channel is open: once the channel has applied the bar's interval, the cell plays with the
// other eight.
void TestSynchronizedMosaic::aJoiningCellPlaysOnceItsChannelOpens()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    seekMaster(mosaic);
    master->button(QStringLiteral("playForw"))->click();
    mosaic.cells().at(4)->handleShortcut(QKeySequence(Qt::Key_L));
    const int before = int(mosaic.players.size());
    mosaic.playersOpen = false;
    mosaic.group->cellAt(4)->handleShortcut(QKeySequence(Qt::Key_P));
    dropLeftCells();
    QCOMPARE(mosaic.players.size(), before + 1);
    LoggingPlayer *joined = mosaic.players.last();
    QVERIFY(joined->isSynchronized());
    QVERIFY(master->isPlayingForward());
    joined->log.clear();
    joined->open = true;
    emit joined->ready();
    emit joined->isLoadingChanged(false);
    QCOMPARE(joined->log.count(QStringLiteral("playForward")), 1);
    QVERIFY(!joined->log.contains(QStringLiteral("stop")));
}

void TestSynchronizedMosaic::shiftPBringsEveryCellToTheBar_data()
{
    QTest::addColumn<bool>("barPlays");
    QTest::newRow("cell behind the paused bar") << false;
    QTest::newRow("cell still while the bar plays") << true;
}

// Shift+P on a synchronized mosaic: the cell that strayed goes where the bar stands, and plays if
// the bar plays; the cells in step are left alone.
void TestSynchronizedMosaic::shiftPBringsEveryCellToTheBar()
{
    QFETCH(bool, barPlays);
    Mosaic mosaic;
    QWidget host;
    ViewCodeKeys keys(&host, mosaic.group.get(), ViewCodeKeys::Host());
    QVERIFY(synchronize(mosaic));
    const QDateTime reviewed = seekMaster(mosaic);
    if (barPlays)
        mosaic.master()->button(QStringLiteral("playForw"))->click();
    for (int slot = 0; slot < Cameras; ++slot) {
        LoggingPlayer *player = mosaic.players.at(slot);
        if (slot != 4)
            player->standAt(reviewed, barPlays);
        else
            player->standAt(barPlays ? reviewed : reviewed.addSecs(-74), false);
    }
    mosaic.clearLogs();
    keys.handleKey(QKeySequence(Qt::SHIFT | Qt::Key_P));
    for (int slot = 0; slot < Cameras; ++slot) {
        const QStringList &log = mosaic.players.at(slot)->log;
        QStringList wanted;
        if (slot == 4)
            wanted << (barPlays ? QStringLiteral("playForward") : QStringLiteral("goTo %1").arg(reviewed.toSecsSinceEpoch()));
        QCOMPARE(log, wanted);
    }
}

// A cell opened on an alarm of its own plays apart in the synchronized mosaic; through a new
// connection it keeps playing apart, with its notice, until Shift+P.
void TestSynchronizedMosaic::aCellPlayingApartStaysApartAfterAnOutage()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    mosaic.cells().at(4)->close();
    dropLeftCells();
    OmCameraRef alarm = mosaic.camera(5);
    alarm.setHasTime(true);
    alarm.setTime(mosaic.master()->cursorTime().addSecs(-7200));
    QMimeData data;
    data.setData(QLatin1String(OmCameraRef::mimeType), alarm.toByteArray());
    QVERIFY(mosaic.group->cellAt(4)->handleDrop(&data, nullptr));
    dropLeftCells();
    const QPointer<RecordsCell> apart = qobject_cast<RecordsCell *>(mosaic.group->cellAt(4));
    QVERIFY(apart && apart->player() && !apart->isSynchronized());
    emit apart->player()->ready();
    apart->player()->setPlayingForward(true);

    const int before = int(mosaic.players.size());
    mosaic.changePassword();
    mosaic.reconnect();
    QCOMPARE(mosaic.group->cellAt(4), apart.data());
    QVERIFY(apart->player());
    auto *player = static_cast<LoggingPlayer *>(apart->player());
    QVERIFY(mosaic.playersSince(before).contains(player));
    QVERIFY(!apart->isSynchronized());
    QVERIFY(!player->isSynchronized());
    auto *notice = apart->findChild<QLabel *>(QStringLiteral("playsApart"));
    QVERIFY(notice && notice->isVisible());
    player->log.clear();
    emit player->isLoadingChanged(false);
    QCOMPARE(player->log, QStringList{QStringLiteral("playForward")});
}

// While the mosaic plays, a cell whose pictures lag two seconds behind the bar is sent to the
// bar's time; one a fifth of a second behind it is left alone.
void TestSynchronizedMosaic::aDriftingCellIsBroughtBackToTheBar()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    QVERIFY(playUntilTheFifthIsCorrected(mosaic, 200, 2000));
    LoggingPlayer *inStep = mosaic.players.at(0);
    LoggingPlayer *late = mosaic.players.at(4);
    const qint64 sent = late->logFrom(QStringLiteral("goTo ")).constFirst().section(QLatin1Char(' '), 1).toLongLong();
    QVERIFY(std::abs(sent - master->cursorTime().toSecsSinceEpoch()) <= 1);
    QVERIFY(inStep->logFrom(QStringLiteral("goTo ")).isEmpty());
    // Its next reports, still from before the seek showed, bring no second seek.
    for (int report = 0; report < 20; ++report)
        late->setCurrentTime(master->cursorTime().addMSecs(-2000));
    QCOMPARE(late->log.filter(QStringLiteral("goTo ")).size(), 1);
}

// The viewer shows a picture a moment after its report came: a cell whose reports stand 0.2 s
// behind the bar while its viewer paints the pictures 0.4 s after they are due is 0.6 s off, and
// is sent back; one whose viewer paints them when due is left alone.
void TestSynchronizedMosaic::aCellIsJudgedByItsPictures()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordingViewer *trailing = RecordingViewers::of(mosaic.cells().at(4)->viewer());
    QVERIFY(trailing);
    trailing->pictureLag = 400;
    QVERIFY(playUntilTheFifthIsCorrected(mosaic, 200, 200));
    QVERIFY(mosaic.players.at(0)->logFrom(QStringLiteral("goTo ")).isEmpty());
}

// A cell whose player runs 0.9 s ahead of the bar is held onto it by its display, which shows
// its pictures that much later, without a seek that would stop them, and its overlay tells the
// time of the picture; once its player stops, the display shows them as it would.
void TestSynchronizedMosaic::aCellAheadIsHeldByItsDisplay()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    RecordingViewer *ahead = RecordingViewers::of(mosaic.cells().at(4)->viewer());
    QVERIFY(ahead);
    seekMaster(mosaic);
    master->button(QStringLiteral("playForw"))->click();
    LoggingPlayer *player = mosaic.players.at(4);
    player->setPlayingForward(true);
    mosaic.clearLogs();
    QElapsedTimer played;
    played.start();
    const auto report = [&] { player->setCurrentTime(master->cursorTime().addMSecs(900)); };
    QVERIFY(QTest::qWaitFor([&] { report(); return ahead->pictureHold == 900; }, 1000));
    // Past the time a cell stands off before it is sent back, once the bar's clock runs.
    while (played.elapsed() < RecordsControls::StartWaitMs + 2 * SyncDrift::SustainMs) {
        report();
        QTest::qWait(50);
    }
    QCOMPARE(player->logFrom(QStringLiteral("goTo ")), QStringList());
    // Its overlay tells the time of the picture held back, not that of the report.
    RecordsCell *cell = mosaic.cells().at(4);
    cell->controls()->setUtc(true);
    const QDateTime reported = master->cursorTime().addMSecs(900);
    player->setCurrentTime(reported);
    StatusOverlay picture;
    picture.updateFormat();
    picture.setDateTime(reported.addMSecs(-ahead->pictureHold), true, QTimeZone::utc());
    QCOMPARE(cell->statusOverlay()->dateLabel()->text(), picture.dateLabel()->text());
    player->setStopped();
    player->setCurrentTime(master->cursorTime());
    QCOMPARE(ahead->pictureHold, -1);
}

// The shared play starts the bar's clock once every cell's first picture has come where the bar
// stands, so that the cells start as one: those whose pictures came first hold them. A cell whose
// picture does not come holds the others no longer than their displays hold their pictures.
void TestSynchronizedMosaic::theBarStartsWithTheCellsFirstPictures()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    const QDateTime from = seekMaster(mosaic);
    QToolButton *play = master->button(QStringLiteral("playForw"));
    play->click();
    for (LoggingPlayer *player : mosaic.players)
        player->setPlayingForward(true);
    for (LoggingPlayer *player : mosaic.players) {
        QVERIFY(!master->isCursorAnimationRunning());
        QCOMPARE(master->cursorTime(), from);
        // A picture from before the play, elsewhere, is not its first.
        player->setCurrentTime(from.addSecs(-30));
        QVERIFY(!master->isCursorAnimationRunning());
        player->setCurrentTime(from);
    }
    QVERIFY(master->isCursorAnimationRunning());
    QTRY_VERIFY(master->cursorTime() > from);

    play->click();
    QVERIFY(!master->isCursorAnimationRunning());
    const QDateTime paused = master->cursorTime();
    play->click();
    QElapsedTimer waited;
    waited.start();
    for (int index = 0; index < Cameras - 1; ++index)
        mosaic.players.at(index)->setCurrentTime(paused);
    QVERIFY(!master->isCursorAnimationRunning());
    QTRY_VERIFY_WITH_TIMEOUT(master->isCursorAnimationRunning(), RecordsControls::StartWaitMs);
    // A coarse timer may fire up to a twentieth early.
    QVERIFY2(waited.elapsed() >= SyncDrift::HoldMs * 9 / 10, qPrintable(QString::number(waited.elapsed())));
}

// A cell whose camera recorded nothing at the bar's time: its player shows the next time it
// recorded, six minutes on. The cell stands still there and says so, in words, instead of being
// sent back into the span again and again; a seek of the bar plays it again from there.
void TestSynchronizedMosaic::aCellWithNothingRecordedSaysSoAndWaits()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    seekMaster(mosaic);
    master->button(QStringLiteral("playForw"))->click();
    for (LoggingPlayer *player : mosaic.players)
        player->setPlayingForward(true);
    mosaic.clearLogs();
    LoggingPlayer *gap = mosaic.players.at(4);
    RecordsCell *cell = mosaic.cells().at(4);
    cell->controls()->setUtc(true);
    const QDateTime resumes = master->cursorTime().addSecs(360);
    gap->setCurrentTime(resumes);
    QVERIFY(gap->log.contains(QStringLiteral("stop")));
    auto *notice = cell->findChild<QLabel *>(QStringLiteral("nothingRecorded"));
    QVERIFY(notice && !notice->isHidden());
    QVERIFY2(notice->text().contains(QStringLiteral("recorded nothing at this time"))
                 && notice->text().contains(resumes.toUTC().toString(QStringLiteral("HH:mm:ss"))),
             qPrintable(notice->text()));
    // The others play on, and nothing sends it back while the bar crosses the span.
    QElapsedTimer played;
    played.start();
    while (played.elapsed() < RecordsControls::StartWaitMs + SyncDrift::SustainMs + 500) {
        for (int index = 0; index < Cameras; ++index) {
            if (index != 4)
                mosaic.players.at(index)->setCurrentTime(master->cursorTime());
        }
        QTest::qWait(50);
    }
    QVERIFY(gap->logFrom(QStringLiteral("goTo ")).isEmpty());
    QVERIFY(gap->logFrom(QStringLiteral("playForward")).isEmpty());

    gap->log.clear();
    gap->setStopped();
    seekMaster(mosaic);
    QVERIFY(notice->isHidden());
    QVERIFY2(gap->log.filter(QStringLiteral("goTo ")).size() == 1 && gap->log.contains(QStringLiteral("playForward")),
             qPrintable(gap->log.join(QStringLiteral(", "))));
}

// One cell's player stops on its own (its camera's recordings end): its own bar shows it stopped,
// while the shared bar plays on with the other eight until the operator pauses it.
void TestSynchronizedMosaic::aCellStoppingAloneLeavesTheBarPlaying()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    seekMaster(mosaic);
    QToolButton *play = master->button(QStringLiteral("playForw"));
    play->click();
    for (LoggingPlayer *player : mosaic.players)
        player->setPlayingForward(true);
    QVERIFY(mosaic.cells().at(4)->controls()->isPlayingForward());
    mosaic.players.at(4)->setStopped();
    QVERIFY(!mosaic.cells().at(4)->controls()->isPlayingForward());
    QVERIFY(play->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(master->isCursorAnimationRunning(), 4 * RecordsControls::StartWaitMs);
    mosaic.clearLogs();
    play->click();
    QCOMPARE(mosaic.playersThat(QStringLiteral("stop")), Cameras);
    QVERIFY(!master->isCursorAnimationRunning());
}

// Paused, the shared bar stands where the operator put it, whatever its cells report: a camera
// that recorded nothing there shows the next time it recorded, in its own cell only.
void TestSynchronizedMosaic::aPausedBarStaysWhereItWasPut()
{
    Mosaic mosaic;
    QVERIFY(synchronize(mosaic));
    RecordsControls *master = mosaic.master();
    const QDateTime clicked = seekMaster(mosaic);
    mosaic.players.at(3)->setCurrentTime(clicked.addSecs(40));
    mosaic.players.at(8)->setCurrentTime(clicked.addSecs(-5));
    QCOMPARE(master->cursorTime(), clicked);
    QCOMPARE(mosaic.cells().at(3)->controls()->cursorTime(), clicked.addSecs(40));
    QCOMPARE(mosaic.cells().at(8)->controls()->cursorTime(), clicked.addSecs(-5));
}

RECORDS_SUITE(TestSynchronizedMosaic);
#include "tst_synchronizedmosaic.moc"
