#pragma once

#include "devicecell.h"

#include <QList>
#include <QSslError>

class QTimer;
class QWebSocket;

// The device cell of the second metadata interface: the events come as text messages on a
// WebSocket of the server's live service, pinged every few seconds and opened again whenever it
// has gone; a TLS error is overlooked only for the certificate chain the user accepted.
class V2DeviceCell : public DeviceCell
{
    Q_OBJECT

public:
    static constexpr int KeepAliveMs = 5000;

    V2DeviceCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~V2DeviceCell() override;

    int type() const override { return V2Type; }
    QWebSocket *socket() const { return m_socket; }
    QTimer *keepAliveTimer() const { return m_keepAliveTimer; }
    // The interval of the keep-alive ticks (tests shorten it).
    void setKeepAliveInterval(int ms) { m_keepAliveMs = ms; }
    // The address of the device's event socket; empty without a bound device of a v1.2 server.
    QString feedUrl() const;

    void keepAlive();
    void onTextMessage(const QString &text);

protected:
    void startFeed() override;
    void stopFeed() override;
    void openFeed() override;

private:
    void onSslErrors(const QList<QSslError> &errors);

    QWebSocket *m_socket = nullptr;
    QTimer *m_keepAliveTimer = nullptr;
    int m_keepAliveMs = KeepAliveMs;
};
