/*
 * Builds the credentials for the login line, the raw header text, the URL query and the network
 * request from one routine, makeToken. It gets the secret, draws a nonce, shifts the clock and
 * hashes the three into a digest. Without a secret there is no token: the text builders then
 * return an empty string and the others return false, so callers must check the result before
 * sending.
 */
#include "connection/wsseauth.h"

#include "connection/omconnection.h"
#include "core/utils.h"

#include <QCryptographicHash>
#include <QNetworkRequest>

#include <crypt.h>

#include <cstring>
#include <memory>

WsseAuth::WsseAuth(OmConnection *connection, const QString &salt)
    : Auth(connection)
    , m_salt(salt)
{
}

WsseAuth::~WsseAuth() = default;

QString WsseAuth::bcrypt(const QString &password, const QString &setting)
{
    // The re-entrant form: crypt() would share one static buffer, and its failure texts
    // ("*0", "*1") must never stand in for a secret.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const QByteArray phrase = password.toLocal8Bit();
    const QByteArray salt = setting.toLocal8Bit();
    const char *result = crypt_rn(phrase.constData(), salt.constData(), data.get(),
                                  int(sizeof(crypt_data)));
    // Failure shows as null or as a text starting with an asterisk. A real bcrypt hash starts with
    // "$", so this test cannot reject one.
    if (!result || result[0] == '*')
        return QString();
    return QString::fromLocal8Bit(result);
}

QString WsseAuth::digest(const QString &nonce, const QString &created, const QString &secret)
{
    // The order nonce, creation time, secret is part of the result, as the three are joined
    // without separators. The 20 raw SHA-1 bytes, not their hex form, are encoded, giving 28
    // characters.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(nonce.toLatin1());
    hash.addData(created.toLatin1());
    hash.addData(secret.toLatin1());
    return QString::fromLatin1(hash.result().toBase64());
}

QString WsseAuth::secret() const
{
    // With a salt the hash is computed anew on each call, so each token pays bcrypt's full cost. A
    // refused salt gives an empty secret and does not fall back to the password hash.
    if (!m_salt.isEmpty())
        return bcrypt(password(), m_salt);
    return passwordHash();
}

QString WsseAuth::newNonce() const
{
    return Utils::randomString(21);
}

QDateTime WsseAuth::currentUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

bool WsseAuth::makeToken(QString &digestText, QString &nonce, QString &created)
{
    const QString key = secret();
    if (key.isEmpty())
        return false;
    nonce = newNonce();
    // The offset is subtracted, so it counts how far the local clock runs ahead: with 5000, a
    // local 12:00:05.000 is sent as 12:00:00.000. The digest covers this exact text, so callers
    // must send it unchanged.
    created = currentUtc()
                  .addMSecs(-m_connection->serverTimeOffset())
                  .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    digestText = digest(nonce, created, key);
    return true;
}

QString WsseAuth::loginLine()
{
    // Without a salt the line carries the password hash itself and needs no token, so this branch
    // does not return an empty line.
    if (m_salt.isEmpty())
        return QStringLiteral("login %1 %2 %3 0").arg(userName(), passwordHash(), m_sessionId);
    QString digestText, nonce, created;
    if (!makeToken(digestText, nonce, created))
        return QString();
    return QStringLiteral("login wsse %1 %2 %3 %4 %5")
        .arg(userName(), digestText, nonce, created, m_sessionId);
}

QString WsseAuth::rawHeader()
{
    QString digestText, nonce, created;
    if (!makeToken(digestText, nonce, created))
        return QString();
    return QStringLiteral("Authorization: WSSE profile=\"UsernameToken\"\r\n"
                          "X-WSSE: UsernameToken Username=\"%1\", PasswordDigest=\"%2\", "
                          "Nonce=\"%3\", Created=\"%4\"\r\n")
        .arg(userName(), digestText, nonce, created);
}

bool WsseAuth::addToUrl(QUrl &url)
{
    // The token is made before the first item is appended, so a failure leaves the URL as it was.
    QString digestText, nonce, created;
    if (!makeToken(digestText, nonce, created))
        return false;
    appendQueryItem(url, QStringLiteral("_username"), userName());
    appendQueryItem(url, QStringLiteral("_password"), digestText);
    appendQueryItem(url, QStringLiteral("_nonce"), nonce);
    appendQueryItem(url, QStringLiteral("_created_at"), created);
    return true;
}

bool WsseAuth::addToRequest(QNetworkRequest &request)
{
    QString digestText, nonce, created;
    if (!makeToken(digestText, nonce, created))
        return false;
    // setRawHeader replaces an earlier value, so a request that is used again gets the new token
    // in place of the old one.
    request.setRawHeader("Authorization", "WSSE profile=\"UsernameToken\"");
    request.setRawHeader("X-WSSE",
                         QStringLiteral("UsernameToken Username=\"%1\", PasswordDigest=\"%2\", "
                                        "Nonce=\"%3\", Created=\"%4\"")
                             .arg(userName(), digestText, nonce, created)
                             .toLatin1());
    return true;
}
