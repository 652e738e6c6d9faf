/*
 * Checks the live cell: which stream it plays, what it saves and restores, its sound, its focus
 * and how little its header repaints. The usual path is to set up the viewers, connect a mosaic,
 * add a camera with chosen streams, put a cell into a slot and call setCamera or restoreState. The
 * test then reads the cell's options and actions and the calls that the viewer recorded. The
 * viewers have to be set up before a cell needs one. Helper classes add sound to the recorded
 * viewer and count paints, and a new profile for each test keeps save counts apart.
 */
#include "cellsuites.h"
#include "mosaicfixture.h"
#include "recordingviewer.h"

#include "cells/livecell.h"
#include "cells/presetguardlist.h"
#include "cells/viewermap.h"
#include "model/celloption.h"
#include "model/guardtour.h"
#include "model/preset.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// A recording viewer that plays sound.
class SoundViewer : public RecordingViewer
{
public:
    using RecordingViewer::RecordingViewer;
    bool isAudioAvailable() override { return true; }
    bool isAudioActive() override { return audioOn; }
    void setAudioEnabled(bool on) override
    {
        audioOn = on;
        calls << (on ? QStringLiteral("audio on") : QStringLiteral("audio off"));
    }
    bool audioOn = false;
};

// A camera with the streams named (0 HD, 1 SD, 2 LD).
OmCamera cameraWith(TestCameras *cameras, int id, const QList<int> &streams)
{
    // Stream 1 becomes address /s1 with identifier 2; the identifier is one above the index, so a
    // stream that exists never has identifier 0. Streams left out stay unset.
    OmCamera camera = cameras->camera(id, QStringLiteral("Cam%1").arg(id));
    for (int index : streams) {
        camera.setStreamUrl(index, QStringLiteral("/s%1").arg(index));
        camera.setStreamId(index, index + 1);
    }
    return camera;
}

// Counts what redraws the widgets it watches: paints, and style changes and polishes, which lead to
// paints.
class RepaintCounter : public QObject
{
public:
    // Watches the root and the descendants that exist at this moment. Widgets created later are
    // not counted, so the counter has to be made once the header is built.
    explicit RepaintCounter(QWidget *root)
    {
        root->installEventFilter(this);
        for (QWidget *widget : root->findChildren<QWidget *>())
            widget->installEventFilter(this);
    }
    int paints = 0;
    int restyles = 0;
    // One object name for each paint, repeats included, so a failed check can say which widget was
    // drawn.
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted << watched->objectName();
        } else if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) {
            ++restyles;
        }
        return false;
    }
};

// Lets the queued repaints of a shown window happen.
void settle()
{
    // Handling one event can post another, such as a layout change that leads to a paint, so a
    // single pass could leave work behind.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Gives the action texts in order with a star on the checked one, for example HD, SD*, LD. It
// needs a cell that has stream actions: streamActions() is null once the camera is gone.
QStringList streamLabels(const LiveCell *cell)
{
    QStringList labels;
    for (const QAction *action : cell->streamActions()->actions())
        labels << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    return labels;
}

} // namespace

class TestLiveCell : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test row, so no row sees the profile of the one before.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }

    void defaultStream_data();
    void defaultStream();
    void streamChoicePlaysAndIsKept();
    void enlargeAndShrink_data();
    void enlargeAndShrink();
    void groupStreamOption();
    void streamActionsRebuiltOnlyForNewStreams();
    void soundRestore_data();
    void soundRestore();
    void soundToggleIsSaved();
    void hostCellHoldsTheFocus();
    void headerRepaintsOnlyOnAChange_data();
    void headerRepaintsOnlyOnAChange();
    void presetKeysGoToThePanel();
    void menuEntries();

private:
    std::unique_ptr<TestProfile> m_profile;
};

// Expected choice when no option is set: SD in a mosaic of several slots and HD in one of a single
// slot, if the camera has it, otherwise what the camera offers. HD and SD give 1 in the 2x2 mosaic
// and 0 alone; LD only gives 2 in both.
void TestLiveCell::defaultStream_data()
{
    QTest::addColumn<QList<int>>("streams");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<int>("chosen");
    QTest::newRow("HD and SD in a 2x2 mosaic") << QList<int>{0, 1} << false << QVariant() << 1;
    QTest::newRow("HD and SD alone") << QList<int>{0, 1} << true << QVariant() << 0;
    QTest::newRow("LD only in a mosaic") << QList<int>{2} << false << QVariant() << 2;
    QTest::newRow("LD only alone") << QList<int>{2} << true << QVariant() << 2;
    QTest::newRow("HD only in a mosaic") << QList<int>{0} << false << QVariant() << 0;
    QTest::newRow("SD only alone") << QList<int>{1} << true << QVariant() << 1;
    QTest::newRow("no stream alone") << QList<int>{} << true << QVariant() << 0;
    QTest::newRow("a set option is kept") << QList<int>{0, 1} << false << QVariant(2) << 2;
}

void TestLiveCell::defaultStream()
{
    QFETCH(QList<int>, streams);
    QFETCH(bool, alone);
    QFETCH(QVariant, preset);
    QFETCH(int, chosen);
    RecordingViewers viewers;
    MosaicFixture mosaic(alone ? QList<QList<int>>{{0}} : QList<QList<int>>{{0, 1}, {2, 3}});
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, streams);
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    // Has to come before setCamera, where the default is chosen for a cell without a stream
    // option.
    if (preset.isValid())
        cell->setOptions({{CellOption::Stream, preset}});
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(camera.ref());
    QCOMPARE(cell->option(CellOption::Stream).toInt(), chosen);
    // Another camera later does not change the choice.
    const OmCamera other = cameraWith(mosaic.server.cameras, 5, {0, 1, 2});
    mosaic.server.cameras->addCamera(other);
    // Camera 5 has all three streams, so a second default would show: the LD only row would move
    // from 2 to 1 in the mosaic.
    cell->setCamera(other.ref());
    QCOMPARE(cell->option(CellOption::Stream).toInt(), chosen);
}

void TestLiveCell::streamChoicePlaysAndIsKept()
{
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.connection->cookie = QStringLiteral("PHPSESSID=live");
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0, 1, 2});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    cell->setCamera(camera.ref());
    RecordingViewer *viewer = RecordingViewers::of(cell->viewer());
    // The last number is the stream: 1 for SD here, the default in a 2x2 mosaic, and 2 once LD is
    // chosen.
    QCOMPARE(viewer->url(), QStringLiteral("fake://cam/4/1/1"));
    // The session goes to the viewer before the address.
    const int cookieAt = int(viewer->calls.indexOf(QStringLiteral("cookie PHPSESSID=live")));
    // indexOf gives -1 for an absent entry. The first half catches a missing cookie, and a missing
    // address fails the second half because -1 is not above cookieAt.
    QVERIFY(cookieAt >= 0 && cookieAt < viewer->calls.indexOf(QStringLiteral("url fake://cam/4/1/1")));
    QCOMPARE(streamLabels(cell), QStringList({"HD", "SD*", "LD"}));
    QCOMPARE(cell->streamButtonWidget()->text(), QStringLiteral("SD"));

    const int saves = m_profile->saveRequests();
    cell->streamActions()->actions().at(2)->trigger();
    QCOMPARE(cell->option(CellOption::Stream).toInt(), 2);
    QCOMPARE(viewer->url(), QStringLiteral("fake://cam/4/1/2"));
    QCOMPARE(cell->streamButtonWidget()->text(), QStringLiteral("LD"));
    QVERIFY(m_profile->saveRequests() > saves);

    // "Play" off: nothing plays; the address is the server's still picture.
    cell->togglePlayback();
    QCOMPARE(viewer->url(), QString());
    QCOMPARE(cell->streamUrl(), QStringLiteral("fake://still"));
    cell->togglePlayback();

    // The choice lives in the saved state.
    const QJsonValue saved = cell->saveState();
    auto *restored = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(1)->setWidget(restored, true);
    // This cell never had a stream chosen by hand, and the default here would be SD, so a 2 can
    // only come from the saved state.
    restored->restoreState(saved);
    QCOMPARE(restored->option(CellOption::Stream).toInt(), 2);
    QCOMPARE(restored->cameraRef(), camera.ref());
}

// Enlarging goes to the best stream the camera has and shrinking returns to the one before. With
// SD and LD, 2 becomes 1 and then 2 again; with LD only there is nothing to change to.
void TestLiveCell::enlargeAndShrink_data()
{
    QTest::addColumn<QList<int>>("streams");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("enlarged");
    QTest::newRow("SD to HD and back") << QList<int>{0, 1} << 1 << 0;
    QTest::newRow("LD only stays") << QList<int>{2} << 2 << 2;
    QTest::newRow("SD and LD go to SD") << QList<int>{1, 2} << 2 << 1;
}

void TestLiveCell::enlargeAndShrink()
{
    QFETCH(QList<int>, streams);
    QFETCH(int, before);
    QFETCH(int, enlarged);
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, streams);
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    // Set ahead of the camera so that the default does not choose: SD and LD would otherwise start
    // on 1.
    cell->setOptions({{CellOption::Stream, before}});
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    cell->setCamera(camera.ref());

    cell->toggleEnlarged();
    QCOMPARE(mosaic.group.groupLayout()->zoomedItem(), mosaic.group.groupLayout()->item(0));
    QCOMPARE(cell->option(CellOption::Stream).toInt(), enlarged);
    // The action's data is the stream number, while its index is only its place in the list: with
    // SD and LD, stream 1 is the first action.
    QCOMPARE(cell->streamActions()->checkedAction()->data().toInt(), enlarged);
    cell->toggleEnlarged();
    QVERIFY(!mosaic.group.groupLayout()->zoomedItem());
    QCOMPARE(cell->option(CellOption::Stream).toInt(), before);
    QCOMPARE(cell->streamActions()->checkedAction()->data().toInt(), before);
    QVERIFY(cell->omFocus());
}

void TestLiveCell::groupStreamOption()
{
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0, 1});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    cell->setCamera(camera.ref());
    RecordingViewer *viewer = RecordingViewers::of(cell->viewer());
    // A stream the camera lacks changes nothing.
    cell->applyGroupOption(1, 2);
    QCOMPARE(cell->option(CellOption::Stream).toInt(), 1);
    cell->applyGroupOption(1, 0);
    QCOMPARE(cell->option(CellOption::Stream).toInt(), 0);
    QCOMPARE(viewer->url(), QStringLiteral("fake://cam/4/1/0"));
}

void TestLiveCell::streamActionsRebuiltOnlyForNewStreams()
{
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0, 1});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(camera.ref());
    // A QPointer turns null when its object is deleted, which lets the test tell replaced actions
    // from deleted ones without touching freed memory.
    QPointer<QActionGroup> built = cell->streamActions();
    QPointer<QAction> first = built->actions().first();
    // Status lines and state changes update the header often: the actions stay.
    for (int i = 0; i < 5; ++i)
        cell->updateHeader();
    QCOMPARE(cell->streamActions(), built.data());

    // The camera now offers LD too: new actions; the old ones go later.
    camera.setStreamUrl(2, QStringLiteral("/s2"));
    // Adding a camera with the same id replaces the entry, and the cell sees the new stream list
    // at the next header update.
    mosaic.server.cameras->addCamera(camera);
    cell->updateHeader();
    QVERIFY(cell->streamActions() != built.data());
    // Still alive: the old actions are removed by a deferred delete, so code that is running on
    // behalf of one of them can finish first.
    QVERIFY(first);
    QCOMPARE(streamLabels(cell), QStringList({"HD", "SD*", "LD"}));
    QCOMPARE(cell->streamSubmenu()->actions().size(), 3);
    MosaicFixture::processDeferredDeletes();
    QVERIFY(!built && !first);

    // The camera goes: no actions, the button without text and disabled.
    mosaic.server.cameras->removeCamera(4);
    cell->updateHeader();
    // Without a camera the group is null, not empty, so callers have to test the pointer.
    QVERIFY(!cell->streamActions());
    QVERIFY(!cell->streamButtonWidget()->isEnabled());
    QVERIFY(cell->streamButtonWidget()->text().isEmpty());
}

// Only enabled switches the sound on again; available means that sound existed but was off, and an
// empty text that there was none.
void TestLiveCell::soundRestore_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("restored");
    QTest::newRow("enabled") << "enabled" << true;
    QTest::newRow("available") << "available" << false;
    QTest::newRow("disabled") << "disabled" << false;
    QTest::newRow("none") << "" << false;
}

void TestLiveCell::soundRestore()
{
    QFETCH(QString, saved);
    QFETCH(bool, restored);
    QPointer<SoundViewer> viewer;
    // The maker is global and keeps a reference to the local viewer pointer, so it has to be
    // cleared before that pointer goes out of scope.
    ViewerMap::setViewerMaker([&viewer](int, QWidget *parent) { return viewer = new SoundViewer(parent); });
    MosaicFixture mosaic;
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0, 1});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    // Not shown: the viewer would paint while the test waits.
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    QJsonObject state = cell->saveState().toObject();
    state.insert(QStringLiteral("cameraRef"), camera.ref().toJson());
    state.insert(QStringLiteral("audio"), saved);
    cell->restoreState(state);
    QVERIFY(viewer);
    QVERIFY(!viewer->url().isEmpty());
    QVERIFY(!viewer->audioOn);
    // Half the delay shows that the sound does not start early; the further full delay brings the
    // total to one and a half, past the point where it is restored.
    QTest::qWait(LiveCell::AudioRestoreDelayMs / 2);
    QVERIFY(!viewer->audioOn);
    QTest::qWait(LiveCell::AudioRestoreDelayMs);
    QCOMPARE(viewer->audioOn, restored);
    if (restored) {
        QCOMPARE(cell->audioButtonWidget()->property("state").toString(), QStringLiteral("enabled"));
        // Once: later plays leave the operator's choice alone.
        cell->toggleAudio();
        // Plays again after the operator has switched the sound off. The wait is longer than the
        // whole delay, so a second restore would have taken effect by the check.
        cell->updateViewer();
        QTest::qWait(LiveCell::AudioRestoreDelayMs + 200);
        QVERIFY(!viewer->audioOn);
    }
    ViewerMap::setViewerMaker({});
}

void TestLiveCell::soundToggleIsSaved()
{
    QPointer<SoundViewer> viewer;
    ViewerMap::setViewerMaker([&viewer](int, QWidget *parent) { return viewer = new SoundViewer(parent); });
    MosaicFixture mosaic;
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(camera.ref());
    QVERIFY(cell->audioButtonWidget()->isEnabled());
    QCOMPARE(cell->audioButtonWidget()->property("state").toString(), QStringLiteral("available"));
    const int saves = m_profile->saveRequests();
    cell->audioButtonWidget()->click();
    QVERIFY(viewer->audioOn);
    QCOMPARE(cell->saveState().toObject().value(QStringLiteral("audio")).toString(), QStringLiteral("enabled"));
    QCOMPARE(m_profile->saveRequests(), saves + 1);
    cell->audioMenuAction()->trigger();
    QVERIFY(!viewer->audioOn);
    QCOMPARE(cell->saveState().toObject().value(QStringLiteral("audio")).toString(), QStringLiteral("available"));
    ViewerMap::setViewerMaker({});

    // A viewer without sound: the entries are off and the state empty.
    RecordingViewers silent;
    auto *quiet = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(1)->setWidget(quiet, true);
    quiet->setCamera(camera.ref());
    QVERIFY(!quiet->audioButtonWidget()->isEnabled());
    QVERIFY(!quiet->audioMenuAction()->isEnabled());
    QCOMPARE(quiet->saveState().toObject().value(QStringLiteral("audio")).toString(), QString());
}

void TestLiveCell::hostCellHoldsTheFocus()
{
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0});
    mosaic.server.cameras->addCamera(camera);
    TestCell *host = mosaic.put(0);
    mosaic.put(1);
    mosaic.group.show();
    // Embedded in the host's own layout, outside the mosaic.
    auto *embedded = new LiveCell(mosaic.server.context, host);
    QVERIFY(!embedded->omFocus());
    embedded->setOmFocus(true);
    // Neither a slot nor a host cell is there to hold the focus, so the request has no effect.
    QVERIFY(!embedded->omFocus());
    // From here the host stands in for the embedded cell: setting the focus lands on the host, and
    // omFocus() reports the host's state, so both lose it together when the neighbour takes it.
    embedded->setHostCell(host);
    embedded->setCamera(camera.ref());
    embedded->setOmFocus(true);
    QVERIFY(host->omFocus());
    QVERIFY(embedded->omFocus());
    qobject_cast<Cell *>(mosaic.at(1))->setOmFocus(true);
    QVERIFY(!host->omFocus());
    QVERIFY(!embedded->omFocus());
}

// The number after connect sets the record button's state: 5 gives forced, 1 gives regular and 0
// gives an empty text. Each row repeats one line and then changes just that number.
void TestLiveCell::headerRepaintsOnlyOnAChange_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("state");
    // The viewer repeats its status line several times a second, most often unchanged.
    QTest::newRow("focused, recording") << true << "t status 4.1 connect 1 0" << "t status 4.1 connect 5 0" << "forced";
    QTest::newRow("unfocused, recording") << false << "t status 4.1 connect 1 0" << "t status 4.1 connect 0 0" << "";
    QTest::newRow("focused, forced recording") << true << "t status 4.1 connect 5 0" << "t status 4.1 connect 1 0"
                                               << "regular";
    QTest::newRow("unfocused, not recording") << false << "t status 4.1 connect 0 0" << "t status 4.1 connect 1 0"
                                              << "regular";
}

void TestLiveCell::headerRepaintsOnlyOnAChange()
{
    QFETCH(bool, focused);
    QFETCH(QString, line);
    QFETCH(QString, changed);
    QFETCH(QString, state);
    // The look's rule that colours the record button by its state.
    qApp->setStyleSheet(QStringLiteral("Cell QWidget#header QToolButton#record[state=\"regular\"] { background-color: #7ED321; }"
                                       "Cell QWidget#header QToolButton#record[state=\"forced\"] { background-color: #F6A623; }"));
    // The sheet applies to the whole application, so the guard removes it even when a failed check
    // returns early and keeps it out of the other tests.
    const auto noSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.group.resize(1200, 800);
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0, 1});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.put(1);
    cell->setCamera(camera.ref());
    mosaic.group.show();
    // A window that is not exposed gets no paint events, and a count of zero would then prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&mosaic.group));
    if (focused)
        cell->setOmFocus(true);
    ViewerMap *viewer = cell->viewer();
    emit viewer->status(0, line);
    settle();
    QWidget *header = cell->findChild<QWidget *>(QStringLiteral("header"));
    QVERIFY(header && header->isVisible());
    auto *record = cell->findChild<QToolButton *>(QStringLiteral("record"));
    QVERIFY(record && record->isVisible());

    // Made only now, so that the paints of showing, focusing and the first status line stay out of
    // the count.
    RepaintCounter counter(header);
    for (int i = 0; i < 10; ++i) {
        emit viewer->status(0, line);
        settle();
    }
    QVERIFY2(counter.paints == 0, qPrintable(counter.painted.join(QLatin1Char(' '))));
    QCOMPARE(counter.restyles, 0);
    QCOMPARE(cell->omFocus(), focused);

    // A change still shows.
    emit viewer->status(0, changed);
    settle();
    QCOMPARE(record->property("state").toString(), state);
    // This also proves that the counter sees paints, which gives the zero above its meaning.
    QVERIFY(counter.painted.contains(QStringLiteral("record")));
}

void TestLiveCell::presetKeysGoToThePanel()
{
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(camera.ref());
    PresetGuardList *panel = cell->presets();
    // The second argument maps a preset's identifier to its keys: p1 answers to Alt+D and, in the
    // next call, tour t1 to Ctrl+3.
    panel->setPresets({Preset(QStringLiteral("p1"), QStringLiteral("Door"))}, {{QStringLiteral("p1"), QStringLiteral("Alt+D")}}, {});
    panel->setGuardTours({GuardTour(QStringLiteral("t1"), QStringLiteral("Round"))}, {{QStringLiteral("t1"), QStringLiteral("Ctrl+3")}},
                         QString(), {});
    QSignalSpy presets(panel, &PresetGuardList::triggeredPreset);
    QSignalSpy tours(panel, &PresetGuardList::triggeredGuardTour);
    // Keys go to the cell, which passes them to its panel; each must set off its own signal once
    // and not the other's.
    cell->handleShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    cell->handleShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    QCOMPARE(presets.size(), 1);
    QCOMPARE(tours.size(), 1);
    QCOMPARE(tours.at(0).at(0).toString(), QStringLiteral("t1"));
}

void TestLiveCell::menuEntries()
{
    RecordingViewers viewers;
    MosaicFixture mosaic;
    mosaic.server.connect();
    // HD and LD without SD: the default for a mosaic slot falls to LD, not HD, as the star below
    // shows. The action at index 1 is therefore stream 2.
    const OmCamera camera = cameraWith(mosaic.server.cameras, 4, {0, 2});
    mosaic.server.cameras->addCamera(camera);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(camera.ref());
    QCOMPARE(cell->type(), 1);
    QCOMPARE(cell->streamSubmenu()->title(), QStringLiteral("Flux"));
    QCOMPARE(streamLabels(cell), QStringList({"HD", "LD*"}));
    QCOMPARE(cell->audioMenuAction()->text(), QStringLiteral("AUDIO"));
}

CELL_SUITE(TestLiveCell);

#include "tst_livecell.moc"
