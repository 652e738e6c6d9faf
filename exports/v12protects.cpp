/*
 * Hands the connection and parent to OmProtects and does nothing more.
 */
#include "v12protects.h"

V12Protects::V12Protects(OmConnection *connection, QObject *parent)
    : OmProtects(connection, parent)
{
}
