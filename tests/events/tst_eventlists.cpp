#include "eventsuites.h"

#include "events/listwidget.h"
#include "events/livelistwidget.h"
#include "fakeconnection.h"
#include "profiles/profilesettings.h"
#include "testsource.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

Event metadataEvent(const QString &id, const QString &type = QStringLiteral("lpr.plate"),
            const QByteArray &params = "{}", const QString &time = QStringLiteral("2024-03-01T10:30:00.250Z"))
{
    QJsonObject object{{"id", id}, {"type", type}, {"timestamp", time},
                       {"description", QJsonObject{{"params", QJsonDocument::fromJson(params).object()}}}};
    return Event(object);
}

ProfileSettings *profile()
{
    return ProfileSettings::current();
}

} // namespace

class TestEventLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void burstsShowInBatches();
    void timerFlushesTheQueue();
    void withoutConnectionNothingShows();
    void capRemovesTheOldest();
    void parameterColumnsAddedOnce();
    void rowsAndTimes();
    void categoryIcons_data();
    void categoryIcons();
    void selectionSignalsOnlyWhileShown();
    void fontFollowsSetting();

private:
    std::unique_ptr<FakeConnection> m_connection;
    TestSource m_source;
};

void TestEventLists::initTestCase()
{
    OmServer server;
    server.setName(QStringLiteral("Srv"));
    m_connection = std::make_unique<FakeConnection>(server);
    m_connection->setTimeZone(QTimeZone(3600));
    m_source.m_connection = m_connection.get();
}

void TestEventLists::cleanup()
{
    for (int key : {ProfileSettings::DelayMinBetweenTwoEvnt, ProfileSettings::CapacityEventsLive,
                    ProfileSettings::DateFormat, ProfileSettings::MetadataHideMsEvents,
                    ProfileSettings::InterfaceFontSize})
        profile()->setValue(key, QVariant());
}

void TestEventLists::burstsShowInBatches()
{
    LiveListWidget list(&m_source);
    qint64 now = 0;
    list.setClock([&now] { return now; });
    const auto add = [&](qint64 at, const QString &id) {
        now = at;
        list.addEvent(metadataEvent(id));
    };
    add(10000, QStringLiteral("1"));
    QCOMPARE(list.table()->rowCount(), 1);
    // 100 ms later: waits; the gaps then add up to 500 ms with the fourth event.
    add(10100, QStringLiteral("2"));
    QCOMPARE(list.table()->rowCount(), 1);
    QCOMPARE(list.pendingCount(), 1);
    add(10300, QStringLiteral("3"));
    QCOMPARE(list.table()->rowCount(), 1);
    add(10550, QStringLiteral("4"));
    QCOMPARE(list.table()->rowCount(), 4);
    QCOMPARE(list.pendingCount(), 0);
    // Newest on top.
    QCOMPARE(list.eventAt(0).id(), QStringLiteral("4"));
    QCOMPARE(list.eventAt(3).id(), QStringLiteral("1"));
    // After a quiet period an event shows at once.
    add(11200, QStringLiteral("5"));
    QCOMPARE(list.table()->rowCount(), 5);
}

void TestEventLists::timerFlushesTheQueue()
{
    profile()->setValue(ProfileSettings::DelayMinBetweenTwoEvnt, 150);
    LiveListWidget list(&m_source);
    list.setAutoScroll(true);
    QSignalSpy current(&list, &ListWidget::currentEventChanged);
    list.show();
    qint64 now = 0;
    list.setClock([&now] { return now; });
    list.addEvent(metadataEvent(QStringLiteral("1")));
    now = 20;
    list.addEvent(metadataEvent(QStringLiteral("2")));
    now = 40;
    list.addEvent(metadataEvent(QStringLiteral("3")));
    QCOMPARE(list.table()->rowCount(), 1);
    QTRY_COMPARE(list.table()->rowCount(), 3);
    // With auto-scroll the newest row is selected, which reports it.
    QCOMPARE(list.currentEvent().id(), QStringLiteral("3"));
    QCOMPARE(current.last().at(0).value<Event>().id(), QStringLiteral("3"));
}

void TestEventLists::withoutConnectionNothingShows()
{
    TestSource none;
    LiveListWidget list(&none);
    QTest::ignoreMessage(QtDebugMsg, "LiveListWidget::refreshListEvent Error connection NULL");
    list.addEvent(metadataEvent(QStringLiteral("1")));
    QCOMPARE(list.table()->rowCount(), 0);
    QCOMPARE(list.pendingCount(), 0);
}

void TestEventLists::capRemovesTheOldest()
{
    profile()->setValue(ProfileSettings::CapacityEventsLive, 3);
    LiveListWidget list(&m_source);
    qint64 now = 0;
    list.setClock([&now] { return now; });
    for (int i = 1; i <= 5; ++i) {
        now += 1000;
        list.addEvent(metadataEvent(QString::number(i)));
    }
    QCOMPARE(list.table()->rowCount(), 3);
    QCOMPARE(list.eventAt(0).id(), QStringLiteral("5"));
    QCOMPARE(list.eventAt(2).id(), QStringLiteral("3"));

    // A capacity below one from a hand-edited profile keeps the newest row and ends.
    profile()->setValue(ProfileSettings::CapacityEventsLive, -4);
    now += 1000;
    list.addEvent(metadataEvent(QStringLiteral("6")));
    QCOMPARE(list.table()->rowCount(), 1);
    QCOMPARE(list.eventAt(0).id(), QStringLiteral("6"));
}

void TestEventLists::parameterColumnsAddedOnce()
{
    LiveListWidget live(&m_source);
    ListWidget search(&m_source);
    for (ListWidget *list : {static_cast<ListWidget *>(&live), &search})
        list->setColumnLabel(QStringLiteral("plate"), QStringLiteral("Plate number"));
    QSignalSpy liveAdded(&live, &ListWidget::paramAdded);
    QSignalSpy searchAdded(&search, &ListWidget::paramAdded);

    const Event first = metadataEvent(QStringLiteral("1"), QStringLiteral("lpr.plate"),
                              R"({"plate": "AB123", "speed": ""})");
    live.addEvent(first);
    search.addEventRow(first);
    const Event second = metadataEvent(QStringLiteral("2"), QStringLiteral("lpr.plate"),
                               R"({"plate": "CD456", "speed": ""})");
    live.addEvent(second);
    search.addEventRow(second);
    live.refreshListEvent();
    QCOMPARE(liveAdded.size(), 1);
    QCOMPARE(searchAdded.size(), 1);
    for (ListWidget *list : {static_cast<ListWidget *>(&live), &search}) {
        QCOMPARE(list->columnKeys(),
                 (QStringList{"omTime", "omCategory", "omType", "plate"}));
        QCOMPARE(list->columnLabels(), (QStringList{"Time", "Category", "Type", "Plate number"}));
        QCOMPARE(list->table()->columnCount(), 4);
        QCOMPARE(list->table()->horizontalHeaderItem(3)->text(), QStringLiteral("Plate number"));
    }
    QCOMPARE(search.table()->columnWidth(3), 100);
    QCOMPARE(search.table()->item(0, 3)->text(), QStringLiteral("AB123"));
    // Another parameter adds its column under its own name while it has no label.
    search.addEventRow(metadataEvent(QStringLiteral("3"), QStringLiteral("lpr.plate"), R"({"lane": 2})"));
    QCOMPARE(search.columnLabels().last(), QStringLiteral("lane"));
    QCOMPARE(search.table()->item(2, 4)->text(), QStringLiteral("2"));
    QVERIFY(!search.table()->item(2, 3));
    // The labels return to the three fixed ones; the columns stay.
    search.resetColumns();
    QCOMPARE(search.table()->columnCount(), 5);
}

void TestEventLists::rowsAndTimes()
{
    profile()->setValue(ProfileSettings::DateFormat, QStringLiteral("MM/dd/yyyy"));
    profile()->setValue(ProfileSettings::MetadataHideMsEvents, false);
    LiveListWidget live(&m_source);
    ListWidget search(&m_source);
    search.setTypeLabel(QStringLiteral("lpr.plate"), QStringLiteral("Plate read"));
    Event shown = metadataEvent(QStringLiteral("1"));
    search.applyTypeLabel(shown);
    search.addEventRow(shown);
    live.addEvent(shown);
    // Times in the server's zone: the search list with the date, the live list without.
    QCOMPARE(search.table()->item(0, 0)->text(), QStringLiteral("03/01/2024 11:30:00:250"));
    QCOMPARE(live.table()->item(0, 0)->text(), QStringLiteral("11:30:00:250"));
    QCOMPARE(search.table()->item(0, 2)->text(), QStringLiteral("Plate read"));
    QCOMPARE(search.eventAt(0).id(), QStringLiteral("1"));

    profile()->setValue(ProfileSettings::MetadataHideMsEvents, true);
    ListWidget plain(&m_source);
    plain.addEventRow(shown);
    QCOMPARE(plain.table()->item(0, 0)->text(), QStringLiteral("03/01/2024 11:30:00"));
    // The search list appends below.
    plain.addEventRow(metadataEvent(QStringLiteral("2")));
    QCOMPARE(plain.eventAt(1).id(), QStringLiteral("2"));
    QVERIFY(!plain.selectRow(2));
    QVERIFY(!plain.selectRow(-1));
    QVERIFY(plain.eventAt(7).isNull());
    plain.clear();
    QCOMPARE(plain.table()->rowCount(), 0);
    QCOMPARE(plain.table()->columnCount(), 3);
}

void TestEventLists::categoryIcons_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");
    QTest::newRow("plate") << "lpr.plate" << ":/images/ic-lpr.svg";
    QTest::newRow("badge") << "accesscontrol.badge.read" << ":/images/ic-key.svg";
    QTest::newRow("analytics") << "analytics.line" << ":/images/ic-ai.svg";
    QTest::newRow("camera") << "camera.tamper" << ":/images/ic-alm.svg";
    QTest::newRow("detect") << "detect.smoke" << ":/images/ic-fire.svg";
    QTest::newRow("point of sale") << "pos" << ":/images/ic-caisse.svg";
    QTest::newRow("other") << "other.x" << "";
    QTest::newRow("case counts") << "LPR.plate" << "";
}

void TestEventLists::categoryIcons()
{
    QFETCH(QString, type);
    QFETCH(QString, icon);
    ListWidget list(&m_source);
    list.addEventRow(metadataEvent(QStringLiteral("1"), type));
    QCOMPARE(ListWidget::categoryIcon(metadataEvent(QStringLiteral("1"), type).category()), icon);
    const auto *label = qobject_cast<QLabel *>(list.table()->cellWidget(0, 1));
    QVERIFY(label);
    QCOMPARE(label->pixmap().isNull(), icon.isEmpty());
    if (!icon.isEmpty())
        QCOMPARE(label->pixmap().size(), QSize(25, 25));
}

void TestEventLists::selectionSignalsOnlyWhileShown()
{
    ListWidget list(&m_source);
    list.table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString &id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        list.addEventRow(metadataEvent(id));
    QSignalSpy current(&list, &ListWidget::currentEventChanged);
    QSignalSpy several(&list, &ListWidget::selectedItems);
    QSignalSpy doubled(&list, &ListWidget::doubleClicked);

    list.selectRow(1);
    QCOMPARE(current.size() + several.size(), 0);
    list.table()->clearSelection();

    list.show();
    list.selectRow(1);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.last().at(0).value<Event>().id(), QStringLiteral("2"));
    list.table()->selectionModel()->select(list.table()->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(several.size(), 1);
    const QList<Event> events = several.last().at(0).value<QList<Event>>();
    QCOMPARE(events.size(), 2);
    list.table()->clearSelection();
    QCOMPARE(several.size(), 2);
    QVERIFY(several.last().at(0).value<QList<Event>>().isEmpty());

    emit list.table()->itemDoubleClicked(list.table()->item(2, 0));
    QCOMPARE(doubled.size(), 1);
    QCOMPARE(doubled.last().at(0).value<Event>().id(), QStringLiteral("3"));
}

void TestEventLists::fontFollowsSetting()
{
    profile()->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    ListWidget list(&m_source);
    QCOMPARE(list.table()->font().pixelSize(), 16);
    QCOMPARE(list.table()->horizontalHeader()->font().pixelSize(), 16);
    profile()->setValue(ProfileSettings::InterfaceFontSize, 2.0);
    QCOMPARE(list.table()->font().pixelSize(), 22);
}

EVENT_SUITE(TestEventLists);
#include "tst_eventlists.moc"
