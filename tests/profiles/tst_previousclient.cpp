/*
 * Tests taking over the settings of a previous client from its JSON configuration file. The
 * helpers write that file, with window states as nested variant maps in Base64, and make the fresh
 * Default profile that the import fills. The import runs when the version is high enough, takes
 * over what it finds, saves the profile and then removes the file. The last test checks the layout
 * of the binary window list.
 */
#include "tst_profiles.h"

#include "profiles/joysticksettingslist.h"
#include "profiles/omdesklist.h"
#include "profiles/previousclientimport.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

namespace {

void writeConfig(const QJsonObject &config)
{
    const QString path = PreviousClientImport::configFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(config).toJson());
}

QString encodedMap(const QVariantMap &map)
{
    // A data stream writes bytes that a JSON string cannot hold as they are, hence the Base64.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << map;
    return QString::fromLatin1(bytes.toBase64());
}

// The maps are nested from the inside out: grid, real-time mode, modes, window. The grid is
// present for either mode, but previousClientWindows expects a record of 54 bytes for mode 1 and
// 24 for mode 2.
QJsonObject mainWindow(int mode)
{
    const QVariantMap grid{{"IGrid/serverId", QUuid::createUuid()}, {"IGrid/cameraId", 7}};
    const QVariantMap realTime{{"RealTimeMode/grid", grid}};
    const QVariantMap modes{{"ModeManager/currentMode", mode}, {"ModeManager/modes/realtime", realTime}};
    const QVariantMap window{{"SaveableWindow/pos", QPoint(10, 20)},
                             {"SaveableWindow/size", QSize(800, 600)},
                             {"MainWindow/modes", modes}};
    return QJsonObject{{"className", "MainWindow"}, {"state", encodedMap(window)}};
}

// A fresh "Default" profile as the first start makes it.
ProfileSettings *newDefaultProfile(ProfileManager &manager)
{
    if (!manager.create(Profile(QStringLiteral("Default"))))
        return nullptr;
    // The caller owns the store; the tests hold it in a QScopedPointer.
    return new ProfileSettings(manager.profile(QStringLiteral("Default")).fileName());
}

} // namespace

void TestProfiles::previousClientGate()
{
    // The limit is 10300: 10299 and a missing version are refused, and then the configuration file
    // stays and the profile gains no value.
    const struct
    {
        QJsonObject config;
        bool imported;
    } cases[] = {
        {QJsonObject{{"versionCode", 10299}, {"defaultViewerType", 2}}, false},
        {QJsonObject{{"defaultViewerType", 2}}, false},
        {QJsonObject{{"versionCode", 10300}, {"defaultViewerType", 2}}, true},
    };
    for (const auto &c : cases) {
        // Qt Test calls init() once per test function, so each case calls it again to start
        // afresh.
        init();
        writeConfig(c.config);
        ProfileManager manager;
        QScopedPointer<ProfileSettings> store(newDefaultProfile(manager));
        QVERIFY(store);
        QCOMPARE(store->importPreviousClientConfig(), c.imported);
        QCOMPARE(QFile::exists(PreviousClientImport::configFilePath()), !c.imported);
        QCOMPARE(store->value(ProfileSettings::ViewerType).isValid(), c.imported);
    }
    init();
    ProfileSettings store(profilePath(QStringLiteral("none")));
    QVERIFY(!store.importPreviousClientConfig());
}

void TestProfiles::previousClientImport()
{
    const QString serverId = QUuid::createUuid().toString();
    // Good and malformed values are mixed: "yes" for a flag, "7h30" for a time, "x" for a button,
    // a server without url and one with a bad id. One bad value must not stop the rest.
    writeConfig(QJsonObject{
        {"versionCode", 10400},
        {"alarmPopups", QJsonObject{{"isEnabled", true}, {"inSameWindow", "yes"}}},
        {"autoRestart", QJsonObject{{"interval", 6}, {"from", "7h30"}}},
        {"desks", QJsonArray{QJsonObject{{"name", "Lobby"}, {"windows", QJsonArray{mainWindow(1)}}}}},
        {"joystick", QJsonObject{{"3", 14}, {"x", 2}}},
        {"savedSession", QJsonArray()},
        {"servers", QJsonArray{QJsonObject{{"id", serverId}, {"name", "one"}, {"url", "http://one"}},
                               QJsonObject{{"id", serverId}, {"name", "no url"}},
                               QJsonObject{{"id", "bad"}, {"name", "two"}, {"url", "http://two:81"}}}},
    });

    ProfileManager manager;
    QScopedPointer<ProfileSettings> store(newDefaultProfile(manager));
    QVERIFY(store);
    QSignalSpy desks(store.data(), &ProfileSettings::desksChanged);
    QSignalSpy reboot(store.data(), &ProfileSettings::autoRebootChanged);
    QVERIFY(store->importPreviousClientConfig());
    QVERIFY(!QFile::exists(PreviousClientImport::configFilePath()));
    QCOMPARE(desks.count(), 1);
    QCOMPARE(reboot.count(), 2);

    QCOMPARE(store->value(ProfileSettings::PopupsEnabled).toBool(), true);
    // A value of the wrong kind is stored as a false bool, not as the string "yes"; a value absent
    // from the file, such as isEnabled under autoRestart, stays unset.
    QCOMPARE(store->value(ProfileSettings::PopupsInSameWindow).metaType(), QMetaType::fromType<bool>());
    QCOMPARE(store->value(ProfileSettings::PopupsInSameWindow).toBool(), false);
    QVERIFY(!store->value(ProfileSettings::AutoRebootEnabled).isValid());
    QCOMPARE(store->valueAs<int>(ProfileSettings::AutoRebootInterval), 6);
    QVERIFY(!store->value(ProfileSettings::AutoRebootBeginning).toTime().isValid());
    QVERIFY(!store->value(ProfileSettings::CellsBlinking).isValid());

    const OmDeskList deskList = store->valueAs<OmDeskList>(ProfileSettings::Desks);
    QCOMPARE(deskList.size(), 1);
    QVERIFY(deskList.first().id.isNull());
    QCOMPARE(deskList.first().name, QStringLiteral("Lobby"));

    const JoystickSettingsList joystick = store->valueAs<JoystickSettingsList>(ProfileSettings::Joystick);
    QCOMPARE(joystick.size(), 1);
    QCOMPARE(joystick.action(3, QUuid()), 14);
    // The key "x" is not a number and ends up as button 0.
    QCOMPARE(joystick.action(0, QUuid()), 2);
    QVERIFY(!joystick.data(3, QUuid()).isValid());

    // An empty session still gives eight bytes: a four-byte tag and a count of 0.
    QCOMPARE(store->valueAs<QByteArray>(ProfileSettings::SavedState).size(), 8);
    const OmServerList servers = store->valueAs<OmServerList>(ProfileSettings::Servers);
    // Three servers were listed. The one without url, which also repeats the first id, is gone;
    // the one with the id "bad" stays with a null id.
    QCOMPARE(servers.size(), 2);
    QCOMPARE(servers.at(0).id(), QUuid::fromString(serverId));
    QCOMPARE(servers.at(1).name(), QStringLiteral("two"));
    QVERIFY(servers.at(1).id().isNull());

    // The import is on disk before the previous client's file is gone.
    ProfileSettings reread(store->fileName());
    QVERIFY(reread.load());
    QCOMPARE(reread.valueAs<int>(ProfileSettings::AutoRebootInterval), 6);
    QCOMPARE(reread.valueAs<OmServerList>(ProfileSettings::Servers).size(), 2);
}

void TestProfiles::previousClientWindows()
{
    // The class name in lower case is accepted as well, and a window without position, size or
    // modes still gives a record.
    const QJsonObject other{{"className", "mainwindow"},
                            {"state", encodedMap({{"IGrid/fullScreen", true}, {"IGrid/groupId", 5}})}};
    const QByteArray list =
        ProfileSettings::convertPreviousClientWindows(QJsonArray{mainWindow(2), other, mainWindow(1)});

    QDataStream stream(list);
    qint32 tag = 0;
    qint32 count = 0;
    stream >> tag;
    stream.setVersion(QDataStream::Qt_5_0);
    stream >> count;
    QCOMPARE(tag, 132469);
    QCOMPARE(count, 3);
    QByteArray first, second, third;
    stream >> first >> second >> third;
    QCOMPARE(first.size(), 24);
    QCOMPARE(second.size(), 54);
    QCOMPARE(third.size(), 54);
    QVERIFY(stream.atEnd());

    QDataStream record(first);
    // Five four-byte numbers take the first 20 of the record's 24 bytes.
    qint32 version, x, y, width, height;
    record >> version >> x >> y >> width >> height;
    QCOMPARE(QList<qint32>({version, x, y, width, height}), QList<qint32>({66816, 10, 20, 800, 600}));
    QCOMPARE(second.at(52), char(1));
    QCOMPARE(second.at(53), char(0));
    QCOMPARE(third.at(53), char(1));

    // 132469 is 0x00020575, so the bytes are the tag and a count of 0.
    QCOMPARE(ProfileSettings::convertPreviousClientWindows(QJsonArray()).toHex(),
             QByteArray("0002057500000000"));
}
