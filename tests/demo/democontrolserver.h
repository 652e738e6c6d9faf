#pragma once

#include "democredentials.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QWebSocket;
class QWebSocketServer;

// The control channel of the demo server: a WebSocket on 127.0.0.1 that takes the client's login
// line, answers "server" (or "nologin"), echoes every "check", hands camera commands on and
// pushes event lines to every client that has logged in.
class DemoControlServer : public QObject
{
    Q_OBJECT

public:
    DemoControlServer(const DemoCredentials &credentials, QObject *parent = nullptr);

    bool listen(quint16 port);
    QString errorString() const;
    quint16 port() const;
    int clientCount() const { return int(m_loggedIn.size()); }

    // Sends a line to every client that has logged in.
    void push(const QString &line);

signals:
    // A line other than the login and the keep-alive, split into words: "ptzd ...", "acquit ...".
    void commandReceived(const QStringList &words);

private:
    void onNewConnection();
    void onMessage(QWebSocket *socket, const QString &message);
    static QString serverLine();

    DemoCredentials m_credentials;
    QWebSocketServer *m_server;
    QList<QWebSocket *> m_loggedIn;
};
