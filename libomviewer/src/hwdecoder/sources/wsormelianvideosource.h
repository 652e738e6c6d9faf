#pragma once

#include "ormelianvideosource.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class QThread;
class WSOrmelianVideoSourceThread;

// The servers' media stream over a WebSocket, one packet per binary message. The connection is
// driven by a worker on a Qt thread of its own; the packet operations are those of the HTTP
// source.
class WSOrmelianVideoSource : public QObject, public OrmelianVideoSource
{
    Q_OBJECT

public:
    WSOrmelianVideoSource(VideoPacketQueue *videoPackets, AudioPacketQueue *audioPackets,
                          QObject *parent = nullptr);
    ~WSOrmelianVideoSource() override;

    std::string statusText() const override;
    void Start(const std::string &url) override;
    void Stop() override;
    void restart(const std::string &url) override;

    // Certificates the operator accepted for this server: TLS errors about exactly these are
    // not fatal for "wss://" streams.
    void setTrustedCertificates(const QList<QSslCertificate> &certificates);
    QList<QSslCertificate> trustedCertificates() const;

    // Called on the worker's thread.
    void decodeMessage(const QByteArray &message);
    void markConnecting();
    void markConnected();
    void markDisconnected();

signals:
    // Queued to the worker: the parameters travel with the request.
    void doConnect(const QString &url, const QString &user, const QString &password, int clockOffset);

public slots:
    void sendStatus(const QString &rStatus);

private:
    void requestConnect();

    QThread *m_workerThread = nullptr;
    WSOrmelianVideoSourceThread *m_worker = nullptr;
    mutable QMutex m_trustMutex;
    QList<QSslCertificate> m_trusted;
};
