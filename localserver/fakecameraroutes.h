#pragma once

#include "localserver/fakehttpserver.h"

#include <QJsonArray>
#include <QJsonObject>

// The camera list routes of every API generation on a FakeHttpServer, with entries that carry
// the members the client reads: Legacy "/lib/query.php?req=cameras" (a bare array) and
// "/api/v1/cameras", "/api/v1.1/cameras", "/api/v1.2/cameras" ({"cameras": [...]}).
class FakeCameraRoutes
{
public:
    enum Generation { Legacy, V1, V11, V12 };

    explicit FakeCameraRoutes(FakeHttpServer *server) : m_server(server) {}

    // Answers the generation's list route with these entries (replacing an earlier answer).
    void setCameras(Generation generation, const QJsonArray &entries);
    // Answers the list route with a status and a raw body instead.
    void setReply(Generation generation, int status, const QByteArray &body);

    static QString path(Generation generation);
    static QJsonObject legacyEntry(int id, const QString &name);
    // A viewable, connected camera with the three live streams, the alarm and replay streams,
    // the rights of v1.1 and a pan-tilt-zoom object in the current form.
    static QJsonObject v1Entry(int id, const QString &name);

private:
    FakeHttpServer *m_server = nullptr;
};
