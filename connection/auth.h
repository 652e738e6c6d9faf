#pragma once

#include <QString>

class QNetworkRequest;
class QUrl;
class OmConnection;

// The authentication scheme of a v1-family connection: it decorates requests, URLs and the
// control-channel login line, and holds the session id of the "PHPSESSID" cookie. The
// credentials are read from the connection's server record at each use.
class Auth
{
public:
    explicit Auth(OmConnection *connection);
    virtual ~Auth();

    virtual QString loginLine() = 0;
    virtual QString rawHeader() = 0;
    virtual bool addToUrl(QUrl &url) = 0;
    virtual bool addToRequest(QNetworkRequest &request) = 0;
    virtual QString sessionId() const;
    virtual void setSessionId(const QString &id);

protected:
    QString userName() const;
    QString password() const;
    QString passwordHash() const;

    OmConnection *m_connection;
    QString m_sessionId;

private:
    Q_DISABLE_COPY(Auth)
};
