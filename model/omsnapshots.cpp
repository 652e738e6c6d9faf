/*
 * Sets up the base of a snapshot service; the connection is borrowed, not owned.
 */
#include "model/omsnapshots.h"

OmSnapshots::OmSnapshots(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}
