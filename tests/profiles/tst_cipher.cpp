#include "tst_profiles.h"

#include "profiles/cipher.h"
#include "profiles/cryptedsettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Enciphers with the openssl command-line tool under an explicit key and vector.
QByteArray openSslEncrypt(const QByteArray &keyHex, const QByteArray &ivHex, const QByteArray &plain)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-nosalt"),
                   QStringLiteral("-K"), QString::fromLatin1(keyHex), QStringLiteral("-iv"),
                   QString::fromLatin1(ivHex)});
    if (!openssl.waitForStarted())
        return QByteArray();
    openssl.write(plain);
    openssl.closeWriteChannel();
    openssl.waitForFinished();
    return openssl.readAllStandardOutput();
}

QByteArray padded(const QByteArray &hex, int bytes)
{
    return hex + QByteArray(2 * bytes - hex.size(), '0');
}

} // namespace

void TestProfiles::cipherMatchesOpenSsl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("keyHex");
    QTest::addColumn<QByteArray>("ivHex");
    QTest::addColumn<QByteArray>("plain");

    const QString forty = QStringLiteral("0123456789abcdefghijABCDEFGHIJ0123456789");
    QTest::newRow("five letters") << QStringLiteral("abcde") << padded("6162636465", 32)
                                  << padded("61626364656162636465", 16) << QByteArray("hello");
    QTest::newRow("forty letters") << forty << forty.left(32).toLatin1().toHex()
                                   << forty.left(16).toLatin1().toHex() << QByteArray(100, 'x');
    // One UTF-16 unit of two UTF-8 bytes: one byte of key, two of vector.
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e9") << padded("c3", 32) << padded("c3a9", 16)
                               << QByteArray("0123456789abcdef");
    QTest::newRow("empty text") << QString() << padded("", 32) << padded("", 16) << QByteArray();
}

void TestProfiles::cipherMatchesOpenSsl()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, keyHex);
    QFETCH(QByteArray, ivHex);
    QFETCH(QByteArray, plain);
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("the openssl tool is not installed");

    unsigned char key[32];
    unsigned char iv[16];
    deriveKeyAndIv(text, key, iv);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(key), 32).toHex(), keyHex);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(iv), 16).toHex(), ivHex);

    QByteArray ours;
    QVERIFY(encryptData(plain, text, ours));
    const QByteArray theirs = openSslEncrypt(keyHex, ivHex, plain);
    QCOMPARE(ours.toHex(), theirs.toHex());

    QByteArray back;
    QVERIFY(decryptData(theirs, text, back));
    QCOMPARE(back, plain);
}

void TestProfiles::cipherRoundTripAndFailures()
{
    const struct
    {
        int plainSize;
        int cipherSize;
    } sizes[] = {{0, 16}, {1, 16}, {3, 16}, {15, 16}, {16, 32}, {33, 48}};
    for (const auto &size : sizes) {
        QByteArray out;
        QVERIFY(encryptData(QByteArray(size.plainSize, 'a'), QStringLiteral("pw"), out));
        QCOMPARE(out.size(), size.cipherSize);
    }

    QByteArray out;
    QVERIFY(!decryptData(QByteArray(), QStringLiteral("pw"), out));
    QVERIFY(!decryptData(QByteArray(15, 'x'), QStringLiteral("pw"), out));

    // A wrong key fails the padding check almost always; it must never give the plain text back.
    QByteArray cipherText;
    QVERIFY(encryptData(QByteArray("secret profile key"), QStringLiteral("right"), cipherText));
    QByteArray wrong;
    QVERIFY(!decryptData(cipherText, QStringLiteral("wrong"), wrong) || wrong != "secret profile key");
}

void TestProfiles::cryptedSettingsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store"));
    CryptedSettings store(nullptr, nullptr, 0);
    store.setFileName(path);
    QVERIFY(!store.decryptFile(QString()));

    store.setPassword(QStringLiteral("pass"));
    QVERIFY(store.encryptToFile("plain bytes"));
    QCOMPARE(QFileInfo(path).size(), 16);
    QByteArray plain;
    QVERIFY(store.decryptFile(QStringLiteral("pass"), &plain));
    QCOMPARE(plain, QByteArray("plain bytes"));
    QVERIFY(store.needsPassword());

    CryptedSettings other(nullptr, nullptr, 0);
    other.setFileName(path);
    QVERIFY(!other.tryPassword(QStringLiteral("wrong")));
    QVERIFY(other.password().isEmpty());
    QVERIFY(other.tryPassword(QStringLiteral("pass")));
    QCOMPARE(other.password(), QStringLiteral("pass"));

    // Without a password the file opens with the empty text.
    store.setPassword(QString());
    QVERIFY(store.encryptToFile("open"));
    QVERIFY(!store.needsPassword());

    // A file that cannot be written is reported.
    CryptedSettings broken(nullptr, nullptr, 0);
    broken.setFileName(dir.filePath(QStringLiteral("store/inside-a-file")));
    QVERIFY(!broken.encryptToFile("x"));
}
