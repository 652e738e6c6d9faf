/*
 * Checks the basic and the WSSE login scheme by the exact text they put into request headers, URL
 * queries and the login line. Each test builds its own stub connection from a server record, hands
 * it to a scheme and compares the output; no request is sent. A WSSE digest depends on nonce and
 * time, so a subclass fixes both and the expected digest can be computed independently in the
 * test.
 */
#include "tst_connection.h"

#include "connection/basicauth.h"
#include "connection/wsseauth.h"
#include "stubconnection.h"

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The published bcrypt vector of crypt_blowfish: "U*U" under this setting.
const char *const BcryptSetting = "$2y$05$CCCCCCCCCCCCCCCCCCCCC.";
// The first 29 characters repeat the setting and the last 31 are the computed part; the WSSE
// digest takes the whole string as its secret.
const char *const BcryptHash = "$2y$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";

// DecodedMode takes both values literally, so a percent sign in a user name such as "u%2x" is not
// read as the start of an escape.
OmServer serverWith(const QString &user, const QString &password)
{
    OmServer server;
    server.setName(QStringLiteral("alpha"));
    QUrl url(QStringLiteral("http://127.0.0.1:8080/"));
    url.setUserName(user, QUrl::DecodedMode);
    url.setPassword(password, QUrl::DecodedMode);
    server.setUrl(url);
    return server;
}

QString sha1Base64(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toBase64());
}

// A WSSE scheme with a known nonce and clock.
class FixedWsseAuth : public WsseAuth
{
public:
    using WsseAuth::WsseAuth;
    // Same shape as a generated nonce: ten pairs of digit and letter, then a digit.
    QString nonce = QStringLiteral("1a2b3c4d5e6f7g8h9i0j1");
    // The 89 milliseconds check the padding: they must appear as ".089".
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);

protected:
    QString newNonce() const override { return nonce; }
    QDateTime currentUtc() const override { return now; }
};

} // namespace

void TestConnection::basicAuth()
{
    StubConnection c(serverWith(QStringLiteral("admin"), QStringLiteral("pa:ss")));
    BasicAuth auth(&c);
    // The colon inside the password stays as it is, since only the first colon separates user and
    // password in basic authentication.
    const QByteArray expected = QByteArray("admin:pa:ss").toBase64();

    QNetworkRequest request;
    QVERIFY(auth.addToRequest(request));
    QCOMPARE(request.rawHeader("Authorization"), "Basic " + expected);
    QCOMPARE(auth.rawHeader(), QStringLiteral("Authorization: Basic ") + QString::fromLatin1(expected) + QStringLiteral("\r\n"));

    // URLs and the login line carry the hash, never the plain password.
    const QString hash = md5(QStringLiteral("pa:ss"));
    QCOMPARE(auth.loginLine(), QStringLiteral("login admin %1 %2 0").arg(hash, auth.sessionId()));
    // The URL already has a _username item; the scheme appends its own items and leaves the old
    // one in place.
    QUrl url(QStringLiteral("http://h/x?a=1&_username=old"));
    QVERIFY(auth.addToUrl(url));
    QCOMPARE(url.query(), QStringLiteral("a=1&_username=old&_username=admin&_password=%1").arg(hash));

    OmServer stored = c.server();
    stored.setPassHash(QStringLiteral("storedhash"));
    // The scheme was built before this change, so it must read the record at each use. The stored
    // hash then wins over one computed from the plain password.
    c.setServer(stored);
    QVERIFY(auth.loginLine().startsWith(QLatin1String("login admin storedhash ")));

    // An empty password is still sent: the header ends with the bare colon and the URL carries the
    // MD5 of an empty string.
    StubConnection empty(serverWith(QStringLiteral("admin"), QString()));
    BasicAuth emptyAuth(&empty);
    QVERIFY(emptyAuth.addToRequest(request));
    QCOMPARE(request.rawHeader("Authorization"), "Basic " + QByteArray("admin:").toBase64());
    QUrl emptyUrl;
    emptyAuth.addToUrl(emptyUrl);
    QCOMPARE(QUrlQuery(emptyUrl).queryItemValue(QStringLiteral("_password")), md5(QString()));
}

void TestConnection::basicAuthLatin1User()
{
    const QString user = QStringLiteral("Łukasz");
    StubConnection c(serverWith(user, QStringLiteral("pw")));
    BasicAuth auth(&c);
    QNetworkRequest request;
    auth.addToRequest(request);
    // Skips the six characters of "Basic ". The header is narrowed to Latin-1, which has no "Ł",
    // so a question mark takes its place; the login line and the URL keep the full name.
    QCOMPARE(QByteArray::fromBase64(request.rawHeader("Authorization").mid(6)), QByteArray("?ukasz:pw"));
    QVERIFY(auth.loginLine().startsWith(QStringLiteral("login ") + user + QLatin1Char(' ')));
    QUrl url;
    auth.addToUrl(url);
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("_username"), QUrl::FullyDecoded), user);
}

void TestConnection::sessionIds()
{
    StubConnection c(serverWith(QStringLiteral("u"), QStringLiteral("p")));
    BasicAuth a(&c);
    WsseAuth b(&c, QString());
    QCOMPARE(a.sessionId().size(), 42);
    QCOMPARE(b.sessionId().size(), 42);
    // Each scheme object makes its own id, until setSessionId() replaces it.
    QVERIFY(a.sessionId() != b.sessionId());
    a.setSessionId(QStringLiteral("given"));
    QCOMPARE(a.sessionId(), QStringLiteral("given"));
}

void TestConnection::bcryptVector()
{
    QCOMPARE(WsseAuth::bcrypt(QStringLiteral("U*U"), QString::fromLatin1(BcryptSetting)),
             QString::fromLatin1(BcryptHash));
    // A setting that is too short or no setting at all gives an empty result, which callers can
    // test for.
    QVERIFY(WsseAuth::bcrypt(QStringLiteral("U*U"), QStringLiteral("$2y$05$short")).isEmpty());
    QVERIFY(WsseAuth::bcrypt(QStringLiteral("U*U"), QStringLiteral("*0")).isEmpty());
}

void TestConnection::wsseWithSalt()
{
    StubConnection c(serverWith(QStringLiteral("admin"), QStringLiteral("U*U")));
    // Created is the clock minus the server offset, so zero makes it equal the fixed time.
    c.setOffset(0);
    FixedWsseAuth auth(&c, QString::fromLatin1(BcryptSetting));
    const QString created = QStringLiteral("2026-03-04T05:06:07.089Z");
    // The digest is the SHA-1 of nonce, creation time and secret in this order, where the secret
    // is the bcrypt hash of the password. Twenty bytes of SHA-1 give 28 Base64 characters.
    const QString digest = sha1Base64(auth.nonce.toLatin1() + created.toLatin1() + QByteArray(BcryptHash));
    QCOMPARE(digest.size(), 28);

    QNetworkRequest request;
    QVERIFY(auth.addToRequest(request));
    QCOMPARE(request.rawHeader("Authorization"), QByteArray("WSSE profile=\"UsernameToken\""));
    const QString xwsse = QStringLiteral("UsernameToken Username=\"admin\", PasswordDigest=\"%1\", Nonce=\"%2\", Created=\"%3\"")
                              .arg(digest, auth.nonce, created);
    QCOMPARE(QString::fromLatin1(request.rawHeader("X-WSSE")), xwsse);
    QCOMPARE(auth.rawHeader(), QStringLiteral("Authorization: WSSE profile=\"UsernameToken\"\r\nX-WSSE: ") + xwsse + QStringLiteral("\r\n"));
    QCOMPARE(auth.loginLine(), QStringLiteral("login wsse admin %1 %2 %3 %4").arg(digest, auth.nonce, created, auth.sessionId()));

    QUrl url(QStringLiteral("http://h/stream?camera=3"));
    QVERIFY(auth.addToUrl(url));
    const QString encoded = url.query(QUrl::FullyEncoded);
    QVERIFY(encoded.startsWith(QLatin1String("camera=3&_username=admin&_password=")));
    // Takes the third query item and skips the ten characters of "_password=". Base64 may contain
    // plus, slash and equals signs, which must be percent-encoded because a bare plus is often
    // read as a space.
    const QString passwordPart = encoded.section(QLatin1Char('&'), 2, 2).mid(10);
    QVERIFY(!passwordPart.contains(QLatin1Char('+')) && !passwordPart.contains(QLatin1Char('/'))
            && !passwordPart.contains(QLatin1Char('=')));
    QCOMPARE(QUrl::fromPercentEncoding(passwordPart.toLatin1()), digest);
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // The camera item that was there before, then user, password, nonce and creation time.
    QCOMPARE(items.size(), 5);
    QCOMPARE(items.at(3), qMakePair(QStringLiteral("_nonce"), auth.nonce));
    QCOMPARE(items.at(4), qMakePair(QStringLiteral("_created_at"), created));
}

void TestConnection::wsseWithoutSalt()
{
    StubConnection c(serverWith(QStringLiteral("admin"), QStringLiteral("secret")));
    c.setOffset(0);
    FixedWsseAuth auth(&c, QString());
    const QString hash = md5(QStringLiteral("secret"));
    // Without a salt the login line falls back to the basic form with the MD5 hash, while the
    // headers remain WSSE and use that same hash as the digest's secret.
    QCOMPARE(auth.loginLine(), QStringLiteral("login admin %1 %2 0").arg(hash, auth.sessionId()));

    const QString created = QStringLiteral("2026-03-04T05:06:07.089Z");
    QNetworkRequest request;
    QVERIFY(auth.addToRequest(request));
    const QString digest = sha1Base64(auth.nonce.toLatin1() + created.toLatin1() + hash.toLatin1());
    QVERIFY(request.rawHeader("X-WSSE").contains("PasswordDigest=\"" + digest.toLatin1() + '"'));

    // A "%1" in the user name is not substituted again.
    StubConnection percent(serverWith(QStringLiteral("u%2x"), QStringLiteral("secret")));
    // Filling the header by chained arg() calls would replace the "%2" inside the name with a
    // later value.
    FixedWsseAuth percentAuth(&percent, QString());
    percentAuth.addToRequest(request);
    QVERIFY(request.rawHeader("X-WSSE").startsWith("UsernameToken Username=\"u%2x\", "));
}

void TestConnection::wsseRefusedSalt()
{
    StubConnection c(serverWith(QStringLiteral("admin"), QStringLiteral("secret")));
    // The cost of 99 is above bcrypt's maximum of 31, so no hash can be made. Each output must
    // then report failure and leave its request or URL as it was.
    FixedWsseAuth auth(&c, QStringLiteral("$2y$99$notavalidsetting"));
    QNetworkRequest request;
    QVERIFY(!auth.addToRequest(request));
    QVERIFY(!request.hasRawHeader("X-WSSE"));
    QVERIFY(auth.loginLine().isNull());
    QVERIFY(auth.rawHeader().isNull());
    QUrl url(QStringLiteral("http://h/x?a=1"));
    QVERIFY(!auth.addToUrl(url));
    QCOMPARE(url.query(), QStringLiteral("a=1"));
}

void TestConnection::wsseCreatedFollowsServerClock()
{
    StubConnection c(serverWith(QStringLiteral("admin"), QStringLiteral("secret")));
    // The offset is in milliseconds and is subtracted: 05:06:07.089 less 60000 ms gives
    // 05:05:07.089.
    c.setOffset(60000);
    FixedWsseAuth auth(&c, QString());
    QUrl url;
    QVERIFY(auth.addToUrl(url));
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("_created_at"), QUrl::FullyDecoded),
             QStringLiteral("2026-03-04T05:05:07.089Z"));
}

void TestConnection::wsseNonceShape()
{
    StubConnection c(serverWith(QStringLiteral("admin"), QStringLiteral("secret")));
    c.setOffset(0);
    // Uses the real class, since the fixed one would hide the generator. Each call must draw a new
    // nonce, or two URLs would carry the same one.
    WsseAuth auth(&c, QString());
    const QRegularExpression shape(QStringLiteral("^(\\d[A-Za-z]){10}\\d$"));
    QStringList nonces;
    for (int i = 0; i < 2; ++i) {
        QUrl url;
        QVERIFY(auth.addToUrl(url));
        nonces.append(QUrlQuery(url).queryItemValue(QStringLiteral("_nonce")));
        QVERIFY2(shape.match(nonces.last()).hasMatch(), qPrintable(nonces.last()));
    }
    QVERIFY(nonces.at(0) != nonces.at(1));
}
