/*
 * Holds one server record and carries it between memory, JSON and the binary legacy layout.
 * Streaming out goes through toJson(); streaming in goes to fromJson() or, while
 * isImportingLegacyProfile is set, to readLegacy(). User name and password sit in m_url in memory,
 * are stripped from the stored URL and travel as the enciphered "logPass", under a key that
 * cipherKey() fetches when it is needed. A logPass that cannot be opened stays in m_unreadLogPass,
 * so that saving does not lose it. The lookups return copies, so a change takes effect through the
 * matching setter.
 */
#include "profiles/servers/omserver.h"

#include "core/utils.h"
#include "profiles/cipher.h"
#include "profiles/entries/jsonstream.h"
#include "profiles/legacyflags.h"
#include "profiles/profilesettings.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// Bytes in front of the cipher text in a decoded logPass. Writing and reading must agree on it:
// another value would make the stored credentials unreadable.
constexpr int PrefixLength = 20;
// The greatest sub-server count readLegacy() goes on with: 100 are read, while 101 makes it return
// before the first entry.
constexpr qint32 MaxLegacySubServers = 100;

// A function-local static, so the source exists from its first use on and is shared by all servers
// of the process.
std::function<QString()> &cipherKeySource()
{
    static std::function<QString()> source;
    return source;
}

// A source that was set wins over the current profile. Without either the key is empty, which
// callers must treat as "no key", not as a usable one.
QString cipherKey()
{
    if (cipherKeySource())
        return cipherKeySource()();
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->cipherKey() : QString();
}

// The PEM text is wrapped in Base64 once more, and chainFromJson() undoes both layers; change one
// and the other must follow.
QJsonArray chainToJson(const OmServer::CertificateChain &chain)
{
    QJsonArray array;
    for (const QSslCertificate &certificate : chain)
        array.append(QString::fromLatin1(certificate.toPem().toBase64()));
    return array;
}

// An element that does not parse becomes a null certificate and keeps its place in the chain; a
// value that is no array gives an empty chain.
OmServer::CertificateChain chainFromJson(const QJsonValue &value)
{
    OmServer::CertificateChain chain;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        chain.append(QSslCertificate(QByteArray::fromBase64(element.toString().toLatin1()),
                                     QSsl::Pem));
    return chain;
}

// Reads count PEM certificates stored as byte arrays; stops at the first failed read.
OmServer::CertificateChain readLegacyChain(QDataStream &stream, qint32 count)
{
    // The status is checked before and after the read, so a truncated entry is not appended. A
    // zero or negative count reads nothing; the caller must check the status to tell a short chain
    // from a whole one.
    OmServer::CertificateChain chain;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray pem;
        stream >> pem;
        if (stream.status() == QDataStream::Ok)
            chain.append(QSslCertificate(pem, QSsl::Pem));
    }
    return chain;
}

// A decipherment counts only as valid UTF-8 holding a colon: a wrong key passes the padding
// check now and then and would otherwise replace the credentials by garbage.
bool credentialsFromUtf8(const QByteArray &plain, QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(plain);
    if (decoder.hasError() || !decoded.contains(':'))
        return false;
    text = decoded;
    return true;
}

// The text is set only when both the decipherment and the check succeed, so several attempts can
// share one output variable.
bool decipheredCredentials(const QByteArray &cipherText, const QString &password, QString &text)
{
    QByteArray plain;
    return decryptData(cipherText, password, plain) && credentialsFromUtf8(plain, text);
}

} // namespace

// Each new record draws its own random id, so two default-constructed servers compare unequal.
// Name and host are empty, so isNull() holds until one of them is set.
OmServer::OmServer()
    : m_id(QUuid::createUuid())
    , m_url(QStringLiteral("http://:80/"), QUrl::TolerantMode)
    , m_defaultColumns(OmColumnInfo::defaultColumns())
{
}

// Sort type, show mode, tree width, events height, default columns and a logPass kept as read take
// no part: servers that differ just in these compare equal.
bool OmServer::operator==(const OmServer &other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_url == other.m_url
        && m_passHash == other.m_passHash && m_sslCertificates == other.m_sslCertificates
        && m_pccSubservers == other.m_pccSubservers && m_colorInfo == other.m_colorInfo
        && m_cameraInfos == other.m_cameraInfos && m_regExp == other.m_regExp
        && m_mapsInfos == other.m_mapsInfos && m_metadataInfos == other.m_metadataInfos;
}

bool OmServer::isNull() const
{
    return m_name.isEmpty() && m_url.host(QUrl::FullyDecoded).isEmpty();
}

// A hash that was set explicitly wins, even after the password in the URL has changed. Otherwise
// it is the MD5 of the UTF-8 password as 32 hexadecimal digits; an empty password is hashed too,
// so the result is not empty.
QString OmServer::passwordHash() const
{
    if (!m_passHash.isEmpty())
        return m_passHash;
    const QByteArray password = m_url.password(QUrl::FullyDecoded).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex());
}

// The server's own name selects its own chain and other names are looked up among the sub-servers;
// an unknown name gives an empty chain.
OmServer::CertificateChain OmServer::certificatesFor(const QString &serverName) const
{
    if (serverName == m_name)
        return m_sslCertificates;
    return m_pccSubservers.value(serverName);
}

// Follows the same choice as certificatesFor(), so what is set here is found there. An empty name
// is ignored unless this server is itself unnamed, in which case it means the server's own chain.
void OmServer::setCertificatesFor(const CertificateChain &chain, const QString &serverName)
{
    if (serverName == m_name)
        m_sslCertificates = chain;
    else if (!serverName.isEmpty())
        m_pccSubservers.insert(serverName, chain);
}

// An unknown node or camera gives a record built from the camera number alone; it is not added to
// the map.
OmCameraInfo OmServer::cameraInfo(int nodeId, int cameraId) const
{
    const QList<OmCameraInfo> infos = m_cameraInfos.value(nodeId);
    for (const OmCameraInfo &info : infos) {
        if (info.cameraId == cameraId)
            return info;
    }
    return OmCameraInfo(cameraId);
}

void OmServer::setCameraInfo(int nodeId, const OmCameraInfo &info)
{
    QList<OmCameraInfo> infos = m_cameraInfos.value(nodeId);
    // Removing the held record first keeps at most this one record for the camera under the node.
    // The new one goes to the end, so the order of the list changes.
    infos.removeIf([&](const OmCameraInfo &held) { return held.cameraId == info.cameraId; });
    infos.append(info);
    m_cameraInfos.insert(nodeId, infos);
}

// Drops the node's records whose camera is not listed and tells whether something went. With
// cameras 1, 2 and 3 held and 1 and 3 listed, 2 is removed and the result is true; a second call
// gives false. A node that loses all its records stays in the map with an empty list.
bool OmServer::pruneCameraInfos(int nodeId, const QList<int> &cameraIds)
{
    auto it = m_cameraInfos.find(nodeId);
    if (it == m_cameraInfos.end())
        return false;
    QList<OmCameraInfo> infos = it.value();
    const auto removed =
        infos.removeIf([&](const OmCameraInfo &info) { return !cameraIds.contains(info.cameraId); });
    if (removed == 0)
        return false;
    it.value() = infos;
    return true;
}

// For an unknown map the result has an empty id, unlike metadataInfo(). Since setMapInfo() files a
// record under its own id, the id must be filled in before such a record is stored.
OmMapInfo OmServer::mapInfo(const QString &mapId) const
{
    return m_mapsInfos.value(mapId);
}

void OmServer::setMapInfo(const OmMapInfo &info)
{
    m_mapsInfos.insert(info.id, info);
}

OmMetadataInfo OmServer::metadataInfo(const QString &panelId) const
{
    const auto it = m_metadataInfos.constFind(panelId);
    if (it != m_metadataInfos.constEnd())
        return it.value();
    // A default-constructed record has no columns, so an unknown panel is given the default ones
    // here, along with its id, and can be passed straight to setMetadataInfo().
    OmMetadataInfo info;
    info.id = panelId;
    info.columnInfos = OmColumnInfo::defaultColumns();
    return info;
}

void OmServer::setMetadataInfo(const OmMetadataInfo &info)
{
    m_metadataInfos.insert(info.id, info);
}

void OmServer::setCipherKeySource(std::function<QString()> source)
{
    cipherKeySource() = std::move(source);
}

// Gives Base64 of the prefix followed by the enciphered "user:password", or an empty string when
// there is no key or enciphering fails; toJson() then falls back on the value kept as read.
QString OmServer::storedCredentials() const
{
    // Never under an empty key, which anyone holding the file could undo.
    const QString key = cipherKey();
    if (key.isEmpty())
        return {};
    const QString credentials = m_url.userName(QUrl::FullyDecoded) + QLatin1Char(':')
                              + m_url.password(QUrl::FullyDecoded);
    // Under the profile's key the prefix takes no part in deciphering. It fills the place where
    // the other stored form keeps its cipher password, so the reader can split both forms alike.
    const QByteArray prefix = Utils::randomString(PrefixLength).toLatin1();
    QByteArray cipherText;
    // UTF-8, so that names and passwords outside Latin-1 survive the round trip.
    if (!encryptData(credentials.toUtf8(), key, cipherText))
        return {};
    return QString::fromLatin1((prefix + cipherText).toBase64());
}

// Fills the user name and password of m_url, which must already hold the server's address. When no
// attempt succeeds, m_url is left alone and the text is kept in m_unreadLogPass.
void OmServer::readStoredCredentials(const QString &logPass)
{
    m_unreadLogPass.clear();
    const QByteArray bytes = QByteArray::fromBase64(logPass.toLatin1());
    // With 20 bytes or fewer nothing is left to decipher after the prefix. An empty logPass ends
    // here too and leaves m_unreadLogPass empty, which means that no credentials were stored.
    if (bytes.size() <= PrefixLength) {
        m_unreadLogPass = logPass;
        return;
    }
    const QByteArray prefix = bytes.left(PrefixLength);
    const QByteArray cipherText = bytes.mid(PrefixLength);

    const QString key = cipherKey();
    QString credentials;
    QByteArray plain;
    // Kept apart from the check of the content: a decipherment that succeeds without being valid
    // UTF-8 is still needed for the Latin-1 case below.
    const bool underProfileKey = !key.isEmpty() && decryptData(cipherText, key, plain);
    // The attempts run in order and stop at the first that gives valid credentials; the block is
    // entered only when all three fail.
    if (!(underProfileKey && credentialsFromUtf8(plain, credentials))
        // The older form: the prefix itself is the cipher password.
        && !decipheredCredentials(cipherText, QString::fromUtf8(prefix), credentials)
        // Written under the empty key by builds that went on without the profile's key.
        && !decipheredCredentials(cipherText, QString(), credentials)) {
        // Values written as Latin-1 by earlier versions.
        if (!underProfileKey || !plain.contains(':')) {
            m_unreadLogPass = logPass;
            return;
        }
        // Reached when the profile's key opened the value and a colon is there but the bytes are
        // not UTF-8, as with a lone 0xE9, which Latin-1 reads as é.
        credentials = QString::fromLatin1(plain);
    }
    // Without the key nothing can be written anew: the value goes back as it was read.
    if (key.isEmpty())
        m_unreadLogPass = logPass;
    // Every path to this point has made sure of a colon. The split is at the first one, so a
    // password may hold more: "ann:a:b" gives user "ann" and password "a:b". DecodedMode takes a
    // percent sign literally.
    const int colon = int(credentials.indexOf(':'));
    m_url.setUserName(credentials.left(colon), QUrl::DecodedMode);
    m_url.setPassword(credentials.mid(colon + 1), QUrl::DecodedMode);
}

void OmServer::dropDefaultPort()
{
    const QString scheme = m_url.scheme();
    const int port = m_url.port();
    if ((port == 80 && scheme == QLatin1String("http"))
        || (port == 443 && scheme == QLatin1String("https")))
        m_url.setPort(-1);
}

// The password hash, the regular expression and the default columns are not written. The URL goes
// out without user information, so the credentials appear in enciphered form alone.
QJsonValue OmServer::toJson() const
{
    QJsonObject object{
        {"id", m_id.toString()},
        {"name", m_name},
        {"url", m_url.toString(QUrl::RemoveUserInfo)},
        {"sortType", m_sortType},
        {"colorInfo", m_colorInfo.toJson()},
        {"showMode", m_showMode},
    };
    // Zero and negative sizes mean "not set": they are left out and read back as -1.
    if (m_treeWidth > 0)
        object.insert("treeWidth", m_treeWidth);
    if (m_eventsHeight > 0)
        object.insert("eventsHeight", m_eventsHeight);
    // Without the profile's key nothing is enciphered: what was read goes back as it was, and
    // typed credentials serve this session only.
    const bool credentialsSet = !m_url.userName().isEmpty() || !m_url.password().isEmpty();
    // With no credentials set and a value kept as read, nothing is enciphered: an enciphered empty
    // pair would otherwise replace a value that the right key could still open. New credentials do
    // replace it, provided a key is there.
    const QString enciphered =
        credentialsSet || m_unreadLogPass.isEmpty() ? storedCredentials() : QString();
    const QString logPass = enciphered.isEmpty() ? m_unreadLogPass : enciphered;
    if (!logPass.isEmpty())
        object.insert("logPass", logPass);
    object.insert("sslCertificates", chainToJson(m_sslCertificates));

    QJsonArray subServers;
    for (auto it = m_pccSubservers.cbegin(); it != m_pccSubservers.cend(); ++it)
        subServers.append(
            QJsonObject{{"serverName", it.key()}, {"sslCertificates", chainToJson(it.value())}});
    object.insert("pccSubservers", subServers);

    QJsonArray nodes;
    for (auto it = m_cameraInfos.cbegin(); it != m_cameraInfos.cend(); ++it) {
        QJsonArray cameras;
        for (const OmCameraInfo &info : it.value())
            cameras.append(info.toJson());
        nodes.append(QJsonObject{{"nodeId", it.key()}, {"cameraInfos", cameras}});
    }
    object.insert("cameraInfos", nodes);

    QJsonArray maps;
    for (const OmMapInfo &info : m_mapsInfos)
        maps.append(info.toJson());
    object.insert("mapsInfos", maps);

    QJsonArray panels;
    for (const OmMetadataInfo &info : m_metadataInfos)
        panels.append(info.toJson());
    object.insert("metadataInfos", panels);
    return object;
}

// Overwrites the stored fields and leaves the password hash, regular expression and default
// columns as they were. The order matters: the URL is assigned first, because the credentials are
// then written into it. An unreadable id becomes the null id.
void OmServer::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_id = QUuid::fromString(object.value("id").toString());
    m_name = object.value("name").toString();
    m_url = QUrl(object.value("url").toString(), QUrl::TolerantMode);
    // Out-of-range values are pulled to the nearest limit: 0 becomes 1 and 7 becomes 2.
    m_sortType = qBound(1, object.value("sortType").toInt(1), 2);
    m_colorInfo.fromJson(object.value("colorInfo"));
    m_showMode = object.value("showMode").toInt(0);
    m_treeWidth = object.value("treeWidth").toInt(-1);
    m_eventsHeight = object.value("eventsHeight").toInt(-1);
    readStoredCredentials(object.value("logPass").toString());
    dropDefaultPort();
    m_sslCertificates = chainFromJson(object.value("sslCertificates"));

    m_pccSubservers.clear();
    const QJsonArray subServers = object.value("pccSubservers").toArray();
    for (const QJsonValue &element : subServers) {
        const QJsonObject entry = element.toObject();
        m_pccSubservers.insert(entry.value("serverName").toString(),
                               chainFromJson(entry.value("sslCertificates")));
    }

    m_cameraInfos.clear();
    const QJsonArray nodes = object.value("cameraInfos").toArray();
    for (const QJsonValue &element : nodes) {
        const QJsonObject entry = element.toObject();
        // A missing or non-numeric node number reads as -1 and the entry is skipped. If a node
        // occurs twice, the later entry replaces the earlier one.
        const int nodeId = entry.value("nodeId").toInt(-1);
        if (nodeId < 0)
            continue;
        QList<OmCameraInfo> infos;
        const QJsonArray cameras = entry.value("cameraInfos").toArray();
        for (const QJsonValue &camera : cameras)
            infos.append(OmCameraInfo::fromJson(camera));
        m_cameraInfos.insert(nodeId, infos);
    }

    m_mapsInfos.clear();
    const QJsonArray maps = object.value("mapsInfos").toArray();
    for (const QJsonValue &element : maps) {
        const OmMapInfo info = OmMapInfo::fromJson(element);
        // The map is keyed by the record's own id, so of several records with the same id the last
        // one stays.
        m_mapsInfos.insert(info.id, info);
    }

    m_metadataInfos.clear();
    const QJsonArray panels = object.value("metadataInfos").toArray();
    for (const QJsonValue &element : panels) {
        const OmMetadataInfo info = OmMetadataInfo::fromJson(element);
        m_metadataInfos.insert(info.id, info);
    }
}

// Reads version, id, name and URL, then for version 2 a counted certificate chain and, if the
// import flag asks for it, the sub-servers' chains. Each section is assigned only after its read
// succeeded, so a failure leaves the later fields unchanged.
void OmServer::readLegacy(QDataStream &stream)
{
    qint16 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return;
    if (version != 1 && version != 2) {
        // Marks the stream as failed, so that callers that check its status, such as the list
        // reader, stop instead of reading on at a wrong position.
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    QUuid id;
    QString name;
    QUrl url;
    stream >> id >> name >> url;
    if (stream.status() != QDataStream::Ok)
        return;
    m_id = id;
    m_name = name;
    m_url = url;
    dropDefaultPort();
    if (version < 2)
        return;

    qint32 count = 0;
    stream >> count;
    const CertificateChain chain = readLegacyChain(stream, count);
    if (stream.status() != QDataStream::Ok)
        return;
    m_sslCertificates = chain;
    // The layout itself does not tell whether sub-servers follow, so the flag must be set before
    // the stream is read.
    if (!isImportingLegacySubServers)
        return;

    qint32 subServers = 0;
    stream >> subServers;
    if (stream.status() != QDataStream::Ok || subServers > MaxLegacySubServers)
        return;
    // Collected apart and assigned at the end, so the sub-servers are replaced as a whole or not
    // at all. A count of zero or less replaces them with an empty map.
    QMap<QString, CertificateChain> chains;
    for (qint32 i = 0; i < subServers && stream.status() == QDataStream::Ok; ++i) {
        QString serverName;
        qint32 certificates = 0;
        stream >> serverName >> certificates;
        const CertificateChain subChain = readLegacyChain(stream, certificates);
        if (stream.status() == QDataStream::Ok)
            chains.insert(serverName, subChain);
    }
    if (stream.status() == QDataStream::Ok)
        m_pccSubservers = chains;
}

QDataStream &operator<<(QDataStream &stream, const OmServer &server)
{
    JsonStream::write(stream, server.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmServer &server)
{
    // The choice rests on a flag outside the stream: it must match the data for the whole read, as
    // the two layouts are not told apart here.
    if (isImportingLegacyProfile)
        server.readLegacy(stream);
    else
        server.fromJson(JsonStream::read(stream));
    return stream;
}

QDebug operator<<(QDebug debug, const OmServer &server)
{
    QDebugStateSaver saver(debug);
    // The password is removed before the URL is printed, which keeps it out of the logs; the user
    // name remains.
    debug.nospace() << "OmServer(" << server.id().toString() << " " << server.name() << " "
                    << server.url().toString(QUrl::RemovePassword) << ")";
    return debug;
}

void registerOmServerMetaType()
{
    qRegisterMetaType<OmServer>("OmServer");
}
