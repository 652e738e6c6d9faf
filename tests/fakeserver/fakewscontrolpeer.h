#pragma once

#include "fakeplaybackpeer.h"

// The server side of a v1.2 control channel: a WebSocket (plain, or TLS with a certificate)
// that records the opening handshake (path, query, headers) and every text message, answers
// messages by their first word as scripted ("login" with a "server" line, for instance), pushes
// lines and can drop the connection.
class FakeWsControlPeer : public FakePlaybackPeer
{
    Q_OBJECT

public:
    using FakePlaybackPeer::FakePlaybackPeer;

    bool listen(const QSslCertificate &certificate = QSslCertificate(),
                const QSslKey &key = QSslKey(), quint16 port = 0)
    {
        return listenWebSocket(certificate, key, port);
    }

    // Received messages, as sent (with their line feed).
    const QList<QByteArray> &messages() const { return commands(); }
};
