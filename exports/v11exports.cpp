/*
 * Builds the object by handing the connection and parent to OmExports.
 */
#include "v11exports.h"

V11Exports::V11Exports(OmConnection *connection, QObject *parent)
    : OmExports(connection, parent)
{
}
