/*
 * Holds the settings of one profile in memory and moves them to and from its file, which is JSON
 * or an older enciphered format converted to JSON when loaded. File name and password are set
 * first; load then checks the password, fills the values and tries to take a write lock. Saving
 * over an existing file needs that lock, and the destructor saves a loaded store before letting it
 * go. Server credentials use a key from the key store, offered through a shared hook during each
 * read or write. The list methods copy a list out, change it and set it back whole.
 */
#include "profiles/profilesettings.h"

#include "core/apparguments.h"
#include "core/appstate.h"
#include "core/configfolders.h"
#include "core/utils.h"
#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/keysfile.h"
#include "profiles/legacyprofilereader.h"
#include "profiles/omdesklist.h"
#include "profiles/previousclientimport.h"
#include "profiles/profilefilecheck.h"
#include "profiles/profilejson.h"
#include "profiles/profilemanager.h"
#include "profiles/servers/omserverlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


// The helpers hold their own copy of this key's number. A key inserted earlier in the enum would
// shift it, and the build stops here instead of the helpers reading another setting.
static_assert(ProfileSettings::InterfaceFontSize == Utils::InterfaceFontSizeKey,
              "the font scaling of the helpers reads this key");

ProfileSettings *ProfileSettings::current()
{
    // Null when there is no store, or when the store is of another type, so callers must test the
    // result.
    return qobject_cast<ProfileSettings *>(AppState::profileStore());
}

namespace {

// Indexed by the key enum, so the order must match it exactly: "Desks" is entry 0 and "Servers"
// entry 14. These texts are also the member names in the JSON file, odd spellings included; after
// a renaming, load would skip the value saved under the old name.
const char *const keyNames[ProfileSettings::KeyCount] = {
    "Desks",
    "SavedState",
    "Joystick",
    "ViewerType",
    "ViewerAxHwAccel",
    "CellHeadersEnabled",
    "PassiveCellHeadersEnabled",
    "PopupsEnabled",
    "PopupsInSameWindow",
    "CellsBlinking",
    "AutoRebootEnabled",
    "AutoRebootBeginning",
    "AutoRebootInterval",
    "DefaultDeskId",
    "Servers",
    "PopupsSoundDisabled",
    "PopupsInSameTab",
    "CellAdvancedAspectRatio",
    "InterfaceDisplayMode",
    "InterfaceButtonMode",
    "InterfaceFrameOnFocusEnabled",
    "InterfaceFontSize",
    "InterfaceCodeVueFrameEnabled",
    "InterfaceCodeVueListEnabled",
    "DefaultAspectRatio",
    "CellBorderColor",
    "Language",
    "Pictures",
    "ExportLength",
    "ExportSize",
    "CellWithoutBgColor",
    "Websites",
    "Images",
    "DateTimes",
    "MessagesEnabled",
    "CapacityAlarmesLive",
    "CapacityEventsLive",
    "DelayMinBetweenTwoEvnt",
    "StayOnTop",
    "ExportDefaultFolder",
    "AutoPassIntervalPlayer",
    "SaveMemoryLog",
    "ShowMemoryInfo",
    "ReconnectionDelay",
    "CellObjectsShow",
    "CellBlockEnlargeCell",
    "CellTagsRecordShow",
    "DateFormat",
    "ExistDateInCursorTimeLine",
    "HideMsInCursorTimeLine",
    "DisplayDichotomousSearchTimeLine",
    "DateLastDisplayMessageMetadataHistory",
    "CellObjectsShowMosaic",
    "MetadataHideMsEvents",
    "HidePTZPreset",
};

// The same order as the key names, with null for a key that has no signal here. Keys may share a
// signal, as the three AutoReboot keys do. The signals are given as text, so the compiler does not
// notice when one is renamed. Websites, Images and DateTimes have none because their add, update
// and remove methods emit one themselves.
const char *const signalNames[ProfileSettings::KeyCount] = {
    "desksChanged",                            // Desks
    nullptr,                                   // SavedState
    nullptr,                                   // Joystick
    nullptr,                                   // ViewerType
    nullptr,                                   // ViewerAxHwAccel
    nullptr,                                   // CellHeadersEnabled
    nullptr,                                   // PassiveCellHeadersEnabled
    nullptr,                                   // PopupsEnabled
    nullptr,                                   // PopupsInSameWindow
    "cellsBlinkingChanged",                    // CellsBlinking
    "autoRebootChanged",                       // AutoRebootEnabled
    "autoRebootChanged",                       // AutoRebootBeginning
    "autoRebootChanged",                       // AutoRebootInterval
    nullptr,                                   // DefaultDeskId
    "serversChanged",                          // Servers
    nullptr,                                   // PopupsSoundDisabled
    nullptr,                                   // PopupsInSameTab
    nullptr,                                   // CellAdvancedAspectRatio
    nullptr,                                   // InterfaceDisplayMode
    nullptr,                                   // InterfaceButtonMode
    nullptr,                                   // InterfaceFrameOnFocusEnabled
    "fontSizeChanged",                         // InterfaceFontSize
    nullptr,                                   // InterfaceCodeVueFrameEnabled
    nullptr,                                   // InterfaceCodeVueListEnabled
    nullptr,                                   // DefaultAspectRatio
    nullptr,                                   // CellBorderColor
    nullptr,                                   // Language
    nullptr,                                   // Pictures
    nullptr,                                   // ExportLength
    nullptr,                                   // ExportSize
    "cellWithoutBgColorChanged",               // CellWithoutBgColor
    nullptr,                                   // Websites
    nullptr,                                   // Images
    nullptr,                                   // DateTimes
    nullptr,                                   // MessagesEnabled
    nullptr,                                   // CapacityAlarmesLive
    nullptr,                                   // CapacityEventsLive
    nullptr,                                   // DelayMinBetweenTwoEvnt
    nullptr,                                   // StayOnTop
    nullptr,                                   // ExportDefaultFolder
    nullptr,                                   // AutoPassIntervalPlayer
    "saveMemoryLogChanged",                    // SaveMemoryLog
    "showMemoryInfoChanged",                   // ShowMemoryInfo
    nullptr,                                   // ReconnectionDelay
    nullptr,                                   // CellObjectsShow
    nullptr,                                   // CellBlockEnlargeCell
    nullptr,                                   // CellTagsRecordShow
    nullptr,                                   // DateFormat
    "dateFormatCursorTimeLineChanged",         // ExistDateInCursorTimeLine
    "dateFormatCursorTimeLineChanged",         // HideMsInCursorTimeLine
    "displayDichotomousSearchTimeLineChanged", // DisplayDichotomousSearchTimeLine
    nullptr,                                   // DateLastDisplayMessageMetadataHistory
    nullptr,                                   // CellObjectsShowMosaic
    nullptr,                                   // MetadataHideMsEvents
    nullptr,                                   // HidePTZPreset
};


// The number of plain bytes at the head of a health check. Writing and checking both use it, so
// another value would make the checks in existing files fail.
constexpr int HealthPrefixLength = 20;
constexpr int LastVersionWithoutTutorial = 0x020574;
// The length of ".omjs" with its dot. It is cut from the old file's path, so the old extension
// must be as long.
constexpr int ExtensionLength = 5;
const char *const TutorialName = "Tutoriels vidéos Ormelian";
// Also the mark by which readWebsites recognises a tutorial entry already in the list, whatever
// its name.
const char *const TutorialUrl = "https://www.ormelian.com/tutoriels-videos";

bool importingConfig()
{
    return AppState::isImportingConfig();
}

// False as long as no arguments are registered. In this mode a profile is read without keeping its
// file open or locked, which makes save decline.
bool screenMode()
{
    const AppArguments *arguments = AppState::arguments();
    return arguments && arguments->isSet(QStringLiteral("screen"));
}

// The comparison is case-sensitive, and a name that fails it is treated as the older enciphered
// format.
bool isJsonFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".omjs"));
}

bool masterUnlocked()
{
    // A short-lived manager is enough, because the master password is in the part all managers
    // share. If no other manager exists, making this one scans the profiles folder.
    ProfileManager manager;
    return manager.hasMaster() && manager.isMasterUnlocked();
}

// The value is base64 text of 20 plain bytes followed by the same bytes enciphered. The password
// is right when the deciphered tail equals the head.
bool healthCheckMatches(const QJsonObject &profile, const QString &password)
{
    const QByteArray health = QByteArray::fromBase64(
        profile.value(QStringLiteral("HealthCheck")).toString().toLatin1());
    // A missing entry decodes to nothing and ends here, as does one of exactly 20 bytes, which has
    // no enciphered part to compare.
    if (health.size() <= HealthPrefixLength)
        return false;
    QByteArray plain;
    return decryptData(health.mid(HealthPrefixLength), password, plain)
        && plain == health.left(HealthPrefixLength);
}

QString healthCheck(const QString &password)
{
    // Drawn anew at each call, so the entry changes with each save even under the same password.
    const QByteArray prefix = Utils::randomString(HealthPrefixLength).toLatin1();
    QByteArray cipherText;
    if (!encryptData(prefix, password, cipherText))
        return QString();
    return QString::fromLatin1((prefix + cipherText).toBase64());
}

// The saved servers encipher their credentials with the key of the store being read or
// written, which need not be the application's current store yet.
class ServerCipherScope
{
public:
    explicit ServerCipherScope(const ProfileSettings *store)
    {
        // There is one source for all servers and it keeps a bare pointer, so the store must
        // outlive the scope. The destructor clears the source and does not restore an earlier one:
        // scopes must not be nested, or the outer one would go on without a key.
        OmServer::setCipherKeySource([store] { return store->cipherKey(); });
    }
    ~ServerCipherScope() { OmServer::setCipherKeySource({}); }
    // Not copyable, since the end of a copy would clear the source while the original is still in
    // use.
    ServerCipherScope(const ServerCipherScope &) = delete;
    ServerCipherScope &operator=(const ServerCipherScope &) = delete;
};

template <typename Entry>
int highestId(const QList<Entry> &entries)
{
    // Starts at 0, so an empty list gives 0 and its first entry gets id 1; with ids 3 and 7 the
    // next is 8.
    int highest = 0;
    for (const Entry &entry : entries)
        highest = qMax(highest, int(entry.id));
    return highest;
}

// Gives the position of the first entry with this id, or -1, which callers must test before
// indexing.
template <typename Entry>
int indexOfId(const QList<Entry> &entries, int id)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).id == id)
            return int(i);
    }
    return -1;
}

} // namespace

ProfileSettings::ProfileSettings(QObject *parent)
    : CryptedSettings(keyNames, signalNames, KeyCount, parent)
{
}

ProfileSettings::ProfileSettings(const QString &fileName, QObject *parent)
    : ProfileSettings(parent)
{
    setFileName(fileName);
}

ProfileSettings::~ProfileSettings()
{
    // A store that was never loaded holds no content of the file and must not write over it.
    // Saving comes before unlocking because save refuses an existing file without the lock.
    if (m_loaded)
        save();
    if (m_file.isOpen())
        m_file.unlock();
}

void ProfileSettings::setFileName(const QString &fileName)
{
    CryptedSettings::setFileName(fileName);
    // The old file is released before the new name is set: Qt does not allow renaming an open
    // QFile object, and the lock belongs to the old file.
    closeFile();
    m_file.setFileName(fileName);
}

QString ProfileSettings::profileName() const
{
    const QString name = QFileInfo(fileName()).fileName();
    // Cuts at the first dot, not the last: "home.v2.omjs" gives "home". This is the name under
    // which the key store is asked, so profiles that agree up to that dot share a key.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString ProfileSettings::tutorialUrl()
{
    return QString::fromLatin1(TutorialUrl);
}

void ProfileSettings::closeFile()
{
    if (m_file.isOpen()) {
        m_file.unlock();
        m_file.close();
    }
}

QString ProfileSettings::cipherKey() const
{
    const KeysFile *keys = KeysFile::instance();
    const QString key = keys->key(profileName(), password());
    // Said once, without the password: the entry is missing, empty, or the open profile's own
    // password (or the master password) does not decipher it.
    if (key.isEmpty() && !m_keyUnreadableLogged) {
        m_keyUnreadableLogged = true;
        // The order matters: a missing entry is sorted out first, then a null string means the key
        // could not be deciphered, while an empty one that is not null means the entry holds an
        // empty key.
        const char *problem = !keys->contains(profileName()) ? "has no entry"
                              : key.isNull()                 ? "cannot be deciphered"
                                                             : "is empty";
        qWarning("The key of the profile %s in the key store %s: the stored credentials of its "
                 "servers cannot be read and are kept as they are, and credentials typed now are "
                 "not saved",
                 qPrintable(profileName()), problem);
    }
    return key;
}

// Tries a password other than the store's own; neither the store's password nor the flag for the
// logged warning changes.
QString ProfileSettings::cipherKey(const QString &password) const
{
    return KeysFile::instance()->key(profileName(), password);
}

// Leaves the store's values and its locked file untouched, so a password can be tried before load
// or while the profile is open.
bool ProfileSettings::checkPassword(const QString &password) const
{
    if (!isJsonFile(fileName())) {
        // Deciphering alone passes a wrong key now and then: the plain text must be a profile.
        QByteArray plain;
        return decryptFile(password, &plain) && plain.startsWith(QByteArray::fromHex("4f4d434c"));
    }
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A damaged file opens for nobody, not even in master mode: it would load as an empty profile.
    QJsonObject profile;
    if (!ProfileFileCheck::parse(file.readAll(), profile))
        return false;
    // With master mode unlocked the given password is not looked at, provided the file could be
    // parsed.
    if (masterUnlocked())
        return true;
    // An empty JSON object has no health check to test, so it accepts any password; loadJson
    // follows the same rule.
    return profile.isEmpty() || healthCheckMatches(profile, password);
}

bool ProfileSettings::load()
{
    // After a successful load of the older format the store is bound to the new .omjs file, so
    // fileName() may differ from what was set before.
    return isJsonFile(fileName()) ? loadJson() : loadLegacy();
}

bool ProfileSettings::loadJson()
{
    // Never created here: a profile whose file is gone is not an empty profile.
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        warnUnreadable();
        return false;
    }
    const bool master = masterUnlocked();
    // The file can still be open from an earlier load, with its position anywhere.
    m_file.seek(0);
    const QByteArray text = m_file.readAll();
    m_file.seek(0);

    QJsonObject profile;
    QString damage;
    if (!ProfileFileCheck::parse(text, profile, &damage)) {
        qWarning("%s", qPrintable(ProfileFileCheck::message(fileName(), damage)));
        closeFile();
        return false;
    }
    // This check and the one above come before the first setValue, so a refused load leaves the
    // values as they were and gives the file back.
    if (!master && !profile.isEmpty() && !healthCheckMatches(profile, password())) {
        closeFile();
        return false;
    }

    // From here on the destructor saves the store.
    m_loaded = true;
    // A file without a version counts as 0, older than any threshold it is compared with.
    const int version = profile.value(QStringLiteral("version")).toInt(0);
    {
        // Must cover the loop, since decoding the servers asks for the key of this store.
        const ServerCipherScope cipherScope(this);
        for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
            // Members that are no settings, such as "version" and "HealthCheck", drop out here. So
            // do names this program does not know, and as toJson writes only held values, the next
            // save leaves them out.
            const int key = indexOf(it.key());
            if (key < 0)
                continue;
            const QVariant value = ProfileJson::fromJson(key, it.value());
            // A value that cannot be converted is skipped, and the setting keeps what it had.
            if (value.isValid())
                setValue(key, value);
        }
    }
    // Needs the website list that the loop has just set.
    readWebsites(profile, version);
    // Comes after the loop so that it overrides the value from the file; the next save writes 1 as
    // well.
    setValue(InterfaceDisplayMode, 1);

    // New entries continue from the highest id in the file, so they cannot take one in use. The
    // counter for websites is set in readWebsites.
    m_lastImageId = highestId(valueAs<OmImageList>(Images));
    m_lastDateTimeId = highestId(valueAs<OmDateTimeList>(DateTimes));
    // A passive screen lets the file go. Otherwise the lock is tried without waiting: if another
    // client has it, the settings are still loaded, but save will decline.
    if (screenMode())
        m_file.close();
    else
        m_file.lock(QtLockedFile::WriteLock, false);
    return true;
}

void ProfileSettings::readWebsites(const QJsonObject &profile, int version)
{
    OmWebsiteList websites = valueAs<OmWebsiteList>(Websites);
    // A file without a website array gets no tutorial entry; only the counter is set.
    if (profile.value(QStringLiteral("Websites")).isArray()) {
        bool hasTutorial = false;
        for (const OmWebsite &website : std::as_const(websites))
            hasTutorial = hasTutorial || website.url == QLatin1String(TutorialUrl);
        // Files written before the tutorial page existed get it once.
        if (!hasTutorial && version <= LastVersionWithoutTutorial) {
            OmWebsite tutorial;
            // With ids 2 and 5 in the list the tutorial gets 6, the counter below becomes 6, and
            // the next website added gets 7.
            tutorial.id = highestId(websites) + 1;
            tutorial.name = QString::fromUtf8(TutorialName);
            tutorial.url = QString::fromLatin1(TutorialUrl);
            websites.append(tutorial);
            setValue(Websites, QVariant::fromValue(websites));
        }
    }
    m_lastWebsiteId = highestId(websites);
}

void ProfileSettings::warnUnreadable() const
{
    // An empty answer means the check found nothing to report, and then no warning is logged.
    const QString problem = ProfileFileCheck::problem(fileName(), password());
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(ProfileFileCheck::message(fileName(), problem)));
}

bool ProfileSettings::loadLegacy()
{
    const QString legacyPath = fileName();
    if (!importLegacy()) {
        warnUnreadable();
        return false;
    }

    const QString jsonPath = legacyPath.chopped(ExtensionLength) + QStringLiteral(".omjs");
    // Rebinds the store before saving, so that the values read from the old file are written to
    // the new path.
    setFileName(jsonPath);
    // The old file goes to the backup folder only once its JSON form is safely written.
    if (!save()) {
        closeFile();
        QFile::remove(jsonPath);
        // Cleared so that the destructor does not try to save. The store then goes back to the old
        // path, where a later load can try the conversion again.
        m_loaded = false;
        setFileName(legacyPath);
        return false;
    }
    moveToBackup(legacyPath);
    // The lock is taken here only if saving has not left it held, and without waiting. A passive
    // screen goes without.
    if (!screenMode() && !m_file.holdsLock()) {
        if (m_file.isOpen() || m_file.open(QIODevice::ReadWrite))
            m_file.lock(QtLockedFile::WriteLock, false);
    }
    return true;
}

bool ProfileSettings::importLegacy()
{
    QByteArray plain;
    if (!decryptFile(password(), &plain))
        return false;

    m_loaded = true;
    // Raised only while the old entries are read and set; both ways out below must lower it again.
    isImportingLegacyProfile = true;
    const ServerCipherScope cipherScope(this);
    const LegacyProfileReader reader(*this);
    // The variant is chosen from the content and has to be settled before the entries are read.
    reader.chooseSubServerVariant(plain);
    // The entries are gathered first and applied only when the whole file could be read, so a bad
    // file sets none of the values.
    QList<LegacyProfileReader::Entry> entries;
    if (!reader.read(plain, entries)) {
        qCritical("[%s] Bad file format", qPrintable(profileName()));
        isImportingLegacyProfile = false;
        return false;
    }

    for (const LegacyProfileReader::Entry &entry : std::as_const(entries)) {
        switch (entry.key) {
        // Window states need converting from the old form. Each desk carries one of its own, which
        // the next case converts in the same way.
        case SavedState:
            setValue(SavedState, LegacyProfileReader::convertSavedState(entry.value.toByteArray()));
            break;
        case Desks: {
            OmDeskList desks = qvariant_cast<OmDeskList>(entry.value);
            for (OmDesk &desk : desks)
                desk.state = LegacyProfileReader::convertSavedState(desk.state);
            setValue(Desks, QVariant::fromValue(desks));
            break;
        }
        // The old format has a single joystick where the setting is now a list, so it becomes a
        // list of one.
        case Joystick: {
            JoystickSettingsList list;
            list.append(qvariant_cast<JoystickSettings>(entry.value));
            setValue(Joystick, QVariant::fromValue(list));
            break;
        }
        default:
            setValue(entry.key, entry.value);
            break;
        }
    }
    // The same counters that loadJson prepares, so entries added after a conversion get fresh ids
    // too.
    m_lastWebsiteId = highestId(valueAs<OmWebsiteList>(Websites));
    m_lastImageId = highestId(valueAs<OmImageList>(Images));
    m_lastDateTimeId = highestId(valueAs<OmDateTimeList>(DateTimes));
    isImportingLegacyProfile = false;
    return true;
}

void ProfileSettings::moveToBackup(const QString &legacyPath)
{
    const QString folder =
        QStringLiteral("%1/backupProfiles").arg(QDir(ConfigFolders::configDir()).absolutePath());
    QDir().mkpath(folder);
    const QString target = QStringLiteral("%1/%2").arg(folder, QFileInfo(legacyPath).fileName());
    // QFile::rename does not replace an existing file, so an earlier backup of the same name has
    // to go first.
    if (QFile::exists(target))
        QFile::remove(target);
    QFile::rename(legacyPath, target);
}

QJsonObject ProfileSettings::toJson() const
{
    QJsonObject profile;
    profile.insert(QStringLiteral("magicNumber"), MagicNumber);
    profile.insert(QStringLiteral("version"), FileVersion);
    profile.insert(QStringLiteral("qtVersion"), QtVersionNumber);
    // Made from the password the store has now, so a new password takes effect in the file with
    // the next save. If it cannot be made, the entry is left out.
    const QString health = healthCheck(password());
    if (!health.isEmpty())
        profile.insert(QStringLiteral("HealthCheck"), health);

    const ServerCipherScope cipherScope(this);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const QString name = keyName(it.key());
        if (name.isEmpty())
            continue;
        const QJsonValue value = ProfileJson::toJson(it.key(), it.value());
        // An undefined value stands for a setting without a JSON form and is left out; a JSON null
        // would be written.
        if (!value.isUndefined())
            profile.insert(name, value);
    }
    return profile;
}

bool ProfileSettings::save()
{
    // A store bound to no file (a passive screen without any profile) has nowhere to write.
    if (importingConfig() || fileName().isEmpty())
        return false;
    // Another client has the profile, it was opened as a passive screen, or the lock was refused.
    if (QFile::exists(fileName()) && !m_file.holdsLock())
        return false;
    // A file that does not exist yet gets this far without a lock, which is how a converted
    // profile gets its first .omjs file.
    return writeFile(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}

bool ProfileSettings::writeFile(const QByteArray &text)
{
    // Replaced whole, under the lock held throughout: a crash leaves the old file or the new one.
    QString error;
    if (!m_file.replaceContents(text, &error)) {
        qWarning("The profile file %s could not be saved: %s", qPrintable(fileName()), qPrintable(error));
        // Listeners get the same error text as the log; each call that reaches this method ends in
        // exactly one of the two signals.
        emit fileWriteFailed(fileName(), error);
        return false;
    }
    emit fileWritten(fileName());
    return true;
}

bool ProfileSettings::importPreviousClientConfig()
{
    const QString path = PreviousClientImport::configFilePath();
    if (!QFile::exists(path))
        return false;
    const QJsonObject config = jsonObject(readFile(path));
    // A missing version code counts as 0.
    if (config.value(QStringLiteral("versionCode")).toInt(0) < PreviousClientImport::MinimumVersion)
        return false;
    // Hold the new profile's lock first, so that the save below really writes.
    if (!m_loaded && QFile::exists(fileName()) && !load())
        return false;

    const QList<PreviousClientImport::Value> values = PreviousClientImport::readSettings(config);
    // Imported values replace those the profile already has for the same keys.
    for (const PreviousClientImport::Value &value : values)
        setValue(value.key, value.value);
    // The previous client's file goes only once its content is safely in the profile.
    if (!save())
        return false;
    // The result covers the removal as well: false here means the settings are saved but the old
    // file is still there.
    return QFile::remove(QFileInfo(path).absoluteFilePath());
}

QByteArray ProfileSettings::convertPreviousClientWindows(const QJsonArray &windows)
{
    return PreviousClientImport::convertWindows(windows);
}

void ProfileSettings::addServer(const OmServer &server)
{
    OmServerList servers = valueAs<OmServerList>(Servers);
    // A new server goes to the front of the list. Duplicates are not looked for here, and no
    // signal is emitted by hand because the signal table has one for this key.
    servers.prepend(server);
    setValue(Servers, QVariant::fromValue(servers));
}

void ProfileSettings::addWebsite(OmWebsite &website)
{
    // The argument is not const, so the caller gets the id back. The counter does not go down on
    // removal: after adding 3 and removing it, the next website gets 4.
    website.id = ++m_lastWebsiteId;
    OmWebsiteList websites = valueAs<OmWebsiteList>(Websites);
    websites.append(website);
    setValue(Websites, QVariant::fromValue(websites));
    // Emitted by hand, since the signal table has no entry for this key.
    emit websitesChanged();
}

void ProfileSettings::addImage(OmImage &image)
{
    // Numbered like the websites but from a counter of its own, so an image and a website may have
    // the same id.
    image.id = ++m_lastImageId;
    OmImageList images = valueAs<OmImageList>(Images);
    images.append(image);
    setValue(Images, QVariant::fromValue(images));
    emit imagesChanged();
}

void ProfileSettings::addDateTime(OmDateTime &dateTime)
{
    dateTime.id = ++m_lastDateTimeId;
    OmDateTimeList dateTimes = valueAs<OmDateTimeList>(DateTimes);
    dateTimes.append(dateTime);
    setValue(DateTimes, QVariant::fromValue(dateTimes));
    emit dateTimesChanged();
}

bool ProfileSettings::updateWebsite(const OmWebsite &website)
{
    OmWebsiteList websites = valueAs<OmWebsiteList>(Websites);
    const int index = indexOfId(websites, website.id);
    // An unknown id changes nothing and emits nothing. Otherwise the entry is replaced in place,
    // so the order of the list stays.
    if (index < 0)
        return false;
    websites[index] = website;
    setValue(Websites, QVariant::fromValue(websites));
    emit websitesChanged();
    return true;
}

void ProfileSettings::removeWebsite(int id)
{
    OmWebsiteList websites = valueAs<OmWebsiteList>(Websites);
    const int index = indexOfId(websites, id);
    if (index < 0)
        return;
    websites.removeAt(index);
    setValue(Websites, QVariant::fromValue(websites));
    emit websitesChanged();
}

void ProfileSettings::removeImage(const OmImage &image)
{
    OmImageList images = valueAs<OmImageList>(Images);
    // Goes by the equality of OmImage and takes out the first match at most; the signal follows
    // even when nothing matched.
    images.removeOne(image);
    setValue(Images, QVariant::fromValue(images));
    emit imagesChanged();
}

void ProfileSettings::removeDateTime(const OmDateTime &dateTime)
{
    OmDateTimeList dateTimes = valueAs<OmDateTimeList>(DateTimes);
    for (qsizetype i = 0; i < dateTimes.size(); ++i) {
        // Both id and name must match, so an entry renamed in the meantime stays. The loop stops
        // at the first match, because removing shifts the entries behind it.
        if (dateTimes.at(i).id == dateTime.id && dateTimes.at(i).name == dateTime.name) {
            dateTimes.removeAt(i);
            break;
        }
    }
    setValue(DateTimes, QVariant::fromValue(dateTimes));
    emit dateTimesChanged();
}
