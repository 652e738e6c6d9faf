#pragma once

#include "connection/auth.h"

#include <QDateTime>

// WSSE UsernameToken authentication: every request, URL and (with a salt) login line carries a
// fresh nonce, a creation time on the server's clock and a SHA-1 digest over both and a secret.
// The secret is the bcrypt hash of the password under the server's "$2y$" salt, or the
// password hash when there is no salt.
class WsseAuth : public Auth
{
public:
    WsseAuth(OmConnection *connection, const QString &salt);
    ~WsseAuth() override;

    QString salt() const { return m_salt; }

    QString loginLine() override;
    QString rawHeader() override;
    bool addToUrl(QUrl &url) override;
    bool addToRequest(QNetworkRequest &request) override;

    // crypt(3) of the password under a bcrypt setting; empty when the setting is refused.
    static QString bcrypt(const QString &password, const QString &setting);
    static QString digest(const QString &nonce, const QString &created, const QString &secret);

protected:
    bool makeToken(QString &digest, QString &nonce, QString &created);
    virtual QString newNonce() const;
    virtual QDateTime currentUtc() const;

private:
    QString secret() const;

    QString m_salt;
};
