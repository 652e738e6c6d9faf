#pragma once

#include "profiles/cryptedsettings.h"
#include "profiles/legacyflags.h"
#include "profiles/qtlockedfile.h"

class OmServer;
class QJsonArray;
class QJsonObject;
class OmWebsite;
class OmImage;
class OmDateTime;

// The store of one user profile: a JSON file per profile, held open under an advisory write lock
// so that only one running client writes it. Also reads the older enciphered format once.
class ProfileSettings : public CryptedSettings
{
    Q_OBJECT

public:
    enum Key {
        Desks = 0,
        SavedState = 1,
        Joystick = 2,
        ViewerType = 3,
        ViewerAxHwAccel = 4,
        CellHeadersEnabled = 5,
        PassiveCellHeadersEnabled = 6,
        PopupsEnabled = 7,
        PopupsInSameWindow = 8,
        CellsBlinking = 9,
        AutoRebootEnabled = 10,
        AutoRebootBeginning = 11,
        AutoRebootInterval = 12,
        DefaultDeskId = 13,
        Servers = 14,
        PopupsSoundDisabled = 15,
        PopupsInSameTab = 16,
        CellAdvancedAspectRatio = 17,
        InterfaceDisplayMode = 18,
        InterfaceButtonMode = 19,
        InterfaceFrameOnFocusEnabled = 20,
        InterfaceFontSize = 21,
        InterfaceCodeVueFrameEnabled = 22,
        InterfaceCodeVueListEnabled = 23,
        DefaultAspectRatio = 24,
        CellBorderColor = 25,
        Language = 26,
        Pictures = 27,
        ExportLength = 28,
        ExportSize = 29,
        CellWithoutBgColor = 30,
        Websites = 31,
        Images = 32,
        DateTimes = 33,
        MessagesEnabled = 34,
        CapacityAlarmesLive = 35,
        CapacityEventsLive = 36,
        DelayMinBetweenTwoEvnt = 37,
        StayOnTop = 38,
        ExportDefaultFolder = 39,
        AutoPassIntervalPlayer = 40,
        SaveMemoryLog = 41,
        ShowMemoryInfo = 42,
        ReconnectionDelay = 43,
        CellObjectsShow = 44,
        CellBlockEnlargeCell = 45,
        CellTagsRecordShow = 46,
        DateFormat = 47,
        ExistDateInCursorTimeLine = 48,
        HideMsInCursorTimeLine = 49,
        DisplayDichotomousSearchTimeLine = 50,
        DateLastDisplayMessageMetadataHistory = 51,
        CellObjectsShowMosaic = 52,
        MetadataHideMsEvents = 53,
        HidePTZPreset = 54,
    };
    Q_ENUM(Key)

    static constexpr int KeyCount = 55;

    // Members of the JSON profile file besides the keys.
    static constexpr int MagicNumber = 0x4F4D434C;
    static constexpr int FileVersion = 0x020575;
    static constexpr int QtVersionNumber = 0x060402;

    explicit ProfileSettings(QObject *parent = nullptr);
    explicit ProfileSettings(const QString &fileName, QObject *parent = nullptr);

    // The open profile of the running client; null before one is open.
    static ProfileSettings *current();
    ~ProfileSettings() override;

    void setFileName(const QString &fileName) override;
    bool checkPassword(const QString &password) const override;
    QString cipherKey() const override;
    QString cipherKey(const QString &password) const override;

    bool load();
    bool save();
    void closeFile();
    bool isLoaded() const { return m_loaded; }
    QString profileName() const;
    // The vendor's tutorial page that older profiles receive as a website.
    static QString tutorialUrl();

    QtLockedFile &file() { return m_file; }
    const QtLockedFile &file() const { return m_file; }

    bool importLegacy();
    bool importPreviousClientConfig();
    static QByteArray convertPreviousClientWindows(const QJsonArray &windows);

    void addServer(const OmServer &server);
    void addWebsite(OmWebsite &website);
    void addImage(OmImage &image);
    void addDateTime(OmDateTime &dateTime);
    // False when no website of the profile has that id: then nothing is stored.
    bool updateWebsite(const OmWebsite &website);
    void removeWebsite(int id);
    void removeImage(const OmImage &image);
    void removeDateTime(const OmDateTime &dateTime);

signals:
    void desksChanged();
    void cellsBlinkingChanged();
    void autoRebootChanged();
    void serversChanged();
    void fontSizeChanged();
    void websitesChanged();
    void imagesChanged();
    void dateTimesChanged();
    void cellWithoutBgColorChanged();
    void saveMemoryLogChanged();
    void showMemoryInfoChanged();
    void dateFormatCursorTimeLineChanged();
    void displayDichotomousSearchTimeLineChanged();
    // The file could not be written, and why; the next save tries again.
    void fileWriteFailed(const QString &fileName, const QString &reason);
    void fileWritten(const QString &fileName);

private:
    bool loadJson();
    bool loadLegacy();
    void readWebsites(const QJsonObject &profile, int version);
    bool writeFile(const QByteArray &text);
    // Logs why the file could not be loaded, when the file itself is at fault.
    void warnUnreadable() const;
    void moveToBackup(const QString &legacyPath);
    QJsonObject toJson() const;

    bool m_loaded = false;
    // The damaged key store entry of this profile has been reported.
    mutable bool m_keyUnreadableLogged = false;
    QtLockedFile m_file;
    int m_lastWebsiteId = 0;
    int m_lastImageId = 0;
    int m_lastDateTimeId = 0;
};
