#pragma once

#include "connection/omconnection.h"
#include "connection/omconnectioncreator.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

// Stands in for the operator's certificate question: each chain a connection asks about is held
// in an event loop of its own for holdMs, as the modal question holds it, then trusted (the reply
// told to ignore its errors and the chain kept for the connection) or refused (the reply aborted),
// as the server's context does with the operator's answer. The errors of replies whose path does
// not start with `path` are ignored at once, their chain left untrusted. The generation probe keeps
// no chain: a trusted one is only let through.
class TrustQuestion : public QObject
{
public:
    TrustQuestion(OmConnection *connection, int holdMs, bool accept, const QString &path = QString())
        : m_connection(connection), m_holdMs(holdMs), m_accept(accept), m_path(path)
    {
        connect(connection, &OmConnection::sslErrors, this,
                [this](QNetworkReply *reply, const QList<QSslError> &, const QString &) { ask(reply); },
                Qt::DirectConnection);
    }

    TrustQuestion(OmConnectionCreator *creator, int holdMs, bool accept)
        : m_holdMs(holdMs), m_accept(accept)
    {
        connect(creator, &OmConnectionCreator::sslErrors, this,
                [this](QNetworkReply *reply, const QList<QSslError> &) { ask(reply); },
                Qt::DirectConnection);
    }

    // Questions asked, and asked while another was open.
    int questions = 0;
    int nested = 0;
    // Questions whose reply had gone when the operator answered.
    int lostAnswers = 0;

private:
    void ask(QNetworkReply *reply)
    {
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        if (!reply->url().path().startsWith(m_path)) {
            reply->ignoreSslErrors();
            return;
        }
        ++questions;
        if (m_open > 0)
            ++nested;
        ++m_open;
        const QPointer<QNetworkReply> guard(reply);
        QEventLoop loop;
        QTimer::singleShot(m_holdMs, &loop, &QEventLoop::quit);
        loop.exec();
        --m_open;
        if (!guard) {
            ++lostAnswers;
            return;
        }
        if (!m_accept) {
            guard->abort();
            return;
        }
        if (m_connection)
            m_connection->setTrustedCertificates(chain, m_connection->server().name());
        guard->ignoreSslErrors();
    }

    QPointer<OmConnection> m_connection;
    int m_holdMs;
    bool m_accept;
    QString m_path;
    int m_open = 0;
};
