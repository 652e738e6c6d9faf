#include "tst_profiles.h"

#include "core/appstate.h"
#include "core/configfolders.h"
#include "core/utils.h"
#include "lockholder.h"
#include "profiles/cipher.h"
#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/keysfile.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void writeProfile(const QString &path, const QJsonObject &object)
{
    writeBytes(path, QJsonDocument(object).toJson());
}

// A profile file as written for the empty password, with the given members.
void writeOpenProfile(const QString &path, QJsonObject object)
{
    const QByteArray prefix("ABCDEFGHIJKLMNOPQRST");
    QByteArray cipherText;
    QVERIFY(encryptData(prefix, QString(), cipherText));
    object.insert("HealthCheck", QString::fromLatin1((prefix + cipherText).toBase64()));
    writeProfile(path, object);
}

QJsonObject readProfile(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

} // namespace

void TestProfiles::keyTable()
{
    ProfileSettings store;
    QCOMPARE(store.keyCount(), 55);
    QCOMPARE(store.keyName(ProfileSettings::Desks), QStringLiteral("Desks"));
    QCOMPARE(store.keyName(ProfileSettings::Servers), QStringLiteral("Servers"));
    QCOMPARE(store.keyName(ProfileSettings::HidePTZPreset), QStringLiteral("HidePTZPreset"));
    QCOMPARE(store.indexOf(QStringLiteral("DateLastDisplayMessageMetadataHistory")), 51);
    QCOMPARE(store.signalName(ProfileSettings::AutoRebootBeginning), QStringLiteral("autoRebootChanged"));
    QCOMPARE(store.signalName(ProfileSettings::HideMsInCursorTimeLine),
             QStringLiteral("dateFormatCursorTimeLineChanged"));
    QVERIFY(store.signalName(ProfileSettings::Websites).isEmpty());

    QSignalSpy reboot(&store, &ProfileSettings::autoRebootChanged);
    QSignalSpy servers(&store, &ProfileSettings::serversChanged);
    store.setValue(ProfileSettings::AutoRebootInterval, 3);
    store.setValue(ProfileSettings::AutoRebootInterval, 3);
    store.setValue(ProfileSettings::Servers, QVariant());
    QCOMPARE(reboot.count(), 2);
    QCOMPARE(servers.count(), 1);

    QCOMPARE(ProfileSettings(QStringLiteral("/x/a.b.omjs")).profileName(), QStringLiteral("a"));
}

void TestProfiles::profileValueTypesRoundTrip()
{
    const QString path = profilePath(QStringLiteral("types"));
    const QUuid deskId = QUuid::createUuid();
    const QByteArray state("\x00\x01state\xff", 8);
    OmDesk desk;
    desk.name = QStringLiteral("Control room");
    desk.state = "{}";
    OmDateTime clock;
    clock.id = 4;
    clock.name = QStringLiteral("UTC");
    clock.format = QStringLiteral("hh:mm");
    {
        ProfileSettings store(path);
        store.setPassword(QStringLiteral("pw"));
        store.setValue(ProfileSettings::ViewerType, 2);
        store.setValue(ProfileSettings::AutoRebootBeginning, QTime(7, 30, 15));
        store.setValue(ProfileSettings::DefaultDeskId, deskId);
        store.setValue(ProfileSettings::SavedState, state);
        store.setValue(ProfileSettings::InterfaceFontSize, 1.5);
        store.setValue(ProfileSettings::CellHeadersEnabled, false);
        store.setValue(ProfileSettings::CellBorderColor, QStringLiteral("#123456"));
        store.setValue(ProfileSettings::InterfaceDisplayMode, 0);
        store.setValue(ProfileSettings::Desks, QVariant::fromValue(OmDeskList({desk})));
        store.setValue(ProfileSettings::DateTimes, QVariant::fromValue(OmDateTimeList({clock})));
        store.setValue(ProfileSettings::ViewerAxHwAccel, QPoint(1, 2));
        QVERIFY(store.save());
    }
    const QJsonObject json = readProfile(path);
    QCOMPARE(json.value("magicNumber").toInt(), 1330463564);
    QCOMPARE(json.value("version").toInt(), 132469);
    QCOMPARE(json.value("qtVersion").toInt(), 394242);
    QCOMPARE(json.value("SavedState").toString(), QString::fromLatin1(state.toBase64()));
    QCOMPARE(json.value("DefaultDeskId").toString(), deskId.toString(QUuid::WithBraces));
    QVERIFY(!json.contains("ViewerAxHwAccel"));

    ProfileSettings store(path);
    store.setPassword(QStringLiteral("pw"));
    QVERIFY(store.load());
    const QVariant viewer = store.value(ProfileSettings::ViewerType);
    QCOMPARE(viewer.metaType(), QMetaType::fromType<double>());
    QCOMPARE(store.valueAs<int>(ProfileSettings::ViewerType), 2);
    QCOMPARE(store.value(ProfileSettings::AutoRebootBeginning).toTime(), QTime(7, 30, 15));
    QCOMPARE(store.valueAs<QUuid>(ProfileSettings::DefaultDeskId), deskId);
    QCOMPARE(store.valueAs<QByteArray>(ProfileSettings::SavedState), state);
    QCOMPARE(store.value(ProfileSettings::InterfaceFontSize).toDouble(), 1.5);
    QCOMPARE(store.value(ProfileSettings::CellHeadersEnabled, true).toBool(), false);
    QCOMPARE(store.value(ProfileSettings::CellBorderColor).toString(), QStringLiteral("#123456"));
    QCOMPARE(store.valueAs<int>(ProfileSettings::InterfaceDisplayMode), 1);
    QCOMPARE(store.valueAs<OmDeskList>(ProfileSettings::Desks), OmDeskList({desk}));
    const OmDateTimeList clocks = store.valueAs<OmDateTimeList>(ProfileSettings::DateTimes);
    QCOMPARE(clocks.size(), 1);
    QCOMPARE(clocks.first().format, QStringLiteral("hh:mm"));
    QVERIFY(!store.value(ProfileSettings::ViewerAxHwAccel).isValid());
}

void TestProfiles::healthCheck()
{
    const QString path = profilePath(QStringLiteral("health"));
    {
        ProfileSettings store(path);
        store.setPassword(QStringLiteral("right"));
        QVERIFY(store.save());
    }
    ProfileSettings probe(path);
    QVERIFY(probe.checkPassword(QStringLiteral("right")));
    QVERIFY(!probe.checkPassword(QStringLiteral("wrong")));
    QVERIFY(probe.needsPassword());

    ProfileSettings wrong(path);
    wrong.setPassword(QStringLiteral("wrong"));
    QVERIFY(!wrong.load());
    QVERIFY(!wrong.isLoaded());
    QVERIFY(!wrong.file().isOpen());

    // Deciphering is not enough: the plain text must be the stored prefix.
    QJsonObject json = readProfile(path);
    QByteArray other;
    QVERIFY(encryptData("01234567890123456789", QStringLiteral("right"), other));
    json.insert("HealthCheck", QString::fromLatin1((QByteArray("abcdefghijabcdefghij") + other).toBase64()));
    writeProfile(path, json);
    ProfileSettings forged(path);
    forged.setPassword(QStringLiteral("right"));
    QVERIFY(!forged.checkPassword(QStringLiteral("right")));
    QVERIFY(!forged.load());

    // A profile with settings but without its check member opens with no password at all.
    json.remove("HealthCheck");
    writeProfile(path, json);
    QVERIFY(!ProfileSettings(path).checkPassword(QString()));

    // A new (empty) profile opens with any password and is then saved for that password.
    for (const QByteArray &empty : {QByteArray(), QByteArray("{}"), QByteArray(" \n")}) {
        writeBytes(path, empty);
        ProfileSettings fresh(path);
        QVERIFY(fresh.checkPassword(QStringLiteral("any")));
        fresh.setPassword(QStringLiteral("new"));
        QVERIFY(fresh.load());
        QVERIFY(fresh.save());
        QVERIFY(ProfileSettings(path).checkPassword(QStringLiteral("new")));
    }
}

void TestProfiles::damagedProfileIsKept()
{
    const QString path = profilePath(QStringLiteral("damaged"));
    const QByteArray damaged("{\n    \"Servers\": [ {\"name\": \"cut off here");
    writeBytes(path, damaged);
    {
        ProfileSettings store(path);
        QVERIFY(!store.checkPassword(QString()));
        QVERIFY(!store.load());
        store.setValue(ProfileSettings::ViewerType, 1);
        QVERIFY(!store.save());
    }
    QCOMPARE(fileBytes(path), damaged);
}

void TestProfiles::websiteRule_data()
{
    QTest::addColumn<QJsonObject>("profile");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("nextId");

    const auto site = [](int id, const QString &url) {
        return QJsonObject{{"id", id}, {"name", "site"}, {"url", url}, {"zoomFactor", 100}};
    };
    QTest::newRow("no websites, old version")
        << QJsonObject{{"version", 132468}} << QList<int>() << 1;
    QTest::newRow("empty websites, no version")
        << QJsonObject{{"Websites", QJsonArray()}} << QList<int>{1} << 2;
    QTest::newRow("current version")
        << QJsonObject{{"version", 132469},
                       {"Websites", QJsonArray{site(3, "http://a"), site(7, "http://b")}}}
        << QList<int>{3, 7} << 8;
    QTest::newRow("old version")
        << QJsonObject{{"version", 132468}, {"Websites", QJsonArray{site(3, "http://a")}}}
        << QList<int>{3, 4} << 5;
    QTest::newRow("tutorial present")
        << QJsonObject{{"version", 1},
                       {"Websites", QJsonArray{site(9, ProfileSettings::tutorialUrl()), site(2, "x")}}}
        << QList<int>{9, 2} << 10;
}

void TestProfiles::websiteRule()
{
    QFETCH(QJsonObject, profile);
    QFETCH(QList<int>, ids);
    QFETCH(int, nextId);

    const QString path = profilePath(QStringLiteral("websites"));
    writeOpenProfile(path, profile);
    ProfileSettings store(path);
    QVERIFY(store.load());
    const OmWebsiteList websites = store.valueAs<OmWebsiteList>(ProfileSettings::Websites);
    QList<int> read;
    for (const OmWebsite &website : websites)
        read.append(website.id);
    QCOMPARE(read, ids);
    if (ids.size() > profile.value("Websites").toArray().size())
        QCOMPARE(websites.last().url, ProfileSettings::tutorialUrl());

    OmWebsite added;
    added.name = QStringLiteral("new");
    store.addWebsite(added);
    QCOMPARE(added.id, nextId);
}

void TestProfiles::joystickShapes()
{
    const QString path = profilePath(QStringLiteral("joystick"));
    const QUuid server = QUuid::createUuid();
    JoystickSettings entry;
    entry.serverId = server;
    entry.setAction(3, 11, 42);
    const QJsonObject binding{{"id", 5}, {"action", 14}};

    const struct
    {
        QJsonArray array;
        int entries;
        QUuid firstServer;
        int button;
        int action;
    } cases[] = {
        {QJsonArray(), 0, QUuid(), 0, 0},
        {JoystickSettingsList({entry}).toJson().toArray(), 1, server, 3, 11},
        {QJsonArray{binding}, 1, QUuid(), 5, 14},
    };
    for (const auto &c : cases) {
        writeOpenProfile(path, QJsonObject{{"Joystick", c.array}});
        ProfileSettings store(path);
        QVERIFY(store.load());
        const QVariant value = store.value(ProfileSettings::Joystick);
        QCOMPARE(value.metaType(), QMetaType::fromType<JoystickSettingsList>());
        const JoystickSettingsList list = value.value<JoystickSettingsList>();
        QCOMPARE(list.size(), c.entries);
        if (c.entries) {
            QCOMPARE(list.first().serverId, c.firstServer);
            QCOMPARE(list.first().action(c.button), c.action);
        }
        store.closeFile();
    }
}

void TestProfiles::listOperations()
{
    ProfileSettings store;
    QSignalSpy websites(&store, &ProfileSettings::websitesChanged);
    QSignalSpy images(&store, &ProfileSettings::imagesChanged);
    QSignalSpy dateTimes(&store, &ProfileSettings::dateTimesChanged);
    QSignalSpy servers(&store, &ProfileSettings::serversChanged);

    OmWebsite a;
    a.name = QStringLiteral("a");
    OmWebsite b;
    b.name = QStringLiteral("b");
    store.addWebsite(a);
    store.addWebsite(b);
    QCOMPARE(a.id, 1);
    QCOMPARE(b.id, 2);
    QCOMPARE(websites.count(), 2);

    b.url = QStringLiteral("http://changed");
    QVERIFY(store.updateWebsite(b));
    QCOMPARE(store.valueAs<OmWebsiteList>(ProfileSettings::Websites).at(1).url, b.url);
    OmWebsite unknown;
    unknown.id = 99;
    QVERIFY(!store.updateWebsite(unknown));
    store.removeWebsite(99);
    QCOMPARE(websites.count(), 3);
    store.removeWebsite(1);
    QCOMPARE(store.valueAs<OmWebsiteList>(ProfileSettings::Websites), OmWebsiteList({b}));

    OmImage image;
    image.name = QStringLiteral("map");
    image.url = QStringLiteral("http://image");
    store.addImage(image);
    OmImage other = image;
    other.url = QStringLiteral("http://elsewhere");
    store.removeImage(other);
    QCOMPARE(store.valueAs<OmImageList>(ProfileSettings::Images).size(), 1);
    QCOMPARE(images.count(), 2);
    store.removeImage(image);
    QVERIFY(store.valueAs<OmImageList>(ProfileSettings::Images).isEmpty());

    OmDateTime clock;
    clock.name = QStringLiteral("clock");
    store.addDateTime(clock);
    OmDateTime sameButFormat = clock;
    sameButFormat.format = QStringLiteral("yyyy");
    store.removeDateTime(sameButFormat);
    QVERIFY(store.valueAs<OmDateTimeList>(ProfileSettings::DateTimes).isEmpty());
    QCOMPARE(dateTimes.count(), 2);

    OmServer first;
    first.setName(QStringLiteral("first"));
    OmServer second;
    second.setName(QStringLiteral("second"));
    store.addServer(first);
    store.addServer(second);
    const OmServerList list = store.valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.first().name(), QStringLiteral("second"));
    QCOMPARE(servers.count(), 2);
}

void TestProfiles::saveIsCheckedAndWrites()
{
    const QString path = profilePath(QStringLiteral("saves"));
    {
        ProfileSettings store(path);
        QVERIFY(store.save());
        QVERIFY(store.file().holdsLock());
        store.setValue(ProfileSettings::ViewerType, 1);
        AppState::setImportingConfig(true);
        QVERIFY(!store.save());
        AppState::setImportingConfig(false);
        QVERIFY(!readProfile(path).contains("ViewerType"));

        // Shorter content leaves no trace of the longer one.
        store.setValue(ProfileSettings::CellBorderColor, QString(500, QLatin1Char('x')));
        QVERIFY(store.save());
        store.setValue(ProfileSettings::CellBorderColor, QVariant());
        QVERIFY(store.save());
        QVERIFY(!readProfile(path).isEmpty());
        QVERIFY(!readProfile(path).contains("CellBorderColor"));
    }

    // A store that does not hold the lock of an existing file does not write it.
    const QByteArray before = fileBytes(path);
    {
        ProfileSettings unlocked(path);
        unlocked.setValue(ProfileSettings::ViewerType, 2);
        QVERIFY(!unlocked.save());
    }
    QCOMPARE(fileBytes(path), before);

    // A write that fails is reported. The file is replaced through a save file beside the one a
    // link names, so a link into a folder that does not exist makes the write fail (even for root,
    // whom permissions do not stop).
    const QString nowhere = profilePath(QStringLiteral("nowhere"));
    QVERIFY(QFile::link(QDir(QDir::tempPath()).filePath(QStringLiteral("om-missing-folder/x.omjs")), nowhere));
    ProfileSettings store(nowhere);
    QVERIFY(!store.save());
    QVERIFY(!store.file().holdsLock());
}

void TestProfiles::lockAgainstOtherProcess()
{
    const QString path = profilePath(QStringLiteral("shared"));
    {
        ProfileSettings creator(path);
        QVERIFY(creator.save());
    }
    const QByteArray before = fileBytes(path);
    {
        LockHolder holder(path);
        QCOMPARE(holder.answer(), QByteArray("locked"));
        ProfileSettings store(path);
        QVERIFY(store.load());
        QVERIFY(!store.file().holdsLock());
        store.setValue(ProfileSettings::ViewerType, 2);
        QVERIFY(!store.save());
    }
    QCOMPARE(fileBytes(path), before);

    ProfileSettings store(path);
    QVERIFY(store.load());
    QVERIFY(store.file().holdsLock());
    LockHolder late(path);
    QCOMPARE(late.answer(), QByteArray("refused"));
}

void TestProfiles::lockSurvivesOwnReopening()
{
    const QString path = profilePath(QStringLiteral("reopened"));
    {
        ProfileSettings creator(path);
        creator.setPassword(QStringLiteral("pw"));
        QVERIFY(creator.save());
    }
    ProfileSettings current(path);
    current.setPassword(QStringLiteral("pw"));
    QVERIFY(current.load());
    QVERIFY(current.file().holdsLock());

    // What the dialogs and the profile manager do with the same file meanwhile.
    QVERIFY(ProfileSettings(path).checkPassword(QStringLiteral("pw")));
    QVERIFY(ProfileSettings(path).needsPassword());
    {
        ProfileSettings temporary(path);
        temporary.setPassword(QStringLiteral("pw"));
        QVERIFY(temporary.load());
        QVERIFY(temporary.file().holdsLock());
        QVERIFY(temporary.save());
    }
    {
        QFile plain(path);
        QVERIFY(plain.open(QIODevice::ReadOnly));
    }

    QVERIFY(current.file().holdsLock());
    LockHolder other(path);
    QCOMPARE(other.answer(), QByteArray("refused"));
    QVERIFY(current.save());
}

namespace {

// What this process's open descriptors name in the folder, as the system shows them.
QStringList openFilesIn(const QString &folder)
{
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    QStringList names;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(entry));
        if (target.startsWith(prefix))
            names << target;
    }
    return names;
}

} // namespace

void TestProfiles::savedProfileHoldsOnlyNamedFiles()
{
    // A save replaces the file through a save file that may have no name until the commit; the
    // lock held afterwards still names the profile file, for a new file and a replaced one.
    const QString path = profilePath(QStringLiteral("named"));
    const QString folder = QFileInfo(path).absolutePath();
    ProfileSettings store(path);
    for (int save = 0; save < 2; ++save) {
        store.setValue(ProfileSettings::ViewerType, save);
        QVERIFY(store.save());
        const QStringList names = openFilesIn(folder);
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QVERIFY2(QFileInfo(name).canonicalFilePath() == QFileInfo(path).canonicalFilePath(), qPrintable(name));
        QVERIFY(store.file().holdsLock());
        LockHolder other(path);
        QCOMPARE(other.answer(), QByteArray("refused"));
    }
    // Let go, the lock leaves nothing behind that keeps another process out.
    QVERIFY(store.file().unlock());
    LockHolder next(path);
    QCOMPARE(next.answer(), QByteArray("locked"));
}

void TestProfiles::savedServerCredentialsUseTheStoreKey()
{
    const QString path = profilePath(QStringLiteral("servers"));
    KeysFile::instance()->setKey(QStringLiteral("servers"), QStringLiteral("pw"), QStringLiteral("profile-key"));
    OmServer server;
    server.setName(QStringLiteral("site"));
    server.setUrl(QUrl(QStringLiteral("https://operator:s3cret@server.example:8443")));
    {
        ProfileSettings store(path);
        store.setPassword(QStringLiteral("pw"));
        store.addServer(server);
        QVERIFY(store.save());
    }
    const QJsonObject saved = readProfile(path).value("Servers").toArray().first().toObject();
    QVERIFY(!saved.value("url").toString().contains(QStringLiteral("s3cret")));
    QVERIFY(!fileBytes(path).contains("s3cret"));

    // The store is not the application's current one while it loads.
    ProfileSettings store(path);
    store.setPassword(QStringLiteral("pw"));
    QVERIFY(store.load());
    const OmServerList servers = store.valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(servers.size(), 1);
    QCOMPARE(servers.first().url().password(), QStringLiteral("s3cret"));
    QCOMPARE(servers.first().url().userName(), QStringLiteral("operator"));
}

namespace {

// Whatever is written to the process's standard error while it lives, and every message.
class StderrCapture
{
public:
    StderrCapture()
    {
        messages().clear();
        m_previousHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages().append(text); });
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // Ends the capture and gives what was written.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            qInstallMessageHandler(m_previousHandler);
        }
        m_file.seek(0);
        return m_file.readAll();
    }
    static QStringList &messages()
    {
        static QStringList all;
        return all;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QtMessageHandler m_previousHandler = nullptr;
};

// The key store on disk with the profile's copy of its key cut short, read anew.
void damageKeyEntry(const QString &name, const QString &password, const QString &key)
{
    KeysFile::destroyInstance();
    QByteArray underMaster;
    QByteArray underProfile;
    QVERIFY(encryptData(key.toLatin1(), QString(), underMaster));
    QVERIFY(encryptData(key.toLatin1(), password, underProfile));
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << KeysFile::Magic << KeysFile::Version << qint32(1) << name << underMaster
               << underProfile.left(underProfile.size() - 5) << name << false;
    }
    QFile keys(ConfigFolders::keysFilePath());
    QVERIFY(keys.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(keys.write(bytes), bytes.size());
}

// A stored "logPass" that the key text opens into credentials.
bool opensUnder(const QString &logPass, const QString &key)
{
    QByteArray plain;
    return decryptData(QByteArray::fromBase64(logPass.toLatin1()).mid(20), key, plain) && plain.contains(':');
}

} // namespace

void TestProfiles::damagedKeyEntryKeepsTheCredentials()
{
    const QString name = QStringLiteral("nightshift");
    const QString password = QStringLiteral("Secret-9");
    const QString key = QStringLiteral("profile-key-of-thirty-two-chars!");
    const QString path = profilePath(name);
    QVERIFY(KeysFile::instance()->setKey(name, password, key));
    QVERIFY(KeysFile::instance()->save());
    OmServer server;
    server.setName(QStringLiteral("site"));
    server.setUrl(QUrl(QStringLiteral("https://operator:s3cret@server.example:8443")));
    {
        ProfileSettings store(path);
        store.setPassword(password);
        store.addServer(server);
        QVERIFY(store.save());
    }
    const auto logPass = [&path] {
        return readProfile(path).value("Servers").toArray().first().toObject().value("logPass").toString();
    };
    const QString stored = logPass();
    QVERIFY(!stored.isEmpty());

    damageKeyEntry(name, password, key);

    StderrCapture capture;
    {
        ProfileSettings store(path);
        store.setPassword(password);
        QVERIFY(store.load());
        const OmServer opened = store.valueAs<OmServerList>(ProfileSettings::Servers).value(0);
        QCOMPARE(opened.name(), QStringLiteral("site"));
        QVERIFY(opened.url().password().isEmpty());
        QVERIFY(opened.hasUnreadCredentials());
        QVERIFY(store.save());
    }
    const QByteArray written = capture.restore();
    // Nothing of the cipher library on the standard error.
    QVERIFY2(written.isEmpty(), written.constData());
    // One warning that names the profile and holds no secret.
    const QStringList warnings = StderrCapture::messages().filter(QStringLiteral("key store"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(name));
    for (const QString &secret : {password, key, QStringLiteral("s3cret")})
        QVERIFY(!StderrCapture::messages().join('\n').contains(secret));
    // The stored credentials are written back as they were.
    QCOMPARE(logPass(), stored);
}

void TestProfiles::credentialsTypedWithoutTheKey_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("problem");
    QTest::newRow("damaged entry") << true << "cannot be deciphered";
    QTest::newRow("missing entry") << false << "has no entry";
}

void TestProfiles::credentialsTypedWithoutTheKey()
{
    QFETCH(bool, damaged);
    QFETCH(QString, problem);
    const QString name = QStringLiteral("dayshift");
    const QString password = QStringLiteral("Secret-9");
    const QString key = QStringLiteral("profile-key-of-thirty-two-chars!");
    const QString path = profilePath(name);
    QVERIFY(KeysFile::instance()->setKey(name, password, key));
    QVERIFY(KeysFile::instance()->save());
    OmServer kept;
    kept.setName(QStringLiteral("kept"));
    kept.setUrl(QUrl(QStringLiteral("http://operator:s3cret@10.0.0.1")));
    {
        ProfileSettings store(path);
        store.setPassword(password);
        store.addServer(kept);
        QVERIFY(store.save());
    }
    const auto servers = [&path] { return readProfile(path).value("Servers").toArray(); };
    const QString stored = servers().first().toObject().value("logPass").toString();
    QVERIFY(opensUnder(stored, key));

    if (damaged) {
        damageKeyEntry(name, password, key);
    } else {
        KeysFile::instance()->removeKey(name);
        QVERIFY(KeysFile::instance()->save());
        KeysFile::destroyInstance();
    }
    StderrCapture capture;
    {
        ProfileSettings store(path);
        store.setPassword(password);
        QVERIFY(store.load());
        QVERIFY(store.cipherKey().isEmpty());
        OmServerList list = store.valueAs<OmServerList>(ProfileSettings::Servers);
        QVERIFY(list.first().hasUnreadCredentials());
        // Typed while the key cannot be had: new credentials for the stored server, and a new one.
        list.first().setUrl(QUrl(QStringLiteral("http://operator:typed-1@10.0.0.1")));
        OmServer added;
        added.setName(QStringLiteral("added"));
        added.setUrl(QUrl(QStringLiteral("http://guest:typed-2@10.0.0.2")));
        list.append(added);
        store.setValue(ProfileSettings::Servers, QVariant::fromValue(list));
        QVERIFY(store.save());
        // They serve this session.
        list = store.valueAs<OmServerList>(ProfileSettings::Servers);
        QCOMPARE(list.first().url().password(), QStringLiteral("typed-1"));
        QCOMPARE(list.last().url().password(), QStringLiteral("typed-2"));
    }
    capture.restore();
    const QStringList warnings = StderrCapture::messages().filter(QStringLiteral("key store"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(name));
    QVERIFY2(warnings.first().contains(problem), qPrintable(warnings.first()));
    for (const QString &secret : {password, key, QStringLiteral("s3cret"), QStringLiteral("typed-")})
        QVERIFY(!StderrCapture::messages().join('\n').contains(secret));

    // The file holds what was stored, as it was, and nothing enciphered under an empty key.
    const QJsonArray written = servers();
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.at(0).toObject().value("logPass").toString(), stored);
    QVERIFY(!written.at(1).toObject().contains("logPass"));
    QVERIFY(!fileBytes(path).contains("typed-"));
    for (const QJsonValue &server : written)
        QVERIFY(!opensUnder(server.toObject().value("logPass").toString(), QString()));

    // With the key back, the stored credentials open as before.
    KeysFile::destroyInstance();
    QVERIFY(KeysFile::instance()->setKey(name, password, key));
    ProfileSettings store(path);
    store.setPassword(password);
    QVERIFY(store.load());
    QCOMPARE(store.valueAs<OmServerList>(ProfileSettings::Servers).first().url().password(),
             QStringLiteral("s3cret"));
}

void TestProfiles::credentialsOfTheEmptyKeyMoveToTheKey()
{
    // Written by a build that went on without the profile's key.
    const QString name = QStringLiteral("older");
    const QString password = QStringLiteral("pw");
    const QString key = QStringLiteral("the-profile-key");
    const QString path = profilePath(name);
    QByteArray cipherText;
    QVERIFY(encryptData("operator:s3cret", QString(), cipherText));
    const QString underEmptyKey = QString::fromLatin1((Utils::randomString(20).toLatin1() + cipherText).toBase64());
    OmServer server;
    server.setName(QStringLiteral("site"));
    QJsonObject record = server.toJson().toObject();
    record.insert(QStringLiteral("logPass"), underEmptyKey);
    {
        ProfileSettings store(path);
        store.setPassword(password);
        QVERIFY(store.save());
    }
    QJsonObject profile = readProfile(path);
    profile.insert(QStringLiteral("Servers"), QJsonArray{record});
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(profile).toJson());
    file.close();
    const auto logPass = [&path] {
        return readProfile(path).value("Servers").toArray().first().toObject().value("logPass").toString();
    };
    const auto saveAgain = [&] {
        ProfileSettings store(path);
        store.setPassword(password);
        QVERIFY(store.load());
        const QUrl url = store.valueAs<OmServerList>(ProfileSettings::Servers).first().url();
        QCOMPARE(url.userName(), QStringLiteral("operator"));
        QCOMPARE(url.password(), QStringLiteral("s3cret"));
        store.setValue(ProfileSettings::ViewerType, 1);
        QVERIFY(store.save());
    };

    // Still without the key: read, and written back as they were.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The key of the profile older in the key store has no entry")));
    saveAgain();
    QCOMPARE(logPass(), underEmptyKey);

    // With a key: written under it.
    QVERIFY(KeysFile::instance()->setKey(name, password, key));
    saveAgain();
    QVERIFY(opensUnder(logPass(), key));
    QVERIFY(!opensUnder(logPass(), QString()));
    saveAgain();
}

void TestProfiles::scaledFont()
{
    QLabel label;
    Utils::setScaledFont(&label, 12);
    QCOMPARE(label.font().pixelSize(), 12);
    ProfileSettings settings;
    AppState::setProfileStore(&settings);
    // The open profile is closed again also when a check fails.
    const auto closeProfile = qScopeGuard([] { AppState::setProfileStore(nullptr); });
    settings.setValue(ProfileSettings::InterfaceFontSize, 1.7);
    Utils::setScaledFont(&label, 12);
    QCOMPARE(label.font().pixelSize(), 20);
    settings.setValue(ProfileSettings::InterfaceFontSize, 2.0);
    Utils::setScaledFont(&label, 9);
    QCOMPARE(label.font().pixelSize(), 18);
    Utils::setScaledFont(nullptr, 9);
}
