/*
 * Stores and searches snapshots over the server's HTTP API. create() and update() differ only in
 * URL, method and expected status, and share send(), which reports through one completion
 * callback. search() builds its URL with searchUrl(), reads a good answer with readPage() and
 * hands the caller a list with its paging. Callbacks run after the reply has finished, when the
 * connection or this service may be gone, so both are held through QPointer.
 */
#include "model/v11snapshots.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace {

QString utcText(const QDateTime &time)
{
    // The server gets search times in UTC with milliseconds: 12:00 at UTC+2 becomes 10:00:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

V11Snapshots::V11Snapshots(OmConnection *connection, QObject *parent)
    : OmSnapshots(connection, parent)
{
}

QUrl V11Snapshots::apiUrl() const
{
    // Works on a copy of the server's URL, so scheme, host and port stay while path and query are
    // replaced. The null query removes whatever query the server URL had.
    QUrl url = connection()->server().url();
    url.setPath(QStringLiteral("/api/v1.1/snapshots"));
    url.setQuery(QString());
    return url;
}

QUrl V11Snapshots::snapshotUrl(const OmSnapshot &snapshot) const
{
    QUrl url = apiUrl();
    url.setPath(url.path() + QLatin1Char('/') + QString::number(snapshot.id()));
    return url;
}

QByteArray V11Snapshots::snapshotBody(const OmSnapshot &snapshot)
{
    QJsonObject object;
    object.insert(QLatin1String("cameraId"), snapshot.cameraId());
    object.insert(QLatin1String("comment"), snapshot.comment());
    object.insert(QLatin1String("id"), snapshot.id());
    // A missing time is sent as an empty text, so the key is present in every body.
    object.insert(QLatin1String("time"), snapshot.time().isNull()
                      ? QString()
                      : snapshot.time().toString(Qt::ISODateWithMs));
    return "{\"snapshot\":" + QJsonDocument(object).toJson(QJsonDocument::Compact) + '}';
}

QUrl V11Snapshots::searchUrl(const QString &cameraFilter, const QDateTime &from,
                             const QDateTime &to, int page, int pageSize) const
{
    // Every value is percent-encoded so that a filter text cannot add query items.
    QUrl url = apiUrl();
    // The page is sent in every search; the other items only when they narrow it. Page 2 with a
    // page size of 50 and no filter or dates gives "page=2&limit=50", and a page size of 0 or
    // below sends no limit.
    appendQueryItem(url, QStringLiteral("page"), QString::number(page));
    if (!cameraFilter.isEmpty())
        appendQueryItem(url, QStringLiteral("cameraId"), cameraFilter);
    if (!from.isNull())
        appendQueryItem(url, QStringLiteral("from"), utcText(from));
    if (!to.isNull())
        appendQueryItem(url, QStringLiteral("to"), utcText(to));
    if (pageSize > 0)
        appendQueryItem(url, QStringLiteral("limit"), QString::number(pageSize));
    return url;
}

void V11Snapshots::create(const OmSnapshot &snapshot, const Completion &done)
{
    // A created snapshot must be answered with 201, an updated one with 200; another status is
    // reported as an error.
    send(apiUrl(), QStringLiteral("POST"), snapshot, 201, done);
}

void V11Snapshots::update(const OmSnapshot &snapshot, const Completion &done)
{
    send(snapshotUrl(snapshot), QStringLiteral("PUT"), snapshot, 200, done);
}

void V11Snapshots::send(const QUrl &url, const QString &method, const OmSnapshot &snapshot,
                        int successStatus, const Completion &done)
{
    QNetworkReply *reply = connection()->request(url, method, snapshotBody(snapshot),
                                                 QStringLiteral("application/json"), nullptr,
                                                 nullptr);
    if (!reply) {
        // No request went out, so no finished signal will come: the caller still gets its answer,
        // with its own snapshot and the not-sent text.
        ServerReply::answerLater(this, this, [snapshot, done] {
            if (done)
                done(snapshot, ServerReply::notSentText());
        });
        return;
    }
    QPointer<OmConnection> owner = connection();
    // The reply is its own context and the lambda does not capture this service, so the completion
    // does not depend on the service still being there.
    ServerReply::whenFinished(reply, reply, [snapshot, done, owner](const ServerReply::Answer &answer) {
        if (!done)
            return;
        // On failure the caller gets back the snapshot it passed in, together with the error text.
        if (!answer.ok()) {
            done(snapshot, answer.error);
            return;
        }
        // Success hands over the snapshot as the server stored it, not the one sent, with an empty
        // error text. If the connection has been destroyed meanwhile, owner.data() is null and the
        // snapshot is built without one.
        OmSnapshot stored(owner.data());
        stored.fromJson(jsonObject(answer.body).value(QLatin1String("snapshot")).toObject());
        done(stored, QString());
    }, successStatus);
}

void V11Snapshots::readPage(const QJsonObject &object, OmSnapshotList &snapshots,
                            Paging &paging) const
{
    // Appends to the list it is given without clearing it, while the paging fields are
    // overwritten.
    for (const QJsonValue &value : object.value(QLatin1String("snapshots")).toArray()) {
        OmSnapshot snapshot(connection());
        snapshot.fromJson(value.toObject());
        snapshots.append(snapshot);
    }
    const QJsonObject pages = object.value(QLatin1String("paging")).toObject();
    // Without a "paging" object the numbers become 0 and the four texts empty.
    paging.count = pages.value(QLatin1String("count")).toInt();
    paging.current = pages.value(QLatin1String("current")).toInt();
    paging.first = pages.value(QLatin1String("first")).toString();
    paging.previous = pages.value(QLatin1String("previous")).toString();
    paging.next = pages.value(QLatin1String("next")).toString();
    paging.last = pages.value(QLatin1String("last")).toString();
}

QNetworkReply *V11Snapshots::search(const QString &cameraFilter, const QDateTime &from,
                                    const QDateTime &to, int page, QObject *context,
                                    const SearchResult &result, int pageSize,
                                    const SearchFailure &failed)
{
    const QUrl url = searchUrl(cameraFilter, from, to, page, pageSize);
    QNetworkReply *reply =
        connection()->request(url, QStringLiteral("GET"), QByteArray(), QString(), nullptr,
                              nullptr);
    // A null return means that nothing was sent: neither result nor failed will be called.
    if (!reply)
        return nullptr;
    QPointer<V11Snapshots> self = this;
    // The connection ends with the context object, so a caller that passes its own context gets no
    // callback after its destruction.
    connect(reply, &QNetworkReply::finished, context ? context : this,
            [reply, result, failed, self] {
        // A context of the caller can outlive this service, whose readPage() is needed below; then
        // no callback runs.
        if (!self)
            return;
        ServerReply::Answer answer = ServerReply::read(reply, 200);
        const QJsonObject body = ServerReply::readObject(answer);
        OmSnapshotList snapshots;
        Paging paging;
        if (answer.ok()) {
            self->readPage(body, snapshots, paging);
        } else {
            qWarning("snapshot search failed: status %d, %s", answer.status,
                     qPrintable(answer.error));
            // A caller with a failure callback gets only that one. Without it, result is called
            // with an empty list, so the search still comes to an end for the caller.
            if (failed) {
                failed(answer.error);
                return;
            }
        }
        if (result)
            result(snapshots, paging);
    });
    return reply;
}
