/*
 * Checks how OmServer stores view settings for cameras, maps and event panels, and how those
 * settings are read from and written to JSON. The store tests write through the set calls, then
 * read back a single entry or the whole list. The JSON tests feed partly filled objects to
 * fromJson, which pins down the value used for a missing or unreadable field. The class has no
 * fields and each test builds its own objects, so the tests depend on no order.
 */
#include "modelsuites.h"

#include "profiles/servers/omserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

class TestViewSettings : public QObject
{
    Q_OBJECT

private:
    // Gives one "name:width" string per column, such as "omTime:150", in the order of the list, so
    // a single comparison covers names, widths and order.
    static QStringList columnNames(const OmMetadataInfo &info)
    {
        QStringList names;
        for (const OmColumnInfo &column : info.columnInfos)
            names << column.name + ":" + QString::number(column.width);
        return names;
    }

private slots:
    void cameraInfoAccessors()
    {
        OmServer server;
        // Nothing is stored yet: the lookup still answers with defaults that carry the id asked
        // for.
        const OmCameraInfo fresh = server.cameraInfo(0, 17);
        QCOMPARE(fresh.cameraId, 17);
        QCOMPARE(fresh.tagTimeLineHeight, 50);
        QVERIFY(fresh.continuousZoom && fresh.continuousDeplacement);
        QVERIFY(!fresh.showPtzHControl && !fresh.showPtzVControl && !fresh.showPtzZoomControl);
        QVERIFY(fresh.showPtzPreset && fresh.showPtzGuard && fresh.showPtzPresetGuardContent);

        OmCameraInfo first(1);
        OmCameraInfo second(2);
        server.setCameraInfo(0, first);
        server.setCameraInfo(0, second);
        first.tagTimeLineHeight = 80;
        // Storing camera 1 again replaces its entry instead of adding one, and the entry moves to
        // the end: ids 1, 2 become 2, 1.
        server.setCameraInfo(0, first);
        const QList<OmCameraInfo> infos = server.cameraInfos().value(0);
        QCOMPARE(infos.size(), 2);
        QCOMPARE(infos.last().cameraId, 1);
        QCOMPARE(server.cameraInfo(0, 1).tagTimeLineHeight, 80);
    }

    void prune()
    {
        OmServer server;
        // The result tells whether an entry was removed. The second argument lists the cameras to
        // keep, so {1, 2, 3} removes nothing, {2} drops camera 1, and an empty list clears key 1.
        QVERIFY(!server.pruneCameraInfos(0, {}));
        server.setCameraInfo(0, OmCameraInfo(1));
        server.setCameraInfo(0, OmCameraInfo(2));
        server.setCameraInfo(1, OmCameraInfo(1));
        QVERIFY(!server.pruneCameraInfos(0, {1, 2, 3}));
        QVERIFY(server.pruneCameraInfos(0, {2}));
        QCOMPARE(server.cameraInfos().value(0).size(), 1);
        QVERIFY(server.pruneCameraInfos(1, {}));
        QVERIFY(server.cameraInfos().value(1).isEmpty());
    }

    void cameraObjectDefaults()
    {
        const OmCameraInfo info = OmCameraInfo::fromJson(QJsonObject{{"presetFavoris", QJsonArray{"a", "b"}},
                                                                     {"guardToursFavoris", QJsonArray{"t"}},
                                                                     {"startActivatePopup", "garbage"}});
        // JSON without an id reads as camera 0, unlike a default-built info, which has -1.
        QCOMPARE(info.cameraId, 0);
        QCOMPARE(OmCameraInfo().cameraId, -1);
        QVERIFY(!info.startActivatePopup.isValid());
        QCOMPARE(info.presetFavoris, (QStringList{"a", "b"}));
        QCOMPARE(info.guardToursFavoris, QStringList{"t"});
        QCOMPARE(info.tagTimeLineHeight, 50);

        OmCameraInfo shortcuts(3);
        // Given as b then a, but "a" is expected first in the array: the written order does not
        // follow the order given here.
        shortcuts.presetShortcuts = {{"b", "Ctrl+B"}, {"a", "Ctrl+A"}};
        const QJsonArray written = shortcuts.toJson().toObject().value("presetShortcuts").toArray();
        QCOMPARE(written.first().toObject().value("id").toString(), QString("a"));
        QCOMPARE(OmCameraInfo::fromJson(shortcuts.toJson()), shortcuts);
        QVERIFY(OmCameraInfo::fromJson(shortcuts.toJson()).toJson().toObject().value("startActivatePopup").toString().isEmpty());
    }

    void mapInfo()
    {
        OmServer server;
        // The defaults differ: an unknown map is contrasted, while a stored one whose JSON lacks
        // the field is not.
        QVERIFY(server.mapInfo("none").contrasted);
        QVERIFY(!OmMapInfo::fromJson(QJsonObject{{"id", "m"}}).contrasted);
        server.setMapInfo(OmMapInfo{"m", false});
        server.setMapInfo(OmMapInfo{"m", true});
        QCOMPARE(server.mapsInfos().size(), 1);
        QVERIFY(server.mapInfo("m").contrasted);
    }

    void panelColumns_data()
    {
        QTest::addColumn<QJsonObject>("panel");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("no columns") << QJsonObject{{"id", "p"}}
                                    << QStringList{"omTime:150", "omCategory:80", "omType:180"};
        // The two columns not stored are filled in at their default widths, ahead of the stored
        // omType, which keeps its 300.
        QTest::newRow("only type")
            << QJsonObject{{"id", "p"}, {"columnInfos", QJsonArray{QJsonObject{{"name", "omType"}, {"width", 300}}}}}
            << QStringList{"omTime:150", "omCategory:80", "omType:300"};
        // With the three standard columns stored, the stored order wins, the additional omExtra
        // stays, and its missing width reads as 20, not the 40 of a default-built column.
        QTest::newRow("all stored keep order")
            << QJsonObject{{"columnInfos",
                            QJsonArray{QJsonObject{{"name", "omType"}, {"width", 1}},
                                       QJsonObject{{"name", "omExtra"}},
                                       QJsonObject{{"name", "omTime"}, {"width", 2}},
                                       QJsonObject{{"name", "omCategory"}, {"width", 3}}}}}
            << QStringList{"omType:1", "omExtra:20", "omTime:2", "omCategory:3"};
    }
    void panelColumns()
    {
        QFETCH(QJsonObject, panel);
        QFETCH(QStringList, columns);
        QCOMPARE(columnNames(OmMetadataInfo::fromJson(panel)), columns);
    }

    void metadataInfoAccessors()
    {
        OmServer server;
        const OmMetadataInfo fresh = server.metadataInfo("left");
        QCOMPARE(fresh.id, QString("left"));
        QCOMPARE(fresh.widthEventWidget, -1);
        QCOMPARE(columnNames(fresh), (QStringList{"omTime:150", "omCategory:80", "omType:180"}));
        QCOMPARE(OmMetadataInfo::fromJson(QJsonObject()).widthEventWidget, -1);
        QVERIFY(OmColumnInfo::fromJson(QJsonObject{{"name", "x"}}).show);
        QCOMPARE(OmColumnInfo().width, 40);
    }

    void colours()
    {
        const QJsonObject json = OmColorInfoServer().toJson().toObject();
        QCOMPARE(json.value("color").toString(), QString("#1d1d1d"));
        QCOMPARE(json.value("textColor").toString(), QString("#ffffff"));
        // Starts from other colours, so equality with the defaults can only come from fromJson.
        OmColorInfoServer back(Qt::red, Qt::blue);
        back.fromJson(json);
        QCOMPARE(back, OmColorInfoServer());
        back.fromJson(QJsonObject{{"color", "red"}, {"textColor", "not a colour"}});
        QCOMPARE(back.color, QColor(Qt::red));
        // An unreadable colour replaces the former white with an invalid one instead of leaving
        // it.
        QVERIFY(!back.textColor.isValid());
    }
};

MODEL_SUITE(TestViewSettings);

#include "tst_viewsettings.moc"
