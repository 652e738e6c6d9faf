// A 3 x 3 mosaic played in sync: its nine recordings cells follow the mosaic's shared bar, which
// drives all of them at once and shows the union of their bars, until the mosaic leaves
// synchronized playback.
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
#include "records/tagtimeline.h"
#include "records/timeline.h"
#include "recordssuites.h"
#include "testprofile.h"
#include "testserver.h"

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
        server.connection->permissionBits = 4;
        server.connection->playerMaker = [this](QObject *parent) {
            auto *player = new LoggingPlayer(server.connection, parent);
            player->open = true;
            players << player;
            return player;
        };
        for (int id = 1; id <= Cameras; ++id)
            server.cameras->addCamera(server.cameras->camera(id, QStringLiteral("Camera %1").arg(id)));
        group = std::make_unique<GroupWidget>(server.context);
        group->resize(1500, 1100);
        group->setAttribute(Qt::WA_DontShowOnScreen);
        group->show();
    }
    ~Mosaic()
    {
        group.reset();
        ViewerMap::setViewerMaker({});
    }

    // Cameras 1 to 9 in cells of that type.
    GroupContent content(bool playerMode, CellType type = CellType::Live) const
    {
        GroupContent made = GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}));
        made.setName(QStringLiteral("Whole site"));
        Level level;
        level.setSeconds(10);
        for (int slot = 0; slot < Cameras; ++slot) {
            LevelItem item;
            item.setPos(slot);
            item.setOption(CellOption::Type, int(type));
            item.setOption(CellOption::Content,
                           QVariant::fromValue(OmCameraRef(server.context->server().id(), 0, slot + 1)));
            level.addItem(item);
        }
        made.setLevels({level});
        made.setPlayerMode(playerMode);
        return made;
    }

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

private:
    // The mosaic in synchronized playback, reached by the mosaic's recordings button.
    static bool synchronize(Mosaic &mosaic);
};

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

RECORDS_SUITE(TestSynchronizedMosaic);
#include "tst_synchronizedmosaic.moc"
