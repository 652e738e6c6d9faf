#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A self-signed certificate and its key, made when a test needs one (nothing is kept on disk).
struct FakeCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static FakeCertificate generate(const QString &commonName = QStringLiteral("127.0.0.1"));
};
