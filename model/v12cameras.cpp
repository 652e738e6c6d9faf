#include "v12cameras.h"

V12Cameras::V12Cameras(OmConnection *connection, QObject *parent) : V11Cameras(connection, parent) {}

QString V12Cameras::apiPath() const
{
    return QStringLiteral("/api/v1.2/cameras");
}
