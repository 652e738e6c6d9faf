/*
 * Looks for the first reason why a stored profile or master password file cannot be used and
 * returns it as translated text, an empty string meaning that none was found. Both checks start
 * with the folder and the file's permissions and only then look at the content, so the later steps
 * work on a file that has just been opened. JSON profiles are parsed, enciphered ones are tested
 * by size, key and deciphered start, and the master file by size alone.
 */
#include "profiles/profilefilecheck.h"

#include "profiles/cipher.h"
#include "profiles/keysfile.h"
#include "profiles/profilesettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// The class is no QObject and has no tr() of its own; changing the context string would detach
// these texts from their translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileFileCheck", text);
}

constexpr qint64 CipherBlock = 16;
const QByteArray LegacyMagic = QByteArray::fromHex("4f4d434c");

} // namespace

QString ProfileFileCheck::message(const QString &fileName, const QString &problem)
{
    // The two-argument arg() fills both places in one pass, so a %2 inside a file name stays as it
    // is.
    return tr("The profile file %1 cannot be read: %2").arg(QDir::toNativeSeparators(fileName), problem);
}

QString ProfileFileCheck::masterMessage(const QString &fileName, const QString &problem)
{
    return tr("The master password file %1 cannot be read: %2")
        .arg(QDir::toNativeSeparators(fileName), problem);
}

bool ProfileFileCheck::parse(const QByteArray &text, QJsonObject &object, QString *reason)
{
    // Cleared first, so that blank text and every failure leave the caller with an empty object.
    object = QJsonObject();
    if (text.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        if (reason)
            *reason = tr("it is damaged or cut short (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        return false;
    }
    if (!document.isObject()) {
        if (reason)
            *reason = tr("it does not hold a profile");
        return false;
    }
    object = document.object();
    return true;
}

QString ProfileFileCheck::folderProblem(const QString &fileName)
{
    // The nearest folder on the way that exists tells why the rest could not be made.
    QString path = QFileInfo(fileName).absolutePath();
    QString missing;
    // Climbs to the nearest existing folder and keeps the topmost missing one: with only /a
    // present, /a/b/c/x.omjs ends with path /a and missing /a/b. The root test ends the loop, as
    // the root is its own parent.
    while (!QFileInfo::exists(path) && !QDir(path).isRoot()) {
        missing = path;
        path = QFileInfo(path).absolutePath();
    }
    if (missing.isEmpty())
        return QFileInfo(path).isDir() ? QString() : tr("%1 is not a folder").arg(QDir::toNativeSeparators(path));
    if (!QFileInfo(path).isDir())
        return tr("%1 is not a folder").arg(QDir::toNativeSeparators(path));
    return tr("the folder %1 cannot be created").arg(QDir::toNativeSeparators(missing));
}

QString ProfileFileCheck::accessProblem(const QString &fileName, bool needsWriting)
{
    const QString folder = folderProblem(fileName);
    if (!folder.isEmpty())
        return folder;
    const QFileInfo info(fileName);
    if (!info.exists())
        return tr("it does not exist");
    if (info.isDir())
        return tr("it is a folder");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    file.close();
    // ExistingOnly keeps this test from creating a file that vanished since the first open, and
    // ReadWrite does not truncate.
    if (needsWriting && !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return tr("it is read-only");
    return QString();
}

QString ProfileFileCheck::problem(const QString &fileName, const QString &password)
{
    const QString access = accessProblem(fileName, true);
    if (!access.isEmpty())
        return access;
    if (!fileName.endsWith(QLatin1String(".omjs")))
        return legacyProblem(fileName, password);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QJsonObject object;
    QString reason;
    if (!parse(file.readAll(), object, &reason))
        return reason;
    return QString();
}

QString ProfileFileCheck::legacyProblem(const QString &fileName, const QString &password)
{
    const qint64 size = QFileInfo(fileName).size();
    // 40 bytes leave a remainder of 8 and are refused, 48 pass; the first test catches an empty
    // file, whose remainder is 0.
    if (size < CipherBlock || size % CipherBlock != 0)
        return tr("it is not an enciphered profile (%1 bytes)").arg(size);
    const ProfileSettings store(fileName);
    if (!KeysFile::instance()->contains(store.profileName()))
        return tr("its key is missing from the key store");
    // With a password that does not open the key, the file says nothing more.
    const QString key = store.cipherKey(password);
    if (key.isNull())
        return QString();
    QByteArray plain;
    if (!store.decryptFile(password, &plain))
        return QString();
    if (!plain.startsWith(LegacyMagic))
        return tr("it does not begin as a profile of this program");
    return QString();
}

QString ProfileFileCheck::masterProblem(const QString &fileName)
{
    // Not tested for writing, so a read-only master file passes.
    const QString access = accessProblem(fileName, false);
    if (!access.isEmpty())
        return access;
    const qint64 size = QFileInfo(fileName).size();
    // The file holds one enciphered 8-byte marker: one cipher block.
    if (size != CipherBlock)
        return tr("it is not a master password file (%1 bytes)").arg(size);
    return QString();
}
