/*
 * Remembers the connection it was built with and hands it back.
 */
#include "omexports.h"

OmExports::OmExports(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}
