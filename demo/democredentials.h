#pragma once

#include <QByteArray>
#include <QString>

// The demo server's one user and how it checks a WS-Security digest: the digest is the SHA-1 of
// nonce, creation time and the secret, where the secret is the bcrypt hash of the password under
// the salt the server hands out, or, for a client that got no salt, the MD5 of the password.
class DemoCredentials
{
public:
    DemoCredentials(const QString &user, const QString &password);

    QString user() const { return m_user; }
    // A bcrypt setting of low cost: the client hashes for every request.
    QString salt() const { return m_salt; }

    bool checkDigest(const QString &user, const QString &digest, const QString &nonce,
                     const QString &created) const;
    // The "X-WSSE" header of a request.
    bool checkHeader(const QByteArray &header) const;
    // A control-channel login line: "login wsse user digest nonce created session" or
    // "login user md5-of-password session 0".
    bool checkLoginLine(const QString &line) const;

private:
    QString m_user;
    QString m_password;
    QString m_salt;
    QString m_bcryptSecret;
    QString m_md5Secret;
};
