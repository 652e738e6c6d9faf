/*
 * Sets up the base of a folder list; the connection is borrowed, not owned.
 */
#include "model/omselections.h"

OmSelections::OmSelections(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}
