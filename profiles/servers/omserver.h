#pragma once

#include "profiles/entries/omregexp.h"
#include "profiles/servers/omcamerainfo.h"
#include "profiles/servers/omcolorinfoserver.h"
#include "profiles/servers/omcolumninfo.h"
#include "profiles/servers/ommapinfo.h"
#include "profiles/servers/ommetadatainfo.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>

class QDataStream;
class QDebug;

// The saved description of one recording server: name, address and credentials (in the URL),
// the certificate chains trusted for it and its cluster, and the interface settings kept per
// server. A plain value type.
class OmServer
{
public:
    using CertificateChain = QList<QSslCertificate>;

    OmServer();

    bool operator==(const OmServer &other) const;
    bool operator!=(const OmServer &other) const { return !(*this == other); }

    bool isNull() const;

    QUuid id() const { return m_id; }
    void setId(const QUuid &id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    QString passHash() const { return m_passHash; }
    void setPassHash(const QString &passHash) { m_passHash = passHash; }

    // The hash the authentication schemes send as the password.
    QString passwordHash() const;

    CertificateChain sslCertificates() const { return m_sslCertificates; }
    void setSslCertificates(const CertificateChain &chain) { m_sslCertificates = chain; }
    QMap<QString, CertificateChain> pccSubservers() const { return m_pccSubservers; }
    void setPccSubservers(const QMap<QString, CertificateChain> &chains) { m_pccSubservers = chains; }
    CertificateChain certificatesFor(const QString &serverName) const;
    void setCertificatesFor(const CertificateChain &chain, const QString &serverName);

    QMap<qint32, QList<OmCameraInfo>> cameraInfos() const { return m_cameraInfos; }
    OmCameraInfo cameraInfo(int nodeId, int cameraId) const;
    void setCameraInfo(int nodeId, const OmCameraInfo &info);
    bool pruneCameraInfos(int nodeId, const QList<int> &cameraIds);

    QMap<QString, OmMapInfo> mapsInfos() const { return m_mapsInfos; }
    OmMapInfo mapInfo(const QString &mapId) const;
    void setMapInfo(const OmMapInfo &info);

    QMap<QString, OmMetadataInfo> metadataInfos() const { return m_metadataInfos; }
    OmMetadataInfo metadataInfo(const QString &panelId) const;
    void setMetadataInfo(const OmMetadataInfo &info);

    OmColorInfoServer colorInfo() const { return m_colorInfo; }
    void setColorInfo(const OmColorInfoServer &colorInfo) { m_colorInfo = colorInfo; }
    int sortType() const { return m_sortType; }
    void setSortType(int sortType) { m_sortType = sortType; }
    OmRegExp regExp() const { return m_regExp; }
    void setRegExp(const OmRegExp &regExp) { m_regExp = regExp; }
    int showMode() const { return m_showMode; }
    void setShowMode(int showMode) { m_showMode = showMode; }
    int treeWidth() const { return m_treeWidth; }
    void setTreeWidth(int width) { m_treeWidth = width; }
    int eventsHeight() const { return m_eventsHeight; }
    void setEventsHeight(int height) { m_eventsHeight = height; }
    QList<OmColumnInfo> defaultColumns() const { return m_defaultColumns; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    // Credentials were stored for this server but could not be deciphered: the profile's key
    // is not to be had. They are kept as read.
    bool hasUnreadCredentials() const
    {
        return !m_unreadLogPass.isEmpty() && m_url.userName().isEmpty() && m_url.password().isEmpty();
    }

    // The stored credentials are enciphered under the open profile's key; a test may give
    // another source of the key (an empty function restores the profile's).
    static void setCipherKeySource(std::function<QString()> source);

    friend QDataStream &operator>>(QDataStream &stream, OmServer &server);

private:
    QString storedCredentials() const;
    void readStoredCredentials(const QString &logPass);
    void dropDefaultPort();
    void readLegacy(QDataStream &stream);

    QUuid m_id;
    QString m_name;
    QUrl m_url;
    QString m_passHash;
    CertificateChain m_sslCertificates;
    QMap<QString, CertificateChain> m_pccSubservers;
    QMap<qint32, QList<OmCameraInfo>> m_cameraInfos;
    QMap<QString, OmMapInfo> m_mapsInfos;
    QMap<QString, OmMetadataInfo> m_metadataInfos;
    OmColorInfoServer m_colorInfo;
    qint32 m_sortType = 1;
    OmRegExp m_regExp;
    qint32 m_showMode = 0;
    qint32 m_treeWidth = -1;
    qint32 m_eventsHeight = -1;
    QList<OmColumnInfo> m_defaultColumns;
    // A "logPass" kept as read: one that could not be deciphered (written back while no credentials
    // were set, so that the original key can still open it), or any while the key is not to be had.
    QString m_unreadLogPass;
};

QDataStream &operator<<(QDataStream &stream, const OmServer &server);
QDataStream &operator>>(QDataStream &stream, OmServer &server);
QDebug operator<<(QDebug debug, const OmServer &server);

void registerOmServerMetaType();

Q_DECLARE_METATYPE(OmServer)
