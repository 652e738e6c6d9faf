/*
 * Gives the authentication schemes a common base: a random session id made at construction and
 * replaceable later, and credentials read from the connection's server.
 */
#include "connection/auth.h"

#include "connection/omconnection.h"
#include "core/utils.h"

Auth::Auth(OmConnection *connection)
    : m_connection(connection)
    , m_sessionId(Utils::randomString(42))
{
}

Auth::~Auth() = default;

QString Auth::sessionId() const
{
    return m_sessionId;
}

void Auth::setSessionId(const QString &id)
{
    m_sessionId = id;
}

QString Auth::userName() const
{
    // Decoded in full: an escaped "%40" comes back as "@".
    return m_connection->server().url().userName(QUrl::FullyDecoded);
}

QString Auth::password() const
{
    return m_connection->server().url().password(QUrl::FullyDecoded);
}

QString Auth::passwordHash() const
{
    return m_connection->server().passwordHash();
}
