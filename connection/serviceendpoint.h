#pragma once

#include <QJsonObject>
#include <QString>

// One service of a v1.2 server as its login answer lists it. It carries no host: consumers use
// the host of the server's own URL with this scheme and port, then base and url as the path.
class ServiceEndpoint
{
public:
    QString scheme;
    int port = 0;
    QString base;
    QString url;

    // An entry of the "services" object; a port of 0 or none stands for fallbackPort.
    static ServiceEndpoint fromJson(const QJsonObject &json, int fallbackPort);

    QString path() const { return base + url; }
    bool operator==(const ServiceEndpoint &other) const;
    bool operator!=(const ServiceEndpoint &other) const { return !(*this == other); }
};
