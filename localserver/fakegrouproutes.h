#pragma once

#include "localserver/fakehttpserver.h"

#include <QJsonArray>
#include <QJsonObject>

// The group, screen and map routes of a recording server on a FakeHttpServer, in the forms each
// API generation speaks:
// - groups: Legacy "/lib/js/query.php?req=grps&_id=0" (an object of groups wrapped in a script),
//   "/api/v1/groups" and "/api/v1.2/groups" ({"groups": [...]}), and the v1.2 writes;
// - screens: Legacy "/lib/query.php?req=screens" (a bare array), "/api/v1/screens"
//   ({"screens": [...]}) and the assignments of both;
// - maps (v1.2 only): "/api/v1.2/maps" ({"maps": [...]}) and "/api/v1.2/maps/<uuid>/items".
class FakeGroupRoutes
{
public:
    enum Generation { Legacy, V1, V12 };

    explicit FakeGroupRoutes(FakeHttpServer *server) : m_server(server) {}

    static QString groupsPath(Generation generation);
    static QString screensPath(Generation generation);

    // Answers the generation's group list with these groups (replacing an earlier answer).
    void setGroups(Generation generation, const QJsonArray &groups);
    void setGroupsReply(Generation generation, int status, const QByteArray &body, int delayMs = 0);
    // The v1.2 writes: a create answers with the sent group under the new id, a replace of the
    // group with this id echoes it, a delete answers with an empty object.
    void acceptCreate(int newId);
    void acceptReplace(int id);
    void acceptRemove(int id);

    void setScreens(Generation generation, const QJsonArray &screens);
    void setScreensReply(Generation generation, int status, const QByteArray &body);
    // Accepts the assignment of the screen with this id (Legacy: every assignment).
    void acceptAssignment(Generation generation, int screenId);

    void setMaps(const QJsonArray &maps);
    void setMapsReply(int status, const QByteArray &body);
    // The cameras placed on a map, each as the "properties" of one item.
    void setMapItems(const QString &uuid, const QJsonArray &properties, int delayMs = 0);

    // The Legacy list as the server sends it: the JSON inside a script of a fixed head and tail.
    static QByteArray legacyWrapped(const QJsonObject &groups);
    // A group of each generation on a 2 x 2 grid, with one level showing camera 1 live.
    static QJsonObject legacyGroup(int id, const QString &name);
    static QJsonObject v1Group(int id, const QString &name);

private:
    FakeHttpServer *m_server = nullptr;
};
