#pragma once

#include "localserver/fakehttpserver.h"

#include <QJsonArray>
#include <QJsonObject>

// The routes of a server's exports ("/api/v1.1/exports"), their disks and files, and its
// protected recordings ("/api/v1.1/precords" or "/api/v1.2/precords") on a FakeHttpServer, in the
// forms the server sends.
class FakeExportRoutes
{
public:
    explicit FakeExportRoutes(FakeHttpServer *server) : m_server(server) {}

    static QString exportsPath() { return QStringLiteral("/api/v1.1/exports"); }
    static QString exportPath(int id) { return exportsPath() + QLatin1Char('/') + QString::number(id); }
    static QString disksPath() { return exportsPath() + QStringLiteral("/disks"); }
    static QString precordsPath(int version) { return QStringLiteral("/api/v1.%1/precords").arg(version); }

    // An export object as the server lists it: its own "url", a "downloadUrl" under
    // "/downloads/", the progress and, with files, a multi-file export.
    static QJsonObject exportObject(int id, int cameraId, int p100,
                                    const QStringList &files = QStringList());

    // A creation answers the export (status 200, {"export": ...}).
    void acceptCreate(const QJsonObject &created);
    // Each GET of the export answers the next progress of the list, the last one again and
    // again: the export object with "p100" replaced.
    void scriptProgress(const QJsonObject &exportObject, const QList<int> &p100s);
    // The search answers these exports whatever its query ({"exports": [...]}).
    void setExports(const QJsonArray &exports);
    void setDisks(const QJsonArray &disks);
    // The archive (PUT), deletion (DELETE) and checksum request (GET .../md5sum) of the export
    // answer 200 with an empty object.
    void acceptArchive(int id);
    void acceptDelete(int id);
    void acceptMd5sum(int id);
    // The protections of a v1.<version> server: the search answers {"precords": [...]}, a
    // protection answers {"precord": created}.
    void setPrecords(int version, const QJsonArray &precords);
    void acceptProtect(int version, const QJsonObject &created);
    // A file under the path, with the reply's other options (headers, chunks, pieces, cut).
    void setFile(const QString &path, const FakeReply &reply);
    // Any other answer, with a JSON body (replacing earlier answers of the same route).
    void answer(const QByteArray &method, const QString &path, int status,
                const QByteArray &body = QByteArray());

private:
    FakeHttpServer *m_server = nullptr;
};
