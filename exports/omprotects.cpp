/*
 * Ties the object to one connection, held as a plain pointer.
 */
#include "omprotects.h"

OmProtects::OmProtects(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}
