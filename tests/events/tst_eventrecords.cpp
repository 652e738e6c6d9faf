#include "eventsuites.h"

#include "events/event.h"
#include "events/listwidget.h"
#include "events/livelistwidget.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestEventRecords : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void feedMessages_data();
    void feedMessages();
    void templates_data();
    void templates();
    void liveDescription_data();
    void liveDescription();
    void historyTypeLabel();
    void travelsInVariants();
};

void TestEventRecords::reading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("timeValid");
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("sourceId");
    QTest::addColumn<int>("args");
    QTest::addColumn<QStringList>("params");

    QTest::newRow("eventId as number") << QByteArray(R"({"eventId": 17})") << "17" << false << -1 << ""
                                       << "" << 0 << QStringList();
    QTest::newRow("eventid wins") << QByteArray(R"({"eventid": "a", "eventId": "b", "id": "c"})")
                                  << "a" << false << -1 << "" << "" << 0 << QStringList();
    QTest::newRow("only id") << QByteArray(R"({"id": "c"})") << "c" << false << -1 << "" << "" << 0
                             << QStringList();
    QTest::newRow("no identifier") << QByteArray("{}") << "0" << false << -1 << "" << "" << 0
                                   << QStringList();
    QTest::newRow("fraction as id") << QByteArray(R"({"id": 2.5})") << "0" << false << -1 << "" << ""
                                    << 0 << QStringList();
    QTest::newRow("time with zone") << QByteArray(R"({"id": "1", "timestamp": "2024-03-01T10:30:00.250+01:00"})")
                                    << "1" << true << -1 << "" << "" << 0 << QStringList();
    QTest::newRow("time not a date") << QByteArray(R"({"id": "1", "timestamp": "yesterday"})") << "1"
                                     << false << -1 << "" << "" << 0 << QStringList();
    QTest::newRow("description text, arguments object")
        << QByteArray(R"({"id": "1", "description": "text", "descriptionArgs": {"args": [1, "x"],
                       "params": {"cameraId": "12", "plate": "AB123"}}})")
        << "1" << false << 12 << "AB123" << "" << 2 << QStringList{"cameraId", "plate"};
    QTest::newRow("camera id as number") << QByteArray(R"({"id": "1", "description": {"params": {"cameraId": 12}}})")
                                         << "1" << false << 0 << "" << "" << 0 << QStringList{"cameraId"};
    QTest::newRow("cameraid of the description wins")
        << QByteArray(R"({"id": "1", "description": {"cameraid": "7", "params": {"cameraId": "12"}}})")
        << "1" << false << 7 << "" << "" << 0 << QStringList{"cameraId"};
    QTest::newRow("no description object") << QByteArray(R"({"id": "1", "description": [1]})") << "1"
                                           << false << -1 << "" << "" << 0 << QStringList();
    QTest::newRow("empty sourceid") << QByteArray(R"({"id": "1", "sourceid": "", "sourceId": "s-2"})")
                                    << "1" << false << -1 << "" << "s-2" << 0 << QStringList();
    QTest::newRow("sourceid first") << QByteArray(R"({"id": "1", "sourceid": "s-1", "sourceId": "s-2"})")
                                    << "1" << false << -1 << "" << "s-1" << 0 << QStringList();
}

void TestEventRecords::reading()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QFETCH(bool, timeValid);
    QFETCH(int, cameraId);
    QFETCH(QString, plate);
    QFETCH(QString, sourceId);
    QFETCH(int, args);
    QFETCH(QStringList, params);

    const QJsonObject source = object(json);
    const Event event(source);
    QCOMPARE(event.id(), id);
    QVERIFY(!event.isNull());
    QCOMPARE(event.time().isValid(), timeValid);
    QCOMPARE(event.timestamp(), source.value(QLatin1String("timestamp")).toString());
    QCOMPARE(event.cameraId(), cameraId);
    QCOMPARE(event.plate(), plate);
    QCOMPARE(event.sourceId(), sourceId);
    QCOMPARE(event.args().size(), args);
    QCOMPARE(event.params().keys(), params);
    QVERIFY(event.text().isEmpty());
    QVERIFY(event.typeLabel().isEmpty());
    // The same from the bytes of a feed.
    QCOMPARE(Event(json).id(), id);
}

void TestEventRecords::feedMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("event");

    QTest::newRow("object") << QByteArray(R"({"id": "1"})") << true;
    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("array") << QByteArray("[{\"id\": \"1\"}]") << false;
    QTest::newRow("text") << QByteArray("ping") << false;
    QTest::newRow("cut object") << QByteArray(R"({"id": "1")") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestEventRecords::feedMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, event);
    QCOMPARE(Event::isEventMessage(message), event);
}

void TestEventRecords::templates_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("text");

    const QByteArray plate = R"({"params": {"plate": "AB123", "lane": 2, "known": true,
                                 "owner": {"name": "Ann"}}, "speed": 87, "zone": {"zone": "North"}})";
    QTest::newRow("three parts") << "Plate %{root/params/plate} on lane %{root/params/lane}" << plate
                                 << "Plate AB123 on lane 2";
    QTest::newRow("four parts") << "Owner %{root/params/owner/name}" << plate << "Owner Ann";
    QTest::newRow("boolean") << "Known: %{root/params/known}" << plate << "Known: true";
    QTest::newRow("missing value") << "[%{root/params/colour}]" << plate << "[]";
    QTest::newRow("object value") << "[%{root/params/owner}]" << plate << "[]";
    QTest::newRow("no slash kept") << "%{plate} %{root/params/plate}" << plate << "%{plate} AB123";
    QTest::newRow("two parts of a value") << "%{root/speed} km/h" << plate << "87 km/h";
    QTest::newRow("two parts of an object") << "Zone %{root/zone}" << plate << "Zone North";
    QTest::newRow("inserted text not searched again")
        << "%{root/params/owner/name}" << QByteArray(R"({"params": {"owner": {"name": "%{root/x}"}}})")
        << "%{root/x}";
    QTest::newRow("no placeholder") << "Plain" << plate << "Plain";
}

void TestEventRecords::templates()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, description);
    QFETCH(QString, text);
    QJsonObject source{{"id", "1"}, {"description", object(description)}};
    QCOMPARE(Event(source).fillTemplate(pattern), text);
}

void TestEventRecords::liveDescription_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("typeLabel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("presetText");
    QTest::addColumn<QString>("text");

    QTest::newRow("template") << "Plate %{root/params/plate}" << "Plate read" << "lbl" << ""
                              << "Plate AB123";
    QTest::newRow("label with arguments") << "" << "%1 at gate %2" << "lbl" << "" << "Ann at gate 4";
    QTest::newRow("label without places") << "" << "Badge read" << "lbl" << "" << "Badge read";
    QTest::newRow("own label") << "" << "" << "Door forced" << "" << "Door forced";
    QTest::newRow("unknown") << "" << "" << "" << "" << "Unknown event";
    QTest::newRow("text kept") << "Plate %{root/params/plate}" << "Plate read" << "" << "As sent"
                               << "As sent";
}

void TestEventRecords::liveDescription()
{
    QFETCH(QString, pattern);
    QFETCH(QString, typeLabel);
    QFETCH(QString, label);
    QFETCH(QString, presetText);
    QFETCH(QString, text);

    LiveListWidget list(nullptr);
    if (!pattern.isEmpty())
        list.setDescription(QStringLiteral("lpr.plate"), pattern);
    if (!typeLabel.isEmpty())
        list.setTypeLabel(QStringLiteral("lpr.plate"), typeLabel);
    Event event(object(R"({"id": "1", "type": "lpr.plate", "label": ")" + label.toUtf8()
                       + R"(", "description": {"args": ["Ann", 4], "params": {"plate": "AB123"}}})"));
    if (!presetText.isEmpty())
        event.setText(presetText);
    list.describe(event);
    QCOMPARE(event.text(), text);
    QCOMPARE(event.typeLabel(), typeLabel);
}

void TestEventRecords::historyTypeLabel()
{
    ListWidget list(nullptr);
    list.setTypeLabel(QStringLiteral("accesscontrol.badge"), QStringLiteral("Badge"));
    Event labelled(object(R"({"id": "1", "type": "accesscontrol.badge", "label": "Door 3"})"));
    list.applyTypeLabel(labelled);
    QCOMPARE(labelled.typeLabel(), QStringLiteral("Badge"));
    QCOMPARE(labelled.text(), QStringLiteral("Door 3"));
    Event bare(object(R"({"id": "2", "type": "other.x"})"));
    list.applyTypeLabel(bare);
    QCOMPARE(bare.typeLabel(), QString());
    QCOMPARE(bare.text(), QStringLiteral("Unknown event"));
    // A later reply replaces the label of a type it names and leaves the others.
    list.setTypeLabel(QStringLiteral("accesscontrol.badge"), QStringLiteral("Badge read"));
    QCOMPARE(list.typeLabel(QStringLiteral("accesscontrol.badge")), QStringLiteral("Badge read"));
}

void TestEventRecords::travelsInVariants()
{
    registerEventMetaType();
    QCOMPARE(QMetaType::fromName("Event"), QMetaType::fromType<Event>());
    const Event event(object(R"({"id": "9", "type": "lpr.plate"})"));
    const QVariant value = QVariant::fromValue(event);
    QCOMPARE(value.value<Event>().id(), QStringLiteral("9"));
    QCOMPARE(value.value<Event>().category(), QStringLiteral("lpr"));
    QCOMPARE(Event(object(R"({"id": "9", "type": "plain"})")).category(), QStringLiteral("plain"));
    QVERIFY(Event().isNull());
    QVERIFY(eventLoadingPage.contains(QLatin1String("id=\"loader\"")));
    QVERIFY(eventLoadingPage.contains(QLatin1String("animation: spin 2s linear infinite;")));
}

EVENT_SUITE(TestEventRecords);
#include "tst_eventrecords.moc"
