/*
 * Builds the rule list's base, keeping the connection without owning it.
 */
#include "model/omregexps.h"

OmRegExps::OmRegExps(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}
