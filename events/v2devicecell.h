#pragma once

#include "events/devicecell.h"

class EventFeedSocket;
class QWebSocket;

// The device cell of the second metadata interface: the events come as text messages on a
// WebSocket of the server's live service, pinged every few seconds and opened again whenever it
// has gone; a TLS error is overlooked only for the certificate chain the user accepted.
class V2DeviceCell : public DeviceCell
{
    Q_OBJECT

public:
    V2DeviceCell(const QSharedPointer<Context> &context, QWidget *parent);
    ~V2DeviceCell() override;

    int type() const override { return int(CellType::V2Device); }
    EventFeedSocket *feed() const { return m_feed; }
    QWebSocket *socket() const;
    // The keep-alive period (tests shorten it).
    void setKeepAliveInterval(int ms);
    // The address of the device's event socket; empty without a bound device of a v1.2 server.
    QString feedUrl() const;

protected:
    void startFeed() override;
    void stopFeed() override;
    void openFeed() override;

private:
    EventFeedSocket *m_feed = nullptr;
    int m_keepAliveMs;
};
