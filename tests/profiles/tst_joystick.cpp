/*
 * Checks joystick bindings, which map a button to an action and optional data, with one entry per
 * server and a default entry under the null server id. The first test asks a list for bindings in
 * both directions, then removes, appends and writes through entries. The second sends the bindings
 * through JSON, through a QVariant in a data stream and through the older binary layouts. Both
 * build their entries with the same small helper and add further buttons with setAction.
 */
#include "tst_profiles.h"

#include "model/modelmetatypes.h"
#include "model/omcameraref.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/legacyflags.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

JoystickSettings entry(const QUuid &server, int button, int action, const QVariant &data = QVariant())
{
    JoystickSettings settings;
    settings.serverId = server;
    settings.setAction(button, action, data);
    return settings;
}

} // namespace

void TestProfiles::joystickLookups()
{
    const QUuid server = QUuid::createUuid();
    const QUuid zeroed = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const OmCameraRef camera(QUuid::createUuid(), 1, 12);
    JoystickSettings defaults = entry(QUuid(), 3, 14, QStringLiteral("default data"));
    defaults.setAction(6, 15, 99);
    defaults.setAction(1, 1);
    JoystickSettingsList list{defaults, entry(server, 3, 11, QVariant::fromValue(camera)),
                              entry(zeroed, 6, 0, 5)};

    // A server's own binding wins; action and data come from the same entry.
    QCOMPARE(list.action(3, server), 11);
    QCOMPARE(list.data(3, server).value<OmCameraRef>(), camera);
    QCOMPARE(list.action(3, other), 14);
    QCOMPARE(list.data(3, other).toString(), QStringLiteral("default data"));
    // A binding to action 0 counts as none.
    QCOMPARE(list.action(6, zeroed), 15);
    QCOMPARE(list.data(6, zeroed).toInt(), 99);
    QVERIFY(!list.hasAction(7, server));
    QVERIFY(!list.data(7, QUuid()).isValid());
    // button() is the lookup the other way round. Action 1 is bound in the default entry, so a
    // server still finds its button 1; action 11 belongs to the server's own entry, so the null id
    // gets -1 and the server gets 3.
    QCOMPARE(list.button(1, server), 1);
    QCOMPARE(list.button(11, QUuid()), -1);
    QCOMPARE(list.button(11, server), 3);

    // The default entry alone never looks further.
    JoystickSettingsList serverOnly{entry(server, 2, 9)};
    QCOMPARE(serverOnly.action(2, QUuid()), 0);
    QCOMPARE(serverOnly.button(9, QUuid()), -1);

    // Rebinding a button without passing data keeps the data it had: action 11 becomes 12 and 7
    // stays.
    JoystickSettings keeps = entry(QUuid(), 4, 11, 7);
    keeps.setAction(4, 12);
    QCOMPARE(keeps.action(4), 12);
    QCOMPARE(keeps.data(4).toInt(), 7);

    // removeAll returns how many entries went: 0 for an unknown id, then 2, since the append gave
    // this server a second entry.
    QCOMPARE(list.removeAll(other), 0);
    QCOMPARE(list.size(), 3);
    list.append(entry(server, 8, 2));
    QCOMPARE(list.removeAll(server), 2);
    QVERIFY(!list.removeOne(server));
    QVERIFY(list.removeOne(zeroed));
    QCOMPARE(list.size(), 1);
    list.entryRef(QUuid()).setAction(9, 16);
    QCOMPARE(list.action(9, other), 16);

    // An absent server gets a placeholder, not an element past the end; writing it changes nothing.
    const JoystickSettingsList before = list;
    // Qt Test fails a test whose expected message never comes, and each call covers one message,
    // so it is repeated for the const overload below.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No joystick binding for ")));
    list.entryRef(QUuid::createUuid()).setAction(9, 3);
    QCOMPARE(list.toJson(), before.toJson());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No joystick binding for ")));
    QCOMPARE(std::as_const(list).entryRef(QUuid::createUuid()).action(9), 0);
}

void TestProfiles::joystickJsonAndStreams()
{
    // Camera references travel by their registered type name.
    registerModelMetaTypes();
    const QUuid server = QUuid::createUuid();
    const OmCameraRef camera(QUuid::createUuid(), 2, 5);
    JoystickSettings bindings = entry(server, 3, 11, QVariant::fromValue(camera));
    bindings.setAction(4, 7);

    const QJsonObject json = bindings.toJson().toObject();
    QCOMPARE(json.value("serverId").toString(), server.toString(QUuid::WithBraces));
    QCOMPARE(json.value("datas").toArray().size(), 2);
    // The binding for button 4 has no data, yet it too is written with a non-empty string; reading
    // it back must still give an invalid variant.
    for (const QJsonValue &binding : json.value("datas").toArray())
        QVERIFY(!binding.toObject().value("data").toString().isEmpty());

    JoystickSettingsList back;
    back.fromJson(JoystickSettingsList({bindings}).toJson());
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().serverId, server);
    QCOMPARE(back.data(3, server).value<OmCameraRef>(), camera);
    QCOMPARE(back.action(4, server), 7);
    QVERIFY(!back.data(4, server).isValid());

    // The older shape (a bare array) and objects without "serverId" give the default entry;
    // bindings already present stay.
    JoystickSettings merged = entry(server, 9, 2);
    merged.fromJson(QJsonArray{QJsonObject{{"id", 1}, {"action", 5}}});
    QVERIFY(merged.serverId.isNull());
    QCOMPARE(merged.action(9), 2);
    QCOMPARE(merged.action(1), 5);
    QVERIFY(!merged.data(1).isValid());
    merged.fromJson(QJsonObject{{"datas", QJsonArray()}});
    QVERIFY(merged.serverId.isNull());

    // Through a variant in the current data-stream form.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(JoystickSettingsList({bindings}));
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    QCOMPARE(read.value<JoystickSettingsList>().action(3, server), 11);

    // The older binary forms.
    const struct
    {
        qint16 version;
        bool ok;
        int dataCount;
    } legacyCases[] = {{1, true, 0}, {2, true, 1}, {3, false, 0}};
    for (const auto &c : legacyCases) {
        QByteArray legacy;
        {
            QDataStream out(&legacy, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_0);
            // The layout is a version, the number of bindings, then pairs of button and action,
            // here 3 to 11 and 4 to 7. Version 2 adds a count and pairs of button and data, which
            // gives the one data value 42.
            out << c.version << quint32(2) << qint32(3) << quint16(11) << qint32(4) << quint16(7);
            if (c.version == 2)
                out << quint32(1) << qint32(3) << QVariant(42);
        }
        // While this object lives, the bindings are read in their older layout; the list above was
        // read without it, in the current one.
        LegacyStreams flag;
        QDataStream stream(legacy);
        stream.setVersion(QDataStream::Qt_5_0);
        JoystickSettings result;
        stream >> result;
        QCOMPARE(stream.status() == QDataStream::Ok, c.ok);
        // An unknown version must leave the result empty as well as set the stream's status, so no
        // half-read bindings remain.
        QCOMPARE(result.actions.size(), c.ok ? 2 : 0);
        QCOMPARE(int(result.datas.size()), c.dataCount);
        QVERIFY(result.serverId.isNull());
        if (c.dataCount)
            QCOMPARE(result.data(3).toInt(), 42);
    }
}
