/*
 * Holds the server connection in a guarded pointer, which becomes null when the connection is
 * destroyed.
 */
#include "connection/indexconnection.h"

IndexConnection::IndexConnection(OmConnection *connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
}
