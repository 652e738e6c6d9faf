#pragma once

#include "fakeconnection.h"
#include "localserver/fakeexportroutes.h"
#include "localserver/fakehttpserver.h"
#include "profiles/servers/omserver.h"

#include <QTimeZone>
#include <QUrlQuery>

// A test server on 127.0.0.1 with the export and protection routes, and a connection whose
// requests go to it with the authentication query "auth=t0k".
struct ServerFixture
{
    ServerFixture() : routes(&server), connection(serverRecord())
    {
        server.listen();
        connection.forwardTo(server.url());
        connection.setAuthQuery(QUrlQuery(QStringLiteral("auth=t0k")));
    }

    static OmServer serverRecord()
    {
        OmServer record;
        record.setName(QStringLiteral("Main"));
        record.setUrl(QUrl(QStringLiteral("http://main.example/")));
        return record;
    }

    // The last request the server got on that path.
    FakeRequest last(const QString &path) const
    {
        const QList<FakeRequest> all = server.requests(path);
        return all.isEmpty() ? FakeRequest() : all.last();
    }

    FakeHttpServer server;
    FakeExportRoutes routes;
    FakeConnection connection;
};

// 2024-03-01 at the given hour and minute, in a zone that many hours east of UTC.
inline QDateTime at(int hour, int minute = 0, int offsetHours = 0)
{
    return QDateTime(QDate(2024, 3, 1), QTime(hour, minute),
                     offsetHours ? QTimeZone(offsetHours * 3600) : QTimeZone::utc());
}
