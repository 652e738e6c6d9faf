/*
 * Encrypts and decrypts byte arrays with AES-256 in CBC mode through OpenSSL. encryptData() and
 * decryptData() differ only in the direction they pass to runCipher(), which gets key and
 * initialisation vector from the password text through deriveKeyAndIv(). Both sides must derive
 * the same bytes, so a change there makes existing data unreadable.
 */
#include "profiles/cipher.h"

#include <QCoreApplication>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

void loadOpenSsl()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS
                            | OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
}
// Qt calls the function while the QCoreApplication object is being constructed.
Q_COREAPP_STARTUP_FUNCTION(loadOpenSsl)

bool runCipher(const QByteArray &input, const QString &text, bool encrypt, QByteArray &out)
{
    unsigned char key[32];
    unsigned char iv[16];
    deriveKeyAndIv(text, key, iv);

    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    bool ok = ctx != nullptr;
    QByteArray result;
    if (ok)
        ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1;
    if (ok) {
        // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes become 32, and 16
        // also become 32.
        result.resize(input.size() + 16);
        auto *buffer = reinterpret_cast<unsigned char *>(result.data());
        int written = 0;
        int finalWritten = 0;
        ok = EVP_CipherUpdate(ctx, buffer, &written,
                              reinterpret_cast<const unsigned char *>(input.constData()),
                              int(input.size()))
            == 1;
        // The final step writes the last block behind the earlier output; when decrypting it also
        // checks the padding.
        if (ok)
            ok = EVP_CipherFinal_ex(ctx, buffer + written, &finalWritten) == 1;
        if (ok)
            result.resize(written + finalWritten);
    }
    // A failure is the caller's to report (a wrong password fails here as a matter of course):
    // the library's queued errors are dropped, not dumped to the standard error.
    if (!ok)
        ERR_clear_error();
    if (ctx)
        EVP_CIPHER_CTX_free(ctx);
    // Unlike a plain memset, this wipe is not optimised away although the arrays are not read
    // again.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
    // On failure the caller's array keeps its former content.
    if (ok)
        out = result;
    return ok;
}

} // namespace

void deriveKeyAndIv(const QString &text, unsigned char key[32], unsigned char iv[16])
{
    // Bytes the text does not fill stay zero: "abc" gives a key of those 3 bytes and 29 zeros.
    std::memset(key, 0, 32);
    std::memset(iv, 0, 16);

    const QByteArray keyBytes = text.toUtf8();
    // The limit counts UTF-16 units, not bytes: a two-unit text that takes 3 bytes in UTF-8
    // supplies only the first 2.
    const qsizetype keyCount = qMin<qsizetype>(qMin<qsizetype>(text.size(), 32), keyBytes.size());
    std::memcpy(key, keyBytes.constData(), size_t(keyCount));

    // The vector comes from the text written twice: "abc" gives "abcabc" and 10 zeros.
    const QByteArray ivBytes = (text + text).toUtf8();
    const qsizetype ivCount = qMin<qsizetype>(qMin<qsizetype>(2 * text.size(), 16), ivBytes.size());
    std::memcpy(iv, ivBytes.constData(), size_t(ivCount));
}

bool encryptData(const QByteArray &data, const QString &password, QByteArray &out)
{
    return runCipher(data, password, true, out);
}

bool decryptData(const QByteArray &cipherText, const QString &password, QByteArray &out)
{
    return runCipher(cipherText, password, false, out);
}
