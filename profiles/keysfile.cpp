#include "keysfile.h"

#include "appstate.h"
#include "configfolders.h"
#include "cipher.h"
#include "profilemanager.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

KeysFile *theInstance = nullptr;

bool importingConfig()
{
    return AppState::isImportingConfig();
}

QString keptMasterPassword()
{
    ProfileManager manager;
    return manager.masterPassword();
}

} // namespace

KeysFile::KeysFile(const QString &path) : m_path(path)
{
    load();
}

KeysFile::~KeysFile()
{
    save();
}

KeysFile *KeysFile::instance()
{
    if (!theInstance)
        theInstance = new KeysFile(ConfigFolders::keysFilePath());
    return theInstance;
}

void KeysFile::destroyInstance()
{
    delete theInstance;
    theInstance = nullptr;
}

bool KeysFile::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();

    QDataStream stream(bytes);
    quint64 magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != Magic)
        return false;
    qint32 version = 0;
    stream >> version;
    stream.setVersion(QDataStream::Qt_5_0);
    qint32 count = 0;
    stream >> count;

    m_keys.clear();
    QStringList names;
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        QString name;
        QByteArray master;
        QByteArray profile;
        stream >> name >> master >> profile;
        if (stream.status() != QDataStream::Ok)
            break;
        m_keys.insert(name, qMakePair(profile, master));
    }
    m_locked.clear();
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        QString name;
        bool locked = false;
        stream >> name >> locked;
        if (stream.status() != QDataStream::Ok)
            break;
        m_locked.insert(name, locked);
    }
    return true;
}

bool KeysFile::save()
{
    if (importingConfig())
        return false;

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream stream(&file);
    stream << Magic << Version << qint32(m_keys.size());
    const QStringList names = m_keys.keys();
    for (const QString &name : names) {
        const auto &pair = m_keys.value(name);
        stream << name << pair.second << pair.first;
    }
    for (const QString &name : names)
        stream << name << m_locked.value(name, false);
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString KeysFile::key(const QString &profileName, const QString &profilePassword) const
{
    const auto it = m_keys.constFind(profileName);
    if (it == m_keys.constEnd())
        return QString();
    const QString master = keptMasterPassword();
    QByteArray plain;
    const bool ok = master.isEmpty() ? decryptData(it->first, profilePassword, plain)
                                     : decryptData(it->second, master, plain);
    return ok ? QString::fromUtf8(plain) : QString();
}

bool KeysFile::setKey(const QString &profileName, const QString &profilePassword, const QString &key)
{
    const QString master = keptMasterPassword();
    const QByteArray plain = key.toLatin1();
    QByteArray underMaster;
    QByteArray underProfile;
    if (!encryptData(plain, master, underMaster) || !encryptData(plain, profilePassword, underProfile))
        return false;
    m_keys.insert(profileName, qMakePair(underProfile, underMaster));
    return true;
}

void KeysFile::removeKey(const QString &profileName)
{
    m_keys.remove(profileName);
    m_locked.remove(profileName);
}

bool KeysFile::changeMasterPassword(const QString &oldMaster, const QString &newMaster)
{
    load();
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        QByteArray plain;
        QByteArray underNew;
        if (decryptData(it->second, oldMaster, plain) && encryptData(plain, newMaster, underNew))
            it->second = underNew;
    }
    return save();
}
