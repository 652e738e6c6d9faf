/*
 * Turns one service entry of the login answer into a value compared on all its fields, missing
 * strings reading as empty.
 */
#include "connection/serviceendpoint.h"

ServiceEndpoint ServiceEndpoint::fromJson(const QJsonObject &json, int fallbackPort)
{
    ServiceEndpoint endpoint;
    endpoint.scheme = json.value(QLatin1String("scheme")).toString();
    endpoint.port = json.value(QLatin1String("port")).toInt();
    // toInt also gives 0 for a port written as a string.
    if (endpoint.port == 0)
        endpoint.port = fallbackPort;
    endpoint.base = json.value(QLatin1String("base")).toString();
    endpoint.url = json.value(QLatin1String("url")).toString();
    return endpoint;
}

bool ServiceEndpoint::operator==(const ServiceEndpoint &other) const
{
    return scheme == other.scheme && port == other.port && base == other.base && url == other.url;
}
