#pragma once

#include <QByteArray>
#include <QString>

// The program's one cipher: AES-256-CBC with PKCS#7 padding. Key and vector come straight from a
// text (a password, or a profile key standing in for one); every stored file depends on this exact
// derivation, so it must not change.

// Fills a 32-byte key and a 16-byte vector from the text: the first min(length, 32) bytes of its
// UTF-8 form, and the first min(2 * length, 16) bytes of the text written twice, zero-padded.
// The counts follow the length in UTF-16 code units, not the length of the encoding.
void deriveKeyAndIv(const QString &text, unsigned char key[32], unsigned char iv[16]);

// Enciphers the whole input; on success sets out to the cipher text (a multiple of 16, at least 16).
bool encryptData(const QByteArray &data, const QString &password, QByteArray &out);

// Deciphers; out is meaningful only when the result is true. A wrong key text usually fails at
// the padding check but not always: callers that must be sure compare a known plain text.
bool decryptData(const QByteArray &cipherText, const QString &password, QByteArray &out);
