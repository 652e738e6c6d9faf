/*
 * Checks alarm rows on their way from item model to view and filter. The helpers build rows in the
 * form the lists use, and the tests append them to an EventListModel, then ask it for a drag
 * payload, select in a QTreeEvent set on it, or count what an EventFilterProxyModel lets through.
 * The filter test is driven by a table that gives a camera text, a time, the criteria and whether
 * the row stays visible. The font test writes the shared ProfileSettings and sets the scale back
 * to 1.0 at its end.
 */
#include "eventsuites.h"

#include "events/eventcriterion.h"
#include "events/eventfilterproxymodel.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/qtreeevent.h"
#include "model/omcameraref.h"
#include "profiles/profilesettings.h"

#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Made once per run, so references built in different places of a test carry the same server id
// and can compare equal.
const QUuid Root = QUuid::createUuid();

// One alarm row as the lists build it: six cells, the roles on the first.
QList<QStandardItem *> alarmRow(const QStringList &texts, const QDateTime &time,
                                const OmCameraRef &ref, int nodeId = 0)
{
    QList<QStandardItem *> row;
    for (const QString &text : texts)
        row.append(new EventListItem(text, time, QSharedPointer<Context>(), ref));
    row.first()->setData(ref.cameraId(), EventListItem::CameraIdRole);
    // The time goes in as unsigned seconds. A date in 2040 is about 2.22 billion, which is past
    // the signed 32-bit limit of 2147483647 but still fits here.
    row.first()->setData(uint(time.toSecsSinceEpoch()), EventListItem::TimeRole);
    row.first()->setData(nodeId, EventListItem::NodeIdRole);
    row.first()->setData(QStringLiteral("Intrusion"), EventListItem::TypeRole);
    row.first()->setData(QStringLiteral("7"), EventListItem::EventIdRole);
    return row;
}

QStringList cells(const QString &camera, const QString &server)
{
    // The position in this list is the column number: camera is 1 and server is 5, which the
    // column map in filter() repeats. The first text is a fixed word and no date, so date criteria
    // have to find the time elsewhere in the item.
    return {QStringLiteral("time"), camera, QStringLiteral("Alarm"), QStringLiteral("Alarm"),
            QString(), server};
}

EventCriterion criterion(const QString &name, const QVariant &value, int code,
                         const QString &link = QString())
{
    // The link joins this criterion to the one after it, so the link of the last criterion in a
    // list has nothing to join.
    return EventCriterion{name, value, code, link};
}

QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    // Without a time zone argument QDateTime takes local time. The range bounds in filter_data()
    // are digits without a zone, so both sides are read on the same clock.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// QtTest runs the private slots in order of declaration and calls filter_data() first to fill the
// table for filter().
class TestAlarmRows : public QObject
{
    Q_OBJECT

private slots:
    void dragPayloadFromEveryColumn();
    void rolesOnColumnZeroOnly();
    void nullReferenceGivesNoDrag();
    void viewFollowsFontSize();
    void deselectionEmitsNothing();
    void filter_data();
    void filter();
};

void TestAlarmRows::dragPayloadFromEveryColumn()
{
    EventListModel model;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
    OmCameraRef ref(Root, 2, 12);
    ref.setConnectorId(QStringLiteral("door-1"));
    model.appendRow(alarmRow(cells(QStringLiteral("Hall"), QStringLiteral("Srv")), time, ref, 2));
    QCOMPARE(model.mimeTypes(), QStringList{QStringLiteral("application/vnd.ormelian.cameraref")});

    // Just the first cell holds the roles, yet a drag may begin on any cell, so each column has to
    // yield the full payload, time included.
    for (int column = 0; column < 6; ++column) {
        // mimeData() hands a new object to its caller, so the pointer is owned here and freed on
        // each pass.
        std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, column)}));
        QVERIFY(mime);
        const OmCameraRef dragged =
            OmCameraRef::fromByteArray(mime->data(QStringLiteral("application/vnd.ormelian.cameraref")));
        // This holds although dragged has a time and ref has none, so equality does not cover the
        // time. That is why the time gets its own check below.
        QCOMPARE(dragged, ref);
        QVERIFY(dragged.hasTime());
        QCOMPARE(dragged.time(), time);
        QCOMPARE(dragged.connectorId(), QStringLiteral("door-1"));
    }
    // The item's own reference carries no time.
    auto *item = static_cast<EventListItem *>(model.item(0, 3));
    QVERIFY(!item->cameraRef().hasTime());
    QCOMPARE(item->type(), 1003);
    QCOMPARE(item->toolTip(), QStringLiteral("Drag and drop an alarm into the Scene"));
    QVERIFY(item->flags() & Qt::ItemIsDragEnabled);
    QVERIFY(!(item->flags() & Qt::ItemIsEditable));
    // With no index there is no row to describe, and the model answers with a null pointer and not
    // an empty payload.
    QVERIFY(!model.mimeData({}));
}

void TestAlarmRows::rolesOnColumnZeroOnly()
{
    EventListModel model;
    model.appendRow(alarmRow(cells(QStringLiteral("Hall"), QStringLiteral("Srv")),
                             QDateTime::fromSecsSinceEpoch(1700000000), OmCameraRef(Root, 0, 12)));
    QCOMPARE(model.item(0, 0)->data(EventListItem::CameraIdRole).toInt(), 12);
    QCOMPARE(model.item(0, 0)->data(EventListItem::TimeRole).toUInt(), 1700000000u);
    for (int column = 1; column < 6; ++column) {
        // Counting from the first role to the last relies on the role numbers following one
        // another. A role added after EventIdRole would not be covered by this loop.
        for (int role = EventListItem::CameraIdRole; role <= EventListItem::EventIdRole; ++role)
            QVERIFY2(!model.item(0, column)->data(role).isValid(),
                     qPrintable(QStringLiteral("column %1 role %2").arg(column).arg(role)));
    }
}

void TestAlarmRows::nullReferenceGivesNoDrag()
{
    EventListModel model;
    model.appendRow(alarmRow(cells(QString(), QStringLiteral("Srv")),
                             QDateTime::fromSecsSinceEpoch(1700000000), OmCameraRef()));
    // The row has a time and a server text, but the reference is null, and that alone must stop
    // the drag.
    QVERIFY(!model.mimeData({model.index(0, 1)}));
    // A row without a connection finds no camera.
    QVERIFY(!static_cast<EventListItem *>(model.item(0, 0))->camera().isValid());
}

void TestAlarmRows::viewFollowsFontSize()
{
    ProfileSettings *settings = ProfileSettings::current();
    QVERIFY(settings);
    // Fixes the scale before the view is made, so the first size does not depend on what was
    // stored earlier.
    settings->setValue(ProfileSettings::InterfaceFontSize, 1.0);
    EventListModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Timestamp"), QStringLiteral("Camera")});
    QTreeEvent view;
    view.setModel(&model);
    QCOMPARE(view.font().pixelSize(), 11);
    QCOMPARE(view.header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    // Changed while the view already exists, so this checks that it follows the setting. 11 pixels
    // times 1.5 is 16.5, and the expected 16 shows that the fraction is dropped.
    settings->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    QCOMPARE(view.font().pixelSize(), 16);
    QCOMPARE(view.header()->font().pixelSize(), 16);
    settings->setValue(ProfileSettings::InterfaceFontSize, 1.0);
}

void TestAlarmRows::deselectionEmitsNothing()
{
    EventListModel model;
    for (int id : {12, 5})
        model.appendRow(alarmRow(cells(QStringLiteral("Hall"), QStringLiteral("Srv")),
                                 QDateTime::fromSecsSinceEpoch(1700000000), OmCameraRef(Root, 0, id)));
    QTreeEvent view;
    view.setModel(&model);
    QSignalSpy selected(&view, &QTreeEvent::selectedIndex);
    // The select call names column 2, while the signal must carry column 0 of the same row, since
    // that is the cell holding the roles. The Rows flag widens the selection to the whole row, and
    // it must still give one signal.
    view.selectionModel()->select(model.index(1, 2),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toModelIndex(), model.index(1, 0));
    // Clearing changes the selection too, but no row is left to report, so the count has to stay
    // at one.
    view.selectionModel()->clearSelection();
    QCOMPARE(selected.size(), 1);
}

void TestAlarmRows::filter_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QList<EventCriterion>>("criteria");
    QTest::addColumn<bool>("shown");

    using C = EventCriterion;
    const QDateTime day = local(2024, 1, 1, 12, 0, 0);
    // Both bounds are written as year, month, day, hour, minute and second without separators,
    // here the first and last second of one day.
    const QStringList firstDay{QStringLiteral("20240101000000"), QStringLiteral("20240101235959")};
    QTest::newRow("no criteria") << "Hall" << day << QList<C>() << true;
    // The column map in filter() has no entry for this name. Such a criterion is passed over and
    // does not hide the row.
    QTest::newRow("name without column") << "Hall" << day
                                         << QList<C>{criterion("Type", "x", C::Equal)} << true;
    // An empty text is contained in every text, so Contains keeps the row and NotContains, in the
    // next entry, hides it.
    QTest::newRow("contains empty") << "Hall" << day
                                    << QList<C>{criterion("Camera", "", C::Contains)} << true;
    QTest::newRow("not contains empty") << "Hall" << day
                                        << QList<C>{criterion("Camera", "", C::NotContains)} << false;
    QTest::newRow("equal ignores case") << "Entrance" << day
                                        << QList<C>{criterion("Camera", "entrance", C::Equal)} << true;
    QTest::newRow("equal is whole") << "Entrance" << day
                                    << QList<C>{criterion("Camera", "entr", C::Equal)} << false;
    QTest::newRow("different") << "Hall" << day
                               << QList<C>{criterion("Camera", "HALL", C::Different)} << false;
    QTest::newRow("contains ignores case") << "Main ENTRANCE" << day
                                           << QList<C>{criterion("Camera", "entr", C::Contains)} << true;
    QTest::newRow("not contains") << "Main ENTRANCE" << day
                                  << QList<C>{criterion("Camera", "entr", C::NotContains)} << false;
    // The word true does not equal Hall, yet the row stays: a boolean value does not restrict the
    // text.
    QTest::newRow("boolean value") << "Hall" << day
                                   << QList<C>{criterion("Camera", true, C::Equal)} << true;
    // A numeric value makes the cell count as a number: 3 is less than 5, so Less keeps the row
    // and Greater hides it.
    QTest::newRow("less with a number") << "3" << day
                                        << QList<C>{criterion("Camera", 5, C::Less)} << true;
    QTest::newRow("greater with a number") << "3" << day
                                           << QList<C>{criterion("Camera", 5, C::Greater)} << false;
    // The same digits given as text. Neither as numbers nor as strings is 3 greater than 5, but
    // the row stays, so the type of the value decides whether the comparison takes place.
    QTest::newRow("greater with a text") << "3" << day
                                         << QList<C>{criterion("Camera", "5", C::Greater)} << true;
    QTest::newRow("unknown operator") << "Hall" << day
                                      << QList<C>{criterion("Camera", "x", 12)} << true;
    // This entry and the two after it probe the edges: the first and the last second of the day
    // are inside, and one second later is outside.
    QTest::newRow("range start included") << "Hall" << local(2024, 1, 1, 0, 0, 0)
                                          << QList<C>{criterion("Date", firstDay, C::DateRange)} << true;
    QTest::newRow("range end included") << "Hall" << local(2024, 1, 1, 23, 59, 59)
                                        << QList<C>{criterion("Date", firstDay, C::DateRange)} << true;
    QTest::newRow("next day") << "Hall" << local(2024, 1, 2, 0, 0, 0)
                              << QList<C>{criterion("Date", firstDay, C::DateRange)} << false;
    // The row's time is six years past the single bound and still shown, so a list lacking its
    // second entry cuts off nothing later.
    QTest::newRow("range of one entry") << "Hall" << local(2030, 1, 2, 0, 0, 0)
                                        << QList<C>{criterion("Date", QStringList{"20240101000000"},
                                                              C::DateRange)}
                                        << true;
    // Seconds since the epoch exceed a signed 32-bit number here, so a narrowing to int on the way
    // would lose the row.
    QTest::newRow("after 2038") << "Hall" << local(2040, 6, 1, 12, 0, 0)
                                << QList<C>{criterion("Date",
                                                      QStringList{"20400601000000", "20400601235959"},
                                                      C::DateRange)}
                                << true;
    // (true OR false) AND false, then (true OR false) AND true: no precedence of AND.
    QTest::newRow("or then and, last false")
        << "Hall" << day
        << QList<C>{criterion("Camera", "hall", C::Contains, "OR"),
                    criterion("Server", "other", C::Contains, "AND"),
                    criterion("Camera", "zzz", C::Contains)}
        << false;
    // Read from left to right, true OR false gives true, and true AND true keeps the row. The
    // entry before differs just in its last text.
    QTest::newRow("or then and, last true")
        << "Hall" << day
        << QList<C>{criterion("Camera", "hall", C::Contains, "OR"),
                    criterion("Server", "other", C::Contains, "AND"),
                    criterion("Camera", "ha", C::Contains)}
        << true;
    QTest::newRow("or in any case") << "Hall" << day
                                    << QList<C>{criterion("Camera", "zzz", C::Contains, "oR"),
                                                criterion("Camera", "hall", C::Contains)}
                                    << true;
    QTest::newRow("empty link is and") << "Hall" << day
                                       << QList<C>{criterion("Camera", "hall", C::Contains),
                                                   criterion("Camera", "zzz", C::Contains)}
                                       << false;
    // The first criterion is false and links with OR, the second is skipped, the third is true.
    // False OR true shows the row, while taking the skipped criterion's AND would give false AND
    // true and hide it.
    QTest::newRow("skipped criterion keeps the link")
        << "Hall" << day
        << QList<C>{criterion("Camera", "zzz", C::Contains, "OR"),
                    criterion("Type", "x", C::Contains, "AND"),
                    criterion("Server", "srv", C::Contains)}
        << true;
}

void TestAlarmRows::filter()
{
    QFETCH(QString, camera);
    QFETCH(QDateTime, time);
    QFETCH(QList<EventCriterion>, criteria);
    QFETCH(bool, shown);

    EventListModel model;
    model.appendRow(alarmRow(cells(camera, QStringLiteral("Srv")), time, OmCameraRef(Root, 0, 12)));
    EventFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Names are tied to the column order of cells(). Type is left out on purpose, as two entries
    // of the table need a name without a column.
    proxy.setColumnMap({{QStringLiteral("Camera"), 1}, {QStringLiteral("Date"), 0},
                        {QStringLiteral("Server"), 5}});
    proxy.setCriterias(criteria);
    QCOMPARE(proxy.rowCount(), shown ? 1 : 0);
}

// The class sits in a .cpp file, so the moc output has to be included after it, or its meta-object
// would be missing at link time.
EVENT_SUITE(TestAlarmRows);
#include "tst_alarmrows.moc"
