/*
 * Tests turning an older binary profile into its JSON form. The helpers build such a profile by
 * hand: values in their old layouts are streamed to plain text and enciphered with a key, and that
 * key is stored in the keys file under the profile's name and password. The tests then load the
 * old path through ProfileSettings and check the converted values, the new file and the backup of
 * the old one. Failed loads must leave the old file where it was.
 */
#include "tst_profiles.h"

#include "core/configfolders.h"
#include "profiles/cipher.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/keysfile.h"
#include "profiles/legacyprofilereader.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A variant of a registered type whose payload is written in its older binary form.
void writeLegacyVariant(QDataStream &out, const QVariant &sample, const QByteArray &currentPayload,
                        const QByteArray &legacyPayload)
{
    // The variant is streamed whole, and the size of its current payload is cut from the end. What
    // is left is the variant's own header with the type, which then precedes the older payload.
    // This holds only if currentPayload is what the same sample streams to under the same stream
    // version.
    QByteArray whole;
    {
        QDataStream stream(&whole, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_0);
        stream << sample;
    }
    const QByteArray header = whole.left(whole.size() - currentPayload.size());
    out.writeRawData(header.constData(), int(header.size()));
    out.writeRawData(legacyPayload.constData(), int(legacyPayload.size()));
}

// The stream version has to match the one in writeLegacyVariant; another version could give a
// different size and cut the header in the wrong place.
template <typename T>
QByteArray currentPayload(const T &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_0);
    stream << value;
    return bytes;
}

// With windows the layout is a tag, a count and one byte array per window; for 2 that is the tag,
// 2 and two arrays. With 0 just the four bytes of the other tag are written, without a count.
QByteArray savedStateWithWindows(int windows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << quint32(windows ? 0x20000 : 0x1FFFF);
    stream.setVersion(QDataStream::Qt_5_0);
    if (windows) {
        stream << qint32(windows);
        for (int i = 0; i < windows; ++i)
            stream << QByteArray("older window");
    }
    return bytes;
}

QByteArray legacyPlainText(quint32 magic, const QUuid &deskId)
{
    QByteArray plain;
    QDataStream stream(&plain, QIODevice::WriteOnly);
    stream << magic << quint32(1);
    stream.setVersion(QDataStream::Qt_5_0);
    // The count has to match the name and value pairs that follow: four here, then Joystick and
    // Desks.
    stream << qint32(6);
    stream << QStringLiteral("ViewerType") << QVariant(2);
    // An unknown name must be dropped without upsetting the pairs after it.
    stream << QStringLiteral("NoSuchKey") << QVariant(QStringLiteral("dropped"));
    stream << QStringLiteral("CellBorderColor") << QVariant(QStringLiteral("#abcdef"));
    stream << QStringLiteral("SavedState") << QVariant(savedStateWithWindows(2));

    // Joystick: one binding set in the version 1 form.
    QByteArray joystick;
    {
        QDataStream legacy(&joystick, QIODevice::WriteOnly);
        legacy << qint16(1) << quint32(1) << qint32(4) << quint16(14);
    }
    stream << QStringLiteral("Joystick");
    writeLegacyVariant(stream, QVariant::fromValue(JoystickSettings()),
                       currentPayload(JoystickSettings()), joystick);

    // Desks: a list of one desk in the version 1 form.
    OmDeskList sample;
    QByteArray desks;
    {
        QDataStream legacy(&desks, QIODevice::WriteOnly);
        legacy.setVersion(QDataStream::Qt_5_0);
        // The first number is the length of the list; the second is the version of its one desk,
        // followed by id, name and state.
        legacy << quint32(1) << qint16(1) << deskId << QStringLiteral("Night shift")
               << savedStateWithWindows(1);
    }
    stream << QStringLiteral("Desks");
    writeLegacyVariant(stream, QVariant::fromValue(sample), currentPayload(sample), desks);
    return plain;
}

// The password opens the stored key, and the key opens the profile, so the key must be saved
// before a test can load the file. Returns false as soon as one step fails.
bool writeLegacyProfile(const QString &path, const QString &name, const QString &password,
                        quint32 magic, const QUuid &deskId = QUuid())
{
    const QString key = QStringLiteral("legacy-key-of-") + name;
    if (!KeysFile::instance()->setKey(name, password, key) || !KeysFile::instance()->save())
        return false;
    QByteArray cipherText;
    if (!encryptData(legacyPlainText(magic, deskId), key, cipherText))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(cipherText) == cipherText.size();
}

// An empty name gives the folder with a trailing slash, which legacyImport uses to create it.
QString backupPath(const QString &fileName)
{
    return QStringLiteral("%1/backupProfiles/%2").arg(QDir(ConfigFolders::configDir()).absolutePath(), fileName);
}

QJsonObject documentObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

void TestProfiles::legacyImport()
{
    const QUuid deskId = QUuid::createUuid();
    const QString legacy = profilePath(QStringLiteral("old"), QStringLiteral(".omcl"));
    QVERIFY(writeLegacyProfile(legacy, QStringLiteral("old"), QStringLiteral("pw"), 0x4F4D434C, deskId));
    QVERIFY(QDir().mkpath(QFileInfo(backupPath(QString())).absolutePath()));
    {
        QFile older(backupPath(QStringLiteral("old.omcl")));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("an older backup");
    }

    ProfileSettings probe(legacy);
    QVERIFY(probe.checkPassword(QStringLiteral("pw")));
    QVERIFY(!probe.checkPassword(QStringLiteral("wrong")));

    ProfileSettings store(legacy);
    store.setPassword(QStringLiteral("pw"));
    QVERIFY(store.load());
    QVERIFY(!isImportingLegacyProfile);
    // After the import the store itself has moved to the new path and holds that file's lock.
    QCOMPARE(store.fileName(), profilePath(QStringLiteral("old")));
    QVERIFY(store.file().holdsLock());
    QVERIFY(QFile::exists(profilePath(QStringLiteral("old"))));
    QVERIFY(!QFile::exists(legacy));
    QFile backup(backupPath(QStringLiteral("old.omcl")));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QVERIFY(backup.readAll() != "an older backup");

    QCOMPARE(store.valueAs<int>(ProfileSettings::ViewerType), 2);
    QCOMPARE(store.value(ProfileSettings::CellBorderColor).toString(), QStringLiteral("#abcdef"));
    const QJsonObject state = documentObject(store.valueAs<QByteArray>(ProfileSettings::SavedState));
    QCOMPARE(state.value("windows").toArray().size(), 2);

    const JoystickSettingsList joystick = store.valueAs<JoystickSettingsList>(ProfileSettings::Joystick);
    // The old form held one binding set, not a list; it becomes a list with the default entry
    // alone.
    QCOMPARE(joystick.size(), 1);
    QVERIFY(joystick.first().serverId.isNull());
    QCOMPARE(joystick.action(4, QUuid()), 14);

    const OmDeskList desks = store.valueAs<OmDeskList>(ProfileSettings::Desks);
    QCOMPARE(desks.size(), 1);
    QCOMPARE(desks.first().id, deskId);
    QCOMPARE(desks.first().name, QStringLiteral("Night shift"));
    QCOMPARE(documentObject(desks.first().state).value("windows").toArray().size(), 1);

    // The JSON form opens with the same password and holds the converted values.
    ProfileSettings reopened(profilePath(QStringLiteral("old")));
    QVERIFY(reopened.checkPassword(QStringLiteral("pw")));
    // The file is read as plain JSON without a password, to see what was written and not what the
    // store makes of it.
    const QJsonObject json = documentObject([&] {
        QFile f(profilePath(QStringLiteral("old")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    QVERIFY(!json.contains("NoSuchKey"));
    QCOMPARE(json.value("Desks").toArray().size(), 1);
}

void TestProfiles::legacyImportFailures()
{
    // A wrong password changes nothing on disk.
    const QString locked = profilePath(QStringLiteral("locked"), QStringLiteral(".omcl"));
    QVERIFY(writeLegacyProfile(locked, QStringLiteral("locked"), QStringLiteral("pw"), 0x4F4D434C));
    {
        ProfileSettings store(locked);
        store.setPassword(QStringLiteral("wrong"));
        QVERIFY(!store.load());
        QVERIFY(!store.isLoaded());
    }
    QVERIFY(QFile::exists(locked));
    QVERIFY(!QFile::exists(profilePath(QStringLiteral("locked"))));

    // A wrong magic is reported and the file is not moved.
    const QString bad = profilePath(QStringLiteral("badmagic"), QStringLiteral(".omcl"));
    // The password is right here, so the deciphering works and it is the format check that has to
    // refuse the file.
    QVERIFY(writeLegacyProfile(bad, QStringLiteral("badmagic"), QString(), 0x12345678));
    QTest::ignoreMessage(QtCriticalMsg, "[badmagic] Bad file format");
    {
        ProfileSettings store(bad);
        QVERIFY(!store.load());
    }
    QVERIFY(!isImportingLegacyProfile);
    QVERIFY(QFile::exists(bad));
    QVERIFY(!QFile::exists(backupPath(QStringLiteral("badmagic.omcl"))));
    QVERIFY(!QFile::exists(profilePath(QStringLiteral("badmagic"))));

    // The old file is moved only once its JSON form is written.
    const QString blocked = profilePath(QStringLiteral("blocked"), QStringLiteral(".omcl"));
    QVERIFY(writeLegacyProfile(blocked, QStringLiteral("blocked"), QString(), 0x4F4D434C));
    // A folder at the path of the JSON file makes writing it fail after the old file was read.
    QVERIFY(QDir().mkpath(profilePath(QStringLiteral("blocked"))));
    {
        ProfileSettings store(blocked);
        QVERIFY(!store.load());
    }
    QVERIFY(QFile::exists(blocked));
    QVERIFY(!QFile::exists(backupPath(QStringLiteral("blocked.omcl"))));
}

void TestProfiles::legacySavedState()
{
    const QJsonObject two = documentObject(LegacyProfileReader::convertSavedState(savedStateWithWindows(2)));
    QCOMPARE(two.keys(), QStringList({"windows"}));
    QCOMPARE(two.value("windows").toArray().size(), 2);
    // No windows gives an empty JSON object, not empty bytes, so the result can still be parsed.
    const QByteArray empty = LegacyProfileReader::convertSavedState(savedStateWithWindows(0));
    QVERIFY(QJsonDocument::fromJson(empty).isObject());
    QVERIFY(documentObject(empty).isEmpty());
    QVERIFY(documentObject(LegacyProfileReader::convertSavedState(QByteArray())).isEmpty());
}
