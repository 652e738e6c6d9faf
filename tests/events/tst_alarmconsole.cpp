/*
 * Drives the alarm console pane against local fake servers, a master and a node. A test pushes
 * alarm lines on a control channel or routes a history page, waits for the rows, selects one and
 * checks what the pane then shows or loads. One server object lives from the first test to the
 * last, and the profile settings are shared as well, so a test that changes a route or a setting
 * has to put it back. Lines arrive through the event loop, so rows must be waited for, while
 * selections and clicks take effect at once and are checked without waiting.
 */
#include "eventsuites.h"

#include "alarmserver.h"
#include "connection/omconnection.h"
#include "events/detailsview.h"
#include "events/eventfilterdialog.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/eventpreviewwidget.h"
#include "events/eventwidget.h"
#include "events/liveeventlistwidget.h"
#include "events/qtreeevent.h"
#include "events/searcheventlistwidget.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/context.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// Scans the source model rather than the view, so a filter or a sort order does not matter. Gives
// -1 when the camera has no row; callers hand the result straight to selectRow(), so they wait for
// the row count first.
int rowOf(const EventListWidget &list, int cameraId)
{
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        if (list.model()->item(row, 0)->data(EventListItem::CameraIdRole).toInt() == cameraId)
            return row;
    }
    return -1;
}

// Takes a row of the source model. The view works on the proxy's indexes, so the index is mapped
// first; selecting the whole row and clearing the rest leaves exactly one row selected, as a click
// would.
void selectRow(EventListWidget &list, int row)
{
    list.view()->selectionModel()->select(list.proxy()->mapFromSource(list.model()->index(row, 1)),
                                          QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);
}

// Keeps the order of the items, which the tests rely on when they look for the page's own items
// behind the authentication ones.
QList<QPair<QString, QString>> queryItems(const QUrl &url)
{
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

// The keys of the query; the authentication items change at every request (nonce, digest).
QStringList queryKeys(const QUrl &url)
{
    QStringList keys;
    for (const auto &item : queryItems(url))
        keys.append(item.first);
    return keys;
}

// The connection's own authentication item names, in order. They are the expected start of a
// details query; the names are compared because the values differ from one request to the next.
QStringList authKeys(const OmConnection *connection)
{
    QStringList keys;
    for (const auto &item : connection->authQuery().queryItems())
        keys.append(item.first);
    return keys;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, so what one test leaves in the
// shared server is seen by the next. A function ending in _data feeds the test of the same name.
class TestAlarmConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void deviceAlarmDetails();
    void nodeAlarmDetails();
    void historyDetailsByTime();
    void connectorStaysOnePathSegment();
    void refusedDetailsAreAskedOnceMore();
    void splitterShares_data();
    void splitterShares();
    void startsInLiveMode();
    void dateCriterionMovesToTheHistory();
    void filterButtonKeepsItsState();
    void sideAreaStates();
    void fontsFollowTheSetting();
    void heightIsSavedOnceAtRest();

private:
    std::unique_ptr<EventWidget> console();

    // Made in initTestCase() and used by the consoles through its context. The consoles are local
    // to their tests, so they are gone before the server is.
    std::unique_ptr<AlarmServer> m_server;
};

void TestAlarmConsole::initTestCase()
{
    m_server = std::make_unique<AlarmServer>();
    // A failure here makes Qt Test skip the test functions, so none of them has to check that the
    // server runs.
    QVERIFY(m_server->start());
}

void TestAlarmConsole::cleanupTestCase()
{
    m_server.reset();
}

// Builds a fresh pane for one test and hands its ownership to the caller. The rows of an earlier
// pane are not carried over, which is why tests can wait for exact row counts.
std::unique_ptr<EventWidget> TestAlarmConsole::console()
{
    auto pane = std::make_unique<EventWidget>(m_server->context);
    pane->resize(910, 250);
    // isVisible() is true only when the parents are shown too, so without this the visibility
    // checks on the pane's parts would fail.
    pane->show();
    // In live mode the list selects the newest alarm by itself, which would interfere with the
    // rows the tests select by hand.
    pane->liveList()->setLiveMode(false);
    return pane;
}

// Selecting a device alarm must load its page from the server that reported it, and selecting an
// ordinary alarm must take the page away again.
void TestAlarmConsole::deviceAlarmDetails()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    QVERIFY(!pane->detailsView()->isVisible());
    // The last two words carry the event id and the connector: ev-7 ends up in the query and
    // door-1 in the path. The plain alarm line below has neither.
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-7 door-1");
    m_server->masterControl.push("event alarm 5 0 1700000000 1");
    QTRY_COMPARE(list.model()->rowCount(), 2);

    selectRow(list, rowOf(list, 12));
    DetailsView *details = pane->detailsView();
    QVERIFY(details->isVisible());
    QCOMPARE(details->property("hasData").toBool(), true);
    const QUrl url = details->lastRequest().url();
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.port(), int(m_server->master.port()));
    QCOMPARE(url.path(), QStringLiteral("/api/v1.1/devices/door-1/proxy/events"));
    // Guards the next check: with an empty authentication query it would pass on a URL that
    // carries no authentication at all.
    QVERIFY(!authKeys(m_server->connection()).isEmpty());
    // The order is fixed: the authentication items come first and eventid is appended last, so
    // last() below reads the event id.
    QCOMPARE(queryKeys(url), authKeys(m_server->connection()) << QStringLiteral("eventid"));
    QCOMPARE(queryItems(url).last().second, QStringLiteral("ev-7"));
    QCOMPARE(details->lastRequest().method(), QWebEngineHttpRequest::Get);
    QCOMPARE(details->lastRequest().header("Accept-Language"), QByteArray("fr"));

    // An ordinary alarm has no page: the view is emptied and hidden.
    selectRow(list, rowOf(list, 5));
    QCOMPARE(details->property("hasData").toBool(), false);
    QVERIFY(!details->isVisible());
    QCOMPARE(details->url(), QUrl(QStringLiteral("about:home")));
}

// Camera 2 belongs to the node and its line comes on the node's channel, so the URL must carry the
// node's port and the node's authentication, not the master's.
void TestAlarmConsole::nodeAlarmDetails()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->nodeControl.push("event alarm-metadata 2 0 1700000050 1 x ev-9 gate-4");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    const QUrl url = pane->detailsView()->lastRequest().url();
    QCOMPARE(url.port(), int(m_server->nodeServer.port()));
    QCOMPARE(url.path(), QStringLiteral("/api/v1.1/devices/gate-4/proxy/events"));
    QCOMPARE(queryKeys(url), authKeys(m_server->node()) << QStringLiteral("eventid"));
    QCOMPARE(queryItems(url).last().second, QStringLiteral("ev-9"));
}

// A history record can also lead to a page by time and type: the query then ends with timestamp
// and type in place of eventid.
void TestAlarmConsole::historyDetailsByTime()
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
    QJsonObject record = AlarmServer::alarm(12, time, QStringLiteral("Badge"));
    record.insert(QStringLiteral("connectorId"), QStringLiteral("door-2"));
    record.insert(QStringLiteral("eventid"), QString());
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({record}));
    const auto pane = console();
    SearchEventListWidget &list = *pane->searchList();
    // The pane starts with the search list hidden; it is shown directly here, without going
    // through the filter dialog.
    list.show();
    list.applyCriteria({});
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    const QUrl url = pane->detailsView()->lastRequest().url();
    QCOMPARE(url.path(), QStringLiteral("/api/v1.1/devices/door-2/proxy/events"));
    const auto items = queryItems(url);
    // The authentication items plus two: timestamp, then type.
    QCOMPARE(items.size(), m_server->connection()->authQuery().queryItems().size() + 2);
    // The timestamp goes out in local time with milliseconds, not in UTC.
    QCOMPARE(items.at(items.size() - 2),
             qMakePair(QStringLiteral("timestamp"), time.toLocalTime().toString(Qt::ISODateWithMs)));
    QCOMPARE(items.last(), qMakePair(QStringLiteral("type"), QStringLiteral("Badge")));
    // The live lists of later consoles ask for a history page as well; with the route left as it
    // was they would receive this record.
    m_server->master.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200,
                           AlarmServer::page({}));
}

// Put into the path as it is, this connector would climb a directory with "../", start the query
// at "?" and the fragment at "#". Each of the three characters must be percent-encoded: / as %2F,
// ? as %3F and # as %23.
void TestAlarmConsole::connectorStaysOnePathSegment()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-1 ../x?y#z");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    const QUrl url = pane->detailsView()->lastRequest().url();
    // Compared in encoded form, because a decoded path would show the same characters whether or
    // not they had been escaped.
    QCOMPARE(url.path(QUrl::FullyEncoded), QStringLiteral("/api/v1.1/devices/..%2Fx%3Fy%23z/proxy/events"));
    QCOMPARE(url.fragment(), QString());
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("eventid")), QStringLiteral("ev-1"));
}

// The first request for credentials reloads the same page once, the second gives up, and a new
// selection allows one more reload. The signal is emitted by hand, so no page has to answer.
void TestAlarmConsole::refusedDetailsAreAskedOnceMore()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-7 door-1");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    DetailsView *details = pane->detailsView();
    // Read after the selection, which loads the page itself; from here on only the retries raise
    // the count.
    const int loads = details->loadCount();
    const QUrl asked = details->url();

    QAuthenticator auth;
    emit details->authenticationRequired(asked, &auth);
    QCOMPARE(details->loadCount(), loads + 1);
    QCOMPARE(details->url().path(), asked.path());
    // Refused again: the page stays as it is, and the credentials request is cancelled.
    QTest::ignoreMessage(QtWarningMsg,
                         "The alarm details page /api/v1.1/devices/door-1/proxy/events still asks "
                         "for credentials");
    // A fresh authenticator has an empty user already, so a name is set first: finding it empty
    // afterwards proves that the handler cleared it.
    auth.setUser(QStringLiteral("someone"));
    emit details->authenticationRequired(asked, &auth);
    QCOMPARE(details->loadCount(), loads + 1);
    QVERIFY(auth.user().isEmpty());

    // Another selection may be asked once more again.
    selectRow(list, 0);
    // Row 0 is selected already, and selecting it again changes nothing. Clearing first makes the
    // next selection a new one.
    list.view()->selectionModel()->clearSelection();
    selectRow(list, 0);
    const int again = details->loadCount();
    emit details->authenticationRequired(asked, &auth);
    QCOMPARE(details->loadCount(), again + 1);
}

void TestAlarmConsole::splitterShares_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("sizes");
    // Ten pixels go to the second entry and the rest is shared 4:1:1:3. For 910 that leaves 900,
    // so 400, 100, 100 and 300.
    QTest::newRow("910") << 910 << QList<int>{400, 10, 100, 100, 300};
    QTest::newRow("100") << 100 << QList<int>{40, 10, 10, 10, 30};
    // Below ten pixels the rest is negative: 5 - 10 = -5 gives -20/9, -5/9 and -15/9, which are
    // cut toward zero to -2, 0 and -1.
    QTest::newRow("narrow") << 5 << QList<int>{-2, 10, 0, 0, -1};
}

void TestAlarmConsole::splitterShares()
{
    QFETCH(int, width);
    QFETCH(QList<int>, sizes);
    QCOMPARE(EventWidget::splitterSizes(width), sizes);
}

void TestAlarmConsole::startsInLiveMode()
{
    const auto pane = console();
    QVERIFY(pane->liveList()->isVisible());
    QVERIFY(!pane->searchList()->isVisible());
    QVERIFY(pane->preview()->isVisible());
    QVERIFY(!pane->filterDialog()->isVisible());
    QVERIFY(!pane->detailsView()->isVisible());
    QVERIFY(pane->collapseButton()->isVisible());
    QCOMPARE(pane->splitter()->count(), 5);
    // The positions in the splitter match the order of splitterSizes(): the details, the preview
    // and the dialog take its last three entries.
    QCOMPARE(pane->splitter()->widget(2), pane->detailsView());
    QCOMPARE(pane->splitter()->widget(3), pane->preview());
    QCOMPARE(pane->splitter()->widget(4), pane->filterDialog());
    // The dialog is embedded in the splitter and must not open as a window of its own.
    QVERIFY(!pane->filterDialog()->isWindow());
    QCOMPARE(pane->title()->text(), QStringLiteral("Alarms Console"));
    QVERIFY(pane->liveButton()->isChecked());
    QVERIFY(!pane->filterButton()->isChecked());
    // The button shows 0x8E while the side area is open and 0x8D while it is collapsed or the
    // dialog is open, as sideAreaStates() checks.
    QCOMPARE(pane->collapseButton()->text(), QString(QChar(0x8E)));
    // The dialog offers the live list's fields.
    QStringList fields;
    for (QAction *action : pane->filterDialog()->fieldMenu()->actions())
        fields.append(action->text());
    QCOMPARE(fields, (QStringList{"Camera", "Date", "Server"}));
    // The live button follows the list's live mode.
    pane->liveButton()->click();
    QVERIFY(!pane->liveList()->liveMode());
}

// The live list can filter by camera itself, but a date range needs the server's history: applying
// one swaps the live list for the search list and disables the live button, and a reset brings
// both back.
void TestAlarmConsole::dateCriterionMovesToTheHistory()
{
    const auto pane = console();
    EventFilterDialog *dialog = pane->filterDialog();
    // Picks a field as a user would from the menu. A name the menu lacks does nothing, and the
    // mistake shows only in the checks that follow.
    const auto add = [dialog](const QString &field) {
        for (QAction *action : dialog->fieldMenu()->actions()) {
            if (action->text() == field)
                action->trigger();
        }
    };
    add(QStringLiteral("Camera"));
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("hall"));
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QVERIFY(pane->liveList()->isVisible());
    QVERIFY(pane->liveButton()->isEnabled());
    QVERIFY(pane->filterButton()->isChecked());
    QCOMPARE(pane->liveList()->proxy()->criterias().size(), 1);

    // Drops what the server has been asked so far, so that only requests caused by the date
    // criterion are counted.
    m_server->master.clearRequests();
    add(QStringLiteral("Date"));
    // The Camera criterion from the first round still stands, so both criteria are applied
    // together.
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QVERIFY(pane->searchList()->isVisible());
    QVERIFY(!pane->liveList()->isVisible());
    QVERIFY(!pane->liveButton()->isEnabled());
    QVERIFY(pane->filterButton()->isChecked());
    // The history is asked for the camera up to the end of the range.
    const auto searches = [this] {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_server->master.requests(QString::fromLatin1(AlarmServer::HistoryPath))) {
            if (request.query.contains("cameraId"))
                found.append(request);
        }
        return found;
    };
    QTRY_COMPARE(searches().size(), 1);
    const FakeRequest asked = searches().first();
    // The text "hall" has been turned into the id of the camera named Hall before the request is
    // sent.
    QCOMPARE(asked.queryItem(QStringLiteral("cameraId")), QStringLiteral("12"));
    QVERIFY(!asked.queryItem(QStringLiteral("to")).isEmpty());

    dialog->findChild<QPushButton *>(QStringLiteral("resetBtn"))->click();
    QVERIFY(pane->liveList()->isVisible());
    QVERIFY(!pane->searchList()->isVisible());
    QVERIFY(pane->liveButton()->isEnabled());
    QVERIFY(!pane->filterButton()->isChecked());
}

// The button's check mark tells that criteria are applied, not that the dialog is open. A click
// would normally toggle a checkable button, so the pane has to restore the mark each time the
// dialog opens or closes.
void TestAlarmConsole::filterButtonKeepsItsState()
{
    const auto pane = console();
    EventFilterDialog *dialog = pane->filterDialog();
    pane->filterButton()->click();
    QVERIFY(!pane->filterButton()->isChecked());
    QVERIFY(dialog->isVisible());
    dialog->fieldMenu()->actions().first()->trigger();
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QVERIFY(pane->filterButton()->isChecked());
    QVERIFY(!dialog->isVisible());
    pane->filterButton()->click();
    QVERIFY(pane->filterButton()->isChecked());
    QVERIFY(dialog->isVisible());
    // Leaving by the exit button closes the dialog but keeps the criteria applied before, so the
    // mark stays.
    dialog->findChild<QPushButton *>(QStringLiteral("exitBtn"))->click();
    QVERIFY(pane->filterButton()->isChecked());
    QVERIFY(!dialog->isVisible());
    QVERIFY(pane->preview()->isVisible());
}

// The side area holds the preview and, for a device alarm, the details. Whatever hides them must
// remember whether the details were showing, so that they come back only if they were.
void TestAlarmConsole::sideAreaStates()
{
    const auto pane = console();
    LiveEventListWidget &list = *pane->liveList();
    m_server->masterControl.push("event alarm-metadata 12 0 1700000000 1 x ev-7 door-1");
    QTRY_COMPARE(list.model()->rowCount(), 1);
    selectRow(list, 0);
    QVERIFY(pane->detailsView()->isVisible());

    // The filter dialog takes the place of the preview and of the details.
    pane->filterButton()->click();
    QVERIFY(!pane->detailsView()->isVisible());
    QVERIFY(!pane->preview()->isVisible());
    QCOMPARE(pane->collapseButton()->text(), QString(QChar(0x8D)));
    pane->filterButton()->click();
    QVERIFY(pane->detailsView()->isVisible());
    QVERIFY(pane->preview()->isVisible());

    // The collapse button takes both away and brings both back.
    pane->collapseButton()->click();
    QVERIFY(!pane->preview()->isVisible());
    QVERIFY(!pane->detailsView()->isVisible());
    QCOMPARE(pane->collapseButton()->text(), QString(QChar(0x8D)));
    pane->collapseButton()->click();
    QVERIFY(pane->preview()->isVisible());
    QVERIFY(pane->detailsView()->isVisible());

    // Without details, the view stays hidden through the collapse and the dialog.
    list.view()->selectionModel()->clearSelection();
    // Called directly with no item, which stands for a selection without a details page.
    pane->onShowDetails(nullptr);
    QVERIFY(!pane->detailsView()->isVisible());
    pane->collapseButton()->click();
    pane->collapseButton()->click();
    QVERIFY(!pane->detailsView()->isVisible());
    pane->filterButton()->click();
    pane->filterDialog()->findChild<QPushButton *>(QStringLiteral("exitBtn"))->click();
    QVERIFY(!pane->detailsView()->isVisible());
    QVERIFY(pane->preview()->isVisible());
}

// The pane is built at scale 1.0 and must follow the change to 1.5 while it is open.
void TestAlarmConsole::fontsFollowTheSetting()
{
    ProfileSettings *settings = ProfileSettings::current();
    settings->setValue(ProfileSettings::InterfaceFontSize, 1.0);
    const auto pane = console();
    QCOMPARE(pane->title()->font().pixelSize(), 11);
    QCOMPARE(pane->liveButton()->font().pixelSize(), 13);
    QCOMPARE(pane->filterButton()->font().pixelSize(), 13);
    QCOMPARE(pane->liveButton()->font().family(), QStringLiteral("VeZirere"));
    settings->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    // The title's 11 times 1.5 is 16.5 and gives 16. The buttons' 13 would give 19.5, yet they are
    // expected at 16 as well.
    QCOMPARE(pane->title()->font().pixelSize(), 16);
    QCOMPARE(pane->liveButton()->font().pixelSize(), 16);
    QCOMPARE(pane->filterButton()->font().pixelSize(), 16);
    // The settings object is shared, so later tests must not inherit 1.5.
    settings->setValue(ProfileSettings::InterfaceFontSize, QVariant());
}

// Simulates dragging the pane's edge: the height is kept in memory at each step, but the saved
// server list is written once, after the last one.
void TestAlarmConsole::heightIsSavedOnceAtRest()
{
    ProfileSettings *settings = ProfileSettings::current();
    // Earlier consoles of this server left a height: the saved record starts without one.
    m_server->context->server().setEventsHeight(-1);
    // Two neighbours put the server's own record in the middle, so a save that moved the record or
    // dropped another would show.
    OmServer before;
    before.setName(QStringLiteral("Before"));
    OmServer after;
    after.setName(QStringLiteral("After"));
    settings->setValue(ProfileSettings::Servers,
                       QVariant::fromValue(OmServerList{before, m_server->context->server(), after}));
    // Created after the list has been stored, so that this write is not counted.
    QSignalSpy serversChanged(settings, &ProfileSettings::serversChanged);
    const auto pane = console();
    for (int height = 120; height <= 250; height += 10) {
        pane->resize(910, height);
        // Lets each step be handled before the next one, as in a real drag; otherwise the steps
        // could collapse into one.
        QCoreApplication::processEvents();
    }
    // At once in memory; in the saved servers once the drag has come to rest.
    QCOMPARE(m_server->context->server().eventsHeight(), 250);
    QTRY_COMPARE(serversChanged.size(), 1);
    // Waits past the save delay once more to show that no second write follows.
    QTest::qWait(Context::SaveServerDelayMs + 100);
    QCOMPARE(serversChanged.size(), 1);
    const OmServerList saved = settings->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(saved.size(), 3);
    // The entry stays in its place.
    QCOMPARE(saved.at(1).name(), QStringLiteral("Srv"));
    QCOMPARE(saved.at(1).eventsHeight(), 250);
    QCOMPARE(saved.at(2).name(), QStringLiteral("After"));

    // The same height again writes nothing.
    pane->resize(800, 250);
    QTest::qWait(Context::SaveServerDelayMs + 100);
    QCOMPARE(serversChanged.size(), 1);
    settings->setValue(ProfileSettings::Servers, QVariant());
}

EVENT_SUITE(TestAlarmConsole);
#include "tst_alarmconsole.moc"
