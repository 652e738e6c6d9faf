#include "tst_profiles.h"

#include "core/configfolders.h"
#include "profiles/keysfile.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList names(const ProfileManager &manager)
{
    QStringList result;
    for (int i = 0; i < manager.count(); ++i)
        result.append(manager.at(i).name());
    return result;
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

void TestProfiles::scanFolder()
{
    touch(profilePath(QStringLiteral("a")));
    touch(profilePath(QStringLiteral("B")));
    touch(profilePath(QStringLiteral("c"), QStringLiteral(".omcl")));
    touch(profilePath(QStringLiteral("a"), QStringLiteral(".omcl")));
    touch(profilePath(QStringLiteral("other"), QStringLiteral(".txt")));

    ProfileManager manager;
    QCOMPARE(names(manager), QStringList({"a", "B", "c"}));
    QVERIFY(!QFile::exists(profilePath(QStringLiteral("a"), QStringLiteral(".omcl"))));
    QVERIFY(manager.contains(QStringLiteral("B")));
    QVERIFY(!manager.contains(QStringLiteral("b")));
    QVERIFY(manager.profile(QStringLiteral("x")).isNull());
    QCOMPARE(manager.profile(QStringLiteral("c")).fileName(), profilePath(QStringLiteral("c"), QStringLiteral(".omcl")));
    QCOMPARE(Profile(QStringLiteral("new")).fileName(), profilePath(QStringLiteral("new")));
    QVERIFY(Profile().fileName().isEmpty());
}

void TestProfiles::createEditRemove()
{
    ProfileManager manager;
    QSignalSpy updated(&manager, &ProfileManager::updated);

    QVERIFY(manager.create(Profile(QStringLiteral("ops"), QStringLiteral("one"))));
    QCOMPARE(updated.count(), 1);
    QVERIFY(!manager.create(Profile(QStringLiteral("ops"), QStringLiteral("two"))));
    QVERIFY(!manager.create(Profile(QString())));
    QVERIFY(!manager.create(Profile(QStringLiteral("../outside"))));
    QVERIFY(!QFile::exists(ConfigFolders::configDir() + QStringLiteral("/outside.omjs")));
    QCOMPARE(updated.count(), 1);
    QVERIFY(ProfileSettings(profilePath(QStringLiteral("ops"))).checkPassword(QStringLiteral("one")));
    QVERIFY(!KeysFile::instance()->key(QStringLiteral("ops"), QStringLiteral("one")).isEmpty());

    // A file written by another process after the scan is not taken over.
    touch(profilePath(QStringLiteral("foreign")));
    QVERIFY(!manager.create(Profile(QStringLiteral("foreign"))));

    {
        ProfileSettings store(profilePath(QStringLiteral("ops")));
        store.setPassword(QStringLiteral("one"));
        QVERIFY(store.load());
        store.setValue(ProfileSettings::ViewerType, 2);
    }

    // Password change: same settings, new password only.
    const QString oldKey = KeysFile::instance()->key(QStringLiteral("ops"), QStringLiteral("one"));
    QVERIFY(manager.edit(Profile(QStringLiteral("ops"), QStringLiteral("one")),
                         Profile(QStringLiteral("ops"), QStringLiteral("two"))));
    ProfileSettings probe(profilePath(QStringLiteral("ops")));
    QVERIFY(probe.checkPassword(QStringLiteral("two")));
    QVERIFY(!probe.checkPassword(QStringLiteral("one")));
    const QString newKey = KeysFile::instance()->key(QStringLiteral("ops"), QStringLiteral("two"));
    QVERIFY(!newKey.isEmpty());
    QVERIFY(newKey != oldKey);

    // Rename: one file under the new name with the old settings.
    QVERIFY(manager.edit(Profile(QStringLiteral("ops"), QStringLiteral("two")),
                         Profile(QStringLiteral("night"), QStringLiteral("three"))));
    QVERIFY(!QFile::exists(profilePath(QStringLiteral("ops"))));
    QVERIFY(!manager.contains(QStringLiteral("ops")));
    QVERIFY(manager.contains(QStringLiteral("night")));
    {
        ProfileSettings store(profilePath(QStringLiteral("night")));
        store.setPassword(QStringLiteral("three"));
        QVERIFY(store.load());
        QCOMPARE(store.valueAs<int>(ProfileSettings::ViewerType), 2);
    }

    // Removing drops the profile and its key; a file already gone is no obstacle.
    KeysFile::instance()->setLocked(QStringLiteral("night"), true);
    QVERIFY(manager.remove(manager.profile(QStringLiteral("night"))));
    QVERIFY(!QFile::exists(profilePath(QStringLiteral("night"))));
    QVERIFY(!KeysFile::instance()->isLocked(QStringLiteral("night")));
    QVERIFY(manager.create(Profile(QStringLiteral("gone"))));
    QVERIFY(QFile::remove(profilePath(QStringLiteral("gone"))));
    QVERIFY(manager.remove(Profile(QStringLiteral("gone"))));
    QVERIFY(!manager.contains(QStringLiteral("gone")));
}

void TestProfiles::editWithWrongPasswordChangesNothing()
{
    ProfileManager manager;
    QVERIFY(manager.create(Profile(QStringLiteral("guarded"), QStringLiteral("right"))));
    const QString key = KeysFile::instance()->key(QStringLiteral("guarded"), QStringLiteral("right"));
    QFile file(profilePath(QStringLiteral("guarded")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    for (const QString &newName : {QStringLiteral("guarded"), QStringLiteral("renamed")}) {
        QVERIFY(!manager.edit(Profile(QStringLiteral("guarded"), QStringLiteral("wrong")),
                              Profile(newName, QStringLiteral("new"))));
        QCOMPARE(KeysFile::instance()->key(QStringLiteral("guarded"), QStringLiteral("right")), key);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QVERIFY(!QFile::exists(profilePath(QStringLiteral("renamed"))));
    }
}

void TestProfiles::facadesShareState()
{
    touch(profilePath(QStringLiteral("first")));
    {
        ProfileManager one;
        ProfileManager two;
        QSignalSpy twoUpdated(&two, &ProfileManager::updated);
        QVERIFY(one.create(Profile(QStringLiteral("second"))));
        QCOMPARE(two.count(), 2);
        QCOMPARE(twoUpdated.count(), 1);
        one.setMasterPassword(QStringLiteral("kept"));
        QCOMPARE(two.masterPassword(), QStringLiteral("kept"));
        QVERIFY(!two.isMasterUnlocked());
    }
    touch(profilePath(QStringLiteral("third")));
    ProfileManager fresh;
    QCOMPARE(names(fresh), QStringList({"first", "second", "third"}));
    QVERIFY(fresh.masterPassword().isEmpty());
}
