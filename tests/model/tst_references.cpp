/*
 * Checks six small reference classes that name an object by root, node and id, or by root and id
 * alone in some old forms. They are tested for null rules, equality and their ways in and out:
 * JSON, streams, byte arrays and debug text. The current stream form is JSON text inside a byte
 * array and drops a camera's time, duration and connector, while toByteArray() keeps them. An old
 * stream that is refused or cut short leaves the reference as it was, but unreadable JSON resets
 * it.
 */
#include "legacystream.h"
#include "modelsuites.h"

#include "model/omcameraref.h"
#include "model/omcommandref.h"
#include "model/omdeviceref.h"
#include "model/omgroupref.h"
#include "model/ommapref.h"
#include "model/omscreenref.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QUuid Device = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

template<class Ref>
QByteArray streamed(const Ref &ref)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ref;
    return bytes;
}

// The start value is what the reference holds before the reading, so a test can see which fields
// were left alone. It is taken by value and returned even when the stream failed; the status tells
// the two cases apart.
template<class Ref>
Ref unstreamed(const QByteArray &bytes, QDataStream::Status *status = nullptr, Ref start = Ref())
{
    QDataStream in(bytes);
    in >> start;
    if (status)
        *status = in.status();
    return start;
}

// An old binary form: marker, then the fields written by the caller.
template<class Writer>
QByteArray legacyBytes(quint32 marker, Writer writeFields)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << marker;
    // The fields are written in stream version 13. The marker may come before the change, as a
    // quint32 takes the same four bytes in either version.
    out.setVersion(13);
    writeFields(out);
    return bytes;
}

} // namespace

class TestReferences : public QObject
{
    Q_OBJECT

private slots:
    void nullRules_data()
    {
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<bool>("expected");

        // The answers are worked out while the table is built, so the test itself only compares
        // two values and the row name tells which rule broke.
        QTest::newRow("camera default") << OmCameraRef().isNull() << true;
        // A camera needs a root, a node that is not -1 and an id other than 0; each of the next
        // three rows takes away one of these.
        QTest::newRow("camera 0.5") << OmCameraRef(Root, 0, 5).isNull() << false;
        QTest::newRow("camera node -1") << OmCameraRef(Root, -1, 5).isNull() << true;
        QTest::newRow("camera id 0") << OmCameraRef(Root, 0, 0).isNull() << true;
        QTest::newRow("camera no root") << OmCameraRef(QUuid(), 0, 5).isNull() << true;
        QTest::newRow("command default") << OmCommandRef().isNull() << true;
        // For a command, id 3 alone or node 1 alone is enough, even without a root.
        QTest::newRow("command id only") << OmCommandRef(QUuid(), 0, 3).isNull() << false;
        QTest::newRow("command all zero") << OmCommandRef(QUuid(), 0, 0).isNull() << true;
        QTest::newRow("command node only") << OmCommandRef(QUuid(), 1, 0).isNull() << false;
        QTest::newRow("device default") << OmDeviceRef().isNull() << true;
        // Node 0 alone makes a device count as set. This is why a device read from empty input is
        // not null, unlike the other references.
        QTest::newRow("device node 0") << OmDeviceRef(QUuid(), 0, QUuid()).isNull() << false;
        QTest::newRow("device id only") << OmDeviceRef(QUuid(), -1, Device).isNull() << false;
        QTest::newRow("group default") << OmGroupRef().isNull() << true;
        // For a group either a root or an id is enough, and the node has no say: node 5 with
        // neither is null.
        QTest::newRow("group root, id 0") << OmGroupRef(Root, 5, 0).isNull() << false;
        QTest::newRow("group no root, id 0") << OmGroupRef(QUuid(), 5, 0).isNull() << true;
        QTest::newRow("group no root, id 2") << OmGroupRef(QUuid(), -1, 2).isNull() << false;
        // For a screen the id decides: 4 is enough without root or node, and 0 is null even with a
        // root.
        QTest::newRow("screen no root") << OmScreenRef(QUuid(), -1, 4).isNull() << false;
        QTest::newRow("screen id 0") << OmScreenRef(Root, 0, 0).isNull() << true;
        // A map needs an id and a node other than -1, while its name may be empty.
        QTest::newRow("map empty id") << OmMapRef(Root, 0, QString(), "Plan").isNull() << true;
        QTest::newRow("map empty name") << OmMapRef(Root, 0, "m-1", QString()).isNull() << false;
        QTest::newRow("map node -1") << OmMapRef(Root, -1, "m-1", "Plan").isNull() << true;
    }
    void nullRules()
    {
        QFETCH(bool, isNull);
        QFETCH(bool, expected);
        QCOMPARE(isNull, expected);
    }

    void cameraEqualityIgnoresExtraFields()
    {
        OmCameraRef a(Root, 1, 7);
        OmCameraRef b = a;
        // The four fields set here describe a moment or a connection, not which camera is meant,
        // so they must not affect equality.
        b.setHasTime(true);
        b.setTime(QDateTime::currentDateTimeUtc());
        b.setDuration(30);
        b.setConnectorId("conn-1");
        QCOMPARE(a, b);
        QVERIFY(a != OmCameraRef(Root, 2, 7));
        // The name of a map does count, and so does its letter case.
        QVERIFY(OmMapRef(Root, 0, "m", "Plan") != OmMapRef(Root, 0, "m", "plan"));
    }

    void jsonKeys()
    {
        const QJsonObject camera = OmCameraRef(Root, 2, 9).toJson().toObject();
        // QJsonObject returns its keys sorted, so the lists are alphabetical whatever the order of
        // writing.
        QCOMPARE(camera.keys(), (QStringList{"cameraId", "nodeId", "rootId"}));
        QCOMPARE(camera.value("rootId").toString(), Root.toString());
        QVERIFY(camera.value("rootId").toString().startsWith('{'));
        QCOMPARE(OmCommandRef(Root, 0, 3).toJson().toObject().keys(),
                 (QStringList{"commandId", "nodeId", "rootId"}));
        const QJsonObject device = OmDeviceRef(Root, 1, Device).toJson().toObject();
        QCOMPARE(device.value("deviceId").toString(), Device.toString());
        QCOMPARE(OmGroupRef(Root, 0, 4).toJson().toObject().keys(),
                 (QStringList{"groupId", "nodeId", "rootId"}));
        QCOMPARE(OmScreenRef(Root, 0, 4).toJson().toObject().keys(),
                 (QStringList{"nodeId", "rootId", "screenId"}));
        QCOMPARE(OmMapRef(Root, 0, "m", "n").toJson().toObject().keys(),
                 (QStringList{"mapId", "mapName", "nodeId", "rootId"}));
    }

    void jsonReadingDefaults()
    {
        OmCameraRef camera(Root, 3, 4);
        camera.setHasTime(true);
        camera.setDuration(12);
        // A missing node becomes 0 instead of keeping the old 3, and an unreadable root becomes
        // null. Time and duration are not part of the JSON form, so they stay as they were.
        camera.fromJson(QJsonObject{{"cameraId", 8}, {"rootId", "not a uuid"}});
        QCOMPARE(camera.nodeId(), 0);
        QCOMPARE(camera.cameraId(), 8);
        QVERIFY(camera.rootId().isNull());
        QVERIFY(camera.hasTime());
        QCOMPARE(camera.duration(), 12);

        OmCameraRef unbraced;
        // Roots are written with braces but must also be read without them.
        unbraced.fromJson(QJsonObject{{"rootId", Root.toString(QUuid::WithoutBraces)}});
        QCOMPARE(unbraced.rootId(), Root);

        OmDeviceRef device;
        // A value that is not an object reads like an empty one: the node becomes 0, which is
        // enough to make the device count as set.
        device.fromJson(QJsonValue(42));
        QCOMPARE(device.nodeId(), 0);
        QVERIFY(!device.isNull());
    }

    void streamForms()
    {
        OmCameraRef camera(Root, 1, 12);
        camera.setHasTime(true);
        camera.setTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
        camera.setDuration(60);
        camera.setConnectorId("door");

        const QByteArray bytes = streamed(camera);
        QDataStream in(bytes);
        QByteArray document;
        in >> document;
        // The text is compared byte for byte, so the indented layout is part of the stream form.
        QCOMPARE(document, QJsonDocument(camera.toJson().toObject()).toJson(QJsonDocument::Indented));

        const OmCameraRef back = unstreamed<OmCameraRef>(bytes);
        QCOMPARE(back, camera);
        // The equality above ignores these fields, so their loss on the way through the stream has
        // to be checked one by one.
        QVERIFY(!back.hasTime());
        QCOMPARE(back.duration(), -1);
        QVERIFY(back.connectorId().isEmpty());

        QCOMPARE(unstreamed<OmCommandRef>(streamed(OmCommandRef(Root, 2, 3))), OmCommandRef(Root, 2, 3));
        QCOMPARE(unstreamed<OmDeviceRef>(streamed(OmDeviceRef(Root, 2, Device))),
                 OmDeviceRef(Root, 2, Device));
        QCOMPARE(unstreamed<OmGroupRef>(streamed(OmGroupRef(Root, 2, 3))), OmGroupRef(Root, 2, 3));
        QCOMPARE(unstreamed<OmScreenRef>(streamed(OmScreenRef(Root, 2, 3))), OmScreenRef(Root, 2, 3));
        QCOMPARE(unstreamed<OmMapRef>(streamed(OmMapRef(Root, 2, "m", "Hall"))),
                 OmMapRef(Root, 2, "m", "Hall"));
    }

    void streamReadsGarbageAsEmptyObject()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The byte array is whole but the JSON inside it is not. The stream therefore stays Ok,
        // and the reference is reset instead of keeping node 1.
        out << QByteArray("[1, 2");
        QDataStream::Status status;
        const OmCameraRef ref = unstreamed<OmCameraRef>(bytes, &status, OmCameraRef(Root, 1, 2));
        QCOMPARE(status, QDataStream::Ok);
        QVERIFY(ref.isNull());
        QCOMPARE(ref.nodeId(), 0);
    }

    void byteForms()
    {
        OmCameraRef camera(Root, 1, 12);
        camera.setHasTime(true);
        camera.setTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
        camera.setDuration(60);
        camera.setConnectorId("door");
        const OmCameraRef back = OmCameraRef::fromByteArray(camera.toByteArray());
        QCOMPARE(back, camera);
        // Equality covers only root, node and id, so each extra field needs its own check.
        QVERIFY(back.hasTime());
        QCOMPARE(back.time(), camera.time());
        QCOMPARE(back.duration(), 60);
        QCOMPARE(back.connectorId(), QString("door"));

        // Written as the drop targets of other programs read it: fields in order, default version.
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        // The casts fix the width of each number. Changing a type or the order here would describe
        // a different payload.
        out << Root << qint32(1) << qint32(12) << true << camera.time() << qint32(60) << QString("door");
        QCOMPARE(camera.toByteArray(), expected);

        // A payload cut short names nothing.
        QVERIFY(OmCameraRef::fromByteArray(expected.left(expected.size() - 3)).isNull());

        QCOMPARE(OmDeviceRef::fromByteArray(OmDeviceRef(Root, 0, Device).toByteArray()),
                 OmDeviceRef(Root, 0, Device));
        QCOMPARE(OmGroupRef::fromByteArray(OmGroupRef(Root, 0, 5).toByteArray()), OmGroupRef(Root, 0, 5));
        QCOMPARE(OmScreenRef::fromByteArray(OmScreenRef(Root, 0, 5).toByteArray()),
                 OmScreenRef(Root, 0, 5));
        QCOMPARE(OmMapRef::fromByteArray(OmMapRef(Root, 0, "m", "n").toByteArray()),
                 OmMapRef(Root, 0, "m", "n"));
    }

    void emptyByteForms()
    {
        // A null reference writes no bytes at all, and for the types below other than the device,
        // no bytes read back as null.
        QVERIFY(OmCameraRef().toByteArray().isEmpty());
        QVERIFY(OmDeviceRef().toByteArray().isEmpty());
        QVERIFY(OmGroupRef().toByteArray().isEmpty());
        QVERIFY(OmScreenRef().toByteArray().isEmpty());
        QVERIFY(OmMapRef().toByteArray().isEmpty());

        QVERIFY(OmCameraRef::fromByteArray({}).isNull());
        QVERIFY(OmGroupRef::fromByteArray({}).isNull());
        QVERIFY(OmScreenRef::fromByteArray({}).isNull());
        QVERIFY(OmMapRef::fromByteArray({}).isNull());
        // The device is the exception: its ids are null but its node is 0, so it counts as set.
        const OmDeviceRef device = OmDeviceRef::fromByteArray({});
        QVERIFY(!device.isNull());
        QCOMPARE(device.nodeId(), 0);
        QVERIFY(device.rootId().isNull() && device.deviceId().isNull());
    }

    void legacyForms()
    {
        LegacyImport import;
        // Also used for the command below, whose old form has the same three fields.
        auto cameraFields = [](QDataStream &s) { s << Root << qint32(2) << qint32(9); };

        QDataStream::Status status;
        OmCameraRef unchanged(Root, 1, 1);
        // The fields are sound, so the marker alone is the cause. 0x1FFFF is just below the lowest
        // accepted value, 0x20000, while 0x20001 is read as well.
        QCOMPARE(unstreamed<OmCameraRef>(legacyBytes(0x1FFFF, cameraFields), &status, unchanged),
                 unchanged);
        QCOMPARE(status, QDataStream::ReadCorruptData);
        QCOMPARE(unstreamed<OmCameraRef>(legacyBytes(0x10000, cameraFields), &status, unchanged),
                 unchanged);
        QCOMPARE(status, QDataStream::ReadCorruptData);

        QCOMPARE(unstreamed<OmCameraRef>(legacyBytes(0x20000, cameraFields), &status),
                 OmCameraRef(Root, 2, 9));
        QCOMPARE(status, QDataStream::Ok);

        QCOMPARE(unstreamed<OmCommandRef>(legacyBytes(0x20001, cameraFields)), OmCommandRef(Root, 2, 9));
        QCOMPARE(unstreamed<OmDeviceRef>(legacyBytes(0x20000, [](QDataStream &s) {
                     s << Root << qint32(3) << Device;
                 })),
                 OmDeviceRef(Root, 3, Device));
        QCOMPARE(unstreamed<OmMapRef>(legacyBytes(0x20000, [](QDataStream &s) {
                     s << Root << qint32(0) << QString("m-7") << QString("Lobby");
                 })),
                 OmMapRef(Root, 0, "m-7", "Lobby"));

        // Groups and screens carry no node number in the old form: the node is left as it was.
        auto groupFields = [](QDataStream &s) { s << Root << qint32(6); };
        // The starting node 4 differs from the 0 that a reset would give, so the result shows that
        // it was kept while root and id were replaced.
        QCOMPARE(unstreamed<OmGroupRef>(legacyBytes(0x20000, groupFields), nullptr,
                                        OmGroupRef(QUuid(), 4, 1)),
                 OmGroupRef(Root, 4, 6));
        QCOMPARE(unstreamed<OmScreenRef>(legacyBytes(0x20000, groupFields), nullptr,
                                         OmScreenRef(QUuid(), 3, 1)),
                 OmScreenRef(Root, 3, 6));

        // Cut after the marker: the reference keeps its values.
        QCOMPARE(unstreamed<OmCameraRef>(legacyBytes(0x20000, [](QDataStream &s) { s << Root; }),
                                         &status, unchanged),
                 unchanged);
        // The root arrived whole before the data ended, so the fields may be taken over only once
        // all of them have been read.
        QCOMPARE(status, QDataStream::ReadPastEnd);
    }

    void debugForms()
    {
        QString text;
        // The temporary QDebug writes its text out when it is destroyed at the end of the
        // statement. It leaves a space after each value, which trimmed() removes.
        QDebug(&text) << OmCameraRef(Root, 2, 7);
        QCOMPARE(text.trimmed(), QString("OmCamera(2.7)"));
        text.clear();
        QDebug(&text) << OmCommandRef(Root, 0, 3);
        QCOMPARE(text.trimmed(), QString("OmCommand(0 . 3)"));
    }

    void mimeTypes()
    {
        // Drag and drop finds a payload by this exact text, so changing one would break the
        // exchange with programs that use the old one.
        QCOMPARE(QString(OmCameraRef::mimeType), QString("application/vnd.ormelian.cameraref"));
        QCOMPARE(QString(OmDeviceRef::mimeType), QString("application/vnd.ormelian.deviceref"));
        QCOMPARE(QString(OmGroupRef::mimeType), QString("application/vnd.ormelian.groupref"));
        QCOMPARE(QString(OmScreenRef::mimeType), QString("application/vnd.ormelian.screenref"));
        QCOMPARE(QString(OmMapRef::mimeType), QString("application/vnd.ormelian.mapref"));
    }

    void variantStreaming()
    {
        // A QVariant stores a user type by name, so reading it back works only if the name leads
        // to the same type. The last two checks look up the type, and a list of it, by that name
        // directly.
        const QVariant value = QVariant::fromValue(OmCameraRef(Root, 1, 3));
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << value;
        }
        QDataStream in(bytes);
        QVariant back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.value<OmCameraRef>(), OmCameraRef(Root, 1, 3));
        QCOMPARE(QMetaType::fromName("OmCameraRef"), QMetaType::fromType<OmCameraRef>());
        QVERIFY(QMetaType::fromName("QList<OmCameraRef>").isValid());
    }
};

MODEL_SUITE(TestReferences);

#include "tst_references.moc"
