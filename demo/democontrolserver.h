#pragma once

#include "democredentials.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

// The control channel of a demo server on 127.0.0.1: a WebSocket (the v1.2 generation, one line
// per text message) or a plain TCP socket (the older ones, lines ended by a line feed). It takes
// the client's login line, answers "server" (or "nologin"), echoes every "check", hands camera
// commands on and pushes event lines to every client that has logged in. A passive screen of the
// wall joins with "screen <number> <session>" instead of a login and is told what to show.
class DemoControlServer : public QObject
{
    Q_OBJECT

public:
    enum Transport { WebSocket, Tcp };

    DemoControlServer(Transport transport, const DemoCredentials &credentials, QObject *parent = nullptr);

    bool listen(quint16 port);
    QString errorString() const;
    quint16 port() const;

    // Sends a line to every client that has logged in.
    void push(const QString &line);
    // Sends a line to the wall sessions of one screen.
    void pushToScreen(int screenId, const QString &line);
    // The "show" line of what a screen shows, sent to a wall session when it joins.
    void setScreenShow(const std::function<QString(int screenId)> &show) { m_screenShow = show; }

signals:
    // A line other than the login and the keep-alive, split into words: "ptzd ...", "acquit ...".
    void commandReceived(const QStringList &words);
    // A playback channel opened under "/player/" by a user who proved who they are; the
    // receiver takes the socket.
    void playerChannelOpened(QWebSocket *socket);

private:
    static constexpr int MaxLineBytes = 65536;

    void onNewConnection();
    void onLine(QObject *client, const QString &line);
    void send(QObject *client, const QString &line) const;
    void forget(QObject *client);
    static QString serverLine();

    Transport m_transport;
    DemoCredentials m_credentials;
    QWebSocketServer *m_webSockets = nullptr;
    QTcpServer *m_tcp = nullptr;
    QHash<QObject *, QByteArray> m_buffers; // TCP input not yet ended by a line feed
    QList<QObject *> m_loggedIn;
    QHash<QObject *, int> m_screenSessions; // wall sessions, by the screen they show
    std::function<QString(int)> m_screenShow;
};
