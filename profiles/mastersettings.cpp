/*
 * Proves a password by deciphering a small file and comparing its content with a fixed marker,
 * which save() writes. A failed save is announced with its reason, a successful one as written.
 */
#include "profiles/mastersettings.h"

#include "core/appstate.h"
#include "core/configfolders.h"
#include "profiles/storewrites.h"

#include <QDataStream>

MasterSettings::MasterSettings(QObject *parent) : CryptedSettings(nullptr, nullptr, 0, parent)
{
    setFileName(ConfigFolders::masterFilePath());
}

bool MasterSettings::checkPassword(const QString &password) const
{
    QByteArray plain;
    // The marker is one quint64, which the stream writes as exactly 8 bytes; another length cannot
    // be it.
    if (!decryptFile(password, &plain) || plain.size() != 8)
        return false;
    QDataStream stream(plain);
    quint64 marker = 0;
    stream >> marker;
    return marker == Marker;
}

bool MasterSettings::save()
{
    if (AppState::isImportingConfig())
        return false;
    QByteArray plain;
    {
        QDataStream stream(&plain, QIODevice::WriteOnly);
        stream << Marker;
    }
    QString error;
    if (!encryptToFile(plain, &error)) {
        StoreWrites::tellFailed(fileName(), error);
        return false;
    }
    StoreWrites::tellWritten(fileName());
    return true;
}
