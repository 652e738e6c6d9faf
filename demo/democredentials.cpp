/*
 * Checks logins of a single user against two secrets worked out once in the constructor: the
 * bcrypt hash of the password and its MD5 in hex. checkHeader() and the "wsse" form of
 * checkLoginLine() only pick out the four fields and leave the decision to checkDigest(), while
 * the other login form compares the MD5 text directly.
 */
#include "democredentials.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

#include <crypt.h>

#include <cstring>
#include <memory>

namespace {

// Gives a null string on failure, which crypt reports by a null pointer or a text starting with
// '*'. The result lies inside `data`, so it is copied before that is freed.
QString bcrypt(const QString &password, const QString &setting)
{
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const QByteArray phrase = password.toUtf8();
    const QByteArray salt = setting.toLatin1();
    const char *result = crypt_rn(phrase.constData(), salt.constData(), data.get(), int(sizeof(crypt_data)));
    return result && result[0] != '*' ? QString::fromLatin1(result) : QString();
}

// The three texts are hashed back to back in this order, the nonce as received and not decoded
// from Base64.
QString digestOf(const QString &nonce, const QString &created, const QString &secret)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(nonce.toLatin1());
    hash.addData(created.toLatin1());
    hash.addData(secret.toLatin1());
    return QString::fromLatin1(hash.result().toBase64());
}

} // namespace

DemoCredentials::DemoCredentials(const QString &user, const QString &password)
    : m_user(user)
    , m_password(password)
    , m_salt(QStringLiteral("$2y$04$DemoServerSaltForOmcle"))
{
    m_bcryptSecret = bcrypt(password, m_salt);
    m_md5Secret = QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool DemoCredentials::checkDigest(const QString &user, const QString &digest, const QString &nonce,
                                  const QString &created) const
{
    if (user != m_user || digest.isEmpty())
        return false;
    // Without the test for an empty secret, a failed bcrypt would let a digest of nonce and time
    // alone match.
    return (!m_bcryptSecret.isEmpty() && digest == digestOf(nonce, created, m_bcryptSecret))
           || digest == digestOf(nonce, created, m_md5Secret);
}

bool DemoCredentials::checkHeader(const QByteArray &header) const
{
    // Fields may come in any order; unknown names are skipped, and of a repeated one the last
    // counts.
    static const QRegularExpression field(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    QString user, digest, nonce, created;
    auto it = field.globalMatch(QString::fromLatin1(header));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        if (name == QLatin1String("Username"))
            user = match.captured(2);
        else if (name == QLatin1String("PasswordDigest"))
            digest = match.captured(2);
        else if (name == QLatin1String("Nonce"))
            nonce = match.captured(2);
        else if (name == QLatin1String("Created"))
            created = match.captured(2);
    }
    return checkDigest(user, digest, nonce, created);
}

bool DemoCredentials::checkLoginLine(const QString &line) const
{
    // value() gives an empty string for a missing word, so a short line fails the comparisons
    // instead of reading past the list.
    const QStringList words = line.trimmed().split(QLatin1Char(' '));
    if (words.value(0) != QLatin1String("login"))
        return false;
    if (words.value(1) == QLatin1String("wsse"))
        return checkDigest(words.value(2), words.value(3), words.value(4), words.value(5));
    return words.value(1) == m_user && words.value(2) == m_md5Secret;
}
