/*
 * Writes the credentials in two forms: user and password in Base64 for HTTP headers, user and
 * password hash for URLs and the login line.
 */
#include "connection/basicauth.h"

#include "connection/omconnection.h"

#include <QNetworkRequest>

BasicAuth::BasicAuth(OmConnection *connection) : Auth(connection) {}

QByteArray BasicAuth::basicCredentials(const QString &user, const QString &password)
{
    // User "a" with password "b" gives "a:b", encoded as "YTpi".
    return (user.toLatin1() + ':' + password.toLatin1()).toBase64();
}

QString BasicAuth::loginLine()
{
    // All three markers are filled in one pass, so a user name holding "%2" stays as it is.
    return QStringLiteral("login %1 %2 %3 0").arg(userName(), passwordHash(), m_sessionId);
}

QString BasicAuth::rawHeader()
{
    return QStringLiteral("Authorization: Basic ")
           + QString::fromLatin1(basicCredentials(userName(), password())) + QStringLiteral("\r\n");
}

bool BasicAuth::addToUrl(QUrl &url)
{
    appendQueryItem(url, QStringLiteral("_username"), userName());
    appendQueryItem(url, QStringLiteral("_password"), passwordHash());
    return true;
}

bool BasicAuth::addToRequest(QNetworkRequest &request)
{
    request.setRawHeader("Authorization", "Basic " + basicCredentials(userName(), password()));
    return true;
}
