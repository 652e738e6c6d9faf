#include "legacystream.h"
#include "modelsuites.h"

#include "profiles/cipher.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

const QString ProfileKey = QStringLiteral("profile-key-0123456789");

// A self-signed certificate made on the spot, so that no key material is kept in the tree.
QSslCertificate makeCertificate(const QByteArray &commonName)
{
    EVP_PKEY *key = EVP_RSA_gen(1024);
    X509 *x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, key);
    X509_NAME *name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName.constData()), -1,
                               -1, 0);
    X509_set_issuer_name(x509, name);
    X509_sign(x509, key, EVP_sha256());
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x509);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    const QByteArray pem(data, int(size));
    BIO_free(bio);
    X509_free(x509);
    EVP_PKEY_free(key);
    return QSslCertificate(pem, QSsl::Pem);
}

QJsonObject withLogPass(const QString &logPass)
{
    return QJsonObject{{"id", QUuid::createUuid().toString()},
                       {"name", "Site"},
                       {"url", "https://nvr.example:8443/"},
                       {"logPass", logPass}};
}

// The older "logPass": the random prefix itself is the cipher password.
QString olderLogPass(const QByteArray &prefix, const QByteArray &plain)
{
    QByteArray cipherText;
    if (!encryptData(plain, QString::fromLatin1(prefix), cipherText))
        return {};
    return QString::fromLatin1((prefix + cipherText).toBase64());
}

OmServer roundTrip(const OmServer &server)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << server;
    }
    OmServer back;
    QDataStream in(bytes);
    in >> back;
    return back;
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OmServer::setCipherKeySource([] { return ProfileKey; });
    }
    void cleanupTestCase() { OmServer::setCipherKeySource({}); }

    void defaults()
    {
        const OmServer a;
        const OmServer b;
        QVERIFY(a.isNull());
        QVERIFY(!a.id().isNull());
        QVERIFY(a.id() != b.id());
        QCOMPARE(a.url().scheme(), QString("http"));
        QCOMPARE(a.url().port(), 80);
        QCOMPARE(a.url().path(), QString("/"));
        QVERIFY(a.url().host().isEmpty());
        QCOMPARE(a.sortType(), 1);
        QCOMPARE(a.colorInfo().color, QColor("#1d1d1d"));
        QCOMPARE(a.defaultColumns().size(), 3);

        OmServer empty;
        empty.fromJson(QJsonObject());
        QVERIFY(empty.id().isNull());
        QVERIFY(!empty.colorInfo().color.isValid());
        QVERIFY(!empty.colorInfo().textColor.isValid());
        QCOMPARE(empty.treeWidth(), -1);
        QCOMPARE(empty.eventsHeight(), -1);
    }

    void passwordHash()
    {
        OmServer server;
        server.setUrl(QUrl("http://user:s%C3%A9cret@host/"));
        QCOMPARE(server.passwordHash(),
                 QString::fromLatin1(QCryptographicHash::hash(QString("s\u00e9cret").toUtf8(),
                                                              QCryptographicHash::Md5).toHex()));
        server.setUrl(QUrl("http://host/"));
        QCOMPARE(server.passwordHash(), QString("d41d8cd98f00b204e9800998ecf8427e"));
        server.setPassHash("given");
        QCOMPARE(server.passwordHash(), QString("given"));
    }

    void credentialsRoundTrip_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "operator" << "secret";
        QTest::newRow("colons in password") << "admin" << "a:b::c";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("outside latin-1") << "\u0413\u043e\u0441\u0442\u044c" << "p\u00e4ss\u20ac";
    }
    void credentialsRoundTrip()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        OmServer server;
        server.setName("Site");
        QUrl url("https://nvr.example:8443/");
        url.setUserName(user, QUrl::DecodedMode);
        url.setPassword(password, QUrl::DecodedMode);
        server.setUrl(url);

        const QJsonObject json = server.toJson().toObject();
        QCOMPARE(json.value("url").toString(), QString("https://nvr.example:8443/"));
        QVERIFY(json.contains("logPass"));
        QVERIFY(!QJsonDocument(json).toJson().contains(password.toUtf8()) || password.isEmpty());

        OmServer back;
        back.fromJson(json);
        QCOMPARE(back.url().userName(QUrl::FullyDecoded), user);
        QCOMPARE(back.url().password(QUrl::FullyDecoded), password);
        QCOMPARE(back, server);
    }

    void olderCredentialForms()
    {
        OmServer server;
        server.fromJson(withLogPass(olderLogPass("ABCDEFGHIJ0123456789", "viewer:pa:ss")));
        QCOMPARE(server.url().userName(), QString("viewer"));
        QCOMPARE(server.url().password(), QString("pa:ss"));

        // Written as Latin-1 under the profile key by earlier versions.
        QByteArray cipherText;
        QVERIFY(encryptData(QByteArray("caf\xe9:m\xfct"), ProfileKey, cipherText));
        OmServer latin;
        latin.fromJson(withLogPass(QString::fromLatin1((QByteArray(20, 'x') + cipherText).toBase64())));
        QCOMPARE(latin.url().userName(QUrl::FullyDecoded), QString("caf\u00e9"));
        QCOMPARE(latin.url().password(QUrl::FullyDecoded), QString("m\u00fct"));
    }

    // A wrong key passes the padding check about once in 256 values; such an older value must
    // still give its own credentials, not the garbage the profile key makes of it.
    void olderFormPassingThePaddingCheck()
    {
        QString logPass;
        for (int i = 0; i < 20000 && logPass.isEmpty(); ++i) {
            const QByteArray prefix = QByteArray::number(i).rightJustified(20, 'p');
            const QString candidate = olderLogPass(prefix, "guard:tower");
            QByteArray plain;
            const QByteArray cipherText = QByteArray::fromBase64(candidate.toLatin1()).mid(20);
            if (decryptData(cipherText, ProfileKey, plain))
                logPass = candidate;
        }
        QVERIFY(!logPass.isEmpty());
        OmServer server;
        server.fromJson(withLogPass(logPass));
        QCOMPARE(server.url().userName(), QString("guard"));
        QCOMPARE(server.url().password(), QString("tower"));
    }

    void unreadableCredentials_data()
    {
        QTest::addColumn<QString>("logPass");
        QByteArray noColon;
        encryptData("nocolon", ProfileKey, noColon);
        QTest::newRow("absent") << QString();
        QTest::newRow("not base64") << "%%%";
        QTest::newRow("prefix only") << QString::fromLatin1(QByteArray(20, 'a').toBase64());
        QTest::newRow("garbage") << QString::fromLatin1(QByteArray(52, 'z').toBase64());
        QTest::newRow("no colon") << QString::fromLatin1((QByteArray(20, 'a') + noColon).toBase64());
    }
    void unreadableCredentials()
    {
        QFETCH(QString, logPass);
        QJsonObject json = withLogPass(logPass);
        json.insert("url", "https://keep:this@nvr.example/");
        OmServer server;
        server.fromJson(json);
        QCOMPARE(server.url().userName(), QString("keep"));
        QCOMPARE(server.url().password(), QString("this"));
    }

    void jsonRules_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("sortType");
        QTest::addColumn<QString>("url");
        QTest::newRow("sort 0") << QJsonObject{{"sortType", 0}} << 1 << "";
        QTest::newRow("sort 7") << QJsonObject{{"sortType", 7}} << 2 << "";
        QTest::newRow("sort text") << QJsonObject{{"sortType", "2"}} << 1 << "";
        QTest::newRow("https 443") << QJsonObject{{"url", "https://h:443/"}} << 1 << "https://h/";
        QTest::newRow("http 80") << QJsonObject{{"url", "http://h:80/"}} << 1 << "http://h/";
        QTest::newRow("http 443") << QJsonObject{{"url", "http://h:443/"}} << 1 << "http://h:443/";
        QTest::newRow("https 80") << QJsonObject{{"url", "https://h:80/"}} << 1 << "https://h:80/";
    }
    void jsonRules()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, sortType);
        QFETCH(QString, url);
        OmServer server;
        server.fromJson(json);
        QCOMPARE(server.sortType(), sortType);
        QCOMPARE(server.url().toString(), url);
    }

    void optionalKeys()
    {
        OmServer server;
        server.setTreeWidth(0);
        server.setEventsHeight(-1);
        QJsonObject json = server.toJson().toObject();
        QVERIFY(!json.contains("treeWidth"));
        QVERIFY(!json.contains("eventsHeight"));
        server.setTreeWidth(240);
        server.setEventsHeight(120);
        json = server.toJson().toObject();
        QCOMPARE(json.value("treeWidth").toInt(), 240);
        QCOMPARE(json.value("eventsHeight").toInt(), 120);
        for (const char *key : {"id", "name", "url", "sortType", "colorInfo", "showMode", "logPass",
                                "sslCertificates", "pccSubservers", "cameraInfos", "mapsInfos",
                                "metadataInfos"})
            QVERIFY2(json.contains(key), key);
        QVERIFY(!json.contains("passHash"));
        QVERIFY(json.value("id").toString().startsWith('{'));
    }

    void certificates()
    {
        const QSslCertificate own = makeCertificate("own");
        const QSslCertificate node = makeCertificate("node");
        OmServer server;
        server.setName("Master");
        server.setCertificatesFor({own}, "Master");
        server.setCertificatesFor({node}, "Node 2");
        server.setCertificatesFor({node}, "");
        server.setPccSubservers({{"Master", {node}}, {"Node 2", {node}}});
        QCOMPARE(server.certificatesFor("Master"), QList<QSslCertificate>{own});
        QCOMPARE(server.certificatesFor("Node 2"), QList<QSslCertificate>{node});
        QVERIFY(server.certificatesFor("Other").isEmpty());
        QCOMPARE(server.pccSubservers().size(), 2);

        OmServer unnamed;
        unnamed.setName("Named");
        unnamed.setCertificatesFor({own}, "");
        QVERIFY(unnamed.sslCertificates().isEmpty() && unnamed.pccSubservers().isEmpty());

        const OmServer back = roundTrip(server);
        QCOMPARE(back.sslCertificates(), server.sslCertificates());
        QCOMPARE(back.pccSubservers(), server.pccSubservers());

        QJsonObject json = server.toJson().toObject();
        json.insert("sslCertificates", QJsonArray{"bm90IGEgY2VydA==", json.value("sslCertificates")[0]});
        OmServer withJunk;
        withJunk.fromJson(json);
        QCOMPARE(withJunk.sslCertificates().size(), 2);
        QVERIFY(withJunk.sslCertificates().at(0).isNull());
        QCOMPARE(withJunk.sslCertificates().at(1), own);
    }

    void equality()
    {
        OmServer a;
        a.setName("A");
        OmServer b = a;
        b.setTreeWidth(300);
        b.setSortType(2);
        b.setShowMode(1);
        b.setEventsHeight(50);
        QCOMPARE(a, b);
        b.setPassHash("x");
        QVERIFY(a != b);
        b = a;
        OmRegExp rule;
        rule.name = "plates";
        b.setRegExp(rule);
        QVERIFY(a != b);
        b = a;
        b.setMapInfo(OmMapInfo{"m", false});
        QVERIFY(a != b);
    }

    void streamRoundTripKeepsPersistedFields()
    {
        OmServer server;
        server.setName("Depot");
        server.setUrl(QUrl("https://u:p@depot.example:443/"));
        server.setPassHash("runtime");
        OmRegExp rule;
        rule.name = "r";
        server.setRegExp(rule);
        server.setSortType(2);
        server.setShowMode(1);
        server.setTreeWidth(222);
        server.setColorInfo(OmColorInfoServer(QColor("#102030"), QColor("#ffeedd")));
        OmCameraInfo info(4);
        info.startActivatePopup = QDateTime(QDate(2024, 3, 2), QTime(10, 11, 12, 345));
        info.presetShortcuts.insert("p1", "Ctrl+1");
        info.guardToursFavoris = {"t1", "t2"};
        info.presetFavoris = {"p3"};
        server.setCameraInfo(0, info);
        server.setCameraInfo(3, OmCameraInfo(8));
        server.setMapInfo(OmMapInfo{"map-1", false});
        OmMetadataInfo panel;
        panel.id = "panel";
        panel.widthEventWidget = 310;
        panel.columnInfos = OmColumnInfo::defaultColumns();
        panel.columnInfos.append(OmColumnInfo("omSource", 90, false));
        server.setMetadataInfo(panel);

        const OmServer back = roundTrip(server);
        QCOMPARE(back.id(), server.id());
        QCOMPARE(back.url(), QUrl("https://u:p@depot.example/"));
        QVERIFY(back.passHash().isEmpty());
        QVERIFY(back.regExp().isNull());
        QCOMPARE(back.sortType(), 2);
        QCOMPARE(back.showMode(), 1);
        QCOMPARE(back.treeWidth(), 222);
        QCOMPARE(back.colorInfo(), server.colorInfo());
        QCOMPARE(back.mapsInfos(), server.mapsInfos());
        QCOMPARE(back.metadataInfos(), server.metadataInfos());
        QCOMPARE(back.cameraInfos().keys(), (QList<qint32>{0, 3}));
        const OmCameraInfo backInfo = back.cameraInfo(0, 4);
        QCOMPARE(backInfo.startActivatePopup, QDateTime(QDate(2024, 3, 2), QTime(10, 11, 12)));
        info.startActivatePopup = backInfo.startActivatePopup;
        QCOMPARE(backInfo, info);
    }

    void cameraInfosFromJson()
    {
        OmServer server;
        server.fromJson(QJsonObject{
            {"cameraInfos",
             QJsonArray{QJsonObject{{"nodeId", -1}, {"cameraInfos", QJsonArray{QJsonObject{{"id", 1}}}}},
                        QJsonObject{{"cameraInfos", QJsonArray{QJsonObject{{"id", 2}}}}},
                        QJsonObject{{"nodeId", 2}, {"cameraInfos", QJsonArray{QJsonObject{{"id", 3}}}}},
                        QJsonObject{{"nodeId", 2}, {"cameraInfos", QJsonArray{QJsonObject{}}}}}}});
        QCOMPARE(server.cameraInfos().keys(), QList<qint32>{2});
        QCOMPARE(server.cameraInfos().value(2).size(), 1);
        QCOMPARE(server.cameraInfos().value(2).first().cameraId, 0);
    }

    void legacyForms()
    {
        const QUuid id = QUuid::createUuid();
        const QSslCertificate own = makeCertificate("own");
        auto bytes = [&](qint16 version, std::function<void(QDataStream &)> tail) {
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            out << version << id << QString("Old") << QUrl("http://u:p@old.example:80/");
            if (tail)
                tail(out);
            return data;
        };
        auto read = [](const QByteArray &data, OmServer &server) {
            QDataStream in(data);
            in >> server;
            return in.status();
        };

        LegacyImport import;
        OmServer v1;
        v1.setShowMode(1);
        QCOMPARE(read(bytes(1, {}), v1), QDataStream::Ok);
        QCOMPARE(v1.id(), id);
        QCOMPARE(v1.name(), QString("Old"));
        QCOMPARE(v1.url(), QUrl("http://u:p@old.example/"));
        QCOMPARE(v1.showMode(), 1);

        OmServer v3;
        const QUuid before = v3.id();
        QCOMPARE(read(bytes(3, {}), v3), QDataStream::ReadCorruptData);
        QCOMPARE(v3.id(), before);

        OmServer v2;
        QCOMPARE(read(bytes(2, [&](QDataStream &out) { out << qint32(1) << own.toPem(); }), v2),
                 QDataStream::Ok);
        QCOMPARE(v2.sslCertificates(), QList<QSslCertificate>{own});
    }

    void legacySubServers()
    {
        const QSslCertificate node = makeCertificate("node");
        auto bytes = [&](qint32 subServers, bool withEntries) {
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            out << qint16(2) << QUuid::createUuid() << QString("Old") << QUrl("http://old/")
                << qint32(0) << subServers;
            if (withEntries)
                out << QString("Node") << qint32(1) << node.toPem() << QString("Node") << qint32(0);
            out << qint32(0x5A5A);
            return data;
        };

        LegacyImport import(true);
        OmServer server;
        QDataStream in(bytes(2, true));
        in >> server;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(server.pccSubservers().keys(), QStringList{"Node"});
        QVERIFY(server.pccSubservers().value("Node").isEmpty());   // the later entry wins
        qint32 marker = 0;
        in >> marker;
        QCOMPARE(marker, 0x5A5A);

        OmServer limited;
        limited.setPccSubservers({{"Kept", {node}}});
        QDataStream over(bytes(101, false));
        over >> limited;
        QCOMPARE(limited.pccSubservers().keys(), QStringList{"Kept"});
        over >> marker;
        QCOMPARE(marker, 0x5A5A);     // nothing was read after the count

        // A huge certificate count on cut data ends at the end of the data.
        QByteArray runaway;
        {
            QDataStream out(&runaway, QIODevice::WriteOnly);
            out << qint16(2) << QUuid::createUuid() << QString("Old") << QUrl("http://old/")
                << qint32(0x7fffffff) << node.toPem();
        }
        OmServer cut;
        QDataStream cutIn(runaway);
        cutIn >> cut;
        QVERIFY(cutIn.status() != QDataStream::Ok);
        QVERIFY(cut.sslCertificates().isEmpty());
    }

    void debugForm()
    {
        OmServer server;
        server.setName("Site");
        server.setUrl(QUrl("http://op:secret@host/"));
        QString text;
        QDebug(&text) << server;
        QCOMPARE(text.trimmed(), QString("OmServer(\"%1\" \"Site\" \"http://op@host/\")")
                                     .arg(server.id().toString()));
    }
};

class TestServerList : public QObject
{
    Q_OBJECT

private:
    static OmServer server(const QString &name, const QString &url)
    {
        OmServer s;
        s.setName(name);
        s.setUrl(QUrl(url));
        return s;
    }

private slots:
    void json()
    {
        const OmServerList list{server("A", "http://a/"), server("B", "http://b:8080/")};
        const QJsonValue json = serverListToJson(list);
        QCOMPARE(json.toArray().size(), 2);
        const OmServerList back = serverListFromJson(json);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).name(), QString("A"));
        QCOMPARE(back.at(1).id(), list.at(1).id());
        QVERIFY(serverListFromJson(QJsonArray()).isEmpty());
        QVERIFY(serverListFromJson(QJsonObject{{"a", 1}}).isEmpty());
    }

    void lookups()
    {
        OmServerList list{server("Site", "http://a/"), server("Other", "http://b/"),
                          server("Site", "http://c/"), server("Site", "http://d/")};
        QCOMPARE(indexOfServerName(list, "Other"), 1);
        QCOMPARE(indexOfServerName(list, "other"), -1);
        QVERIFY(!containsServerName(list, "SITE"));
        QCOMPARE(serverByName(list, "Site").url(), QUrl("http://a/"));
        QVERIFY(serverByName(list, "none").isNull());
        QCOMPARE(indexOfServerId(list, list.at(2).id()), 2);
        QVERIFY(!containsServerId(list, QUuid::createUuid()));
        QVERIFY(serverValueById(list, QUuid::createUuid()).isNull());

        const OmServerList shared = list;
        serverById(list, list.at(1).id()).setName("Renamed");
        QCOMPARE(list.at(1).name(), QString("Renamed"));
        QCOMPARE(shared.at(1).name(), QString("Other"));
        serverById(list, QUuid::createUuid()).setName("Stray");
        QCOMPARE(list.size(), 4);

        QCOMPARE(removeServerByName(list, "Site"), 3);
        QCOMPARE(list.size(), 1);
        QCOMPARE(removeServerByName(list, "Site"), 0);
        QCOMPARE(list.size(), 1);
    }

    void hostLookups()
    {
        OmServer withUser = server("U", "http://op@cam.example:8080/");
        const OmServerList list{server("P", "http://cam.example:8080/"), withUser,
                                server("N", "http://cam.example/"), server("M", "http://cam.example/")};
        QCOMPARE(findServerByHost(list, QUrl("http://cam.example/")).name(), QString("N"));
        QCOMPARE(findServerByHost(list, QUrl("http://cam.example:8080/")).name(), QString("P"));
        QVERIFY(findServerByHost(list, QUrl("http://cam.example:80/")).isNull());
        QCOMPARE(findServerByHostAndUser(list, QUrl("http://cam.example:8080/"), "op").name(),
                 QString("U"));
        QVERIFY(findServerByHostAndUser(list, QUrl("http://cam.example/"), "op").isNull());
    }

    void replacingRecordMovesItLast()
    {
        OmServerList list{server("A", "http://a/"), server("B", "http://b/")};
        OmServer changed = list.at(0);
        changed.setTreeWidth(99);
        QCOMPARE(removeServerByName(list, changed.name()), 1);
        list.append(changed);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.last().name(), QString("A"));
    }

    void stream()
    {
        const OmServerList list{server("A", "http://a/"), server("B", "http://b/")};
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << list;
        }
        QCOMPARE(bytes.left(4), QByteArray("\x00\x00\x00\x02", 4));
        OmServerList back;
        {
            QDataStream in(bytes);
            in >> back;
        }
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(1).name(), QString("B"));

        // A read that fails part-way leaves an empty list, and a count beyond the data cannot
        // make the reader reserve or loop without end.
        OmServerList cut{server("Z", "http://z/")};
        QByteArray damaged = bytes.left(bytes.size() - 10);
        damaged.replace(0, 4, QByteArray("\x7f\xff\xff\xff", 4));
        QDataStream in(damaged);
        in >> cut;
        QVERIFY(in.status() != QDataStream::Ok);
        QVERIFY(cut.isEmpty());

        const QVariant value = QVariant::fromValue(list);
        QCOMPARE(value.value<OmServerList>().size(), 2);
        QVERIFY(QMetaType::fromName("OmServerList").isValid());
    }
};

MODEL_SUITE(TestServer);
MODEL_SUITE(TestServerList);

#include "tst_server.moc"
