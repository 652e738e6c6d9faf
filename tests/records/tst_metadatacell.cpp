/*
 * Checks how a metadata cell switches between real time, history and search, moves its recordings
 * to an event and reads on through the event list. Each test builds its own fixture: a cell on a
 * test server whose recordings use a logging player, so the cell's requests can be read as text.
 * The tests act as the user, by clicks and row selections, and as the player, by emitting the
 * recordings cell's signals. Display states change in a state machine, so the event loop has to
 * run before they are checked. Prompts and viewer maker are static settings, which the fixture
 * resets at its end.
 */
#include "events/metadatacell.h"

#include "../cells/recordingviewer.h"
#include "cells/livecell.h"
#include "events/detailsview.h"
#include "events/deviceeventinterface.h"
#include "events/livelistwidget.h"
#include "events/searchdialog.h"
#include "events/searchlistwidget.h"
#include "localserver/fakehttpserver.h"
#include "loggingplayer.h"
#include "model/omcameras.h"
#include "mosaic/grouplayout.h"
#include "profiles/profilesettings.h"
#include "records/popup.h"
#include "records/recordscells.h"
#include "records/recordscontrols.h"
#include "records/recordsmetadatacell.h"
#include "recordssuites.h"
#include "recordstimes.h"
#include "testprofile.h"
#include "testserver.h"

#include <QAuthenticator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStateMachine>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace {

// A metadata cell of a source "dev-1" on the test server's connection, its feed only counted.
class SourceCell : public MetadataCell
{
public:
    using MetadataCell::MetadataCell;
    int type() const override { return 13; }
    OmConnection *connection() const override { return source; }
    int playerOffset() const override { return offset; }
    // The same id stands in the criteria route and in the column settings of
    // searchCriteriaFillDialogAndLists(), so these have to change together.
    QString sourceId() const override { return QStringLiteral("dev-1"); }
    OmServer server() const override { return record; }
    bool usesEventIds() const override { return eventIds; }

    // A weak pointer: the cell does not own the connection, and connection() returns null once it
    // is gone.
    QPointer<OmConnection> source;
    OmServer record;
    // Seconds added to an event's time when the recordings seek it: with 30, an event at 5000 is
    // sought at 5030.
    int offset = 0;
    // Decides how the details page names an event: by its id, or by timestamp and type.
    bool eventIds = true;
    // Calls of the feed hooks in their order, so a test can see that the feed started exactly
    // once.
    QStringList feed;

protected:
    void startFeed() override { feed << QStringLiteral("start"); }
    void stopFeed() override { feed << QStringLiteral("stop"); }
    void openFeed() override { feed << QStringLiteral("open"); }
    void bindAgain() override { feed << QStringLiteral("bind again"); }
};

// What the cell asked: the files it offered to save to and the warnings it showed; the notice
// answers as set.
struct Answers
{
    Answers()
    {
        // The four prompts are matched by position: notice, file to save, warning, replace. They
        // capture this object, so it must stay where it was built. The answers are read when a
        // prompt runs, which lets a test change them between two exports.
        MetadataCell::setPrompts({[this](QWidget *) {
                                      ++notices;
                                      return tickNotice;
                                  },
                                  [this](QWidget *) { return pdfPath; },
                                  [this](QWidget *, const QString &text) { warnings << text; },
                                  [this](QWidget *, const QString &path) {
                                      replaceAsked << path;
                                      return replace;
                                  }});
    }
    // The installed prompts point at this object and must not outlive it.
    ~Answers() { MetadataCell::setPrompts({}); }

    int notices = 0;
    // When true the notice is answered as ticked, and the cell then stores the date of that answer
    // in the profile.
    bool tickNotice = false;
    // Left unset, it plays a file dialog that the user cancelled.
    QString pdfPath;
    QStringList warnings;
    bool replace = false;
    QStringList replaceAsked;
};

// A shown metadata cell on camera 7 ("Gate") of a test server that also has camera 8 ("Yard");
// its recordings cells get logging players.
struct MetadataFixture
{
    MetadataFixture()
    {
        // The pages are only recorded: no web engine runs here.
        DetailsView::setWebEngineEnabled(false);
        // Cell types and viewer maker are in place before the cell is built, so whatever it
        // creates later can come from them.
        registerRecordsCells();
        ViewerMap::setViewerMaker([](int, QWidget *parent) { return new RecordingViewer(parent); });
        server.connect();
        server.connection->permissionBits = 4;
        // Runs when a player is asked for, and keeps the newest one in the fixture. The player is
        // opened before it is handed over, because its flag starts false and isReady() follows it.
        server.connection->playerMaker = [this](QObject *parent) {
            player = new LoggingPlayer(server.connection, parent);
            player->open = true;
            return player;
        };
        // Only 7 and 8 are known to the server; realTimeFollowsKnownCamerasOnly() relies on 99, 0
        // and -1 being unknown.
        server.cameras->addCamera(server.cameras->camera(7, QStringLiteral("Gate")));
        server.cameras->addCamera(server.cameras->camera(8, QStringLiteral("Yard")));
        // connection() and server() of the cell read these two fields, so they are filled before
        // refresh().
        cell = std::make_unique<SourceCell>(server.context, nullptr);
        cell->source = server.connection;
        cell->record = server.context->server();
        cell->resize(1200, 800);
        cell->refresh();
        // Shown without a window on the screen: the lists report selections only while visible,
        // and nothing is painted.
        cell->setAttribute(Qt::WA_DontShowOnScreen);
        cell->show();
        cell->setCameraRef(ref(7));
    }
    ~MetadataFixture()
    {
        // The cell goes first, while the viewer maker and the disabled web engine are still in
        // force. The settings are put back only when nothing of it is left to use them.
        cell.reset();
        ViewerMap::setViewerMaker({});
        DetailsView::setWebEngineEnabled(true);
    }

    OmCameraRef ref(int camera) const { return OmCameraRef(server.context->server().id(), 0, camera); }
    // A state machine starts only once the event loop runs, so this waits for it, for two seconds
    // at most, and returns false if it has not started by then.
    bool running() const { return QTest::qWaitFor([this] { return cell->stateMachine()->isRunning(); }, 2000); }
    // Clicks the button and lets the state machine settle.
    void click(QAbstractButton *button) const
    {
        // The click only reaches the state machine as a signal; the pending events are handled
        // here so that the new state can be checked on the next line.
        button->click();
        QCoreApplication::processEvents();
    }
    // Into history with a recordings cell on camera 7 and the logging player.
    bool toHistory()
    {
        // A click before the machine runs would change no state. The history button is a toggle,
        // so this is for a cell in real time: called in history it would lead back out and return
        // false.
        if (!running())
            return false;
        click(cell->historyButton());
        return cell->recordsCell() && player && cell->displayState() == MetadataCell::History;
    }
    Event event(const QString &id, qint64 secs, int camera) const
    {
        // Only the fields the cell needs here: the time as ISO text in UTC and the camera id as
        // text inside the description. Unknown ids such as 99 or -1 pass through unchanged.
        Event made(QJsonObject{{"id", id},
                               {"timestamp", utc(secs).toString(Qt::ISODateWithMs)},
                               {"type", "lpr.plate"},
                               {"description", QJsonObject{{"cameraid", QString::number(camera)}}}});
        return made;
    }
    // History rows, newest on top as the search list shows them.
    void listEvents(const QList<Event> &events) const
    {
        // Nothing is sorted here: the first event given becomes row 0, so callers pass the newest
        // first.
        for (const Event &made : events)
            cell->historyList()->addEventRow(made);
    }

    // Members are destroyed from the last to the first, so the prompts in answers stay installed
    // until the cell, the server and the profile are gone.
    Answers answers;
    TestProfile profile;
    TestServer server;
    QPointer<LoggingPlayer> player;
    std::unique_ptr<SourceCell> cell;
};

// The eleven widgets whose visibility the display states set, in the order of the table.
QList<int> shownWidgets(const MetadataCell &cell)
{
    // Expected lists in the tests are read by position: {1, 0, 1, 0, ...} means that the live
    // button and the live list are shown and the search dialog is not. A change of order here
    // changes the meaning of those lists.
    const QList<QWidget *> widgets{cell.liveButton(),         cell.searchDialog(),      cell.liveList(),
                                   cell.historyList(),        cell.readBackwardButton(), cell.readForwardButton(),
                                   cell.replayRow(),          cell.searchModeButton(),  cell.cursorHint(),
                                   cell.searchInfoLabel(),    cell.modifyIntervalRow()};
    QList<int> shown;
    // isHidden() tells what was set on the widget itself. isVisible() would also give false for a
    // shown widget inside a hidden parent.
    for (QWidget *widget : widgets)
        shown << (widget->isHidden() ? 0 : 1);
    return shown;
}

} // namespace

// A slot ending in _data fills the rows for the test of the same name, which then runs once for
// each row with a new fixture.
class TestMetadataCell : public QObject
{
    Q_OBJECT

private slots:
    void statesShowTheirWidgets();
    void intervalsOnEnteringStates();
    void thirtyDayNotice_data();
    void thirtyDayNotice();
    void cameraDropsOfTheSameServerOnly();
    void detailsAskCredentialsOnce();
    void pdfExport();
    void pdfExportAsksBeforeReplacing();
    void collapseButtonsSwapGlyphs();
    void searchCriteriaFillDialogAndLists();
    void goToEvent_data();
    void goToEvent();
    void eventOfAnotherCameraWaitsForTheRecordings();
    void seekThatNeverArrivesLetsGo();
    void realTimeFollowsKnownCamerasOnly();
    void readingForward();
    void readingBackwardAsksOlderEvents();
    void cursorMoveReloadsAroundIt();
    void recordingsWiredOncePerCell();
};

// Walks one cell through its display states and back: real time (-1), history (3), search criteria
// (4), results (5), results around a moved cursor (6), then 4, 3 and -1 again. At the stops the
// visible widgets are compared, to catch one that a state forgets to show or to hide.
void TestMetadataCell::statesShowTheirWidgets()
{
    MetadataFixture f;
    QVERIFY(f.running());
    SourceCell &cell = *f.cell;
    QVERIFY(cell.liveCell());
    QCOMPARE(cell.feed, QStringList{QStringLiteral("start")});
    QCOMPARE(shownWidgets(cell), (QList<int>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    QVERIFY(cell.exportButton()->isHidden());

    f.click(cell.historyButton());
    QCOMPARE(cell.displayState(), 3);
    QVERIFY(cell.recordsCell());
    // The recordings take over the camera of the live cell, and their display mode carries the
    // same number as the state of the metadata cell.
    QCOMPARE(cell.recordsCell()->cameraRef(), f.ref(7));
    QCOMPARE(cell.recordsCell()->displayMode(), 3);
    QVERIFY(cell.recordsCell()->controls()->isMetadataMode());
    QCOMPARE(shownWidgets(cell), (QList<int>{0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}));
    QVERIFY(!cell.exportButton()->isHidden());
    // Shown but disabled, as no event is selected yet; goToEvent() checks that a selection enables
    // it.
    QVERIFY(!cell.exportButton()->isEnabled());
    QCOMPARE(cell.searchModeButton()->text(), QStringLiteral("Search Mode"));
    // The tooltip names where the next click leads, not the present state.
    QCOMPARE(cell.historyButton()->toolTip(), QStringLiteral("Connector real-time"));

    f.click(cell.searchModeButton());
    QCOMPARE(cell.displayState(), 4);
    QCOMPARE(cell.recordsCell()->displayMode(), 4);
    QCOMPARE(shownWidgets(cell), (QList<int>{0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0}));
    QCOMPARE(cell.searchModeButton()->text(), QStringLiteral("Back to History mode"));

    // The dialog is not filled in; its signal alone drives the change from criteria to results.
    // Emitting it does not run the event loop, hence the call that follows.
    emit cell.searchDialog()->accepted();
    QCoreApplication::processEvents();
    QCOMPARE(cell.displayState(), 5);
    QCOMPARE(shownWidgets(cell), (QList<int>{0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0}));

    // Moving the cursor among the results leads to state 6, which adds the two read buttons and
    // the row for modifying the interval.
    emit cell.recordsCell()->cursorMoved(utc(5000));
    QCoreApplication::processEvents();
    QCOMPARE(cell.displayState(), 6);
    QCOMPARE(cell.recordsCell()->displayMode(), 6);
    QCOMPARE(shownWidgets(cell), (QList<int>{0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}));

    // Modifying the interval leads back to the criteria, and from there the search mode button
    // returns to history, as its text says in that state.
    f.click(cell.modifyIntervalButton());
    QCOMPARE(cell.displayState(), 4);
    f.click(cell.searchModeButton());
    QCOMPARE(cell.displayState(), 3);

    f.click(cell.historyButton());
    QCOMPARE(cell.displayState(), -1);
    QVERIFY(cell.liveCell());
    // The live cell is back with the camera that the recordings showed.
    QCOMPARE(cell.liveCell()->cameraRef(), f.ref(7));
    QVERIFY(cell.exportButton()->isHidden());
    QCOMPARE(cell.historyButton()->toolTip(), QStringLiteral("Connector history"));
    QCOMPARE(shownWidgets(cell), (QList<int>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Entering search sets the recordings to the last 30 days; returning to history narrows them to
// one hour with the cursor in its middle.
void TestMetadataCell::intervalsOnEnteringStates()
{
    MetadataFixture f;
    // A notice declined just now is not shown again, so it does not get in the way of the search
    // mode click.
    f.profile.set(ProfileSettings::DateLastDisplayMessageMetadataHistory,
                  QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    // From real time the recordings keep their interval.
    records->setInterval(utc(1000), utc(9000), utc(2000));
    // Cleared here so that the first current time found below comes from entering the search.
    f.player->log.clear();

    f.click(f.cell->searchModeButton());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The present is read after the click, so a slow run may differ by up to two seconds.
    QVERIFY(qAbs(records->endTime().secsTo(now)) <= 2);
    QCOMPARE(records->beginTime().secsTo(records->endTime()), qint64(30 * 86400));
    // The current time asked is a day before the interval (the player keeps it inside).
    const QStringList current = f.player->log.filter(QStringLiteral("currentTime "));
    QVERIFY(!current.isEmpty());
    // The digits after the space are the time asked: "currentTime 1000" gives 1000. The log has to
    // be used because the recordings themselves only hold the corrected time. The end less 31 days
    // is one day before the start of the 30-day interval.
    QCOMPARE(records->endTime().toSecsSinceEpoch() - current.first().section(' ', 1).toLongLong(), qint64(31 * 86400));
    QCOMPARE(f.cell->historyList()->table()->rowCount(), 0);

    f.click(f.cell->searchModeButton());
    // One hour is 3600 seconds, and the cursor stands 1800 before its end.
    QCOMPARE(records->beginTime().secsTo(records->endTime()), qint64(3600));
    QCOMPARE(records->cursorTime().secsTo(records->endTime()), qint64(1800));
    QCOMPARE(f.cell->detailView()->url(), QUrl(QStringLiteral("about:home")));
}

void TestMetadataCell::thirtyDayNotice_data()
{
    QTest::addColumn<int>("ageSecs");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("shown");
    // An age above zero replaces the stored text with a date that many seconds before the run. The
    // rows place the limit: after one hour the notice stays away, after 86400 seconds it is shown
    // again.
    QTest::newRow("never declined") << 0 << QString() << true;
    QTest::newRow("declined an hour ago") << 3600 << QString() << false;
    QTest::newRow("declined a day ago") << 86400 << QString() << true;
    // A text that is no date counts as declined: no notice is shown and the text is kept.
    QTest::newRow("unreadable date") << 0 << QStringLiteral("yesterday") << false;
}

void TestMetadataCell::thirtyDayNotice()
{
    QFETCH(int, ageSecs);
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    MetadataFixture f;
    Answers &answers = f.answers;
    // Ticked, so that a notice which is shown leaves a new date in the profile to check.
    answers.tickNotice = true;
    // Worked out here and not in the table, so that the age counts from the moment this row runs.
    if (ageSecs > 0)
        stored = QDateTime::currentDateTime().addSecs(-ageSecs).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (!stored.isEmpty())
        f.profile.set(ProfileSettings::DateLastDisplayMessageMetadataHistory, stored);
    QVERIFY(f.toHistory());
    f.click(f.cell->searchModeButton());
    QCOMPARE(answers.notices, shown ? 1 : 0);
    const QString written = f.profile.settings()->value(ProfileSettings::DateLastDisplayMessageMetadataHistory).toString();
    if (shown) {
        // The stored date is local time without its offset: in the hour that autumn repeats, it
        // reads back as the first pass of that hour. It is compared with the present as stored.
        const QString format = QStringLiteral("dd/MM/yyyy hh:mm:ss");
        const QDateTime when = QDateTime::fromString(written, format);
        const QDateTime now = QDateTime::fromString(QDateTime::currentDateTime().toString(format), format);
        QVERIFY2(qAbs(when.secsTo(now)) <= 2, qPrintable(written));
    } else {
        // Without a notice the stored text must not be touched, not even the unreadable one.
        QCOMPARE(written, stored);
    }
    // Coming back from results to the criteria asks nothing again.
    emit f.cell->searchDialog()->accepted();
    QCoreApplication::processEvents();
    emit f.cell->recordsCell()->cursorMoved(utc(5000));
    QCoreApplication::processEvents();
    f.click(f.cell->modifyIntervalButton());
    // The way back from state 6 to the criteria enters search mode without passing through
    // history, so the count stays what it was.
    QCOMPARE(answers.notices, shown ? 1 : 0);
}

void TestMetadataCell::cameraDropsOfTheSameServerOnly()
{
    MetadataFixture f;
    // Plays a whole drag: the reference is offered on entering and then dropped. sendEvent()
    // delivers at once, so the mime data on the stack lives long enough. The result is true only
    // if the cell accepted both events.
    const auto drop = [&](const OmCameraRef &ref) {
        QMimeData data;
        data.setData(QLatin1String(OmCameraRef::mimeType), ref.toByteArray());
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.cell.get(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.cell.get(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    // Camera 8 exists on the test server, so only the random server id in the reference can be the
    // reason for the refusal.
    QVERIFY(!drop(OmCameraRef(QUuid::createUuid(), 0, 8)));
    QCOMPARE(f.cell->cameraRef(), f.ref(7));
    QVERIFY(drop(f.ref(8)));
    QCOMPARE(f.cell->cameraRef(), f.ref(8));
}

// The first demand for credentials reloads the page once; a second for the same event loads
// nothing, since a refused login would otherwise reload the page again and again.
void TestMetadataCell::detailsAskCredentialsOnce()
{
    MetadataFixture f;
    DetailsView *view = f.cell->detailView();
    QAuthenticator auth;
    // Nothing shown: the blank page again.
    emit view->authenticationRequired(QUrl(QStringLiteral("about:home")), &auth);
    QCOMPARE(view->url(), QUrl(QStringLiteral("about:home")));

    for (bool eventIds : {true, false}) {
        f.cell->eventIds = eventIds;
        // Each round shows another event, "e1" and then "e0", which allows one reload anew.
        f.cell->eventInterface()->showEventDetails(f.event(QStringLiteral("e%1").arg(eventIds), 5000, 7));
        const QUrl page = view->url();
        // Counted after the event's page was shown, so that the difference below is the reload
        // alone.
        const int loads = view->loadCount();
        emit view->authenticationRequired(page, &auth);
        QCOMPARE(view->loadCount(), loads + 1);
        const QUrlQuery query(view->url());
        // With event ids the page is asked by eventid alone; without them timestamp and type take
        // its place.
        QCOMPARE(query.hasQueryItem(QStringLiteral("eventid")), eventIds);
        QCOMPARE(query.hasQueryItem(QStringLiteral("timestamp")), !eventIds);
        QCOMPARE(query.hasQueryItem(QStringLiteral("type")), !eventIds);
        QCOMPARE(view->lastRequest().headers().contains("Accept-Language"), true);
        // Refused again: the page stays as it is.
        emit view->authenticationRequired(view->url(), &auth);
        QCOMPARE(view->loadCount(), loads + 1);
    }
}

void TestMetadataCell::pdfExport()
{
    MetadataFixture f;
    Answers &answers = f.answers;
    // Cancelled: nothing is printed, nothing reported.
    f.cell->exportSelectedEvents();
    // Time for a late warning to arrive; without it the check would pass before the export could
    // report anything.
    QTest::qWait(20);
    QVERIFY(answers.warnings.isEmpty());
    // No page can be printed here: the failure reaches the user.
    answers.pdfPath = QStringLiteral("/tmp/none/events");
    f.cell->exportSelectedEvents();
    QTRY_COMPARE(answers.warnings.size(), 1);
    // The chosen name had no ending: "/tmp/none/events" is reported as "/tmp/none/events.pdf".
    QVERIFY(answers.warnings.first().contains(QStringLiteral("/tmp/none/events.pdf")));
    // No file of that name stands there, so there is nothing to replace.
    QVERIFY(answers.replaceAsked.isEmpty());
}

void TestMetadataCell::pdfExportAsksBeforeReplacing()
{
    MetadataFixture f;
    Answers &answers = f.answers;
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("events.pdf")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("last week's report");
    // Closed before the export, so that the text is on the disk and can be compared afterwards.
    existing.close();
    // "events" typed: the file written is events.pdf, and that is what the user is asked about.
    answers.pdfPath = folder.filePath(QStringLiteral("events"));
    f.cell->exportSelectedEvents();
    // Compared without waiting: the question is asked within the call to export.
    QCOMPARE(answers.replaceAsked, QStringList({folder.filePath(QStringLiteral("events.pdf"))}));
    QTest::qWait(20);
    QVERIFY(answers.warnings.isEmpty());
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The answer was no, so the old report must still be there word for word.
    QCOMPARE(existing.readAll(), QByteArray("last week's report"));
    existing.close();
    // Accepted, the export goes on to that file.
    answers.replace = true;
    f.cell->exportSelectedEvents();
    // The warning about the failed printing is the sign that the export got past the question.
    QTRY_COMPARE(answers.warnings.size(), 1);
    QVERIFY(answers.warnings.first().contains(folder.filePath(QStringLiteral("events.pdf"))));
    // The first refusal is not remembered: the second export asks again.
    QCOMPARE(answers.replaceAsked.size(), 2);
}

void TestMetadataCell::collapseButtonsSwapGlyphs()
{
    MetadataFixture f;
    // One button with the widget it folds away, and the text it carries while that widget is shown
    // and while it is hidden.
    struct Case
    {
        QPushButton *button;
        QWidget *target;
        QChar shown;
        QChar hidden;
    };
    for (const Case &c : {Case{f.cell->detailCollapseButton(), f.cell->detailView(), QChar(0x00A3), QChar(0x00A2)},
                          Case{f.cell->panelCollapseButton(), f.cell->eventPanel(), QChar(0x008E), QChar(0x008D)}}) {
        QCOMPARE(c.button->text(), QString(c.shown));
        // The click acts directly, without the state machine, so its effect can be checked at
        // once. The second click has to bring back both the widget and the first glyph.
        c.button->click();
        QVERIFY(c.target->isHidden());
        QCOMPARE(c.button->text(), QString(c.hidden));
        c.button->click();
        QVERIFY(!c.target->isHidden());
        QCOMPARE(c.button->text(), QString(c.shown));
    }
}

void TestMetadataCell::searchCriteriaFillDialogAndLists()
{
    MetadataFixture f;
    FakeHttpServer http;
    QVERIFY(http.listen());
    // Requests of the connection now reach the fake server, whose route below answers for the
    // source "dev-1".
    f.server.connection->forwardTo(http.url());
    http.route("GET", QStringLiteral("/api/v1.1/devices/dev-1/proxy/events/search/criteria"),
               FakeReply{200, R"({"criteria":[{"name":"lpr.plate","description":"Plate","format":"string"},
                                              {"name":"timestamp","description":"Time","format":"datetime"}]})",
                         {}, 200});
    // The columns kept for the source come back in both lists with the criteria.
    OmMetadataInfo kept = f.server.context->server().metadataInfo(QStringLiteral("dev-1"));
    // Moves the first two columns behind the rest: omTime, omCategory, omType becomes omType,
    // omTime, omCategory. This differs from the order before, so a list that ignores the kept
    // columns is noticed. At least two columns are needed.
    std::rotate(kept.columnInfos.begin(), kept.columnInfos.begin() + 2, kept.columnInfos.end());
    f.server.context->server().setMetadataInfo(kept);
    QSignalSpy received(f.cell.get(), &MetadataCell::searchCriteriaReceived);
    // A second request replaces the first: one answer only is read.
    f.cell->loadSearchCriteria();
    f.cell->loadSearchCriteria();
    // The dialog is locked while the criteria are on their way and opens again with the answer.
    QVERIFY(!f.cell->searchDialog()->isEnabled());
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(f.cell->searchDialog()->isEnabled());
    // Two criteria arrive but one field is made: timestamp is left out of the search fields.
    QCOMPARE(f.cell->searchDialog()->searchFields().size(), 1);
    QCOMPARE(f.cell->searchDialog()->searchFields().first().name, QStringLiteral("lpr.plate"));
    const QStringList order{QStringLiteral("omType"), QStringLiteral("omTime"), QStringLiteral("omCategory")};
    QCOMPARE(f.cell->liveList()->columnKeys(), order);
    QCOMPARE(f.cell->historyList()->columnKeys(), order);
    // An event with a parameter adds a column of its own at the end. Its heading is the
    // description from the criteria, "Plate", and not the key "plate".
    f.cell->liveList()->addEvent(Event(QJsonObject{{"id", "1"},
                                                   {"type", "lpr.plate"},
                                                   {"description", QJsonObject{{"params", QJsonObject{{"plate", "AB"}}}}}}));
    f.cell->liveList()->refreshListEvent();
    QCOMPARE(f.cell->liveList()->columnLabels().last(), QStringLiteral("Plate"));
    // Gives an answer to the replaced request the time to show up; the count must stay at one.
    QTest::qWait(300);
    QCOMPARE(received.count(), 1);
}

void TestMetadataCell::goToEvent_data()
{
    QTest::addColumn<qint64>("eventSecs");
    QTest::addColumn<int>("playerOffset");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("expected");
    // The recordings show 1000 to 9000.
    QTest::newRow("inside") << qint64(5000) << 0 << false << "goTo 5000";
    QTest::newRow("inside with offset") << qint64(5000) << 30 << false << "goTo 5030";
    // While reading, playback begins two seconds before the event: 5000 - 2 = 4998.
    QTest::newRow("reading starts earlier") << qint64(5000) << 0 << true << "goTo 4998";
    // An event outside gets a new interval of one hour to each side: 1000 - 3600 = -2600 and 1000
    // + 3600 = 4600. The dash says that no current time was given. The start itself already counts
    // as outside.
    QTest::newRow("at the start is outside") << qint64(1000) << 0 << false << "interval -2600 4600 -";
    // 20000 - 3600 = 16400 and 20000 + 3600 = 23600.
    QTest::newRow("after the end") << qint64(20000) << 0 << false << "interval 16400 23600 -";
}

void TestMetadataCell::goToEvent()
{
    QFETCH(qint64, eventSecs);
    QFETCH(int, playerOffset);
    QFETCH(bool, reading);
    QFETCH(QString, expected);
    MetadataFixture f;
    // Set before the selection below, which is when the event's time is turned into a request.
    f.cell->offset = playerOffset;
    QVERIFY(f.toHistory());
    f.cell->recordsCell()->setInterval(utc(1000), utc(9000), utc(2000));
    f.listEvents({f.event(QStringLiteral("a"), eventSecs, 7)});
    // Checked with its signals blocked: the cell sees the button as down, but the reading itself
    // does not start and adds no requests of its own.
    f.cell->readForwardButton()->blockSignals(true);
    f.cell->readForwardButton()->setChecked(reading);
    f.cell->readForwardButton()->blockSignals(false);
    // Only what the selection causes should be in the log.
    f.player->log.clear();
    QVERIFY(f.cell->historyList()->selectRow(0));
    QVERIFY(f.player->log.contains(expected));
    // The event is on the camera already shown, so the request goes out at once and nothing is
    // left waiting.
    QVERIFY(!f.cell->isSeekPending());
    QVERIFY(f.cell->exportButton()->isEnabled());
    QCOMPARE(QUrlQuery(f.cell->detailView()->url()).queryItemValue(QStringLiteral("eventid")), QStringLiteral("a"));
}

// Selecting an event of another camera first changes the recordings' camera. The seek is held
// until they have loaded, is sent once, and stays pending until the player reports a time near the
// target.
void TestMetadataCell::eventOfAnotherCameraWaitsForTheRecordings()
{
    MetadataFixture f;
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    records->setInterval(utc(1000), utc(9000), utc(2000));
    f.listEvents({f.event(QStringLiteral("y"), 5000, 8)});
    QVERIFY(f.cell->historyList()->selectRow(0));
    QCOMPARE(records->cameraRef(), f.ref(8));
    QVERIFY(f.cell->isSeekPending());
    // Taken after the camera change, so that it is the player the recordings use now.
    QPointer<LoggingPlayer> player = f.player;
    player->log.clear();
    emit records->isLoadingChanged(true);
    // While loading goes on nothing may be sent to the player.
    QVERIFY(player->log.isEmpty());
    emit records->isLoadingChanged(false);
    QVERIFY(player->log.contains(QStringLiteral("autoJump 0")));
    // The filter finds 5000 anywhere in an entry, so one hit means that the target was sent once,
    // in whatever form.
    QCOMPARE(player->log.filter(QStringLiteral("5000")).size(), 1);
    // Waiting for the player to arrive: far before the target it keeps waiting.
    emit records->currentTimeChanged(utc(4000));
    QVERIFY(f.cell->isSeekPending());
    // Five seconds short of 5000 is near enough to count as arrived, where 1000 seconds short was
    // not.
    emit records->currentTimeChanged(utc(4995));
    QVERIFY(!f.cell->isSeekPending());
}

void TestMetadataCell::seekThatNeverArrivesLetsGo()
{
    MetadataFixture f;
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    records->setInterval(utc(1000), utc(9000), utc(2000));
    f.listEvents({f.event(QStringLiteral("y"), 5000, 8)});
    QVERIFY(f.cell->historyList()->selectRow(0));
    // The end of loading releases the held seek; only from then on do reported times decide
    // whether it has arrived.
    emit records->isLoadingChanged(false);
    // A player that lands just past the target (a key frame after it) has arrived.
    emit records->currentTimeChanged(utc(5004));
    QVERIFY(!f.cell->isSeekPending());

    // One that never gets there is let go after the time-out.
    f.cell->goToEvent(utc(6000), 7);
    QVERIFY(f.cell->isSeekPending());
    emit records->isLoadingChanged(false);
    emit records->currentTimeChanged(utc(100));
    QVERIFY(f.cell->isSeekPending());
    // Waits for the real time-out with three seconds to spare, so this test lasts at least about
    // as long as the time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!f.cell->isSeekPending(), MetadataCell::SeekTimeoutMs + 3000);
}

void TestMetadataCell::realTimeFollowsKnownCamerasOnly()
{
    MetadataFixture f;
    QVERIFY(f.running());
    LiveCell *live = f.cell->liveCell();
    // None of these ids belongs to a camera of the server, so the live picture must stay on camera
    // 7.
    for (int camera : {99, 0, -1}) {
        f.cell->onCurrentEventChanged(f.event(QStringLiteral("x"), 5000, camera));
        QCOMPARE(live->cameraRef(), f.ref(7));
    }
    f.cell->onCurrentEventChanged(f.event(QStringLiteral("x"), 5000, 8));
    QCOMPARE(live->cameraRef(), f.ref(8));

    // In history an event of an unknown camera still moves the recordings, on their camera.
    QVERIFY(f.toHistory());
    f.cell->recordsCell()->setInterval(utc(1000), utc(9000), utc(2000));
    f.player->log.clear();
    f.cell->goToEvent(utc(5000), 99);
    // The unknown id does not replace the camera, and as no camera change has to be waited for,
    // the seek goes out at once.
    QCOMPARE(f.cell->recordsCell()->cameraRef(), f.ref(8));
    QVERIFY(f.player->log.contains(QStringLiteral("goTo 5000")));
}

// Reading forward climbs the list from older rows to newer ones, driven by the times the player
// reports. A close event on the same camera is simply played into, a distant one is sought.
void TestMetadataCell::readingForward()
{
    MetadataFixture f;
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    // Wide enough to hold all three events, so that the cell seeks within it and sets no new
    // interval.
    records->setInterval(utc(1000), utc(90000), utc(2000));
    // Rows: newest on top. 5010 follows 5000 closely on the same camera; 8000 is far.
    f.listEvents({f.event(QStringLiteral("c"), 8000, 7), f.event(QStringLiteral("b"), 5003, 7),
                  f.event(QStringLiteral("a"), 5000, 7)});
    ListWidget *list = f.cell->historyList();
    // Row 2 is the oldest event, "a" at 5000.
    QVERIFY(list->selectRow(2));
    f.player->log.clear();
    // Checking the button goes to the selected event, two seconds early at 4998, and starts to
    // play.
    f.cell->readForwardButton()->setChecked(true);
    QVERIFY(f.player->log.contains(QStringLiteral("goTo 4998")));
    QVERIFY(f.player->log.contains(QStringLiteral("playForward")));

    // Inside the event's window, the next event of the camera starts soon: selected silently.
    f.player->log.clear();
    emit records->currentTimeChanged(utc(5001));
    // At 5001 event b is only two seconds ahead at 5003. Row 1 is selected without a seek, since a
    // jump would break the playback that is about to reach it.
    QCOMPARE(list->table()->currentRow(), 1);
    QVERIFY(f.player->log.filter(QStringLiteral("goTo")).isEmpty());
    // Past the window of b, c is far: it is sought.
    emit records->currentTimeChanged(utc(5006));
    // 5006 is three seconds past b, and c lies almost 3000 seconds further on, so the player is
    // sent to 8000 - 2 = 7998.
    QCOMPARE(list->table()->currentRow(), 0);
    QVERIFY(f.player->log.contains(QStringLiteral("goTo 7998")));
    // Past the first row's window the reading ends.
    emit records->currentTimeChanged(utc(8003));
    // 8003 is three seconds past c in row 0. No newer row is left, so the button is released and
    // the player stopped.
    QVERIFY(!f.cell->readForwardButton()->isChecked());
    QVERIFY(f.player->log.contains(QStringLiteral("stop")));
}

// Reading backward goes down the list to older events. A row is left only after the player was
// first seen inside its window and then past it.
void TestMetadataCell::readingBackwardAsksOlderEvents()
{
    MetadataFixture f;
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    records->setInterval(utc(1000), utc(90000), utc(2000));
    f.listEvents({f.event(QStringLiteral("b"), 8000, 7), f.event(QStringLiteral("a"), 5000, 7)});
    ListWidget *list = f.cell->historyList();
    QVERIFY(list->selectRow(0));
    f.cell->readBackwardButton()->setChecked(true);
    // Passing the window before reaching it moves on nothing.
    emit records->currentTimeChanged(utc(8005));
    QCOMPARE(list->table()->currentRow(), 0);
    emit records->currentTimeChanged(utc(8001));
    // 8001 lies inside the window of the event at 8000. The button's "checkTime" property records
    // this, and only then does a time past the window count.
    QVERIFY(f.cell->readBackwardButton()->property("checkTime").toBool());
    emit records->currentTimeChanged(utc(8003));
    // The same kind of time that was ignored at 8005 now moves on to the older event in row 1. The
    // property is cleared, so that this event's window has to be reached first as well.
    QCOMPARE(list->table()->currentRow(), 1);
    QVERIFY(!f.cell->readBackwardButton()->property("checkTime").toBool());
    // At the last row with no older page to load, reading stops.
    emit records->currentTimeChanged(utc(5001));
    // 5001 was inside the window of the last event and 5003 is past it.
    emit records->currentTimeChanged(utc(5003));
    QVERIFY(!f.cell->readBackwardButton()->isChecked());
}

void TestMetadataCell::cursorMoveReloadsAroundIt()
{
    MetadataFixture f;
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    records->setInterval(utc(1000), utc(9000), utc(2000));
    f.listEvents({f.event(QStringLiteral("a"), 5000, 7)});
    QVERIFY(f.cell->historyList()->selectRow(0));
    // Reading is switched on so that there is something for the cursor move to end.
    f.cell->readForwardButton()->setChecked(true);
    // Makes sure that the empty list found below was emptied by the cursor move.
    QVERIFY(f.cell->historyList()->table()->rowCount() > 0);
    emit records->cursorMoved(utc(3000));
    QVERIFY(!f.cell->readForwardButton()->isChecked());
    QVERIFY(!f.cell->readBackwardButton()->isChecked());
    // The list starts again around the cursor.
    QCOMPARE(f.cell->historyList()->table()->rowCount(), 0);
    // The details of the event selected before are gone too, as its row no longer exists.
    QCOMPARE(f.cell->detailView()->url(), QUrl(QStringLiteral("about:home")));
}

void TestMetadataCell::recordingsWiredOncePerCell()
{
    MetadataFixture f;
    QVERIFY(f.toHistory());
    RecordsMetadataCell *records = f.cell->recordsCell();
    // Camera changes of the same recordings cell come through the slot's change again.
    records->setCamera(f.ref(8));
    records->setCamera(f.ref(7));
    // Watches from here on, so that only the move below is counted.
    QSignalSpy moved(f.cell.get(), &MetadataCell::sigCursorMoved);
    emit records->cursorMoved(utc(3000));
    QCOMPARE(moved.count(), 1);
}

// Adds a factory to the suite list when the program starts; the test object is created only when
// that factory is called. The moc include after it is needed because the class with Q_OBJECT is
// declared in a source file.
RECORDS_SUITE(TestMetadataCell);
#include "tst_metadatacell.moc"
