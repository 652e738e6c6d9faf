#include "profiles/profilemanager.h"

#include "core/configfolders.h"
#include "core/utils.h"
#include "profiles/keysfile.h"
#include "profiles/mastersettings.h"
#include "profiles/profilesettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

ProfileManagerPrivate *thePrivate = nullptr;
int facadeCount = 0;

constexpr int ProfileKeyLength = 32;
constexpr int ExtensionLength = 5;

QFileInfoList profileFiles(const QString &pattern)
{
    const QDir folder(ConfigFolders::profilesDir());
    return folder.entryInfoList({pattern}, QDir::Files | QDir::Readable | QDir::Writable,
                                QDir::Name | QDir::IgnoreCase);
}

// A profile name becomes a file name in the profiles folder: it must not reach another folder.
bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString keyNameOf(const Profile &profile)
{
    return ProfileSettings(profile.fileName()).profileName();
}

QString keyNameOf(const QString &profileName)
{
    return keyNameOf(Profile(profileName));
}

// Opens and write-locks the store's file so that its next save writes.
bool takeLock(ProfileSettings &store)
{
    QtLockedFile &file = store.file();
    if (!file.isOpen() && !file.open(QIODevice::ReadWrite))
        return false;
    return file.lock(QtLockedFile::WriteLock, false);
}

} // namespace

ProfileManagerPrivate::ProfileManagerPrivate()
{
    scan();
}

void ProfileManagerPrivate::scan()
{
    profiles.clear();
    QStringList jsonNames;
    for (const QFileInfo &info : profileFiles(QStringLiteral("*.omjs"))) {
        const QString name = info.fileName().chopped(ExtensionLength);
        profiles.append(Profile(name));
        jsonNames.append(name);
    }
    const QDir folder(ConfigFolders::profilesDir());
    for (const QFileInfo &info : profileFiles(QStringLiteral("*.omcl"))) {
        const QString name = info.fileName().chopped(ExtensionLength);
        if (jsonNames.contains(name))
            QFile::remove(folder.filePath(QStringLiteral("%1.omcl").arg(name)));
        else
            profiles.append(Profile(name));
    }
}

ProfileManager::ProfileManager(QObject *parent) : QObject(parent)
{
    if (facadeCount++ == 0)
        thePrivate = new ProfileManagerPrivate;
    d = thePrivate;
    connect(d, &ProfileManagerPrivate::updated, this, &ProfileManager::updated);
}

ProfileManager::~ProfileManager()
{
    if (--facadeCount == 0) {
        delete thePrivate;
        thePrivate = nullptr;
    }
}

int ProfileManager::count() const
{
    return int(d->profiles.size());
}

Profile ProfileManager::at(int index) const
{
    return d->profiles.value(index);
}

Profile ProfileManager::profile(const QString &name) const
{
    for (const Profile &profile : d->profiles) {
        if (profile.name() == name)
            return profile;
    }
    return Profile();
}

bool ProfileManager::contains(const QString &name) const
{
    return profile(name).isValid();
}

QString ProfileManager::keySharer(const QString &name, const QString &except) const
{
    // The listed profiles and the files there now, which another process may have created
    // since the folder was scanned.
    QStringList names;
    for (const Profile &listed : std::as_const(d->profiles))
        names.append(listed.name());
    const QDir folder(ConfigFolders::profilesDir());
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.omjs"), QStringLiteral("*.omcl")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : files)
        names.append(info.fileName().chopped(ExtensionLength));

    const QString keyName = keyNameOf(name);
    for (const QString &other : std::as_const(names)) {
        if (other != name && other != except && keyNameOf(other) == keyName)
            return other;
    }
    return QString();
}

bool ProfileManager::create(const Profile &profile)
{
    if (!createEntry(profile))
        return false;
    emit d->updated();
    return true;
}

bool ProfileManager::createEntry(const Profile &profile, const QString &replaced)
{
    if (!isUsableName(profile.name()) || contains(profile.name()))
        return false;
    // A new key under a shared entry would lock the other profile out of its credentials.
    const QString sharer = keySharer(profile.name(), replaced);
    if (!sharer.isEmpty()) {
        qWarning("The profile %s is not created: the profile %s uses the key store entry %s already",
                 qPrintable(profile.name()), qPrintable(sharer), qPrintable(keyNameOf(profile)));
        return false;
    }

    // A file already there belongs to someone (another process, or a profile not listed because
    // it cannot be written): giving the name a new key would lock its owner out of its credentials.
    const QFileInfo existing(profile.fileName());
    if (existing.exists() || existing.isSymLink()) {
        qWarning("The profile %s is not created: the file %s exists already",
                 qPrintable(profile.name()), qPrintable(profile.fileName()));
        return false;
    }
    ProfileSettings store(profile.fileName());
    store.setPassword(profile.password());
    KeysFile *keys = KeysFile::instance();
    if (!keys->setKey(store.profileName(), profile.password(),
                      Utils::randomString(ProfileKeyLength))
        || !keys->save())
        return false;
    if (!store.save())
        return false;
    d->profiles.append(profile);
    return true;
}

bool ProfileManager::edit(const Profile &oldProfile, const Profile &newProfile)
{
    ProfileSettings store(oldProfile.fileName());
    store.setPassword(oldProfile.password());
    // A refused old password must not re-key the profile: its saved credentials would be lost.
    if (!store.load())
        return false;

    KeysFile *keys = KeysFile::instance();
    if (newProfile.name() == oldProfile.name()) {
        // An entry shared with another profile keeps its key: a new one would lock that profile
        // out of its credentials. Without a new password there is nothing to re-key.
        const QString sharer = keySharer(oldProfile.name(), oldProfile.name());
        if (!sharer.isEmpty()) {
            if (newProfile.password() != oldProfile.password()) {
                qWarning("The password of the profile %s is not changed: its key store entry %s is "
                         "shared with the profile %s",
                         qPrintable(oldProfile.name()), qPrintable(store.profileName()), qPrintable(sharer));
                return false;
            }
            const bool saved = store.save();
            if (saved)
                emit d->updated();
            return saved;
        }
        const QString oldKey = store.cipherKey();
        store.setPassword(newProfile.password());
        if (!keys->setKey(store.profileName(), newProfile.password(),
                          Utils::randomString(ProfileKeyLength))
            || !keys->save()) {
            // Keep the profile readable under its former key and password.
            keys->setKey(store.profileName(), oldProfile.password(), oldKey);
            store.setPassword(oldProfile.password());
            return false;
        }
        const bool saved = store.save();
        if (saved)
            emit d->updated();
        return saved;
    }

    if (!createEntry(newProfile, oldProfile.name()))
        return false;
    emit d->updated();
    store.setFileName(newProfile.fileName());
    store.setPassword(newProfile.password());
    if (!takeLock(store) || !store.save())
        return false;
    if (!removeEntry(oldProfile))
        return false;
    emit d->updated();
    return true;
}

bool ProfileManager::remove(const Profile &profile)
{
    if (!removeEntry(profile))
        return false;
    emit d->updated();
    return true;
}

bool ProfileManager::removeEntry(const Profile &profile)
{
    const QString fileName = profile.fileName();
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;

    const QString keyName = ProfileSettings(fileName).profileName();
    for (qsizetype i = 0; i < d->profiles.size(); ++i) {
        if (d->profiles.at(i).name() == profile.name()) {
            d->profiles.removeAt(i);
            break;
        }
    }
    // The key entry is shared by every profile whose name starts the same up to a dot, also by
    // one that another process created since the scan.
    if (keySharer(profile.name()).isEmpty()) {
        KeysFile *keys = KeysFile::instance();
        keys->removeKey(keyName);
        keys->save();
    }
    return true;
}

bool ProfileManager::hasMaster() const
{
    return QFile::exists(ConfigFolders::masterFilePath());
}

QString ProfileManager::masterPassword() const
{
    return d->masterPassword;
}

void ProfileManager::setMasterPassword(const QString &password)
{
    d->masterPassword = password;
    emit d->updated();
}

bool ProfileManager::isMasterUnlocked() const
{
    return !d->masterPassword.isEmpty() && checkMasterPassword(d->masterPassword);
}

bool ProfileManager::tryMasterPassword(const QString &password)
{
    if (!checkMasterPassword(password))
        return false;
    setMasterPassword(password);
    return true;
}

bool ProfileManager::checkMasterPassword(const QString &password) const
{
    MasterSettings master;
    return master.checkPassword(password);
}
