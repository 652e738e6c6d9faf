#pragma once

#include "core/backoff.h"
#include "profiles/servers/omserver.h"

#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class OmConnection;

// Probes the API generation of a saved server ("/api/") and builds the connection of the newest
// generation it offers. Redirects are followed by hand, only on the same host and never from
// https down to http.
class OmConnectionCreator : public QObject
{
    Q_OBJECT

public:
    enum State { Idle = 0, Requesting = 1, Created = 2 };
    Q_ENUM(State)
    enum Error { NoError = 0, NetworkError = 1, UnexpectedReply = 2 };
    Q_ENUM(Error)

    static constexpr int RedirectDelayMs = 100;
    static constexpr int MaxRedirects = 5;

    OmConnectionCreator(const OmServer &server, QObject *parent);
    ~OmConnectionCreator() override;

    State state() const { return m_state; }
    Error error() const { return m_error; }
    const OmServer &server() const { return m_server; }
    QString api() const { return m_api; }
    OmConnection *connection() const { return m_connection; }
    // The timer of the delayed next attempt (after a redirect or a network error).
    QTimer *retryTimer() const { return m_retryTimer; }

    // The newest generation named by the keys of a "versions" object; empty when none is known.
    static QString selectApi(const QJsonObject &versions);
    // The connection class of a generation name; any unknown name gives the legacy one.
    static OmConnection *newConnection(const QString &api, const OmServer &server,
                                       QObject *parent);

public slots:
    void create();
    void abort();

signals:
    void created(OmConnection *connection);
    void aborted();
    void stateChanged(OmConnectionCreator::State newState);
    void errorChanged(OmConnectionCreator::Error newError);
    void sslErrors(QNetworkReply *reply, QList<QSslError> sslErrors);

private:
    void onReplySslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void onReplyFinished();
    bool followRedirect(const QUrl &target);
    void setState(State state);
    void setError(Error error);

    OmServer m_server;
    OmConnection *m_connection = nullptr;
    QString m_api;
    State m_state = Idle;
    Error m_error = NoError;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_retryTimer = nullptr;
    // A server that cannot be reached is asked again as a lost session's login is.
    Backoff m_backoff{Backoff::Session};
    int m_redirects = 0;
    // The certificate question about the pending reply is open.
    bool m_asking = false;
};
