#pragma once

#include "localserver/fakehttpserver.h"

#include <QJsonArray>
#include <QJsonObject>

// The routes of a server's display-code rules ("/api/v1.2/regex"), folders ("/api/v1.2/folders")
// and snapshots ("/api/v1.1/snapshots") on a FakeHttpServer, in the forms the server sends.
class FakeAuxRoutes
{
public:
    explicit FakeAuxRoutes(FakeHttpServer *server) : m_server(server) {}

    static QString rulesPath() { return QStringLiteral("/api/v1.2/regex"); }
    static QString foldersPath() { return QStringLiteral("/api/v1.2/folders"); }
    static QString snapshotsPath() { return QStringLiteral("/api/v1.1/snapshots"); }

    // The list a GET of the rules answers ({"regex": [...]}).
    void setRules(const QJsonArray &rules);
    // The list a GET of the folders with "details=true" answers ({"folders": [...]}).
    void setFolders(const QJsonArray &folders);
    // One page of a snapshot search, whatever its query ({"snapshots": [...], "paging": {...}}).
    void setSnapshots(const QJsonArray &snapshots, const QJsonObject &paging);
    // Any other answer, with a JSON body (replacing earlier answers of the same route).
    void answer(const QByteArray &method, const QString &path, int status,
                const QByteArray &body = QByteArray());

    static QJsonObject rule(int id, const QString &name, const QString &value,
                            const QJsonArray &group, bool isDefault = false);
    static QJsonObject folder(const QString &uuid, const QString &name, int weight,
                              const QString &updated, const QJsonArray &items = QJsonArray());
    static QJsonObject snapshot(int id, int cameraId, const QString &time);

private:
    FakeHttpServer *m_server = nullptr;
};
