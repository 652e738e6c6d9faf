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

void TestProfiles::sharedKeyNamesAreRefused()
{
    ProfileManager manager;
    KeysFile *keys = KeysFile::instance();
    QVERIFY(manager.create(Profile(QStringLiteral("site.day"), QStringLiteral("d"))));
    const QString dayKey = keys->key(QStringLiteral("site"), QStringLiteral("d"));
    QVERIFY(!dayKey.isEmpty());

    // Names that agree up to the first dot would take over the entry "site".
    for (const QString &name : {QStringLiteral("site.night"), QStringLiteral("site")}) {
        QCOMPARE(manager.keySharer(name), QStringLiteral("site.day"));
        QVERIFY(!manager.create(Profile(name, QStringLiteral("n"))));
        QVERIFY(!QFile::exists(profilePath(name)));
        QVERIFY(!manager.contains(name));
    }
    QCOMPARE(keys->key(QStringLiteral("site"), QStringLiteral("d")), dayKey);
    QVERIFY(manager.keySharer(QStringLiteral("sites.night")).isEmpty());
    QVERIFY(manager.create(Profile(QStringLiteral("sites.night"), QStringLiteral("n"))));

    // A rename onto the entry of another profile is refused; onto its own entry it is not.
    QVERIFY(!manager.edit(Profile(QStringLiteral("sites.night"), QStringLiteral("n")),
                          Profile(QStringLiteral("site.dusk"), QStringLiteral("n"))));
    QVERIFY(!QFile::exists(profilePath(QStringLiteral("site.dusk"))));
    QVERIFY(manager.contains(QStringLiteral("sites.night")));
    QCOMPARE(keys->key(QStringLiteral("site"), QStringLiteral("d")), dayKey);
    QVERIFY(manager.edit(Profile(QStringLiteral("site.day"), QStringLiteral("d")),
                         Profile(QStringLiteral("site.dusk"), QStringLiteral("d"))));
    QVERIFY(!keys->key(QStringLiteral("site"), QStringLiteral("d")).isEmpty());

    // A profile file another process made after the scan counts as well.
    touch(profilePath(QStringLiteral("site.old")));
    QCOMPARE(manager.keySharer(QStringLiteral("site.dusk"), QStringLiteral("site.dusk")),
             QStringLiteral("site.old"));
    QVERIFY(!manager.create(Profile(QStringLiteral("site.noon"))));

    // Two profiles that share an entry already (an older version made them): a new password
    // would re-key it, so it is refused; an edit that keeps the password keeps the key.
    const QString duskKey = keys->key(QStringLiteral("site"), QStringLiteral("d"));
    QVERIFY(!manager.edit(Profile(QStringLiteral("site.dusk"), QStringLiteral("d")),
                          Profile(QStringLiteral("site.dusk"), QStringLiteral("new"))));
    QCOMPARE(keys->key(QStringLiteral("site"), QStringLiteral("d")), duskKey);
    QVERIFY(ProfileSettings(profilePath(QStringLiteral("site.dusk"))).checkPassword(QStringLiteral("d")));
    QVERIFY(manager.edit(Profile(QStringLiteral("site.dusk"), QStringLiteral("d")),
                         Profile(QStringLiteral("site.dusk"), QStringLiteral("d"))));
    QCOMPARE(keys->key(QStringLiteral("site"), QStringLiteral("d")), duskKey);
    // A name of its own gives it a key of its own.
    QVERIFY(manager.edit(Profile(QStringLiteral("site.dusk"), QStringLiteral("d")),
                         Profile(QStringLiteral("dusk"), QStringLiteral("new"))));
    QVERIFY(!keys->key(QStringLiteral("dusk"), QStringLiteral("new")).isEmpty());
}
