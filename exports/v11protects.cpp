/*
 * Builds the object by handing the connection and parent to OmProtects.
 */
#include "v11protects.h"

V11Protects::V11Protects(OmConnection *connection, QObject *parent)
    : OmProtects(connection, parent)
{
}
